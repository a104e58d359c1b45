// Whole single-player matches on the headless backend, judged by the frames a player sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "font/font.h"
#include "match/deal.h"
#include "match/match_screens.h"
#include "match/match_state.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "shell/main_menu.h"
#include "test_support.h"
#include "ui/images.h"
#include "ui/item_list.h"

namespace kb {
namespace {

using test::countLit;
using test::pixelAt;

constexpr std::uint32_t kBlue = 0xFF0000FFu;

// Stat line k of pile 1's card is hot strictly inside 145 < x < 285 and its band; these
// points are in the middle of lines 1 to 6.
constexpr int kPile1LineX = 200;
constexpr int kPile2LineX = 400;
constexpr int lineY(int line) { return 234 + 30 * (line - 1); }

// A text as drawText puts it on a black page, so that a frame can be searched for it.
struct Stamp {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

int textWidth(const std::string& text, const GlyphTable& table, int spacing) {
    int width = 0;
    for (const char c : text) width += table.widths[static_cast<std::size_t>(c - 32)] + spacing;
    return width;
}

// Renders on the work page, so only call it while no screen is running.
Stamp stampOf(const std::string& text, const GlyphTable& table, int spacing) {
    constexpr int origin = 8;
    clearPage();
    drawText(origin, origin, text, table, spacing, 1);
    Stamp s;
    s.width = textWidth(text, table, spacing);
    s.height = table.glyphHeight;
    const std::uint32_t* page = pagePixels(workPage());
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) s.pixels.push_back(pixelAt(page, origin + x, origin + y));
    clearPage();
    return s;
}

// True when the frame holds exactly the stamp (glyphs and the black between them) at (x, y).
bool shows(const std::uint32_t* frame, int x, int y, const Stamp& s) {
    for (int dy = 0; dy < s.height; ++dy)
        for (int dx = 0; dx < s.width; ++dx)
            if (pixelAt(frame, x + dx, y + dy) !=
                s.pixels[static_cast<std::size_t>(dy * s.width + dx)])
                return false;
    return true;
}

// True when the frame shows the picture at (x, y) on black: its first `rows` rows, or all.
bool showsPicture(const std::uint32_t* frame, int x, int y, Image picture, int rows = 1000) {
    const auto pixels = imagePixels(picture);
    if (pixels.empty()) return false;
    const int w = imageWidth(picture);
    for (int dy = 0; dy < std::min(rows, imageHeight(picture)); ++dy)
        for (int dx = 0; dx < w; ++dx) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(dy * w + dx)];
            const std::uint32_t expected = isKeyColour(p) ? kBlack : p;
            if (pixelAt(frame, x + dx, y + dy) != expected) return false;
        }
    return true;
}

// The picture loaded for the roster entry of that name: what the player knows as his face.
Image pictureOfWrestler(const std::string& name) {
    for (std::int32_t i = 1; i <= settings.rosterSize; ++i)
        if (roster[static_cast<std::size_t>(i)].name == name)
            return roster[static_cast<std::size_t>(i)].picture;
    return {};
}

// The blue outline of stat line `line` (1 to 6) on the card whose hot column starts at
// left. The pointer, drawn last, may cover part of it: its 20 x 20 square is not judged.
bool boxDrawn(const std::uint32_t* frame, int left, int line) {
    const int top = 226 + 30 * (line - 1);
    const int bottom = 240 + 30 * (line - 1);
    const int right = left + 140;
    auto underPointer = [](int x, int y) {
        return mouse.mouseButtons >= 0 && x >= mouse.mouseX && x < mouse.mouseX + 20 &&
               y >= mouse.mouseY && y < mouse.mouseY + 20;
    };
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const bool edge = y == top || y == bottom || x == left || x == right;
            if (edge && !underPointer(x, y) && pixelAt(frame, x, y) != kBlue) return false;
        }
    return true;
}

// The outlined lines, numbered as hoveredStat: 1 to 6 on pile 1's card, 7 to 12 on pile 2's.
std::vector<int> outlinedLines(const std::uint32_t* frame) {
    std::vector<int> lines;
    for (int k = 1; k <= 6; ++k)
        if (boxDrawn(frame, 145, k)) lines.push_back(k);
    for (int k = 1; k <= 6; ++k)
        if (boxDrawn(frame, 345, k)) lines.push_back(k + 6);
    return lines;
}

bool regionDark(const std::uint32_t* frame, int x1, int y1, int x2, int y2) {
    return countLit(frame, x1, y1, x2, y2) == 0;
}

bool pile2Hidden(const std::uint32_t* frame) {
    return regionDark(frame, 345, 195, 639, 385);
}

// Everything lit is the pointer: a frame cleared after a round.
bool onlyPointer(const std::uint32_t* frame) {
    const int x = mouse.mouseX;
    const int y = mouse.mouseY;
    const int pointer = countLit(frame, std::max(x, 0), std::max(y, 0), std::min(x + 19, 639),
                                 std::min(y + 19, 479));
    return pointer > 0 && countLit(frame, 0, 0, 639, 479) == pointer;
}

// What one presented frame showed, judged when it was shown.
struct Seen {
    double ms = 0;
    std::int32_t turn = 0;
    std::int32_t outcome = 0;  // roundOutcome pending while it was shown
    std::int32_t left1 = 0;
    std::int32_t left2 = 0;
    bool turnLine = false;  // "PLAYER", the turn, "TURN!" as the state says
    bool counts = false;    // both "Cards Left : n" as the state says
    bool logo = false;
    bool pile1Picture = false;  // pile 1's card in play shows its own wrestler's face
    bool pile2Picture = false;
    bool pile2Hidden = false;
    bool pointerOnly = false;
    std::string message;  // the round message at (200, 20), "" when none
    std::vector<int> boxes;
    std::string name1;  // the cards in play while it was shown
    std::string name2;
};

class SinglePlayerMatch : public ::testing::Test {
  protected:
    // The shipped game with this settings line, started on the headless backend.
    HeadlessBackend& start(const std::string& optionsLine) {
        folder_.copyShipped();
        folder_.write("data/options.ini", optionsLine + "\r\n");
        HeadlessBackend& headless = test::startHeadlessGame();
        headless_ = &headless;
        makeStamps();
        return headless;
    }

    void makeStamps() {
        for (const char* text : {"YOU WON!", "COMP WON!", "YOU WON~!", "COMP WON~!", "DRAW~!"})
            messages_.emplace(text, stampOf(text, fontB1, 1));
        for (int n = 0; n <= 2 * kShippedRosterSize; ++n)
            counts_.push_back(stampOf("Cards Left : " + std::to_string(n), font1, 1));
        player_ = stampOf("PLAYER", font1, 10);
        turnWord_ = stampOf("TURN!", font1, 10);
        turnNumber_ = {stampOf("1", font1, 10), stampOf("2", font1, 10)};
    }

    // Runs in the present hook: what the player sees at this moment, against the state.
    Seen judge(const std::uint32_t* frame, double ms) {
        Seen s;
        s.ms = ms;
        s.turn = match.turn;
        s.outcome = match.roundOutcome;
        s.left1 = match.cardsLeft1;
        s.left2 = match.cardsLeft2;
        s.turnLine = (s.turn == 1 || s.turn == 2) && shows(frame, 206, 150, player_) &&
                     shows(frame, 320, 150, turnNumber_[static_cast<std::size_t>(s.turn - 1)]) &&
                     shows(frame, 348, 150, turnWord_);
        s.counts = s.left1 >= 0 && s.left2 >= 0 &&
                   s.left1 < static_cast<int>(counts_.size()) &&
                   s.left2 < static_cast<int>(counts_.size()) &&
                   shows(frame, 20, 390, counts_[static_cast<std::size_t>(s.left1)]) &&
                   shows(frame, 500, 390, counts_[static_cast<std::size_t>(s.left2)]);
        // The caption "Player 1" at (50, 180) covers the logo's last rows.
        s.logo = showsPicture(frame, 60, 5, logoImage, 175);
        if (cardTable[1].size() > 1 && cardTable[2].size() > 1) {
            s.name1 = cardTable[1][1].name;
            s.name2 = cardTable[2][1].name;
            s.pile1Picture = showsPicture(frame, 20, 200, pictureOfWrestler(s.name1));
            s.pile2Picture = showsPicture(frame, 500, 200, pictureOfWrestler(s.name2));
        }
        s.pile2Hidden = pile2Hidden(frame);
        s.pointerOnly = onlyPointer(frame);
        // Longest first: "YOU WON!" is the start of "YOU WON~!".
        std::size_t widest = 0;
        for (const auto& [text, stamp] : messages_)
            if (stamp.width > static_cast<int>(widest) && shows(frame, 200, 20, stamp)) {
                s.message = text;
                widest = static_cast<std::size_t>(stamp.width);
            }
        s.boxes = outlinedLines(frame);
        return s;
    }

    // Records every frame from now on.
    void watch() {
        headless_->onPresent = [this](const std::uint32_t* frame, double ms) {
            seen_.push_back(judge(frame, ms));
            if (first_.empty()) first_.assign(frame, frame + kPageWidth * kPageHeight);
            last_.assign(frame, frame + kPageWidth * kPageHeight);
        };
    }

    double now() const { return headless_->nowMs(); }

    test::GameFolder folder_;
    HeadlessBackend* headless_ = nullptr;
    std::map<std::string, Stamp> messages_;
    std::vector<Stamp> counts_;
    Stamp player_;
    Stamp turnWord_;
    std::array<Stamp, 2> turnNumber_;
    std::vector<Seen> seen_;
    std::vector<std::uint32_t> first_;
    std::vector<std::uint32_t> last_;
};

// The whole page as it is after clearPage and drawing `text` alone at (x, y).
std::vector<std::uint32_t> pageWithOnly(int x, int y, const std::string& text,
                                        const GlyphTable& table) {
    clearPage();
    drawText(x, y, text, table, 1, 1);
    const std::uint32_t* page = pagePixels(workPage());
    std::vector<std::uint32_t> copy(page, page + kPageWidth * kPageHeight);
    clearPage();
    return copy;
}

// The message a round decided in this turn with this outcome must show.
std::string expectedMessage(std::int32_t turn, std::int32_t outcome) {
    if (outcome == 3 || outcome == 4) return "DRAW~!";
    if (turn == 1) return outcome == 1 ? "YOU WON~!" : "COMP WON~!";
    return outcome == 1 ? "YOU WON!" : "COMP WON!";
}

// A round on show: the outcome is pending and the page is more than the pointer. The frame
// shown after it is the page cleared to the pointer, the outcome still pending.
bool roundOnShow(const Seen& s) {
    return s.outcome != 0 && !s.pointerOnly;
}

TEST_F(SinglePlayerMatch, WholeMatchShowsEveryRoundAndEndsOnTheResultScreen) {
    // Player 1 always picks the Rank line; one-second pauses after each round.
    HeadlessBackend& headless = start("0,0,53,0,1");
    headless.moveTo(0, kPile1LineX, lineY(1));
    for (int t = 2100; t < 400'000; t += 100) headless.click(t, kPile1LineX, lineY(1), 20);
    watch();
    setUpMatch();
    runSinglePlayerMatch();
    const double returnedAt = now();

    // The beginner is announced alone on the screen for two seconds.
    ASSERT_GE(seen_.size(), 3u);
    ASSERT_TRUE(match.firstPlayer == 1 || match.firstPlayer == 2);
    EXPECT_TRUE(first_ == pageWithOnly(250, 200,
                                       match.firstPlayer == 1 ? "You Begin!" : "Computer Begins!",
                                       font1));
    EXPECT_GE(seen_[1].ms - seen_[0].ms, 2000.0);
    EXPECT_LT(seen_[1].ms - seen_[0].ms, 2100.0);

    // The last frame is the result screen; the one before it the cleared page of the
    // round that emptied a pile.
    const Seen& result = seen_.back();
    EXPECT_FALSE(result.turnLine);
    const bool playerWon = match.cardsLeft1 > 0;
    EXPECT_EQ(match.cardsLeft1 + match.cardsLeft2, 52);
    EXPECT_TRUE(match.cardsLeft1 == 0 || match.cardsLeft2 == 0);
    EXPECT_TRUE(shows(last_.data(), 40, 100,
                      stampOf(playerWon ? "YOU WON!!!" : "YOU LOSE!!!", fontB1, 1)));
    EXPECT_EQ(match.matchOver, 1);
    EXPECT_EQ(menuHighlight, 0);
    EXPECT_EQ(match.roundOutcome, 0);
    EXPECT_GT(returnedAt, result.ms);

    int playerRounds = 0;
    int computerRounds = 0;
    int waitingFrames = 0;
    // Frame 0 is the start message; the last one the result screen.
    for (std::size_t i = 1; i + 1 < seen_.size(); ++i) {
        const Seen& s = seen_[i];
        SCOPED_TRACE("frame " + std::to_string(i) + " at " + std::to_string(s.ms) + " ms");
        if (roundOnShow(s)) {
            EXPECT_EQ(s.message, expectedMessage(s.turn, s.outcome));
            EXPECT_TRUE(s.turnLine);
            EXPECT_TRUE(s.counts);
            EXPECT_EQ(s.left1 + s.left2, 52);
            EXPECT_TRUE(s.logo);
            EXPECT_TRUE(s.pile1Picture);
            EXPECT_TRUE(s.pile2Picture);
            ASSERT_EQ(s.boxes.size(), 1u);
            if (s.turn == 1) {
                ++playerRounds;
                EXPECT_EQ(s.boxes[0], 1);  // the Rank line that was clicked, on player 1's card
            } else {
                ++computerRounds;
                EXPECT_GE(s.boxes[0], 7);  // the computer's line, on its own card
            }
            // The outcome stays for turnDelay seconds, then the page is cleared to the pointer.
            ASSERT_LT(i + 1, seen_.size());
            const Seen& next = seen_[i + 1];
            EXPECT_TRUE(next.pointerOnly);
            EXPECT_EQ(next.outcome, s.outcome);
            EXPECT_GE(next.ms - s.ms, 1000.0);
            EXPECT_LT(next.ms - s.ms, 1060.0);
        } else if (s.outcome == 0 && !s.pointerOnly && s.turnLine) {
            // Waiting for player 1: his card, the Rank line outlined under the pointer, the
            // computer's card hidden.
            ++waitingFrames;
            EXPECT_EQ(s.turn, 1);
            EXPECT_TRUE(s.counts);
            EXPECT_TRUE(s.pile1Picture);
            EXPECT_TRUE(s.pile2Hidden);
            EXPECT_EQ(s.message, "");
            EXPECT_EQ(s.boxes, std::vector<int>{1});
        }
    }
    EXPECT_GE(playerRounds + computerRounds, 26);
    EXPECT_GT(playerRounds, 0);
    EXPECT_GT(computerRounds, 0);

    EXPECT_GT(waitingFrames, 0);
}

}  // namespace
}  // namespace kb
