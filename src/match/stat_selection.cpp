// Hovering, outlining and clicking the stat lines of a card, and revealing pile 2's card.
#include "match/stat_selection.h"

#include "match/card_face.h"
#include "match/match_state.h"
#include "platform/platform.h"
#include "ui/touch.h"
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

constexpr int kPictureOffsetFromFace = 150;

bool insideColumn(int x, int columnLeft) {
    return x > columnLeft && x < columnLeft + kColumnWidth;
}

// The statistic whose band holds y, or 0 between and outside the bands.
std::int32_t lineAt(int y) {
    std::int32_t line = 0;
    for (std::int32_t k = Rank; k <= Biceps; ++k) {
        const int shift = kLinePitch * (k - 1);
        if (y > kBandTop + shift && y < kBandBottom + shift) line = k;
    }
    return line;
}

// A finger's band of line k reaches halfway to the lines beside it.
TouchArea lineTouchArea(int columnLeft, std::int32_t k) {
    const int middle = (kBandTop + kBandBottom) / 2 + kLinePitch * (k - 1);
    return {columnLeft + 1, middle - kLinePitch / 2, columnLeft + kColumnWidth, middle + kLinePitch / 2};
}

}  // namespace

void updateHoveredStat() {
    if (pointerIsFinger()) {
        // Only the line a finger touches, on the card whose turn it is.
        match.hoveredStat = kNoStatLine;
        std::int32_t pile = 0;
        if (match.turn == 1) pile = 1;
        if (match.turn == 2 && match.matchMode == MatchMode::twoPlayers) pile = 2;
        if (pile == 0) return;
        const int left = pile == 1 ? kPile1ColumnLeft : kPile2ColumnLeft;
        for (std::int32_t k = Rank; k <= Biceps; ++k) {
            if (fingerOn(lineTouchArea(left, k))) match.hoveredStat = {pile, static_cast<StatKind>(k)};
        }
        return;
    }
    const int x = mouse.mouseX;
    const int y = mouse.mouseY;
    std::int32_t pile = 0;  // the card that may be hovered
    if (match.turn == 1 && insideColumn(x, kPile1ColumnLeft)) {
        pile = 1;
    } else if (match.turn == 2 && match.matchMode == MatchMode::twoPlayers && insideColumn(x, kPile2ColumnLeft)) {
        pile = 2;
    } else {
        match.hoveredStat = kNoStatLine;
        return;
    }
    // Between two lines the last one stays lit, so a click in the gap still chooses it.
    const std::int32_t line = lineAt(y);
    if (line != 0) match.hoveredStat = {pile, static_cast<StatKind>(line)};
}

void drawStatHighlight() {
    const StatLine hovered = match.hoveredStat;
    if (!hovered.isLine()) return;
    const int left = hovered.pile == 1 ? kPile1ColumnLeft : kPile2ColumnLeft;
    const int shift = kLinePitch * (hovered.stat - 1);
    drawBox(left, kBoxTop + shift, left + kColumnWidth, kBandBottom + shift, kStatHighlightColour, BoxKind::outline);
}

StatLine takeStatClick() {
    if (mouse.mouseButtons != kLeftButtonAlone) return kNoStatLine;
    if (!match.hoveredStat.isLine()) {
        match.hoveredStat = kNoStatLine;
        return kNoStatLine;
    }
    // The round is decided on the release, with the line that was under the press.
    waitUntilLeftButtonReleased();
    return match.hoveredStat;
}

void revealOpponentCard(int x) {
    drawCardFace(x, 2);
    drawCardPicture(x + kPictureOffsetFromFace, kCardPictureY, 2);
}

void drawCardPicture(int x, int y, int pile) {
    if (pile != 1 && pile != 2) return;
    const auto& row = cardTable[static_cast<std::size_t>(pile)];
    if (row.size() < 2) return;  // no match dealt yet: nothing in play
    drawImage(x, y, row[1].picture, DrawMode::transparent);
}

}  // namespace kb
