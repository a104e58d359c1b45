// The rules of a round: the outcome of two cards, moving cards, and the end of a match.
#include "match/rounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "block_font.h"
#include "font/font.h"
#include "match/computer.h"
#include "match/deal.h"
#include "match/match_state.h"
#include "match/result_screen.h"
#include "platform/platform.h"
#include "platform/random_source.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "test_support.h"

namespace kb {
namespace {

using test::makeBlockFont;

// A card named by one letter; its rank is the letter's code so that no two share one.
Wrestler card(char name) {
    Wrestler w;
    w.name = std::string(1, name);
    // In ASCII 'A' is 65 and 'X' is 88, and on Rank the lower number wins, so an earlier letter
    // beats a later one. The other statistics keep their defaults, so two such cards are equal on
    // Weight.
    w.rank = name;
    return w;
}

// The program-wide table counts cells from 1, so letter i of the string goes to cell i + 1 and the
// card in play sits in cell 1. match.turn is left alone here; a test that depends on it sets it
// afterwards.
void setPiles(const std::string& pile1, const std::string& pile2) {
    makeCardTable(12);
    for (std::size_t i = 0; i < pile1.size(); ++i) cardTable[1][i + 1] = card(pile1[i]);
    for (std::size_t i = 0; i < pile2.size(); ++i) cardTable[2][i + 1] = card(pile2[i]);
    match.cardsLeft1 = static_cast<std::int32_t>(pile1.size());
    match.cardsLeft2 = static_cast<std::int32_t>(pile2.size());
}

// The count is a parameter rather than read from match, because after the last round of a match
// the counts have changed while the cells have not.
std::string pileNames(int pile, std::int32_t count) {
    std::string names;
    for (std::int32_t c = 1; c <= count; ++c)
        names += cardTable[static_cast<std::size_t>(pile)][static_cast<std::size_t>(c)].name;
    return names;
}

// In a Piles value the card in play is the front of the vector, index 0, where the program-wide
// table has it in cell 1.
Piles pilesOf(const std::string& pile1, const std::string& pile2, Player turn) {
    Piles piles;
    for (const char name : pile1) piles.pile1.push_back(card(name));
    for (const char name : pile2) piles.pile2.push_back(card(name));
    piles.turn = turn;
    return piles;
}

std::string namesOf(const std::vector<Wrestler>& pile) {
    std::string names;
    for (const Wrestler& w : pile) names += w.name;
    return names;
}

// The rules work on program-wide state, so each test starts from a reset match and reset fonts and
// leaves them reset for the next one.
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
    // Not owned; it points at the screen that freshScreen returned for this test.
    HeadlessBackend* headless_ = nullptr;
};

// On Rank the lower number wins and a tie goes to pile 2. On the other five statistics the higher
// value wins and a tie is a draw named after the player whose turn it is, which decides later who
// takes the cards.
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
    // Starts from a default Wrestler and sets only the statistic under test, so nothing else can
    // tell the two cards apart.
    auto with = [](auto set) {
        Wrestler w;
        set(w);
        return w;
    };
    auto rank = [&](int r) { return with([r](Wrestler& w) { w.rank = r; }); };
    // Feet decide first and inches only break a tie. 6'5 against 6'10 catches a comparison that
    // reads them as the decimals 6.5 and 6.10, and 7'0 against 6'11 catches one that looks at the
    // inches alone.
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
    Wrestler equal;
    // 0 and 7 lie directly below and above the six valid codes. The two cards are equal, so a code
    // mistaken for a real statistic would give a draw or, on Rank, a win for pile 2, but not none.
    for (std::int32_t code : {0, 7, -1, 12}) {
        const auto stat = static_cast<StatKind>(code);
        EXPECT_EQ(roundOutcomeOf(stat, equal, equal, Player::one), RoundOutcome::none) << code;
    }
}

TEST_F(RoundsTest, TheCardsInPlayAreComparedInTheTurnOfTheMatch) {
    setPiles("AB", "XY");  // ranks by letter: A beats X on Rank
    // The stale copies behind the cards in play must not count.
    cardTable[1][3] = card('Z');
    // '@' is 64 and would beat 'Z' at 90, so a comparison that read cell 3 instead of cell 1 would
    // report pile2Wins on Rank.
    cardTable[2][3] = card('@');
    for (const Player turn : {Player::one, Player::two}) {
        match.turn = turn;
        EXPECT_EQ(compareCardsInPlay(Rank), RoundOutcome::pile1Wins);
        // Weight is equal on these cards, so the outcome depends on match.turn alone and has to
        // change with it.
        EXPECT_EQ(compareCardsInPlay(Weight),
                  turn == Player::one ? RoundOutcome::drawInPlayer1sTurn : RoundOutcome::drawInPlayer2sTurn);
    }
    EXPECT_EQ(pileNames(1, match.cardsLeft1), "AB");  // comparing moves nothing
    EXPECT_EQ(pileNames(2, match.cardsLeft2), "XY");
}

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
    // ABC against XY, won by pile 1: A and X leave the tops, then X and A go under BC, giving BCXA
    // and Y. A draw moves the cards as a win for the player whose turn it was, but the next turn
    // differs: after a win the taker plays on, after a draw the other player does.
    const std::vector<Case> cases = {
        {"ABC", "XY", pile1Wins, "BCXA", "Y", p1}, {"ABC", "XY", drawInPlayer1sTurn, "BCXA", "Y", p2},
        {"AB", "XYZ", pile2Wins, "B", "YZAX", p2}, {"AB", "XYZ", drawInPlayer2sTurn, "B", "YZAX", p1},
        {"ABC", "XY", pile2Wins, "BC", "YAX", p2}, {"ABC", "XY", drawInPlayer2sTurn, "BC", "YAX", p1},
        {"A", "XY", pile1Wins, "XA", "Y", p1},     {"AB", "X", pile2Wins, "B", "AX", p2},
    };
    for (const Case& c : cases) {
        // Both starting turns must end the same way, because the next turn follows from the
        // outcome alone and not from match.turn.
        for (const Player turnBefore : {Player::one, Player::two}) {
            SCOPED_TRACE(c.pile1 + " against " + c.pile2 + ", outcome " + std::to_string(static_cast<int>(c.outcome)) +
                         ", turn before " + std::to_string(numberOf(turnBefore)));
            setPiles(c.pile1, c.pile2);
            match.turn = turnBefore;
            const int presents = headless_->presentCount();
            // Player::none means that no pile ran out and the match goes on.
            EXPECT_EQ(moveRoundCards(c.outcome), Player::none);
            EXPECT_EQ(pileNames(1, match.cardsLeft1), c.after1);
            EXPECT_EQ(pileNames(2, match.cardsLeft2), c.after2);
            EXPECT_EQ(match.turn, c.turn);
            EXPECT_FALSE(match.matchOver);
            EXPECT_EQ(headless_->presentCount(), presents);  // no screen in a round that goes on

            // The same rule on a match's own value.
            Piles piles = pilesOf(c.pile1, c.pile2, turnBefore);
            EXPECT_EQ(moveCards(piles, c.outcome), Player::none);
            EXPECT_EQ(namesOf(piles.pile1), c.after1);
            EXPECT_EQ(namesOf(piles.pile2), c.after2);
            EXPECT_EQ(piles.turn, c.turn);
        }
    }
}

// Codes other than the two wins and the two draws must leave the cards, the counts and the turn as
// they were, in the program-wide match and in a Piles value alike.
TEST_F(RoundsTest, NoDecidedOutcomeChangesNothing) {
    for (std::int32_t code : {0, 5, -1}) {
        const auto outcome = static_cast<RoundOutcome>(code);
        setPiles("ABC", "XY");
        match.turn = Player::two;
        EXPECT_EQ(moveRoundCards(outcome), Player::none);
        EXPECT_EQ(pileNames(1, match.cardsLeft1), "ABC");
        EXPECT_EQ(pileNames(2, match.cardsLeft2), "XY");
        EXPECT_EQ(match.turn, Player::two);

        Piles piles = pilesOf("ABC", "XY", Player::two);
        EXPECT_EQ(moveCards(piles, outcome), Player::none);
        EXPECT_EQ(namesOf(piles.pile1) + "/" + namesOf(piles.pile2), "ABC/XY");
        EXPECT_EQ(piles.turn, Player::two);
    }
    // A pile without a card has nothing to play: the match is already over.
    for (const auto& [pile1, pile2] : {std::pair{"", "XY"}, std::pair{"AB", ""}}) {
        Piles piles = pilesOf(pile1, pile2, Player::one);
        // Even a decided outcome is ignored when either pile is empty, and the answer is
        // Player::none. That result therefore does not prove that both piles still hold cards.
        EXPECT_EQ(moveCards(piles, RoundOutcome::pile1Wins), Player::none);
        EXPECT_EQ(playRound(piles, Rank).outcome, RoundOutcome::none);
        EXPECT_EQ(namesOf(piles.pile1) + "/" + namesOf(piles.pile2), std::string(pile1) + "/" + pile2);
    }
}

// The last round moves cards differently from the others: the winner's own card stays on top and
// only the loser's last card goes to the bottom. AB against X ends as ABX, where a round that goes
// on would have put A last.
TEST(MoveCards, TheRoundThatEmptiesAPileGivesTheWinnerEveryCard) {
    struct Case {
        std::string pile1;
        std::string pile2;
        RoundOutcome outcome;
        Player winner;
        std::string after1;
        std::string after2;
    };
    using enum RoundOutcome;
    const std::vector<Case> cases = {
        {"A", "XY", pile2Wins, Player::two, "", "XYA"},
        {"A", "XYZ", drawInPlayer2sTurn, Player::two, "", "XYZA"},
        {"AB", "X", drawInPlayer1sTurn, Player::one, "ABX", ""},
        {"A", "X", pile1Wins, Player::one, "AX", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pile1 + " against " + c.pile2);
        // In a round that goes on, pile1Wins and drawInPlayer2sTurn hand the turn to player 1.
        // Starting from player 2 makes such a change visible here.
        Piles piles = pilesOf(c.pile1, c.pile2, Player::two);
        EXPECT_EQ(moveCards(piles, c.outcome), c.winner);
        EXPECT_EQ(namesOf(piles.pile1), c.after1);
        EXPECT_EQ(namesOf(piles.pile2), c.after2);
        EXPECT_EQ(piles.turn, Player::two);  // the turn stays
    }
    // playRound decides and moves in one.
    Piles piles = pilesOf("B", "X", Player::one);  // rank 'B' is below rank 'X'
    const RoundPlayed played = playRound(piles, Rank);
    EXPECT_EQ(played.outcome, RoundOutcome::pile1Wins);
    EXPECT_EQ(played.matchWinner, Player::one);
    EXPECT_EQ(namesOf(piles.pile1), "BX");
}

// A roster of 53 whose statistics spread widely enough that every rule of the computer and
// every kind of draw comes up.
std::vector<Wrestler> spreadRoster() {
    std::vector<Wrestler> entries;
    for (int i = 1; i <= 53; ++i) {
        Wrestler w;
        w.name = "W" + std::to_string(i);
        w.rank = i;
        // 37 shares no factor with 120, so all 53 values differ and this statistic cannot draw.
        // The same holds for the fights won and the weight below.
        w.fightsFought = 40 + (i * 37) % 120;
        w.fightsWon = 20 + (i * 53) % 100;
        w.weight = 220 + (i * 71) % 320;
        // Feet and inches together repeat every 12 cards: cards 1 and 13 are both 6'5. This is one
        // of the two sources of draws.
        w.heightFeet = 5 + i % 3;
        w.heightInches = (i * 5) % 12;
        // 7 divides 28, so only four values occur: 18, 25, 32 and 39. About a quarter of the
        // roster shares each of them, which makes draws on biceps frequent.
        w.biceps = 18 + (i * 7) % 28;
        entries.push_back(w);
    }
    return entries;
}

// The card movement as the game has always done it on the program-wide piles: column
// copies, one column past the taker's new count as scratch.
struct ColumnPiles {
    // Rows 1 and 2 are the piles and row 0 is unused, as in cardTable; within a row the cards
    // start at cell 1.
    std::array<std::vector<Wrestler>, 3> rows;
    std::int32_t count1 = 0;
    std::int32_t count2 = 0;
    Player turn = Player::one;
};

// A second, independent statement of the rules to hold moveRoundCards against. It returns the
// winner when the loser's pile runs out, otherwise Player::none.
Player columnMove(ColumnPiles& t, RoundOutcome outcome) {
    const bool pile1Takes = outcome == RoundOutcome::pile1Wins || outcome == RoundOutcome::drawInPlayer1sTurn;
    const std::size_t w = pile1Takes ? 1 : 2;
    // Turns 1 into 2 and 2 into 1, so l is the row that loses its card.
    const std::size_t l = 3 - w;
    std::int32_t& wCount = w == 1 ? t.count1 : t.count2;
    std::int32_t& lCount = l == 1 ? t.count1 : t.count2;
    const std::int32_t before = wCount;
    wCount += 1;
    lCount -= 1;
    // The counts are already changed at this point, to 0 for the loser and the full total for the
    // winner, but no cell and no turn has been touched.
    if (lCount <= 0) return w == 1 ? Player::one : Player::two;
    const auto b = static_cast<std::size_t>(before);
    // Both top cards must be copied below the taker's pile before the shift overwrites cell 1.
    // With ABC against XY, before is 3: A goes to cell 5 and X to cell 4, and the shift by one
    // then leaves B C X A in cells 1 to 4.
    t.rows[w][b + 2] = t.rows[w][1];
    t.rows[w][b + 1] = t.rows[l][1];
    for (std::int32_t i = 1; i <= t.count1; ++i)
        t.rows[1][static_cast<std::size_t>(i)] = t.rows[1][static_cast<std::size_t>(i) + 1];
    // The shift reads one cell past the new count. In the pile that lost its card this leaves a
    // stale copy behind the last card, which the count hides.
    for (std::int32_t i = 1; i <= t.count2; ++i)
        t.rows[2][static_cast<std::size_t>(i)] = t.rows[2][static_cast<std::size_t>(i) + 1];
    const bool player1Next = outcome == RoundOutcome::pile1Wins || outcome == RoundOutcome::drawInPlayer2sTurn;
    t.turn = player1Next ? Player::one : Player::two;
    return Player::none;
}

// The space keeps names of different lengths apart, since W1 followed by W2 must not read like one
// longer name.
std::string columnNames(const std::vector<Wrestler>& row, std::int32_t count) {
    std::string names;
    for (std::int32_t c = 1; c <= count; ++c) names += row[static_cast<std::size_t>(c)].name + " ";
    return names;
}

TEST_F(RoundsTest, TheGamesOwnMatchPlaysOnAsTheColumnMovesAlwaysDid) {
    // Roster entries count from 1, hence the extra element and the copy to begin() + 1.
    roster.assign(kMaxRosterSize + 1, Wrestler{});
    const std::vector<Wrestler> entries = spreadRoster();
    std::copy(entries.begin(), entries.end(), roster.begin() + 1);
    settings.rosterSize = 53;
    std::set<RoundOutcome> outcomesSeen;
    for (int seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        makeCardTable(53);
        seedRandom(seed);
        dealCards();
        // 53 is odd, so the half dealt to pile 1 rounds down to 26.
        ASSERT_EQ(match.cardsLeft1, 26);
        // Takes its own copy of the dealt table, so the two matches start from the same cards and
        // then move them separately.
        ColumnPiles old{cardTable, match.cardsLeft1, match.cardsLeft2, Player::one};
        // A move writes up to two cells past the taker's old count. With 53 cards at most and one
        // left to the loser, the highest cell written is 53, so 60 are enough.
        for (auto& row : old.rows) row.resize(60);
        match.turn = old.turn = randomUpTo(2) == 1 ? Player::one : Player::two;
        Player winner = Player::none;
        // The cap keeps a match that never ends from hanging the test; the check on winner after
        // the loop then reports it.
        for (int round = 0; winner == Player::none && round < 5000; ++round) {
            StatKind stat = Rank;
            if (match.turn == Player::two) {
                // The choice is left in match.computerStat rather than returned, so it has to be
                // read right after the call.
                chooseComputerStat();
                stat = match.computerStat;
            } else {
                stat = static_cast<StatKind>(randomUpTo(kStatCount));
            }
            const RoundOutcome outcome = compareCardsInPlay(stat);
            // Deciding again from the reference's own top cards and turn also shows that both
            // matches have the same cards in play.
            ASSERT_EQ(outcome, roundOutcomeOf(stat, old.rows[1][1], old.rows[2][1], old.turn));
            outcomesSeen.insert(outcome);
            // Saved before the move, because the last round changes the counts but not the cells;
            // the cells must then be read with the old counts.
            const std::int32_t before1 = match.cardsLeft1;
            const std::int32_t before2 = match.cardsLeft2;
            winner = moveRoundCards(outcome);
            // This is also the line that advances the reference match, so it must run exactly once
            // per round.
            ASSERT_EQ(winner, columnMove(old, outcome)) << "round " << round;
            ASSERT_EQ(match.cardsLeft1, old.count1);
            ASSERT_EQ(match.cardsLeft2, old.count2);
            ASSERT_EQ(match.turn, old.turn);
            // When the match ends no card moved: the cells are those of before the round.
            const std::int32_t shown1 = winner == Player::none ? match.cardsLeft1 : before1;
            const std::int32_t shown2 = winner == Player::none ? match.cardsLeft2 : before2;
            ASSERT_EQ(columnNames(cardTable[1], shown1), columnNames(old.rows[1], shown1));
            ASSERT_EQ(columnNames(cardTable[2], shown2), columnNames(old.rows[2], shown2));
        }
        EXPECT_NE(winner, Player::none);
    }
    EXPECT_EQ(outcomesSeen.size(), 4u);  // both wins and both kinds of draw
    // The roster and the settings are shared with the other tests, so both go back to empty
    // defaults.
    roster.assign(kMaxRosterSize + 1, Wrestler{});
    settings = Settings{};
}

// One match played on its own value and its own generator, both sides by the computer's
// rules, step by step; each step says what happened.
class OwnMatch {
  public:
    // The deal draws from the generator first and the starting turn second. That order is part of
    // what makes a seed reproduce the same match.
    OwnMatch(std::span<const Wrestler> entries, std::uint64_t seed) : random_(seed) {
        piles_ = dealPiles(entries, random_);
        piles_.turn = random_.upTo(2) == 1 ? Player::one : Player::two;
    }
    bool over() const { return winner_ != Player::none || rounds_ >= 5000; }
    // Call only while over() is false. After the last round the loser's pile is empty and the turn
    // has stayed, so front() could be asked of an empty vector.
    std::string step() {
        const StatKind stat = computerChoiceFor(piles_.of(piles_.turn).front(), random_);
        const RoundPlayed played = playRound(piles_, stat);
        winner_ = played.matchWinner;
        ++rounds_;
        // One line per round in the form stat:outcome:pile1/pile2:turn, with the piles and the
        // turn as they are after the move. Comparing these lines compares the whole course of a
        // match, not just its winner.
        return std::to_string(stat) + ":" + std::to_string(static_cast<int>(played.outcome)) + ":" +
               namesOf(piles_.pile1) + "/" + namesOf(piles_.pile2) + ":" + std::to_string(numberOf(piles_.turn));
    }
    Player winner() const { return winner_; }

  private:
    SmallRandom random_;
    Piles piles_;
    Player winner_ = Player::none;
    int rounds_ = 0;
};

TEST_F(RoundsTest, MatchesPlayedInTurnsOnTheirOwnValuesGoAsEachAlone) {
    // Cards on which the computer's rules seldom fire, so that its choices draw from its
    // generator as well as the deal and the first turn.
    std::vector<Wrestler> entries;
    for (int i = 1; i <= 40; ++i) {
        Wrestler w;
        // The comma separates the names when namesOf joins them; without it, cards 1 and 2 would
        // read like card 12.
        w.name = std::to_string(i) + ",";
        w.rank = 20 + i;
        w.fightsFought = 50 + (i * 7) % 40;
        w.fightsWon = 20 + (i * 11) % 45;
        w.weight = 200 + (i * 13) % 100;
        w.heightFeet = 5;
        w.heightInches = (i * 5) % 12;
        w.biceps = 20 + i % 11;
        entries.push_back(w);
    }
    // The game's own match and generator stand by; nothing here may touch them.
    setPiles("AB", "XY");
    match.turn = Player::two;
    seedRandom(31);

    // Two pairs of different seeds must give different matches, and the pair 5 and 5 must give the
    // same one twice, even when the two are played in turns.
    for (const auto& [seedA, seedB] : {std::pair{1u, 2u}, std::pair{3u, 4u}, std::pair{5u, 5u}}) {
        SCOPED_TRACE(std::to_string(seedA) + " and " + std::to_string(seedB));
        std::vector<std::string> aloneA, aloneB, inTurnsA, inTurnsB;
        // Each match is first played to its end alone, as the record for the interleaved run.
        for (OwnMatch a(entries, seedA); !a.over();) aloneA.push_back(a.step());
        for (OwnMatch b(entries, seedB); !b.over();) aloneB.push_back(b.step());
        OwnMatch a(entries, seedA);
        OwnMatch b(entries, seedB);
        // The matches may differ in length, so each is asked on its own whether it is over and the
        // longer one finishes alone.
        while (!a.over() || !b.over()) {
            if (!a.over()) inTurnsA.push_back(a.step());
            if (!b.over()) inTurnsB.push_back(b.step());
        }
        EXPECT_NE(a.winner(), Player::none);
        EXPECT_NE(b.winner(), Player::none);
        EXPECT_EQ(inTurnsA, aloneA);
        EXPECT_EQ(inTurnsB, aloneB);
        EXPECT_EQ(aloneA == aloneB, seedA == seedB);
    }
    EXPECT_EQ(pileNames(1, match.cardsLeft1), "AB");
    EXPECT_EQ(pileNames(2, match.cardsLeft2), "XY");
    EXPECT_EQ(match.turn, Player::two);
    // The generator was seeded with 31 before the matches. If they drew nothing from it, this is
    // the first number after that seed, and seeding again must give exactly the same number.
    const double next = randomUnit();
    seedRandom(31);
    EXPECT_EQ(randomUnit(), next);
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
        // Each case gets its own screen, so the clock, the clicks and the last presented picture
        // do not carry over; use this reference here and not headless_.
        HeadlessBackend& headless = test::freshScreen();
        makeBlockFont(font1);
        makeBlockFont(fontB1);
        resetMatchState();
        setPiles(c.pile1, c.pile2);
        match.matchMode = c.mode;
        // Player 2 is set even where player 1 wins, so that a turn wrongly handed to the winner
        // would show.
        match.turn = Player::two;
        const double start = headless.nowMs();
        headless.moveTo(start, 320, 240);
        // The click has to be queued before the result screen is shown, since showMatchResult
        // returns only after it. The clock check further down, at least 100 ms past start, proves
        // that it waited.
        headless.click(start + 100, 320, 240);

        const int presents = headless.presentCount();
        // Ending a match takes two steps: moveRoundCards settles the counts and names the winner,
        // while showMatchResult presents the screen and sets matchOver.
        const Player winner = moveRoundCards(c.outcome);
        const bool player1Won = c.outcome == pile1Wins || c.outcome == drawInPlayer1sTurn;
        EXPECT_EQ(winner, player1Won ? Player::one : Player::two);
        EXPECT_EQ(headless.presentCount(), presents);  // the rules show nothing
        EXPECT_FALSE(match.matchOver);
        showMatchResult(winner);  // as the match screen does next

        // The counts say that the winner holds everything although the cells still show the old
        // piles: AB against X ends with counts 3 and 0. That is why the cells are read below with
        // the original lengths.
        const auto total = static_cast<std::int32_t>(c.pile1.size() + c.pile2.size());
        EXPECT_EQ(match.cardsLeft1, player1Won ? total : 0);
        EXPECT_EQ(match.cardsLeft2, player1Won ? 0 : total);
        // No card moved and the turn stayed.
        EXPECT_EQ(pileNames(1, static_cast<std::int32_t>(c.pile1.size())), c.pile1);
        EXPECT_EQ(pileNames(2, static_cast<std::int32_t>(c.pile2.size())), c.pile2);
        EXPECT_EQ(match.turn, Player::two);
        EXPECT_TRUE(match.matchOver);
        EXPECT_GE(headless.nowMs(), start + 100);

        // The player saw the winner's headline.
        clearPage();
        // Draws the expected picture with the same text calls on the now cleared page; the whole
        // 640 by 480 page must match what was last presented.
        drawText(40, 100, c.headline, fontB1);
        drawText(40, 400, "Left Click to go to Menu..");
        const std::vector<std::uint32_t> expected(pagePixels(1), pagePixels(1) + 640 * 480);
        EXPECT_TRUE(headless.lastPresented() == expected);
        // Equality alone would also hold if the headline had drawn nothing in both pictures, so
        // its area must contain lit pixels as well.
        EXPECT_GT(test::countLit(headless.lastPresented().data(), 40, 100, 400, 108), 100);
    }
}

}  // namespace
}  // namespace kb
