// Hovering, outlining and clicking the stat lines of a card.
#include "match/stat_selection.h"

#include "match/card_face.h"
#include "match/match_state.h"
#include "platform/platform.h"
#include "ui/focus.h"
#include "ui/press.h"
#include "ui/waits.h"

namespace kb {

namespace {

// The hot column of a card runs strictly between these x; its highlight box spans them.
constexpr int kPile1ColumnLeft = 145;
constexpr int kPile2ColumnLeft = 345;
constexpr int kColumnWidth = 140;

// Line k's hot band is strictly between kBandTop and kBandBottom, each + 30(k - 1); its
// box runs from kBoxTop to kBandBottom.
constexpr int kBandTop = 228;
constexpr int kBandBottom = 240;
constexpr int kBoxTop = 226;
constexpr int kLinePitch = 30;

// A card's hot column, whatever the row.
constexpr HitArea columnArea(int columnLeft) {
    return {columnLeft, kAnyRowAbove, columnLeft + kColumnWidth, kAnyRowBelow};
}

// Stat line k's hot band on the card whose column starts at columnLeft.
constexpr HitArea lineArea(int columnLeft, std::int32_t k) {
    const int shift = kLinePitch * (k - 1);
    return {columnLeft, kBandTop + shift, columnLeft + kColumnWidth, kBandBottom + shift};
}

// The statistic whose line holds the pointer, or 0 between and outside the lines.
std::int32_t lineUnderPointer(int columnLeft) {
    std::int32_t line = 0;
    for (std::int32_t k = Rank; k <= Biceps; ++k) {
        if (lineArea(columnLeft, k).holdsPointer()) line = k;
    }
    return line;
}

// A finger's band of line k reaches halfway to the lines beside it.
TouchArea lineTouchArea(int columnLeft, std::int32_t k) {
    const int middle = (kBandTop + kBandBottom) / 2 + kLinePitch * (k - 1);
    return {columnLeft + 1, middle - kLinePitch / 2, columnLeft + kColumnWidth, middle + kLinePitch / 2};
}

// The pointer's rule: the line under a mouse on the turn card's column, or the line a finger
// touches.
void pointerOnLines(Player turnCard, int turnColumn) {
    if (pointerIsFinger()) {
        // Only the line a finger touches, on the card whose turn it is.
        match.hoveredStat = kNoStatLine;
        if (turnCard == Player::none) return;
        for (std::int32_t k = Rank; k <= Biceps; ++k) {
            if (fingerOn(lineTouchArea(turnColumn, k))) match.hoveredStat = {turnCard, static_cast<StatKind>(k)};
        }
        return;
    }
    Player pile = Player::none;  // the card that may be hovered
    int columnLeft = 0;
    if (turnCard != Player::none && columnArea(turnColumn).holdsPointer()) {
        pile = turnCard;
        columnLeft = turnColumn;
    } else {
        match.hoveredStat = kNoStatLine;
        return;
    }
    // Between two lines the last one stays lit, so a click in the gap still chooses it.
    const std::int32_t line = lineUnderPointer(columnLeft);
    if (line != 0) match.hoveredStat = {pile, static_cast<StatKind>(line)};
}

// The keyboard's outline on the card whose turn it is, and a line it chose this frame.
KeyFocus statFocus;
StatLine statKeyChoice = kNoStatLine;

// Up and Down move the outline over the turn card's lines, Enter or Space chooses the line.
void followStatKeys(Player turnCard, bool padsByPlayer) {
    statFocus.followPointer();
    const FocusKey key = takeFocusKey(padsByPlayer ? numberOf(turnCard) : 0);
    statFocus.item = stepFocus(statFocus.item, Biceps, key);
    if (statFocus.item == 0) return;
    const StatLine focused{turnCard, static_cast<StatKind>(statFocus.item)};
    match.hoveredStat = focused;
    if (key == FocusKey::act) statKeyChoice = focused;
}

}  // namespace

void clearStatFocus() {
    statFocus.clear();
    statKeyChoice = kNoStatLine;
}

void updateHoveredStat(bool padsByPlayer) {
    statKeyChoice = kNoStatLine;
    // The card whose turn it is, when its player chooses at this screen.
    Player turnCard = Player::none;
    if (match.turn == Player::one) turnCard = Player::one;
    if (match.turn == Player::two && match.matchMode == MatchMode::twoPlayers) turnCard = Player::two;
    const int turnColumn = turnCard == Player::one ? kPile1ColumnLeft : kPile2ColumnLeft;

    pointerOnLines(turnCard, turnColumn);
    if (turnCard != Player::none) followStatKeys(turnCard, padsByPlayer);
}

void drawStatHighlight() {
    const StatLine hovered = match.hoveredStat;
    if (!hovered.isLine()) return;
    const int left = hovered.pile == Player::one ? kPile1ColumnLeft : kPile2ColumnLeft;
    const int shift = kLinePitch * (hovered.stat - 1);
    drawBox(left, kBoxTop + shift, left + kColumnWidth, kBandBottom + shift, kStatHighlightColour, BoxKind::outline);
}

StatLine takeStatClick() {
    if (statKeyChoice.isLine()) {
        const StatLine chosen = statKeyChoice;
        statKeyChoice = kNoStatLine;
        return chosen;
    }
    if (!leftButtonAlone()) return kNoStatLine;
    if (!match.hoveredStat.isLine()) {
        match.hoveredStat = kNoStatLine;
        return kNoStatLine;
    }
    // The round is decided on the release, with the line that was under the press.
    waitUntilLeftButtonReleased();
    return match.hoveredStat;
}

}  // namespace kb
