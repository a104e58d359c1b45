// The rules of a round: the outcome of two cards, moving cards, and the end of a match.
#include "match/rounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_font.h"
#include "font/font.h"
#include "match/match_state.h"
#include "match/result_screen.h"
#include "platform/platform.h"
#include "test_support.h"

namespace kb {
namespace {

using test::makeBlockFont;

// A card named by one letter; its rank is the letter's code so that no two share one.
Wrestler card(char name) {
    // Fields other than name and rank keep their defaults, so two of these cards tie on a
    // statistic such as Weight.
    Wrestler w;
    w.name = std::string(1, name);
    // Ranks follow the alphabet: 'A' is 65 and 'X' is 88. The lower rank wins, so the earlier
    // letter beats the later one.
    w.rank = name;
    return w;
}

// Builds both piles from strings whose first letter is the card in play. Slots count from 1, so
// "AB" fills slots 1 and 2. The card counters must agree with the string lengths, because slots
// past the counter do not belong to the pile.
void setPiles(const std::string& pile1, const std::string& pile2) {
    makeCardTable(12);
    for (std::size_t i = 0; i < pile1.size(); ++i) cardTable[1][i + 1] = card(pile1[i]);
    for (std::size_t i = 0; i < pile2.size(); ++i) cardTable[2][i + 1] = card(pile2[i]);
    match.cardsLeft1 = static_cast<std::int32_t>(pile1.size());
    match.cardsLeft2 = static_cast<std::int32_t>(pile2.size());
}

// Reads slots 1 to count from top to bottom. The count comes from the caller and not from the
// match, so a test can also look at slots the counters no longer cover.
std::string pileNames(int pile, std::int32_t count) {
    std::string names;
    for (std::int32_t c = 1; c <= count; ++c)
        names += cardTable[static_cast<std::size_t>(pile)][static_cast<std::size_t>(c)].name;
    return names;
}

// The piles, the turn and the fonts are globals shared by the whole test program, so they are
// reset before and after each test to keep one test's state out of the next.
class RoundsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_ = &test::freshScreen();
        headless_->setTimeLimitMs(20'000);
        resetMatchState();
        resetFonts();
    }
    void TearDown() override {
        resetFonts();
        resetMatchState();
    }
    // Not owned: it points at the backend that freshScreen returned by reference.
    HeadlessBackend* headless_ = nullptr;
};

TEST(RoundOutcomeOf, DecidesFromTheTwoCardsAndTheTurn) {
    struct Case {
        std::string what;
        StatKind stat;
        Player turn;
        Wrestler p;
        Wrestler q;
        RoundOutcome outcome;
    };
    using enum RoundOutcome;
    // Sets one statistic on a default card, leaving the others equal, so only the statistic under
    // test can decide the case.
    auto with = [](auto set) {
        Wrestler w;
        set(w);
        return w;
    };
    auto rank = [&](int r) { return with([r](Wrestler& w) { w.rank = r; }); };
    // Feet count first, then inches. Read as decimals, 6.5 would beat 6.10, yet 6'5 must lose to
    // 6'10; on inches alone 6'11 would beat 7'0, yet it must lose.
    auto height = [&](int f, int i) {
        return with([f, i](Wrestler& w) {
            w.heightFeet = f;
            w.heightInches = i;
        });
    };
    auto weight = [&](int v) { return with([v](Wrestler& w) { w.weight = v; }); };
    auto fought = [&](int v) { return with([v](Wrestler& w) { w.fightsFought = v; }); };
    auto won = [&](int v) { return with([v](Wrestler& w) { w.fightsWon = v; }); };
    auto biceps = [&](int v) { return with([v](Wrestler& w) { w.biceps = v; }); };
    const Player p1 = Player::one;
    const Player p2 = Player::two;
    // On Rank the lower number wins, and a tie goes to pile 2 even in player 1's turn. On the
    // other statistics the higher number wins, and a tie becomes the draw of whoever has the turn.
    // Apart from draws, the turn has no influence.
    const std::vector<Case> cases = {
        {"rank 3 beats rank 7", Rank, p1, rank(3), rank(7), pile1Wins},
        {"rank 7 loses to rank 3", Rank, p1, rank(7), rank(3), pile2Wins},
        {"equal ranks never draw", Rank, p1, rank(5), rank(5), pile2Wins},
        {"6'5 loses to 6'10 on the inches", Height, p1, height(6, 5), height(6, 10), pile2Wins},
        {"7'0 beats 6'11 on the feet", Height, p2, height(7, 0), height(6, 11), pile1Wins},
        {"6'5 against 6'5 in player 1's turn", Height, p1, height(6, 5), height(6, 5), drawInPlayer1sTurn},
        {"weight 250 against 250 in player 2's turn", Weight, p2, weight(250), weight(250), drawInPlayer2sTurn},
        {"higher weight wins", Weight, p1, weight(251), weight(250), pile1Wins},
        {"fights fought", FightsFought, p2, fought(99), fought(100), pile2Wins},
        {"negative fights fought", FightsFought, p1, fought(-5), fought(3), pile2Wins},
        {"fights won", FightsWon, p2, won(60), won(5), pile1Wins},
        {"fights won draw", FightsWon, p1, won(60), won(60), drawInPlayer1sTurn},
        {"biceps", Biceps, p1, biceps(22), biceps(23), pile2Wins},
        {"biceps draw in player 2's turn", Biceps, p2, biceps(22), biceps(22), drawInPlayer2sTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(roundOutcomeOf(c.stat, c.p, c.q, c.turn), c.outcome);
    }
}

TEST(RoundOutcomeOf, AValueOutsideTheSixStatisticsDecidesNothing) {
    // Equal cards make the check strict: any real statistic would give a draw or, on Rank, a win
    // for pile 2, so none can only mean that nothing was compared.
    Wrestler equal;
    for (std::int32_t code : {0, 7, -1, 12}) {
        const auto stat = static_cast<StatKind>(code);
        EXPECT_EQ(roundOutcomeOf(stat, equal, equal, Player::one), RoundOutcome::none) << code;
    }
}

TEST_F(RoundsTest, TheCardsInPlayAreComparedInTheTurnOfTheMatch) {
    setPiles("AB", "XY");  // ranks by letter: A beats X on Rank
    // The stale copies behind the cards in play must not count.
    cardTable[1][3] = card('Z');
    // '@' is 64, just below 'A', and 'Z' is 90. Reading slot 3 of either pile, or of both, would
    // turn the Rank result into a win for pile 2.
    cardTable[2][3] = card('@');
    for (const Player turn : {Player::one, Player::two}) {
        match.turn = turn;
        EXPECT_EQ(compareCardsInPlay(Rank), RoundOutcome::pile1Wins);
        EXPECT_EQ(compareCardsInPlay(Weight),
                  turn == Player::one ? RoundOutcome::drawInPlayer1sTurn : RoundOutcome::drawInPlayer2sTurn);
    }
    EXPECT_EQ(pileNames(1, match.cardsLeft1), "AB");  // comparing moves nothing
    EXPECT_EQ(pileNames(2, match.cardsLeft2), "XY");
}

// With "ABC" against "XY" and a win for pile 1, A and X leave the tops, then X and A go under C,
// giving "BCXA" and "Y". A draw moves the cards as a win for the player whose turn it was, but the
// turn then passes to the other player.
TEST_F(RoundsTest, TheTakerPutsTheTakenCardThenItsOwnAtTheBottom) {
    struct Case {
        std::string pile1;
        std::string pile2;
        RoundOutcome outcome;
        std::string after1;
        std::string after2;
        Player turn;
    };
    using enum RoundOutcome;
    const Player p1 = Player::one;
    const Player p2 = Player::two;
    const std::vector<Case> cases = {
        {"ABC", "XY", pile1Wins, "BCXA", "Y", p1}, {"ABC", "XY", drawInPlayer1sTurn, "BCXA", "Y", p2},
        {"AB", "XYZ", pile2Wins, "B", "YZAX", p2}, {"AB", "XYZ", drawInPlayer2sTurn, "B", "YZAX", p1},
        {"ABC", "XY", pile2Wins, "BC", "YAX", p2}, {"ABC", "XY", drawInPlayer2sTurn, "BC", "YAX", p1},
        {"A", "XY", pile1Wins, "XA", "Y", p1},     {"AB", "X", pile2Wins, "B", "AX", p2},
    };
    for (const Case& c : cases) {
        // The next turn follows from the outcome alone, so both starting turns must end the same
        // way.
        for (const Player turnBefore : {Player::one, Player::two}) {
            SCOPED_TRACE(c.pile1 + " against " + c.pile2 + ", outcome " + std::to_string(static_cast<int>(c.outcome)) +
                         ", turn before " + std::to_string(numberOf(turnBefore)));
            // Piles are changed in place, so they are dealt again for each starting turn.
            setPiles(c.pile1, c.pile2);
            match.turn = turnBefore;
            const int presents = headless_->presentCount();
            // Player::none means that both piles still hold cards and the match goes on.
            EXPECT_EQ(moveRoundCards(c.outcome), Player::none);
            EXPECT_EQ(pileNames(1, match.cardsLeft1), c.after1);
            EXPECT_EQ(pileNames(2, match.cardsLeft2), c.after2);
            EXPECT_EQ(match.turn, c.turn);
            EXPECT_FALSE(match.matchOver);
            EXPECT_EQ(headless_->presentCount(), presents);  // no screen in a round that goes on
        }
    }
}

TEST_F(RoundsTest, NoDecidedOutcomeChangesNothing) {
    for (std::int32_t code : {0, 5, -1}) {
        const auto outcome = static_cast<RoundOutcome>(code);
        // Any deciding outcome would move cards between these piles, so unchanged names and counts
        // show that the code was ignored.
        setPiles("ABC", "XY");
        match.turn = Player::two;
        EXPECT_EQ(moveRoundCards(outcome), Player::none);
        EXPECT_EQ(pileNames(1, match.cardsLeft1), "ABC");
        EXPECT_EQ(pileNames(2, match.cardsLeft2), "XY");
        EXPECT_EQ(match.turn, Player::two);
    }
}

TEST_F(RoundsTest, ThePileThatRunsOutEndsTheMatchOnTheResultScreen) {
    struct Case {
        std::string what;
        std::string pile1;
        std::string pile2;
        RoundOutcome outcome;
        MatchMode mode;
        std::string headline;
    };
    using enum RoundOutcome;
    constexpr MatchMode computer = MatchMode::againstComputer;
    constexpr MatchMode twoPlayers = MatchMode::twoPlayers;
    // The loser of each round holds a single card. Against the computer the headline speaks to
    // player 1; with two players it names the winner.
    const std::vector<Case> cases = {
        {"one card loses the round", "A", "XY", pile2Wins, computer, "YOU LOSE!!!"},
        {"one card, a draw in the other's turn", "A", "XY", drawInPlayer2sTurn, computer, "YOU LOSE!!!"},
        {"a draw in player 1's turn takes the last card", "AB", "X", drawInPlayer1sTurn, computer, "YOU WON!!!"},
        {"player 1 takes the last card", "AB", "X", pile1Wins, twoPlayers, "PLAYER 1 WON!!!"},
        {"player 2 takes the last card", "A", "X", pile2Wins, twoPlayers, "PLAYER 2 WON!!!"},
        {"a draw in player 2's turn takes the last card", "A", "XYZ", drawInPlayer2sTurn, twoPlayers,
         "PLAYER 2 WON!!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessBackend& headless = test::freshScreen();
        makeBlockFont(font1);
        makeBlockFont(fontB1);
        resetMatchState();
        setPiles(c.pile1, c.pile2);
        match.matchMode = c.mode;
        // Had the round gone on, a win for pile 1 or a draw in player 2's turn would have handed
        // the turn to player 1, so those cases show that the final round leaves it alone.
        match.turn = Player::two;
        const double start = headless.nowMs();
        headless.moveTo(start, 320, 240);
        // Queued beforehand because showMatchResult returns only after the click; the clock check
        // further down confirms that it waited.
        headless.click(start + 100, 320, 240);

        const int presents = headless.presentCount();
        const Player winner = moveRoundCards(c.outcome);
        // A draw counts for the player whose turn it names, just as when cards are moved.
        const bool player1Won = c.outcome == pile1Wins || c.outcome == drawInPlayer1sTurn;
        EXPECT_EQ(winner, player1Won ? Player::one : Player::two);
        EXPECT_EQ(headless.presentCount(), presents);  // the rules show nothing
        EXPECT_FALSE(match.matchOver);
        showMatchResult(winner);  // as the match screen does next

        // For "AB" against "X" the counters end at 3 and 0.
        const auto total = static_cast<std::int32_t>(c.pile1.size() + c.pile2.size());
        EXPECT_EQ(match.cardsLeft1, player1Won ? total : 0);
        EXPECT_EQ(match.cardsLeft2, player1Won ? 0 : total);
        // No card moved and the turn stayed.
        EXPECT_EQ(pileNames(1, static_cast<std::int32_t>(c.pile1.size())), c.pile1);
        // Lengths come from the case, since the loser's counter is now 0 and would read as an
        // empty pile.
        EXPECT_EQ(pileNames(2, static_cast<std::int32_t>(c.pile2.size())), c.pile2);
        EXPECT_EQ(match.turn, Player::two);
        EXPECT_TRUE(match.matchOver);
        EXPECT_GE(headless.nowMs(), start + 100);

        // The player saw the winner's headline.
        clearPage();
        drawText(40, 100, c.headline, fontB1);
        drawText(40, 400, "Left Click to go to Menu..");
        // Page 1 now holds the expected screen, drawn afresh, and is compared pixel by pixel with
        // the last frame presented.
        const std::vector<std::uint32_t> expected(pagePixels(1), pagePixels(1) + 640 * 480);
        EXPECT_TRUE(headless.lastPresented() == expected);
        // Two blank pages would also be equal, so this makes sure that the headline left lit
        // pixels.
        EXPECT_GT(test::countLit(headless.lastPresented().data(), 40, 100, 400, 108), 100);
    }
}

}  // namespace
}  // namespace kb
