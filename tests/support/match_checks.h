// Reading a match frame the way a player does: texts, pictures, outlined stat lines, the pointer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "font/font.h"
#include "look.h"
#include "match/match_state.h"
#include "page_points.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "test_support.h"

namespace kb {

// Readable failures for the match's own types.
inline void PrintTo(const StatLine& line, std::ostream* out) {
    *out << "stat " << static_cast<int>(line.stat) << " of pile " << numberOf(line.pile) << "'s card";
}
inline void PrintTo(Player player, std::ostream* out) {
    *out << "player " << numberOf(player);
}
inline void PrintTo(RoundOutcome outcome, std::ostream* out) {
    *out << "round outcome " << static_cast<int>(outcome);
}

}  // namespace kb

namespace kb::test {

// The outline of a hovered or chosen stat line.
inline constexpr std::uint32_t kBlue = 0xFF0000FFu;

// Points in the middle of stat line k (1 to 6) of pile 1's card and of pile 2's card.
inline constexpr int kPile1LineX = points::statLine(1, 1).x;
inline constexpr int kPile2LineX = points::statLine(2, 1).x;
constexpr int lineY(int line) {
    return points::statLine(1, line).y;
}
// Away from every card and stat line.
inline constexpr int kAwayX = 600;
inline constexpr int kAwayY = 60;

// The frame shows the picture at (x, y) on black: its first `rows` rows, or all of it.
inline bool showsPicture(const std::uint32_t* frame, int x, int y, Image picture, int rows = 1000) {
    const auto pixels = imagePixels(picture);
    if (pixels.empty()) return false;
    const int w = imageWidth(picture);
    const int h = std::min(rows, imageHeight(picture));
    for (int dy = 0; dy < h; ++dy) {
        const std::uint32_t* want = pixels.data() + static_cast<std::ptrdiff_t>(dy) * w;
        const std::uint32_t* got = frame + static_cast<std::ptrdiff_t>(y + dy) * kPageWidth + x;
        for (int dx = 0; dx < w; ++dx)
            if (got[dx] != (isKeyColour(want[dx]) ? kBlack : want[dx])) return false;
    }
    return true;
}

// The face the player knows for that wrestler: the picture loaded for his roster entry.
inline Image pictureOfWrestler(const std::string& name) {
    for (std::int32_t i = 1; i <= settings.rosterSize; ++i)
        if (roster[static_cast<std::size_t>(i)].name == name) return roster[static_cast<std::size_t>(i)].picture;
    return {};
}

// Inside the pointer's 20 x 20 square, while the pointer is shown.
inline bool underPointer(int x, int y) {
    return mouse.mouseButtons >= 0 && x >= mouse.mouseX && x < mouse.mouseX + 20 && y >= mouse.mouseY &&
           y < mouse.mouseY + 20;
}

// Lit pixels of the rectangle, leaving out the pointer's 20 x 20 square.
inline int litOutsidePointer(const std::uint32_t* frame, int x1, int y1, int x2, int y2) {
    int lit = 0;
    for (int y = y1; y <= y2; ++y) {
        const std::uint32_t* row = frame + static_cast<std::ptrdiff_t>(y) * kPageWidth;
        for (int x = x1; x <= x2; ++x)
            if (row[x] != kBlack && row[x] != 0 && !underPointer(x, y)) ++lit;
    }
    return lit;
}

// The blue outline of stat line `line` (1 to 6) on the card whose hot column starts at
// left. The pointer, drawn last, may cover part of it: its square is not judged.
inline bool boxDrawn(const std::uint32_t* frame, int left, int line) {
    const int top = 226 + 30 * (line - 1);
    const int bottom = 240 + 30 * (line - 1);
    const int right = left + 140;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const bool edge = y == top || y == bottom || x == left || x == right;
            if (edge && !underPointer(x, y) && pixelAt(frame, x, y) != kBlue) return false;
        }
    return true;
}

// The outlined stat lines, pile 1's card first.
inline std::vector<StatLine> outlinedLines(const std::uint32_t* frame) {
    std::vector<StatLine> lines;
    for (int k = Rank; k <= Biceps; ++k)
        if (boxDrawn(frame, 145, k)) lines.push_back({Player::one, static_cast<StatKind>(k)});
    for (int k = Rank; k <= Biceps; ++k)
        if (boxDrawn(frame, 345, k)) lines.push_back({Player::two, static_cast<StatKind>(k)});
    return lines;
}

// Everything lit is the pointer: the page cleared after a round.
inline bool onlyPointer(const std::uint32_t* frame) {
    return mouse.mouseButtons >= 0 && litOutsidePointer(frame, 0, 0, 639, 479) == 0 &&
           countLit(frame, std::max(mouse.mouseX, 0), std::max(mouse.mouseY, 0), std::min(mouse.mouseX + 19, 639),
                    std::min(mouse.mouseY + 19, 479)) > 0;
}

// The whole page after clearPage and `text` alone at (x, y).
inline std::vector<std::uint32_t> pageWithOnly(int x, int y, const std::string& text, const GlyphTable& table) {
    return Look(0, 0, kPageWidth, kPageHeight, [&] { drawText(x, y, text, table); }).pixels;
}

// The turn line ("PLAYER", the turn, "TURN!") and both "Cards Left : n" counts, rendered
// once so that every frame can be checked for them.
struct MatchLabels {
    std::vector<Look> counts;  // "Cards Left : n" for n from 0 to every shipped card
    Look player;
    Look turnWord;
    std::array<Look, 2> turnNumber;

    // Renders every label with font1: only while no screen is running.
    void render() {
        for (int n = 0; n <= 2 * kShippedRosterSize; ++n)
            counts.push_back(Look(0, 0, "Cards Left : " + std::to_string(n)));
        player = Look(0, 0, "PLAYER", font1, 10);
        turnWord = Look(0, 0, "TURN!", font1, 10);
        turnNumber = {Look(0, 0, "1", font1, 10), Look(0, 0, "2", font1, 10)};
    }
    // The frame shows the turn line for this turn (false for Player::none).
    bool turnLineShown(const std::uint32_t* frame, Player turn) const {
        return turn != Player::none && player.exactlyAt(frame, 206, 150) &&
               turnNumber[static_cast<std::size_t>(numberOf(turn) - 1)].exactlyAt(frame, 320, 150) &&
               turnWord.exactlyAt(frame, 348, 150);
    }
    // The frame shows these two counts under the piles (false for a count not rendered).
    bool countsShown(const std::uint32_t* frame, std::int32_t left1, std::int32_t left2) const {
        const auto countCount = static_cast<std::int32_t>(counts.size());
        return left1 >= 0 && left2 >= 0 && left1 < countCount && left2 < countCount &&
               counts[static_cast<std::size_t>(left1)].exactlyAt(frame, 20, 390) &&
               counts[static_cast<std::size_t>(left2)].exactlyAt(frame, 500, 390);
    }
};

// A round on show: pending, and more than the pointer on the page. The frame after it is
// the page cleared to the pointer, the round still pending; then the cards move. Frame is
// a test's record of one presented frame, with outcome, pointerOnly and turnLine.
template <typename Frame>
bool roundOnShow(const Frame& s) {
    return s.outcome != RoundOutcome::none && !s.pointerOnly && s.turnLine;
}

// The frames of `frames` that show a round, in order.
template <typename Frame>
std::vector<Frame> roundsOnShow(const std::vector<Frame>& frames) {
    std::vector<Frame> shown;
    for (const Frame& s : frames)
        if (roundOnShow(s)) shown.push_back(s);
    return shown;
}

// The round a frame shows, read as a player reads it: the outcome its message names (a
// text of pile1Texts pile 1's win, of pile2Texts pile 2's, "DRAW~!" a draw in the turn
// shown). A frame without the turn line right after a round still belongs to that round,
// which is carried out only after it: the page cleared to the pointer, and after the last
// round the result screen. `before` is what the frame before showed.
inline RoundOutcome roundShown(const std::string& message, Player turn, bool turnLine, RoundOutcome before,
                               std::initializer_list<std::string_view> pile1Texts,
                               std::initializer_list<std::string_view> pile2Texts) {
    using enum RoundOutcome;
    if (message.empty()) return turnLine ? none : before;
    if (message == "DRAW~!") return turn == Player::one ? drawInPlayer1sTurn : drawInPlayer2sTurn;
    for (std::string_view text : pile1Texts)
        if (message == text) return pile1Wins;
    for (std::string_view text : pile2Texts)
        if (message == text) return pile2Wins;
    return none;
}

// Lets go of every key and button and empties the key buffer, so that what one case left
// behind cannot act in the next.
inline void settleInput(HeadlessBackend& headless) {
    headless.keyRelease(headless.nowMs() + 1, kScanEscape);
    headless.buttons(headless.nowMs() + 1, 0);
    pauseFixed(5);
    while (!readKey().empty()) {
    }
}

}  // namespace kb::test
