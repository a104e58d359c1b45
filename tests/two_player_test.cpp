// Whole two-player matches on the headless backend, judged by the frames the players see.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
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
#include "roster/roster.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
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
    bool turnLine = false;      // "PLAYER", the turn, "TURN!" as the state says
    bool counts = false;        // both "Cards Left : n" as the state says
    bool pile1Picture = false;  // the card in play shows its own wrestler's face
    bool pile2Picture = false;
    bool pile1Hidden = false;  // nothing of that card (the pointer aside)
    bool pile2Hidden = false;
    int pile1FaceX = 0;           // where pile 1's name stands: 150, 170, or 0 when not found
    bool pile2FaceShown = false;  // pile 2's name at 350
    bool pointerOnly = false;     // judged only while a round is pending
    std::string message;          // the round message at (200, 20), "" when none
    std::vector<StatLine> boxes;
};

std::string expectedMessage(RoundOutcome outcome) {
    if (outcome == RoundOutcome::pile1Wins) return "P 1 WON~!";
    if (outcome == RoundOutcome::pile2Wins) return "P 2 WON~!";
    return "DRAW~!";
}

// The statistic a sharp player would take: the first on which his card beats the other
// one, else Rank.
StatKind winningLine(const Wrestler& a, const Wrestler& b, Player turn) {
    const RoundOutcome wins = turn == Player::one ? RoundOutcome::pile1Wins : RoundOutcome::pile2Wins;
    for (std::int32_t k = Rank; k <= Biceps; ++k) {
        const auto stat = static_cast<StatKind>(k);
        if (roundOutcomeOf(stat, a, b, turn) == wins) return stat;
    }
    return Rank;
}

class TwoPlayerMatch : public ::testing::Test {
  protected:
    // The game with this settings line (and this roster file instead of the shipped one),
    // started on the headless backend; every frame is judged from now on.
    HeadlessBackend& start(const std::string& optionsLine = "1,0,53,0,0", const std::string& rosterFile = "") {
        folder_.copyShipped();
        if (!rosterFile.empty()) folder_.write("data/kelta_boskan_card.dat", rosterFile);
        folder_.useSettings(optionsLine);
        headless_ = &test::startHeadlessGame();
        for (const char* text : {"P 1 WON~!", "P 2 WON~!", "DRAW~!"}) messages_.emplace(text, Look(0, 0, text, fontB1));
        for (std::int32_t i = 1; i <= settings.rosterSize; ++i) {
            const std::string& name = roster[static_cast<std::size_t>(i)].name;
            names_.emplace(name, Look(0, 0, name, font1));
        }
        labels_.render();
        headless_->onPresent = [this](const std::uint32_t* frame, double ms) {
            seen_.push_back(judge(frame, ms));
            if (react_) react_(seen_.back());
            if (first_.empty()) first_.assign(frame, frame + kPageWidth * kPageHeight);
            last_.assign(frame, frame + kPageWidth * kPageHeight);
        };
        return *headless_;
    }

    // A new case in the same game: this settings line (read again by setUpMatch), the
    // frames forgotten. Returns the time the case starts at.
    double newCase(const std::string& optionsLine) {
        folder_.useSettings(optionsLine);
        seen_.clear();
        first_.clear();
        last_.clear();
        return now();
    }

    // Lets go of every key and button and empties the key buffer.
    void settle() { test::settleInput(*headless_); }

    bool showsName(const std::uint32_t* frame, int x, const std::string& name) const {
        const auto found = names_.find(name);
        return found != names_.end() && found->second.exactlyAt(frame, x, 200);
    }

    Seen judge(const std::uint32_t* frame, double ms) {
        Seen s;
        s.ms = ms;
        s.turn = match.turn;
        s.left1 = match.cardsLeft1;
        s.left2 = match.cardsLeft2;
        s.turnLine = labels_.turnLineShown(frame, s.turn);
        s.counts = labels_.countsShown(frame, s.left1, s.left2);
        for (const auto& [text, stamp] : messages_)
            if (stamp.exactlyAt(frame, 200, 20)) s.message = text;
        s.outcome =
            test::roundShown(s.message, s.turn, s.turnLine, seen_.empty() ? RoundOutcome::none : seen_.back().outcome,
                             {"P 1 WON~!"}, {"P 2 WON~!"});
        s.pointerOnly = s.outcome != RoundOutcome::none && onlyPointer(frame);
        if (!s.turnLine) return s;

        if (cardTable[1].size() > 1 && cardTable[2].size() > 1) {
            s.card1 = cardTable[1][1];
            s.card2 = cardTable[2][1];
            s.pile1Picture = showsPicture(frame, 20, 200, pictureOfWrestler(s.card1.name));
            s.pile2Picture = showsPicture(frame, 500, 200, pictureOfWrestler(s.card2.name));
            if (showsName(frame, 150, s.card1.name)) s.pile1FaceX = 150;
            if (showsName(frame, 170, s.card1.name)) s.pile1FaceX = 170;
            s.pile2FaceShown = showsName(frame, 350, s.card2.name);
        }
        s.pile1Hidden = litOutsidePointer(frame, 15, 195, 340, 385) == 0;
        s.pile2Hidden = litOutsidePointer(frame, 345, 195, 639, 385) == 0;
        s.boxes = outlinedLines(frame);
        return s;
    }

    double now() const { return headless_->nowMs(); }

    test::GameFolder folder_;
    HeadlessBackend* headless_ = nullptr;
    std::map<std::string, Look> messages_;
    std::map<std::string, Look> names_;
    test::MatchLabels labels_;
    std::vector<Seen> seen_;
    std::function<void(const Seen&)> react_;  // a player who acts on what he sees
    std::vector<std::uint32_t> first_;
    std::vector<std::uint32_t> last_;
};

TEST_F(TwoPlayerMatch, WholeMatchShowsOnlyTheChoosersCardUntilTheClick) {
    // Each turn the pointer first clicks a line of the hidden card, which must do nothing,
    // then the line of his own card that wins (the players peek: it keeps the match short).
    HeadlessBackend& headless = start("1,0,53,0,0");
    double busyUntil = 0;
    react_ = [&](const Seen& s) {
        if (!s.turnLine && !s.pointerOnly && s.outcome != RoundOutcome::none) {
            click(headless, s.ms + 20, kLeaveResult);
            return;
        }
        if (s.ms < busyUntil || !s.turnLine || s.outcome != RoundOutcome::none) return;
        const bool first = s.turn == Player::one;
        const StatKind line = winningLine(s.card1, s.card2, s.turn);
        headless.click(s.ms + 5, first ? kPile2LineX : kPile1LineX, lineY(line), 10);
        headless.click(s.ms + 25, first ? kPile1LineX : kPile2LineX, lineY(line), 10);
        busyUntil = s.ms + 40;
    };
    setUpMatch();
    runTwoPlayerMatch();

    const int winner = match.cardsLeft1 > 0 ? 1 : 2;
    EXPECT_EQ(match.cardsLeft1 + match.cardsLeft2, 52);
    EXPECT_TRUE(match.cardsLeft1 == 0 || match.cardsLeft2 == 0);
    EXPECT_TRUE(Look(40, 100, "PLAYER " + std::to_string(winner) + " WON!!!", fontB1).exactlyIn(last_.data()));
    EXPECT_TRUE(match.matchOver);
    EXPECT_EQ(menuHighlight, 0);

    std::array<int, 3> rounds{};
    int waiting = 0;
    for (std::size_t i = 0; i + 1 < seen_.size(); ++i) {
        const Seen& s = seen_[i];
        SCOPED_TRACE("frame " + std::to_string(i) + " at " + std::to_string(s.ms) + " ms");
        if (roundOnShow(s)) {
            // Both cards, the other player's turned over, the chosen line outlined on the
            // chooser's card, the outcome of that line named by player number.
            ++rounds[static_cast<std::size_t>(numberOf(s.turn))];
            EXPECT_TRUE(s.counts);
            EXPECT_TRUE(s.pile1Picture);
            EXPECT_TRUE(s.pile2Picture);
            EXPECT_EQ(s.pile1FaceX, s.turn == Player::two ? 170 : 150);
            EXPECT_TRUE(s.pile2FaceShown);
            const StatKind line = winningLine(s.card1, s.card2, s.turn);
            EXPECT_EQ(s.boxes, (std::vector<StatLine>{{s.turn, line}}));
            EXPECT_EQ(s.outcome, roundOutcomeOf(line, s.card1, s.card2, s.turn));
            EXPECT_EQ(s.message, expectedMessage(s.outcome));
            EXPECT_TRUE(seen_[i + 1].pointerOnly);
        } else if (s.outcome == RoundOutcome::none && s.turnLine) {
            // Waiting: only the chooser's card, only its lines outlined.
            ++waiting;
            EXPECT_TRUE(s.counts);
            EXPECT_EQ(s.message, "");
            if (s.turn == Player::one) {
                EXPECT_TRUE(s.pile1Picture);
                EXPECT_EQ(s.pile1FaceX, 150);
                EXPECT_TRUE(s.pile2Hidden);
                for (const StatLine& line : s.boxes) EXPECT_EQ(line.pile, Player::one);
            } else {
                EXPECT_TRUE(s.pile2Picture);
                EXPECT_TRUE(s.pile2FaceShown);
                EXPECT_TRUE(s.pile1Hidden);
                for (const StatLine& line : s.boxes) EXPECT_EQ(line.pile, Player::two);
            }
        } else {
            EXPECT_TRUE(s.pointerOnly) << "a frame that is neither a round nor a wait";
        }
    }
    EXPECT_GT(rounds[1], 0);
    EXPECT_GT(rounds[2], 0);
    EXPECT_GE(rounds[1] + rounds[2], 26);
    EXPECT_GT(waiting, 0);
}

TEST_F(TwoPlayerMatch, TheBeginnerIsAnnouncedAndChoosesOnHisOwnCard) {
    HeadlessBackend& headless = start();
    std::array<bool, 3> beginnerSeen{};
    // The draw for the beginner follows the clock's seconds; each case starts in a later one.
    for (int attempt = 0; attempt < 40 && !(beginnerSeen[1] && beginnerSeen[2]); ++attempt) {
        const double t0 = newCase("0,0,53,0,0");
        // From the start the pointer waits in pile 2's column between the Rank and the
        // Fights Fought lines; then it clicks Fights Won there.
        headless.moveTo(t0, kPile2LineX, 250);
        headless.click(t0 + 2200, kPile2LineX, lineY(3));
        headless.keyPress(t0 + 2400, kScanEscape, "");
        setUpMatch();
        runTwoPlayerMatch();
        settle();
        const Player beginner = match.firstPlayer;
        ASSERT_TRUE(beginner == Player::one || beginner == Player::two);
        SCOPED_TRACE(beginner == Player::one ? "Player 1 Begins!" : "Player 2 Begins!");
        beginnerSeen[static_cast<std::size_t>(numberOf(beginner))] = true;

        ASSERT_GE(seen_.size(), 3u);
        EXPECT_TRUE(first_ ==
                    pageWithOnly(250, 200, beginner == Player::one ? "Player 1 Begins!" : "Player 2 Begins!", font1));
        EXPECT_GE(seen_[1].ms - t0, 2000.0);
        EXPECT_EQ(seen_[1].turn, beginner);
        EXPECT_TRUE(seen_[1].turnLine);

        std::vector<Seen> waitingBetweenLines;
        for (const Seen& s : seen_)
            if (s.ms > t0 + 1900 && s.ms < t0 + 2190) waitingBetweenLines.push_back(s);
        ASSERT_FALSE(waitingBetweenLines.empty());
        const std::vector<Seen> rounds = roundsOnShow(seen_);
        if (beginner == Player::two) {
            // A fresh match hovers the Rank line: here that of player 2's own card.
            for (const Seen& s : waitingBetweenLines) {
                EXPECT_TRUE(s.pile2Picture);
                EXPECT_TRUE(s.pile1Hidden);
                EXPECT_EQ(s.boxes, (std::vector<StatLine>{{Player::two, Rank}}));
            }
            // Line 3 of the right card compares Fights Won; pile 1's card is turned over
            // 20 pixels to the right of its own place.
            ASSERT_EQ(rounds.size(), 1u);
            const Seen& r = rounds[0];
            EXPECT_EQ(r.boxes, (std::vector<StatLine>{{Player::two, FightsWon}}));
            EXPECT_EQ(r.outcome, roundOutcomeOf(FightsWon, r.card1, r.card2, Player::two));
            EXPECT_EQ(r.message, expectedMessage(r.outcome));
            EXPECT_EQ(r.pile1FaceX, 170);
            EXPECT_TRUE(r.pile1Picture);
        } else {
            // Player 1's turn: the right half of the screen reacts to nothing.
            for (const Seen& s : waitingBetweenLines) {
                EXPECT_TRUE(s.pile1Picture);
                EXPECT_TRUE(s.pile2Hidden);
                EXPECT_TRUE(s.boxes.empty());
            }
            EXPECT_TRUE(rounds.empty());
            EXPECT_EQ(match.cardsLeft1, 26);
        }
        pauseFixed(1000);
    }
    EXPECT_TRUE(beginnerSeen[1] && beginnerSeen[2]);
}

// Four wrestlers alike in everything but name and rank: every Weight round is a draw.
std::string rosterOfEqualWeights() {
    std::string file;
    for (int i = 1; i <= 4; ++i) {
        file += "\"w0" + std::to_string(i) + ".bmp\",\"Twin " + std::to_string(i) + "\"," + std::to_string(i) +
                ",100,50,300,\"6'1\",30\r\n";
    }
    return file;
}

TEST_F(TwoPlayerMatch, ADrawGivesTheChooserTheCardAndTheOtherPlayerTheTurn) {
    HeadlessBackend& headless = start("0,0,4,0,0", rosterOfEqualWeights());
    std::array<bool, 3> beginnerSeen{};
    for (int attempt = 0; attempt < 40 && !(beginnerSeen[1] && beginnerSeen[2]); ++attempt) {
        newCase("0,0,4,0,0");
        // The chooser of the first frame clicks the Weight line of his card, and leaves.
        bool clicked = false;
        react_ = [&](const Seen& s) {
            if (clicked || !s.turnLine || s.outcome != RoundOutcome::none) return;
            clicked = true;
            headless.click(s.ms + 20, s.turn == Player::one ? kPile1LineX : kPile2LineX, lineY(4));
            headless.keyPress(s.ms + 200, kScanEscape, "");
        };
        setUpMatch();
        ASSERT_EQ(match.cardsLeft1, 2);
        runTwoPlayerMatch();
        settle();
        const Player chooser = match.firstPlayer;
        ASSERT_TRUE(chooser == Player::one || chooser == Player::two);
        SCOPED_TRACE("player " + std::to_string(numberOf(chooser)) + " begins");
        beginnerSeen[static_cast<std::size_t>(numberOf(chooser))] = true;

        const std::vector<Seen> rounds = roundsOnShow(seen_);
        ASSERT_EQ(rounds.size(), 1u);
        EXPECT_EQ(rounds[0].outcome,
                  chooser == Player::one ? RoundOutcome::drawInPlayer1sTurn : RoundOutcome::drawInPlayer2sTurn);
        EXPECT_EQ(rounds[0].message, "DRAW~!");
        EXPECT_EQ(rounds[0].boxes, (std::vector<StatLine>{{chooser, Weight}}));
        // The chooser took the other's card; the other player chooses next.
        EXPECT_EQ(match.cardsLeft1, chooser == Player::one ? 3 : 1);
        EXPECT_EQ(match.cardsLeft2, chooser == Player::one ? 1 : 3);
        EXPECT_EQ(match.turn, opponentOf(chooser));
        const Seen& after = seen_.back();
        EXPECT_TRUE(after.turnLine);
        EXPECT_EQ(after.turn, opponentOf(chooser));
        EXPECT_TRUE(after.counts);
        pauseFixed(1000);
    }
    EXPECT_TRUE(beginnerSeen[1] && beginnerSeen[2]);
}

TEST_F(TwoPlayerMatch, CheaterModeChangesNothing) {
    HeadlessBackend& headless = start();
    headless.moveTo(0, kAwayX, kAwayY);
    for (const int cheater : {0, 1}) {
        SCOPED_TRACE("cheaterMode " + std::to_string(cheater));
        const double t0 = newCase("1,0,53," + std::to_string(cheater) + ",0");
        headless.keyPress(t0 + 5, kScanEscape, "");
        setUpMatch();
        runTwoPlayerMatch();
        settle();
        ASSERT_EQ(seen_.size(), 1u);
        EXPECT_TRUE(seen_[0].turnLine);
        EXPECT_EQ(seen_[0].turn, Player::one);
        EXPECT_TRUE(seen_[0].pile1Picture);
        EXPECT_TRUE(seen_[0].pile2Hidden);
    }
}

TEST_F(TwoPlayerMatch, TheCloseButtonAsksTheShellToClose) {
    HeadlessBackend& headless = start();
    headless.moveTo(0, kPile1LineX, lineY(1));
    headless.closeRequest(200);
    setUpMatch();
    EXPECT_EQ(runTwoPlayerMatch(), ScreenEnd::closeRequested);
    EXPECT_LT(now(), 260.0);
    EXPECT_TRUE(imageAlive(logoImage));  // only the shell ends the program
}

TEST_F(TwoPlayerMatch, OneWrestlerSaysNotEnoughWrestlersForTwoSeconds) {
    start("0,0,1,0,0");
    headless_->moveTo(0, kAwayX, kAwayY);
    setUpMatch();
    EXPECT_FALSE(matchCanStart());
    const Look message(0, 0, "Not Enough Wrestlers!", fontB1);
    runTwoPlayerMatch();
    EXPECT_GE(now(), 2000.0);
    EXPECT_LT(now(), 2060.0);
    ASSERT_FALSE(seen_.empty());
    for (const Seen& s : seen_) EXPECT_FALSE(s.turnLine);
    EXPECT_TRUE(message.exactlyAt(first_.data(), (kPageWidth - message.width) / 2, 200));
    EXPECT_EQ(menuHighlight, 0);
}

}  // namespace
}  // namespace kb
