// Whole single-player matches on the headless backend, judged by the frames a player sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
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
#include "match/rounds.h"
#include "match_checks.h"
#include "page_points.h"
#include "roster/computer_record.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "shell/main_menu.h"
#include "test_support.h"
#include "ui/images.h"
#include "ui/item_list.h"

namespace kb {
namespace {

using test::kAwayX;
using test::kAwayY;
using test::kPile1LineX;
using test::kPile2LineX;
using test::lineY;
using test::litOutsidePointer;
using test::Look;
using test::onlyPointer;
using test::outlinedLines;
using test::pageWithOnly;
using test::pictureOfWrestler;
using test::roundOnShow;
using test::roundsOnShow;
using test::showsPicture;
using namespace test::points;

// What one presented frame showed, judged at the moment it was shown.
struct Seen {
    double ms = 0;
    Player turn = Player::none;
    RoundOutcome outcome = RoundOutcome::none;  // pending while it was shown
    std::int32_t left1 = 0;
    std::int32_t left2 = 0;
    Wrestler card1;  // the cards in play
    Wrestler card2;
    bool turnLine = false;  // "PLAYER", the turn, "TURN!" as the state says
    bool counts = false;    // both "Cards Left : n" as the state says
    bool logo = false;
    bool pile1Picture = false;  // the card in play shows its own wrestler's face
    bool pile2Picture = false;
    bool pile2Hidden = false;  // nothing of pile 2's card (the pointer aside)
    bool pointerOnly = false;  // judged only while a round is pending
    std::string message;       // the round message at (200, 20), "" when none
    std::vector<StatLine> boxes;
};

// The message a round decided in this turn with this outcome must show.
std::string expectedMessage(Player turn, RoundOutcome outcome) {
    using enum RoundOutcome;
    if (outcome == drawInPlayer1sTurn || outcome == drawInPlayer2sTurn) return "DRAW~!";
    if (turn == Player::one) return outcome == pile1Wins ? "YOU WON~!" : "COMP WON~!";
    return outcome == pile1Wins ? "YOU WON!" : "COMP WON!";
}

// ------------------------------------------------------------------ the fixture

class SinglePlayerMatch : public ::testing::Test {
  protected:
    // The shipped game (all 53 wrestlers loaded), started on the headless backend, every
    // frame judged from now on.
    HeadlessBackend& start(const std::string& optionsLine = "1,0,53,0,0") {
        folder_.copyShipped();
        folder_.useSettings(optionsLine);
        headless_ = &test::startHeadlessGame();
        for (const char* text : {"YOU WON!", "COMP WON!", "YOU WON~!", "COMP WON~!", "DRAW~!"})
            messages_.emplace(text, Look(0, 0, text, fontB1));
        labels_.render();
        headless_->onPresent = [this](const std::uint32_t* frame, double ms) {
            seen_.push_back(judge(frame, ms));
            if (first_.empty()) first_.assign(frame, frame + kPageWidth * kPageHeight);
            last_.assign(frame, frame + kPageWidth * kPageHeight);
        };
        return *headless_;
    }

    // A new case in the same game: this settings line (read again by setUpMatch), the
    // frames forgotten. Returns the time the case starts at; script from there.
    double newCase(const std::string& optionsLine) {
        folder_.useSettings(optionsLine);
        seen_.clear();
        first_.clear();
        last_.clear();
        return now();
    }

    // Lets go of every key and button and empties the key buffer, so that what one case
    // left behind cannot act in the next.
    void settle() { test::settleInput(*headless_); }

    Seen judge(const std::uint32_t* frame, double ms) {
        Seen s;
        s.ms = ms;
        s.turn = match.turn;
        s.left1 = match.cardsLeft1;
        s.left2 = match.cardsLeft2;
        s.turnLine = labels_.turnLineShown(frame, s.turn);
        s.counts = labels_.countsShown(frame, s.left1, s.left2);
        // Longest first: "YOU WON!" is the start of "YOU WON~!".
        int widest = 0;
        for (const auto& [text, stamp] : messages_)
            if (stamp.width > widest && stamp.exactlyAt(frame, 200, 20)) {
                s.message = text;
                widest = stamp.width;
            }
        s.outcome =
            test::roundShown(s.message, s.turn, s.turnLine, seen_.empty() ? RoundOutcome::none : seen_.back().outcome,
                             {"YOU WON!", "YOU WON~!"}, {"COMP WON!", "COMP WON~!"});
        s.pointerOnly = s.outcome != RoundOutcome::none && onlyPointer(frame);
        if (!s.turnLine) return s;  // not a match frame: the rest would not be there

        // The caption "Player 1" at (50, 180) covers the logo's last rows.
        s.logo = showsPicture(frame, 60, 5, logoImage, 175);
        if (cardTable[1].size() > 1 && cardTable[2].size() > 1) {
            s.card1 = cardTable[1][1];
            s.card2 = cardTable[2][1];
            s.pile1Picture = showsPicture(frame, 20, 200, pictureOfWrestler(s.card1.name));
            s.pile2Picture = showsPicture(frame, 500, 200, pictureOfWrestler(s.card2.name));
        }
        s.pile2Hidden = litOutsidePointer(frame, 345, 195, 639, 385) == 0;
        s.boxes = outlinedLines(frame);
        return s;
    }

    double now() const { return headless_->nowMs(); }

    test::GameFolder folder_;
    HeadlessBackend* headless_ = nullptr;
    std::map<std::string, Look> messages_;
    test::MatchLabels labels_;
    std::vector<Seen> seen_;
    std::vector<std::uint32_t> first_;
    std::vector<std::uint32_t> last_;
};

// ------------------------------------------------------------------ the tests

TEST_F(SinglePlayerMatch, WholeMatchShowsEveryRoundAndEndsOnTheResultScreen) {
    // Player 1 always picks the Rank line; one second of pause after each round.
    HeadlessBackend& headless = start("0,0,53,0,1");
    headless.moveTo(0, kPile1LineX, lineY(1));
    for (int t = 2100; t < 400'000; t += 100) headless.click(t, kPile1LineX, lineY(1), 20);
    setUpMatch();
    runSinglePlayerMatch();
    const double returnedAt = now();

    // The beginner is announced alone on the screen for two seconds.
    ASSERT_GE(seen_.size(), 3u);
    ASSERT_TRUE(match.firstPlayer == Player::one || match.firstPlayer == Player::two);
    EXPECT_TRUE(first_ ==
                pageWithOnly(250, 200, match.firstPlayer == Player::one ? "You Begin!" : "Computer Begins!", font1));
    EXPECT_GE(seen_[1].ms - seen_[0].ms, 2000.0);
    EXPECT_LT(seen_[1].ms - seen_[0].ms, 2100.0);

    // The last frame is the result screen, left by a click; the match is over.
    const bool playerWon = match.cardsLeft1 > 0;
    EXPECT_EQ(match.cardsLeft1 + match.cardsLeft2, 52);
    EXPECT_TRUE(match.cardsLeft1 == 0 || match.cardsLeft2 == 0);
    EXPECT_TRUE(Look(40, 100, playerWon ? "YOU WON!!!" : "YOU LOSE!!!", fontB1).exactlyIn(last_.data()));
    EXPECT_FALSE(seen_.back().turnLine);
    EXPECT_TRUE(match.matchOver);
    EXPECT_EQ(menuHighlight, 0);
    EXPECT_GT(returnedAt, seen_.back().ms);

    int playerRounds = 0;
    int computerRounds = 0;
    int waitingFrames = 0;
    // Frame 0 is the start message, the last one the result screen.
    for (std::size_t i = 1; i + 1 < seen_.size(); ++i) {
        const Seen& s = seen_[i];
        SCOPED_TRACE("frame " + std::to_string(i) + " at " + std::to_string(s.ms) + " ms");
        if (roundOnShow(s)) {
            EXPECT_EQ(s.message, expectedMessage(s.turn, s.outcome));
            EXPECT_TRUE(s.counts);
            EXPECT_EQ(s.left1 + s.left2, 52);
            EXPECT_TRUE(s.logo);
            EXPECT_TRUE(s.pile1Picture);
            EXPECT_TRUE(s.pile2Picture);
            ASSERT_EQ(s.boxes.size(), 1u);
            if (s.turn == Player::one) {
                ++playerRounds;
                EXPECT_EQ(s.boxes[0], (StatLine{Player::one, Rank}));  // the line clicked, on player 1's card
                EXPECT_EQ(s.outcome, roundOutcomeOf(Rank, s.card1, s.card2, Player::one));
            } else {
                ++computerRounds;
                EXPECT_EQ(s.boxes[0].pile, Player::two);  // the computer's line, on its own card
                EXPECT_EQ(s.outcome, roundOutcomeOf(s.boxes[0].stat, s.card1, s.card2, Player::two));
            }
            // The outcome stays for turnDelay seconds, then the page is cleared.
            ASSERT_LT(i + 1, seen_.size());
            const Seen& next = seen_[i + 1];
            EXPECT_TRUE(next.pointerOnly);
            EXPECT_EQ(next.outcome, s.outcome);
            EXPECT_GE(next.ms - s.ms, 1000.0);
            EXPECT_LT(next.ms - s.ms, 1060.0);
        } else if (s.outcome == RoundOutcome::none && s.turnLine) {
            // Waiting for player 1: his card, the Rank line outlined under the pointer, the
            // computer's card hidden.
            ++waitingFrames;
            EXPECT_EQ(s.turn, Player::one);
            EXPECT_TRUE(s.counts);
            EXPECT_TRUE(s.logo);
            EXPECT_TRUE(s.pile1Picture);
            EXPECT_TRUE(s.pile2Hidden);
            EXPECT_EQ(s.message, "");
            EXPECT_EQ(s.boxes, (std::vector<StatLine>{{Player::one, Rank}}));
        } else {
            EXPECT_TRUE(s.pointerOnly) << "a frame that is neither a round nor a wait";
        }
    }
    EXPECT_GE(playerRounds + computerRounds, 26);
    EXPECT_GT(playerRounds, 0);
    EXPECT_GT(computerRounds, 0);
    EXPECT_GT(waitingFrames, 0);
}

TEST_F(SinglePlayerMatch, TheBeginnerIsAnnouncedAloneAndTheComputerPlaysAtOnce) {
    HeadlessBackend& headless = start();
    headless.moveTo(0, kAwayX, kAwayY);
    std::array<bool, 3> beginnerSeen{};
    // The deal and the draw for the beginner follow the clock's seconds; each case starts
    // in a later second.
    for (int attempt = 0; attempt < 40 && !(beginnerSeen[1] && beginnerSeen[2]); ++attempt) {
        const double t0 = newCase("0,0,53,0,0");
        headless.keyPress(t0 + 2005, kScanEscape, "");
        setUpMatch();
        runSinglePlayerMatch();
        settle();
        const Player beginner = match.firstPlayer;
        ASSERT_TRUE(beginner == Player::one || beginner == Player::two);
        SCOPED_TRACE(beginner == Player::one ? "You Begin!" : "Computer Begins!");
        beginnerSeen[static_cast<std::size_t>(numberOf(beginner))] = true;

        ASSERT_EQ(seen_.size(), beginner == Player::one ? 2u : 3u);
        EXPECT_TRUE(first_ ==
                    pageWithOnly(250, 200, beginner == Player::one ? "You Begin!" : "Computer Begins!", font1));
        EXPECT_NEAR(seen_[0].ms, t0, 1.0);
        EXPECT_GE(seen_[1].ms - t0, 2000.0);
        const Seen& firstFrame = seen_[1];
        EXPECT_EQ(firstFrame.turn, beginner);
        EXPECT_TRUE(firstFrame.turnLine);
        EXPECT_TRUE(firstFrame.counts);
        EXPECT_TRUE(firstFrame.pile1Picture);
        if (beginner == Player::two) {
            // The computer's first round is decided and shown in the very first frame.
            EXPECT_NE(firstFrame.outcome, RoundOutcome::none);
            EXPECT_EQ(firstFrame.message, expectedMessage(Player::two, firstFrame.outcome));
            EXPECT_TRUE(firstFrame.pile2Picture);
            ASSERT_EQ(firstFrame.boxes.size(), 1u);
            EXPECT_EQ(firstFrame.boxes[0], (StatLine{Player::two, match.computerStat}));
            EXPECT_TRUE(seen_[2].pointerOnly);
            EXPECT_NE(match.cardsLeft1, 26);  // and carried out before Escape was seen
        } else {
            EXPECT_EQ(firstFrame.outcome, RoundOutcome::none);
            EXPECT_EQ(firstFrame.message, "");
            EXPECT_TRUE(firstFrame.pile2Hidden);
            EXPECT_TRUE(firstFrame.boxes.empty());
        }
        pauseFixed(1000);
    }
    EXPECT_TRUE(beginnerSeen[1] && beginnerSeen[2]);

    // A key cuts the announcement short.
    const double t0 = newCase("0,0,53,0,0");
    headless.tapKey(t0 + 500, 0, "a");
    headless.keyPress(t0 + 520, kScanEscape, "");
    setUpMatch();
    runSinglePlayerMatch();
    settle();
    ASSERT_GE(seen_.size(), 2u);
    EXPECT_GE(seen_[1].ms - t0, 500.0);
    EXPECT_LT(seen_[1].ms - t0, 600.0);
    EXPECT_TRUE(seen_[1].turnLine);
}

TEST_F(SinglePlayerMatch, CheaterModeShowsTheComputersCardInThePlayersTurn) {
    HeadlessBackend& headless = start();
    headless.moveTo(0, kAwayX, kAwayY);
    for (const int cheater : {0, 1}) {
        SCOPED_TRACE("cheaterMode " + std::to_string(cheater));
        const double t0 = newCase("1,0,53," + std::to_string(cheater) + ",0");
        headless.keyPress(t0 + 5, kScanEscape, "");
        setUpMatch();
        const Look name2(350, 200, cardTable[2][1].name, font1);
        runSinglePlayerMatch();
        settle();
        // alwaysStartFirst 1: no announcement, player 1's turn from the first frame.
        ASSERT_EQ(seen_.size(), 1u);
        const Seen& s = seen_[0];
        EXPECT_EQ(s.turn, Player::one);
        EXPECT_TRUE(s.turnLine);
        EXPECT_TRUE(s.counts);
        EXPECT_TRUE(s.pile1Picture);
        EXPECT_EQ(s.outcome, RoundOutcome::none);
        EXPECT_EQ(s.pile2Picture, cheater == 1);
        EXPECT_EQ(name2.exactlyIn(last_.data()), cheater == 1);
        EXPECT_EQ(s.pile2Hidden, cheater == 0);
    }
}

TEST_F(SinglePlayerMatch, InputThatChoosesNothingLeavesTheRoundUndecided) {
    struct IdleInput {
        const char* what;
        int x;
        int y;
        int buttonBits;
        std::vector<StatLine> outlined;  // lines outlined while the pointer is there
    };
    const std::vector<IdleInput> cases = {
        {"left button on the computer's Rank line", kPile2LineX, lineY(1), 1, {}},
        {"left button on the computer's Weight line", kPile2LineX, lineY(4), 1, {}},
        {"right button", kPile1LineX, lineY(1), 2, {{Player::one, Rank}}},
        {"left and right together", kPile1LineX, lineY(1), 3, {{Player::one, Rank}}},
        {"middle button", kPile1LineX, lineY(3), 4, {{Player::one, FightsWon}}},
        {"left button off the lines", 100, 100, 1, {}},
    };
    HeadlessBackend& headless = start();
    for (const IdleInput& in : cases) {
        SCOPED_TRACE(in.what);
        const double t0 = newCase("1,0,53,0,0");
        headless.moveTo(t0, in.x, in.y);
        for (int t = 20; t < 200; t += 60) {
            headless.buttons(t0 + t, in.buttonBits);
            headless.buttons(t0 + t + 30, 0);
        }
        headless.keyPress(t0 + 200, kScanEscape, "");
        setUpMatch();
        runSinglePlayerMatch();
        settle();
        // A frame comes for every press and release (the match sleeps between them, a frame
        // that changed nothing being shown once), from the first to the last.
        ASSERT_GE(seen_.size(), 6u);
        EXPECT_LT(seen_.front().ms - t0, 20);
        EXPECT_GT(seen_.back().ms - t0, 170);
        for (const Seen& s : seen_) {
            SCOPED_TRACE("frame at " + std::to_string(s.ms - t0) + " ms");
            EXPECT_EQ(s.outcome, RoundOutcome::none);
            EXPECT_EQ(s.message, "");
            EXPECT_TRUE(s.turnLine);
            EXPECT_TRUE(s.pile2Hidden);
            EXPECT_EQ(s.boxes, in.outlined);
            EXPECT_EQ(s.left1, 26);
            EXPECT_EQ(s.left2, 26);
        }
        EXPECT_EQ(match.cardsLeft1, 26);
        EXPECT_EQ(match.turn, Player::one);
    }
}

TEST_F(SinglePlayerMatch, AHeldLeftButtonChoosesTheLineUnderThePressOnRelease) {
    HeadlessBackend& headless = start();
    headless.moveTo(0, kPile1LineX, lineY(6));
    headless.moveTo(100, kPile1LineX, lineY(2));
    headless.buttons(100, 1);                     // pressed on Fights Fought
    headless.moveTo(200, kPile1LineX, lineY(4));  // dragged to Weight
    headless.moveTo(300, kPile2LineX, lineY(1));  // and off the card
    headless.buttons(400, 0);                     // released
    headless.keyPress(405, kScanEscape, "");
    setUpMatch();
    runSinglePlayerMatch();

    const std::vector<Seen> rounds = roundsOnShow(seen_);
    ASSERT_EQ(rounds.size(), 1u);
    const Seen& r = rounds[0];
    EXPECT_GE(r.ms, 400.0);
    EXPECT_EQ(r.boxes, (std::vector<StatLine>{{Player::one, FightsFought}}));
    const RoundOutcome expected = roundOutcomeOf(FightsFought, r.card1, r.card2, Player::one);
    EXPECT_EQ(r.outcome, expected);
    EXPECT_EQ(r.message, expectedMessage(Player::one, expected));
    // Nothing is drawn while the button is held.
    for (const Seen& s : seen_) EXPECT_FALSE(s.ms > 115 && s.ms < 400) << s.ms;
}

TEST_F(SinglePlayerMatch, EscapeDuringThePauseAppliesTheRoundAndLeaves) {
    HeadlessBackend& headless = start("1,0,53,0,3");
    headless.click(100, kPile1LineX, lineY(1));
    headless.keyPress(600, kScanEscape, "\x1B");
    setUpMatch();
    runSinglePlayerMatch();
    const double returnedAt = now();

    const std::vector<Seen> rounds = roundsOnShow(seen_);
    ASSERT_EQ(rounds.size(), 1u);
    const Seen& cleared = seen_.back();
    EXPECT_TRUE(cleared.pointerOnly);
    EXPECT_GE(cleared.ms, 600.0);
    EXPECT_LT(cleared.ms, 700.0);  // not after the three seconds
    EXPECT_LT(returnedAt, 700.0);
    // The round was carried out before the screen left.
    EXPECT_EQ(match.cardsLeft1 + match.cardsLeft2, 52);
    EXPECT_EQ(match.cardsLeft1, rounds[0].outcome == RoundOutcome::pile1Wins ? 27 : 25);
    EXPECT_FALSE(match.matchOver);
    settle();

    // The same in the last round: the result screen still comes, and waits for its click.
    const double t0 = newCase("1,0,2,0,3");  // one card each
    headless.click(t0 + 100, kPile1LineX, lineY(1));
    headless.keyPress(t0 + 600, kScanEscape, "\x1B");
    click(headless, t0 + 1500, kLeaveResult);
    setUpMatch();
    ASSERT_TRUE(matchCanStart());
    runSinglePlayerMatch();
    const std::vector<Seen> last = roundsOnShow(seen_);
    ASSERT_EQ(last.size(), 1u);
    const bool playerWon = last[0].outcome == RoundOutcome::pile1Wins;
    EXPECT_TRUE(Look(40, 100, playerWon ? "YOU WON!!!" : "YOU LOSE!!!", fontB1).exactlyIn(last_.data()));
    EXPECT_TRUE(Look(40, 400, "Left Click to go to Menu..", font1).exactlyIn(last_.data()));
    EXPECT_LT(seen_.back().ms - t0, 700.0);  // shown as soon as Escape cut the pause
    EXPECT_GE(now() - t0, 1530.0);           // left after the click's release
    EXPECT_TRUE(match.matchOver);
    EXPECT_EQ(match.cardsLeft1, playerWon ? 2 : 0);
}

// The record against the computer: a match played to its end counts as won or lost at the
// level it was played at; one left after its first round counts as lost; one left before it,
// or played with cheater mode on, is not recorded. What another copy of the game recorded
// meanwhile stays in the file.
TEST_F(SinglePlayerMatch, TheRecordCountsEveryMatchThatWasPlayedFairly) {
    enum class Ending { result, escapeInPause, escapeAtOnce, close };
    struct Case {
        std::string what;
        std::string options;
        Ending ending;
        bool recorded;
        std::int32_t level;
    };
    const std::vector<Case> cases = {
        {"played to the end at Normal", "1,0,2,0,0", Ending::result, true, 2},
        {"played to the end at Expert", "1,0,2,0,0,4", Ending::result, true, 4},
        {"a junk level plays and counts as Normal", "1,0,2,0,0,9", Ending::result, true, 2},
        {"left after the first round", "1,0,53,0,3,3", Ending::escapeInPause, true, 3},
        {"closed after the first round", "1,0,53,0,3,1", Ending::close, true, 1},
        {"left before any round", "1,0,53,0,3", Ending::escapeAtOnce, false, 2},
        {"cheater mode", "1,0,2,1,0", Ending::result, false, 2},
    };
    HeadlessBackend& headless = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double t0 = newCase(c.options);
        // Another copy finished a match at Hard before this one ends.
        ComputerRecord other;
        other.of(3).won = 5;
        other.of(3).streak = 2;
        other.of(3).longest = 4;
        folder_.write("data/record.ini", encodeComputerRecord(other));
        // What the file holds while the result is on the screen: a match played to its end
        // is counted before it, so that a program ended there (a signal, a power cut) has
        // counted it.
        std::string whileShown;
        switch (c.ending) {
            case Ending::result:
                headless.click(t0 + 100, kPile1LineX, lineY(1));
                headless.at(t0 + 590, [&](InputState&) { whileShown = folder_.read("data/record.ini"); });
                click(headless, t0 + 600, kLeaveResult);
                break;
            case Ending::escapeInPause:
                headless.click(t0 + 100, kPile1LineX, lineY(1));
                headless.keyPress(t0 + 600, kScanEscape, "\x1B");
                break;
            case Ending::close:
                headless.click(t0 + 100, kPile1LineX, lineY(1));
                headless.closeRequest(t0 + 600);
                break;
            case Ending::escapeAtOnce:
                headless.keyPress(t0 + 100, kScanEscape, "\x1B");
                break;
        }
        setUpMatch();
        ASSERT_TRUE(matchCanStart());
        runSinglePlayerMatch();
        const std::vector<Seen> rounds = roundsOnShow(seen_);
        ComputerRecord expected = other;
        if (c.recorded) {
            ASSERT_FALSE(rounds.empty());
            const bool won = c.ending == Ending::result && rounds.back().outcome == RoundOutcome::pile1Wins;
            LevelRecord& at = expected.of(c.level);
            if (won) {
                ++at.won;
                at.longest = std::max(at.longest, ++at.streak);
            } else {
                ++at.lost;
                at.streak = 0;
            }
        }
        EXPECT_EQ(folder_.read("data/record.ini"), encodeComputerRecord(expected));
        if (c.ending == Ending::result) {
            EXPECT_EQ(whileShown, encodeComputerRecord(expected)) << "counted only once the result was left";
        }
        settle();
    }
}

TEST_F(SinglePlayerMatch, TheCloseButtonAsksTheShellToClose) {
    HeadlessBackend& headless = start();
    headless.moveTo(0, kPile1LineX, lineY(1));
    headless.closeRequest(200);
    setUpMatch();
    EXPECT_EQ(runSinglePlayerMatch(), ScreenEnd::closeRequested);
    EXPECT_LT(now(), 260.0);
    EXPECT_TRUE(imageAlive(logoImage));  // only the shell ends the program
}

// Every match opens the full screen again when the settings ask for it; a window stays a
// window, and a full screen is not given up by a match.
TEST_F(SinglePlayerMatch, FullScreenSettingReopensTheScreenEveryMatch) {
    HeadlessBackend& headless = start("1,1,6,0,3");
    for (int matchNumber = 1; matchNumber <= 2; ++matchNumber) {
        SCOPED_TRACE(matchNumber);
        newCase("1,1,6,0,3");
        headless.moveTo(now(), kAwayX, kAwayY);
        headless.tapKey(now() + 50, kScanEscape, "\x1B", 20);
        const int opens = headless.openCount();
        setUpMatch();
        EXPECT_EQ(headless.openCount(), opens);  // dealing opens nothing
        EXPECT_EQ(runSinglePlayerMatch(), ScreenEnd::left);
        EXPECT_EQ(headless.openCount(), opens + 1);
        EXPECT_TRUE(headless.fullscreen());
        EXPECT_TRUE(headless.pointerHidden());
        EXPECT_EQ(workPage(), 1);
        EXPECT_EQ(visiblePage(), 0);
        // The match drawn on the new screen.
        EXPECT_TRUE(std::any_of(seen_.begin(), seen_.end(), [](const Seen& s) { return s.turnLine; }));
        settle();
    }
    // Back to a window in the settings: a full screen stays full screen.
    newCase("1,0,6,0,3");
    headless.tapKey(now() + 50, kScanEscape, "\x1B", 20);
    const int opens = headless.openCount();
    setUpMatch();
    runSinglePlayerMatch();
    EXPECT_EQ(headless.openCount(), opens);
    EXPECT_TRUE(headless.fullscreen());
}

TEST_F(SinglePlayerMatch, CardsShowTheirOwnPicturesAfterAWrestlerIsDeleted) {
    HeadlessBackend& headless = start("1,0,53,1,0");
    // Ranks run 1 to 53 in file order; without the first wrestler the rank of every card
    // is the roster index of the next one.
    const Wrestler gone = roster[1];
    ASSERT_EQ(test::deleteWrestlerNamed(gone.name, gone.rank), RosterChange::done);
    ASSERT_EQ(settings.rosterSize, 52);
    headless.moveTo(0, kAwayX, kAwayY);
    headless.keyPress(5, kScanEscape, "");
    setUpMatch();
    for (const Wrestler& card : {cardTable[1][1], cardTable[2][1]}) {
        ASSERT_NE(roster[static_cast<std::size_t>(card.rank)].name, card.name) << card.name << " should have moved";
    }
    runSinglePlayerMatch();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_TRUE(seen_[0].pile1Picture) << seen_[0].card1.name;
    EXPECT_TRUE(seen_[0].pile2Picture) << seen_[0].card2.name;
}

TEST_F(SinglePlayerMatch, TooFewWrestlersSayNotEnoughWrestlersAndGoBack) {
    struct TooFewCase {
        const char* what;
        const char* options;
        double inputAt;  // a key or click at this time, or none when 0
        bool click;
        double moveAt;       // the pointer moves at this time, or never when 0
        double leftAfterMs;  // the screen returns between this and 60 ms later
    };
    const std::vector<TooFewCase> cases = {
        {"one wrestler, no input", "0,0,1,0,0", 0, false, 0, 2000},
        {"no wrestlers, a click", "1,0,0,0,0", 1000, true, 0, 1030},
        {"a key cuts it short", "1,0,1,0,0", 300, false, 0, 300},
        {"a click cuts it short", "1,0,1,0,0", 300, true, 0, 330},  // after the release
        {"the pointer moving shows, and cuts nothing", "0,0,1,0,0", 0, false, 700, 2000},
    };
    HeadlessBackend& headless = start();
    const Look message(0, 0, "Not Enough Wrestlers!", fontB1);
    for (const TooFewCase& c : cases) {
        SCOPED_TRACE(c.what);
        headless.moveTo(headless.nowMs(), kAwayX, kAwayY);
        const double t0 = newCase(c.options);
        if (c.inputAt > 0 && c.click) headless.click(t0 + c.inputAt, kAwayX, kAwayY);
        if (c.inputAt > 0 && !c.click) headless.tapKey(t0 + c.inputAt, 0, "a");
        if (c.moveAt > 0) headless.moveTo(t0 + c.moveAt, kAwayX - 50, kAwayY);
        setUpMatch();
        EXPECT_FALSE(matchCanStart());
        menuHighlight = 1;
        const int wakesBefore = headless.wakeCount();
        runSinglePlayerMatch();
        EXPECT_GE(now() - t0, c.leftAfterMs);
        EXPECT_LT(now() - t0, c.leftAfterMs + 60);
        // The message sleeps until input or its time is up: a few wakes, not a poll a frame.
        EXPECT_LT(headless.wakeCount() - wakesBefore, 25);
        settle();
        ASSERT_FALSE(seen_.empty());
        for (const Seen& s : seen_) {
            EXPECT_FALSE(s.turnLine);
            EXPECT_FALSE(s.counts);
        }
        EXPECT_TRUE(message.exactlyAt(first_.data(), (kPageWidth - message.width) / 2, 200));
        if (c.moveAt > 0) {
            // The page with the pointer at its new place is shown when it moves.
            const bool shownAtMove = std::any_of(seen_.begin(), seen_.end(), [&](const Seen& s) {
                return s.ms - t0 >= c.moveAt && s.ms - t0 < c.moveAt + 2;
            });
            EXPECT_TRUE(shownAtMove);
        }
        EXPECT_EQ(menuHighlight, 0);
        EXPECT_FALSE(match.matchOver);
    }
}

TEST_F(SinglePlayerMatch, FromTheMainMenuToTheResultAndBack) {
    HeadlessBackend& headless = start("1,0,2,0,0");  // one card each: one round
    click(headless, 100, kMenuSinglePlayer);
    headless.click(400, kPile1LineX, lineY(1));
    click(headless, 800, kLeaveResult);
    headless.keyPress(1200, kScanEscape, "");
    headless.keyRelease(1300, kScanEscape);
    runMainMenu();
    const std::vector<Seen> rounds = roundsOnShow(seen_);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_GE(rounds[0].ms, 400.0);
    EXPECT_TRUE(match.matchOver);
    // Back on the title screen after the match.
    EXPECT_TRUE(Look(210, 40, "KELTA", fontB1).exactlyIn(last_.data()));
}

}  // namespace
}  // namespace kb
