// Whole single-player matches on the headless backend, judged by the frames a player sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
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
constexpr int lineY(int line) {
    return 234 + 30 * (line - 1);
}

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

// Renders in the top-left corner of the work page and blanks it again, so only call it
// while no screen is running.
Stamp stampOf(const std::string& text, const GlyphTable& table, int spacing) {
    Stamp s;
    s.width = textWidth(text, table, spacing);
    s.height = table.glyphHeight;
    const int right = std::min(s.width, kPageWidth) - 1;
    drawLine(0, 0, right, s.height - 1, kBlack, BoxKind::filled);
    drawText(0, 0, text, table, spacing, 1);
    const std::uint32_t* page = pagePixels(workPage());
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) s.pixels.push_back(pixelAt(page, x, y));
    drawLine(0, 0, right, s.height - 1, kBlack, BoxKind::filled);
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

bool underPointer(int x, int y) {
    return mouse.mouseButtons >= 0 && x >= mouse.mouseX && x < mouse.mouseX + 20 &&
           y >= mouse.mouseY && y < mouse.mouseY + 20;
}

// Lit pixels of the rectangle, leaving out the pointer's 20 x 20 square.
int litOutsidePointer(const std::uint32_t* frame, int x1, int y1, int x2, int y2) {
    int lit = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const std::uint32_t c = pixelAt(frame, x, y);
            if (c != kBlack && c != 0 && !underPointer(x, y)) ++lit;
        }
    return lit;
}

// The blue outline of stat line `line` (1 to 6) on the card whose hot column starts at
// left. The pointer, drawn last, may cover part of it: its 20 x 20 square is not judged.
bool boxDrawn(const std::uint32_t* frame, int left, int line) {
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

// The outlined lines, numbered as hoveredStat: 1 to 6 on pile 1's card, 7 to 12 on pile 2's.
std::vector<int> outlinedLines(const std::uint32_t* frame) {
    std::vector<int> lines;
    for (int k = 1; k <= 6; ++k)
        if (boxDrawn(frame, 145, k)) lines.push_back(k);
    for (int k = 1; k <= 6; ++k)
        if (boxDrawn(frame, 345, k)) lines.push_back(k + 6);
    return lines;
}

bool pile2Hidden(const std::uint32_t* frame) {
    return litOutsidePointer(frame, 345, 195, 639, 385) == 0;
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
    Wrestler card1;  // the cards in play while it was shown
    Wrestler card2;
};

class SinglePlayerMatch : public ::testing::Test {
  protected:
    // The shipped game with this settings line, started on the headless backend.
    HeadlessBackend& start(const std::string& optionsLine) {
        folder_.copyShipped();
        folder_.write("data/options.ini", optionsLine + "\r\n");
        auto t0 = std::chrono::steady_clock::now();
        HeadlessBackend& headless = test::startHeadlessGame();
        auto t1 = std::chrono::steady_clock::now();
        headless_ = &headless;
        makeStamps();
        auto t2 = std::chrono::steady_clock::now();
        std::printf("TIMING start %lld stamps %lld\n", (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t1-t0).count(), (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t2-t1).count());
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
        s.counts = s.left1 >= 0 && s.left2 >= 0 && s.left1 < static_cast<int>(counts_.size()) &&
                   s.left2 < static_cast<int>(counts_.size()) &&
                   shows(frame, 20, 390, counts_[static_cast<std::size_t>(s.left1)]) &&
                   shows(frame, 500, 390, counts_[static_cast<std::size_t>(s.left2)]);
        // The caption "Player 1" at (50, 180) covers the logo's last rows.
        s.logo = showsPicture(frame, 60, 5, logoImage, 175);
        if (cardTable[1].size() > 1 && cardTable[2].size() > 1) {
            s.card1 = cardTable[1][1];
            s.card2 = cardTable[2][1];
            s.pile1Picture = showsPicture(frame, 20, 200, pictureOfWrestler(s.card1.name));
            s.pile2Picture = showsPicture(frame, 500, 200, pictureOfWrestler(s.card2.name));
        }
        s.pile2Hidden = pile2Hidden(frame);
        s.pointerOnly = s.outcome != 0 && onlyPointer(frame);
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
    EXPECT_TRUE(
        shows(last_.data(), 40, 100, stampOf(playerWon ? "YOU WON!!!" : "YOU LOSE!!!", fontB1, 1)));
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

// Which player a comparison on `stat` favours: 1, 2, or 0 for equal values.
int betterOn(std::int32_t stat, const Wrestler& a, const Wrestler& b) {
    auto higher = [](std::int32_t x, std::int32_t y) { return x > y ? 1 : x < y ? 2 : 0; };
    switch (stat) {
        case Rank:
            return a.rank < b.rank ? 1 : 2;
        case FightsFought:
            return higher(a.fightsFought, b.fightsFought);
        case FightsWon:
            return higher(a.fightsWon, b.fightsWon);
        case Weight:
            return higher(a.weight, b.weight);
        case Height:
            return a.heightFeet != b.heightFeet ? higher(a.heightFeet, b.heightFeet)
                                                : higher(a.heightInches, b.heightInches);
        default:
            return higher(a.biceps, b.biceps);
    }
}

std::vector<Seen> roundsOnShow(const std::vector<Seen>& frames) {
    std::vector<Seen> shown;
    for (const Seen& s : frames)
        if (roundOnShow(s) && s.turnLine) shown.push_back(s);
    return shown;
}

TEST_F(SinglePlayerMatch, TheBeginnerIsAnnouncedAloneAndTheComputerPlaysAtOnce) {
    HeadlessBackend& headless = start("0,0,53,0,0");
    headless.moveTo(0, 600, 60);  // well away from every stat line
    watch();
    std::array<bool, 3> beginnerSeen{};
    // The deal and the beginner follow the clock's seconds; a new second, a new draw.
    for (int attempt = 0; attempt < 40 && !(beginnerSeen[1] && beginnerSeen[2]); ++attempt) {
        seen_.clear();
        first_.clear();
        const double t0 = now();
        headless.keyPress(t0 + 2005, kScanEscape, "");
        headless.keyRelease(t0 + 2200, kScanEscape);
        setUpMatch();
        runSinglePlayerMatch();
        const int beginner = match.firstPlayer;
        ASSERT_TRUE(beginner == 1 || beginner == 2);
        SCOPED_TRACE(beginner == 1 ? "You Begin!" : "Computer Begins!");
        beginnerSeen[static_cast<std::size_t>(beginner)] = true;

        ASSERT_EQ(seen_.size(), beginner == 1 ? 2u : 3u);
        EXPECT_TRUE(first_ == pageWithOnly(250, 200,
                                           beginner == 1 ? "You Begin!" : "Computer Begins!",
                                           font1));
        EXPECT_NEAR(seen_[0].ms, t0, 1.0);
        EXPECT_GE(seen_[1].ms - t0, 2000.0);
        const Seen& firstFrame = seen_[1];
        EXPECT_EQ(firstFrame.turn, beginner);
        EXPECT_TRUE(firstFrame.turnLine);
        EXPECT_TRUE(firstFrame.counts);
        EXPECT_TRUE(firstFrame.pile1Picture);
        if (beginner == 2) {
            // The computer's first round is decided and shown in the very first frame.
            EXPECT_NE(firstFrame.outcome, 0);
            EXPECT_EQ(firstFrame.message, expectedMessage(2, firstFrame.outcome));
            EXPECT_TRUE(firstFrame.pile2Picture);
            ASSERT_EQ(firstFrame.boxes.size(), 1u);
            EXPECT_EQ(firstFrame.boxes[0], match.computerStat + 6);
            EXPECT_EQ(match.cardsLeft1 + match.cardsLeft2, 52);
            EXPECT_TRUE(seen_[2].pointerOnly);
            EXPECT_NE(match.cardsLeft1, 26);  // the round was applied before Escape
        } else {
            EXPECT_EQ(firstFrame.outcome, 0);
            EXPECT_EQ(firstFrame.message, "");
            EXPECT_TRUE(firstFrame.pile2Hidden);
            EXPECT_TRUE(firstFrame.boxes.empty());
        }
        pauseFixed(1000);
    }
    EXPECT_TRUE(beginnerSeen[1] && beginnerSeen[2]);
}

TEST_F(SinglePlayerMatch, AKeyCutsTheStartMessageShort) {
    HeadlessBackend& headless = start("0,0,53,0,0");
    headless.moveTo(0, 600, 60);
    headless.tapKey(500, 0, "a");
    headless.keyPress(520, kScanEscape, "");
    watch();
    setUpMatch();
    runSinglePlayerMatch();
    ASSERT_GE(seen_.size(), 2u);
    EXPECT_GE(seen_[1].ms, 500.0);
    EXPECT_LT(seen_[1].ms, 600.0);
    EXPECT_TRUE(seen_[1].turnLine);
}

struct CheaterCase {
    const char* options;
    bool computerCardShown;
};

class CheaterMode : public SinglePlayerMatch, public ::testing::WithParamInterface<CheaterCase> {};

TEST_P(CheaterMode, DecidesWhetherTheComputersCardShowsInThePlayersTurn) {
    HeadlessBackend& headless = start(GetParam().options);
    headless.moveTo(0, 600, 60);
    headless.keyPress(5, kScanEscape, "");
    watch();
    setUpMatch();
    const Stamp name2 = stampOf(cardTable[2][1].name, font1, 1);
    runSinglePlayerMatch();
    // alwaysStartFirst 1: no message, player 1's turn from the first frame.
    ASSERT_EQ(seen_.size(), 1u);
    const Seen& s = seen_[0];
    EXPECT_EQ(s.turn, 1);
    EXPECT_TRUE(s.turnLine);
    EXPECT_TRUE(s.counts);
    EXPECT_TRUE(s.pile1Picture);
    EXPECT_EQ(s.outcome, 0);
    EXPECT_EQ(s.pile2Picture, GetParam().computerCardShown);
    EXPECT_EQ(shows(last_.data(), 350, 200, name2), GetParam().computerCardShown);
    EXPECT_EQ(s.pile2Hidden, !GetParam().computerCardShown);
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, CheaterMode,
                         ::testing::Values(CheaterCase{"1,0,53,0,0", false},
                                           CheaterCase{"1,0,53,1,0", true}));

struct IdleInput {
    const char* what;
    int x;
    int y;
    int buttonBits;
    std::vector<int> outlined;  // lines outlined while the pointer is there
};

class InputThatChoosesNothing : public SinglePlayerMatch,
                                public ::testing::WithParamInterface<IdleInput> {};

TEST_P(InputThatChoosesNothing, LeavesTheRoundUndecided) {
    const IdleInput& in = GetParam();
    HeadlessBackend& headless = start("1,0,53,0,0");
    headless.moveTo(0, in.x, in.y);
    for (int t = 50; t < 1000; t += 100) {
        headless.buttons(t, in.buttonBits);
        headless.buttons(t + 40, 0);
    }
    headless.keyPress(1000, kScanEscape, "");
    watch();
    setUpMatch();
    runSinglePlayerMatch();
    ASSERT_GT(seen_.size(), 50u);
    for (const Seen& s : seen_) {
        SCOPED_TRACE("frame at " + std::to_string(s.ms) + " ms");
        EXPECT_EQ(s.outcome, 0);
        EXPECT_EQ(s.message, "");
        EXPECT_TRUE(s.turnLine);
        EXPECT_TRUE(s.pile2Hidden);
        EXPECT_EQ(s.boxes, in.outlined);
        EXPECT_EQ(s.left1, 26);
        EXPECT_EQ(s.left2, 26);
    }
    EXPECT_EQ(match.cardsLeft1, 26);
    EXPECT_EQ(match.turn, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputThatChoosesNothing,
    ::testing::Values(IdleInput{"LeftOnComputersCard", kPile2LineX, lineY(1), 1, {}},
                      IdleInput{"LeftOnComputersWeight", kPile2LineX, lineY(4), 1, {}},
                      IdleInput{"RightButton", kPile1LineX, lineY(1), 2, {1}},
                      IdleInput{"LeftAndRight", kPile1LineX, lineY(1), 3, {1}},
                      IdleInput{"Middle", kPile1LineX, lineY(3), 4, {3}},
                      IdleInput{"LeftOffTheLines", 100, 100, 1, {}}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(SinglePlayerMatch, AHeldLeftButtonChoosesTheLineUnderThePressOnRelease) {
    HeadlessBackend& headless = start("1,0,53,0,0");
    headless.moveTo(0, kPile1LineX, lineY(6));
    headless.moveTo(100, kPile1LineX, lineY(2));
    headless.buttons(100, 1);                     // press on Fights Fought
    headless.moveTo(200, kPile1LineX, lineY(4));  // dragged to Weight
    headless.moveTo(300, kPile2LineX, lineY(1));  // and off the card
    headless.buttons(400, 0);                     // released
    headless.keyPress(405, kScanEscape, "");
    watch();
    setUpMatch();
    runSinglePlayerMatch();

    const std::vector<Seen> rounds = roundsOnShow(seen_);
    ASSERT_EQ(rounds.size(), 1u);
    const Seen& r = rounds[0];
    EXPECT_GE(r.ms, 400.0);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], 2);
    const int better = betterOn(FightsFought, r.card1, r.card2);
    const std::int32_t expectedOutcome = better == 0 ? 3 : better;
    EXPECT_EQ(r.outcome, expectedOutcome);
    EXPECT_EQ(r.message, expectedMessage(1, expectedOutcome));
    // Nothing is drawn while the button is held.
    for (const Seen& s : seen_) EXPECT_FALSE(s.ms > 115 && s.ms < 400) << s.ms;
}

TEST_F(SinglePlayerMatch, EscapeDuringThePauseAppliesTheRoundAndLeaves) {
    HeadlessBackend& headless = start("1,0,53,0,3");
    headless.click(100, kPile1LineX, lineY(1));
    headless.keyPress(600, kScanEscape, "\x1B");
    headless.keyRelease(900, kScanEscape);
    watch();
    setUpMatch();
    runSinglePlayerMatch();
    const double returnedAt = now();

    const std::vector<Seen> rounds = roundsOnShow(seen_);
    ASSERT_EQ(rounds.size(), 1u);
    ASSERT_GE(seen_.size(), 2u);
    const Seen& cleared = seen_.back();
    EXPECT_TRUE(cleared.pointerOnly);
    EXPECT_GE(cleared.ms, 600.0);
    EXPECT_LT(cleared.ms, 700.0);  // not the three seconds
    EXPECT_LT(returnedAt, 700.0);
    // The round was carried out before the screen left.
    EXPECT_EQ(match.roundOutcome, 0);
    EXPECT_EQ(match.cardsLeft1 + match.cardsLeft2, 52);
    EXPECT_EQ(std::abs(match.cardsLeft1 - match.cardsLeft2), 2);
    EXPECT_EQ(match.cardsLeft1 == 27, rounds[0].outcome == 1);
    EXPECT_EQ(match.matchOver, 0);
}

TEST_F(SinglePlayerMatch, EscapeDuringThePauseOfTheLastRoundStillShowsTheResult) {
    // One card each: the first round ends the match.
    HeadlessBackend& headless = start("1,0,2,0,3");
    headless.click(100, kPile1LineX, lineY(1));
    headless.keyPress(600, kScanEscape, "\x1B");
    headless.keyRelease(900, kScanEscape);
    headless.click(1500, 300, 300);
    watch();
    setUpMatch();
    ASSERT_TRUE(matchCanStart());
    runSinglePlayerMatch();

    const std::vector<Seen> rounds = roundsOnShow(seen_);
    ASSERT_EQ(rounds.size(), 1u);
    const bool playerWon = rounds[0].outcome == 1;
    EXPECT_TRUE(
        shows(last_.data(), 40, 100, stampOf(playerWon ? "YOU WON!!!" : "YOU LOSE!!!", fontB1, 1)));
    EXPECT_TRUE(shows(last_.data(), 40, 400, stampOf("Left Click to go to Menu..", font1, 1)));
    EXPECT_LT(seen_.back().ms, 700.0);  // shown as soon as Escape cut the pause
    EXPECT_GE(now(), 1530.0);           // left only after the click's release
    EXPECT_EQ(match.matchOver, 1);
    EXPECT_EQ(match.cardsLeft1, playerWon ? 2 : 0);
}

TEST_F(SinglePlayerMatch, TheCloseButtonEndsTheProgramThroughShutdown) {
    HeadlessBackend& headless = start("1,0,53,0,0");
    headless.moveTo(0, kPile1LineX, lineY(1));
    headless.closeRequest(200);
    watch();
    setUpMatch();
    try {
        runSinglePlayerMatch();
        ADD_FAILURE() << "the match screen returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    EXPECT_LT(now(), 260.0);
    EXPECT_FALSE(imageAlive(logoImage));  // the pictures were released on the way out
}

TEST_F(SinglePlayerMatch, CardsShowTheirOwnPicturesAfterAWrestlerIsDeleted) {
    start("1,0,53,1,0");
    // Ranks run 1 to 53 in file order; without the first one, the rank of every card is
    // the roster index of the next wrestler.
    const Wrestler gone = roster[1];
    ASSERT_EQ(deleteWrestler(gone.name, gone.rank), RosterChange::done);
    ASSERT_EQ(settings.rosterSize, 52);
    headless_->moveTo(0, 600, 60);
    headless_->keyPress(5, kScanEscape, "");
    watch();
    setUpMatch();
    const Wrestler card1 = cardTable[1][1];
    const Wrestler card2 = cardTable[2][1];
    for (const Wrestler& card : {card1, card2}) {
        ASSERT_NE(roster[static_cast<std::size_t>(card.rank)].name, card.name)
            << "the deletion should have moved " << card.name;
    }
    runSinglePlayerMatch();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_TRUE(seen_[0].pile1Picture) << card1.name;
    EXPECT_TRUE(seen_[0].pile2Picture) << card2.name;
}

struct NotEnoughCase {
    const char* what;
    const char* options;
    std::function<void(HeadlessBackend&)> script;
    double leftAfterMs;  // the screen returns between this and 100 ms later
};

class TooSmallRoster : public SinglePlayerMatch,
                       public ::testing::WithParamInterface<NotEnoughCase> {};

TEST_P(TooSmallRoster, SaysNotEnoughWrestlersAndGoesBack) {
    HeadlessBackend& headless = start(GetParam().options);
    headless.moveTo(0, 600, 60);
    GetParam().script(headless);
    watch();
    setUpMatch();
    EXPECT_FALSE(matchCanStart());
    const Stamp message = stampOf("Not Enough Wrestlers!", fontB1, 1);
    menuHighlight = 1;
    runSinglePlayerMatch();
    EXPECT_GE(now(), GetParam().leftAfterMs);
    EXPECT_LT(now(), GetParam().leftAfterMs + 100);
    ASSERT_FALSE(seen_.empty());
    for (const Seen& s : seen_) {
        EXPECT_FALSE(s.turnLine);
        EXPECT_FALSE(s.counts);
    }
    EXPECT_TRUE(shows(first_.data(), (kPageWidth - message.width) / 2, 200, message));
    EXPECT_EQ(menuHighlight, 0);
    EXPECT_EQ(match.matchOver, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TooSmallRoster,
    ::testing::Values(NotEnoughCase{"OneWrestlerForTwoSeconds", "1,0,1,0,0",
                                    [](HeadlessBackend&) {}, 2000},
                      NotEnoughCase{"NoWrestlers", "0,0,0,0,0", [](HeadlessBackend&) {}, 2000},
                      NotEnoughCase{"KeyCutsItShort", "1,0,1,0,0",
                                    [](HeadlessBackend& h) { h.tapKey(300, 0, "a"); }, 300},
                      NotEnoughCase{"ClickCutsItShort", "1,0,1,0,0",
                                    [](HeadlessBackend& h) { h.click(300, 320, 300, 50); }, 350}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(SinglePlayerMatch, FromTheMainMenuToTheResultAndBack) {
    HeadlessBackend& headless = start("1,0,2,0,0");
    headless.click(100, 250, 220);  // "Single Player"
    headless.click(400, kPile1LineX, lineY(1));
    headless.click(800, 300, 300);  // leaves the result screen
    headless.keyPress(1200, kScanEscape, "");
    headless.keyRelease(1300, kScanEscape);
    watch();
    runMainMenu();
    const std::vector<Seen> rounds = roundsOnShow(seen_);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_GE(rounds[0].ms, 400.0);
    // Back on the title screen after the match.
    EXPECT_TRUE(shows(last_.data(), 210, 40, stampOf("KELTA", fontB1, 1)));
    EXPECT_EQ(match.matchOver, 1);
}

}  // namespace
}  // namespace kb
