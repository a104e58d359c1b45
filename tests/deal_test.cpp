// Setting up a match and dealing: sizes, rank rules, the draw sequence and short rosters.
#include "match/deal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "match/match_state.h"
#include "match/rounds.h"
#include "platform/platform.h"
#include "platform/random_source.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "test_support.h"
#include "ui/item_list.h"

namespace kb {
namespace {

// Entry i is "W<i>" with rank i unless `rankOf` says otherwise.
void makeRoster(int size, const std::map<int, int>& rankOf = {}) {
    // Slot 0 stays blank because roster entries count from 1. Assigning the whole vector also
    // wipes what a larger roster left behind, so a case of 49 after one of 54 finds no old entries
    // past 49.
    roster.assign(kMaxRosterSize + 1, Wrestler{});
    for (int i = 1; i <= size; ++i) {
        Wrestler& w = roster[static_cast<std::size_t>(i)];
        w.pictureFile = "w" + std::to_string(i) + ".bmp";
        w.name = "W" + std::to_string(i);
        // With {{7, 2}}, entries 2 and 7 both get rank 2 and rank 7 is missing, so 13 entries give
        // 12 different ranks.
        w.rank = rankOf.contains(i) ? rankOf.at(i) : i;
        // The stats are offset from each other, so a card that mixes two entries' fields does not
        // pass for a whole copy.
        w.fightsFought = 100 + i;
        w.fightsWon = 50 + i;
        w.weight = 200 + i;
        w.heightFeet = 6;
        w.heightInches = i % 12;
        w.biceps = 20 + i % 20;
    }
    // Tests that call dealCards directly have no roster file behind them, so the count is set by
    // hand here.
    settings.rosterSize = size;
}

// The roster file holding roster entries 1 to size: the roster file is the roster that
// setUpMatch reads the count of.
void saveRoster(const test::GameFolder& folder, int size) {
    // Entries are taken from memory, so makeRoster has to run first.
    std::string text;
    for (int i = 1; i <= size; ++i) writeRosterRecord(text, roster[static_cast<std::size_t>(i)]);
    folder.write("data/kelta_boskan_card.dat", text);
}

int rosterIndexOf(const Wrestler& card) {
    // A cleared column has an empty name and gives 0, which is no entry's index; without this
    // check std::stoi would throw on it. "W12" gives 12, and any longer name has to follow the
    // same pattern.
    if (card.name.size() < 2) return 0;
    return std::stoi(card.name.substr(1));
}

// The deal exactly as the game draws it: one upTo(size) per draw, rejected when the rank is
// 0 or already in play. Returns the roster indices of pile 1, then pile 2.
std::vector<int> referenceDeal(RandomSource& random, int size, int perPlayer) {
    // There must be at least 2 * perPlayer different ranks other than 0, or the inner loop never
    // ends: 12 entries with one shared rank have 11, enough for 5 each but not for 6.
    std::vector<int> dealt;
    std::set<int> pile1Ranks;
    std::set<int> pile2Ranks;
    for (int pile = 1; pile <= 2; ++pile) {
        for (int c = 1; c <= perPlayer; ++c) {
            for (;;) {
                const int i = random.upTo(size);
                const int rank = roster[static_cast<std::size_t>(i)].rank;
                // Both sets are checked because a rank may be in play only once across the two
                // piles. A rejected draw still uses up a number, so the count of rejections is
                // part of the sequence being compared.
                if (rank == 0 || pile1Ranks.contains(rank) || pile2Ranks.contains(rank)) continue;
                (pile == 1 ? pile1Ranks : pile2Ranks).insert(rank);
                dealt.push_back(i);
                break;
            }
        }
    }
    return dealt;
}

// The same on the program's generator, seeded with `seed`.
std::vector<int> referenceDeal(double seed, int size, int perPlayer) {
    // This leaves the program's generator advanced, so a caller must seed it again before the deal
    // it wants to compare.
    seedRandom(seed);
    return referenceDeal(programRandom(), size, perPlayer);
}

// Pile 1 comes first and then pile 2, columns from 1 up, the same order as referenceDeal, so the
// two vectors can be compared directly.
std::vector<int> dealtIndices() {
    std::vector<int> dealt;
    for (int c = 1; c <= match.cardsLeft1; ++c) dealt.push_back(rosterIndexOf(cardTable[1][c]));
    for (int c = 1; c <= match.cardsLeft2; ++c) dealt.push_back(rosterIndexOf(cardTable[2][c]));
    return dealt;
}

// Every card in play is a whole copy of a roster entry, no rank is 0 and none repeats.
void expectSoundDeal(int perPlayer) {
    // A failed ASSERT leaves only this helper, not the test that called it. The counts are checked
    // first so that the loops below read no column the deal did not fill.
    ASSERT_EQ(match.cardsLeft1, perPlayer);
    ASSERT_EQ(match.cardsLeft2, perPlayer);
    // One set serves both piles, so a rank held once by each player is caught too.
    std::set<int> ranks;
    for (int pile = 1; pile <= 2; ++pile) {
        for (int c = 1; c <= perPlayer; ++c) {
            const Wrestler& card = cardTable[static_cast<std::size_t>(pile)][static_cast<std::size_t>(c)];
            const int i = rosterIndexOf(card);
            // An empty column would otherwise be compared with the blank slot 0 of the roster.
            ASSERT_GE(i, 1) << "pile " << pile << " column " << c;
            const Wrestler& entry = roster[static_cast<std::size_t>(i)];
            EXPECT_EQ(card.pictureFile, entry.pictureFile);
            EXPECT_EQ(card.rank, entry.rank);
            EXPECT_EQ(card.weight, entry.weight);
            EXPECT_EQ(card.heightInches, entry.heightInches);
            EXPECT_NE(card.rank, 0);
            EXPECT_TRUE(ranks.insert(card.rank).second) << "rank " << card.rank << " twice";
        }
    }
}

// The roster, the settings, the match and the card table are globals shared by the tests, so each
// test starts from cleared ones and leaves the roster blank for the next. The table is made for a
// roster of 0, so a deal has to make its own room.
class DealTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_ = &test::freshScreen();
        resetMatchState();
        settings = Settings{};
        makeCardTable(0);
    }
    void TearDown() override {
        roster.assign(kMaxRosterSize + 1, Wrestler{});
        settings = Settings{};
        resetMatchState();
    }
    HeadlessBackend* headless_ = nullptr;
};

// A half goes to the even neighbour: 53 / 2 = 26.5 gives 26, but 51 / 2 = 25.5 also gives 26, and
// 3 / 2 = 1.5 gives 2. In the last two cases both piles together would need one card more than the
// roster has.
TEST(CardsPerPlayer, HalfTheRosterWithHalvesToEven) {
    const std::vector<std::pair<int, int>> cases = {
        {52, 26}, {53, 26}, {54, 27}, {51, 26}, {49, 24}, {50, 25},    {0, 0},
        {1, 0},   {2, 1},   {3, 2},   {5, 2},   {7, 4},   {1000, 500},
    };
    for (const auto& [size, expected] : cases) EXPECT_EQ(cardsPerPlayer(size), expected) << size;
}

TEST_F(DealTest, FullRostersDealHalfEachWithTheGamesDrawSequence) {
    struct Case {
        int size;
        int perPlayer;
        int leftOut;
    };
    // The left-out count is size - 2 * perPlayer, as in 53 - 52 = 1. Sizes whose half rounds up,
    // such as 51, are not here because they cannot fill both piles.
    const std::vector<Case> cases = {
        {53, 26, 1}, {52, 26, 0}, {54, 27, 0}, {49, 24, 1}, {50, 25, 0}, {2, 1, 0}, {1000, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("roster of " + std::to_string(c.size));
        makeRoster(c.size);
        std::set<std::set<int>> leftOutSets;
        for (int seed = 1; seed <= 12; ++seed) {
            const std::vector<int> expected = referenceDeal(seed, c.size, c.perPlayer);
            // The reference has already drawn from this generator, so it is seeded again to start
            // the game's deal at the same number.
            seedRandom(seed);
            dealCards();
            expectSoundDeal(c.perPlayer);
            // Column 1 is the first card dealt; the rest follow in the order of dealing.
            EXPECT_EQ(dealtIndices(), expected);
            EXPECT_TRUE(matchCanStart());
            std::set<int> leftOut;
            for (int i = 1; i <= c.size; ++i) leftOut.insert(i);
            for (int i : dealtIndices()) leftOut.erase(i);
            EXPECT_EQ(static_cast<int>(leftOut.size()), c.leftOut);
            leftOutSets.insert(leftOut);
        }
        // The wrestler left out changes from match to match.
        if (c.leftOut > 0) {
            // Each seed adds the set of entries it left out, so a deal that always dropped the
            // same wrestler would leave just one set here.
            EXPECT_GT(leftOutSets.size(), 1u);
        }
    }
}

TEST_F(DealTest, NoCardsForRostersOfZeroOrOne) {
    for (int size : {0, 1}) {
        makeRoster(size);
        seedRandom(7);
        dealCards();
        EXPECT_EQ(match.cardsLeft1, 0);
        EXPECT_EQ(match.cardsLeft2, 0);
        EXPECT_FALSE(matchCanStart());
        // Nothing was drawn: the generator is where the seed put it.
        const double next = randomUnit();
        seedRandom(7);
        EXPECT_EQ(next, randomUnit()) << size;
    }
}

TEST_F(DealTest, RanksZeroAndSharedRanksAreNeverInPlayTwiceAndNeverHang) {
    struct Case {
        std::string what;
        int size;
        std::map<int, int> ranks;
        int perPlayer;
        bool gameSequence;  // enough different ranks: the game's own draws
    };
    // The expected pile is the smaller of cardsPerPlayer(size) and half the different ranks other
    // than 0, rounded down. Ten entries with one rank 0 have 9 ranks, so 4 each and not 5; 13
    // entries with one rank 0 have 12, just enough for 6 each.
    const std::vector<Case> cases = {
        {"51 wrestlers cannot give 26 each", 51, {}, 25, false},
        {"a rank 0 entry among 13", 13, {{5, 0}}, 6, true},
        {"a rank 0 entry among 10", 10, {{4, 0}}, 4, false},
        {"two entries share a rank among 13", 13, {{7, 2}}, 6, true},
        {"two entries share a rank among 12", 12, {{7, 2}}, 5, false},
        {"three wrestlers", 3, {}, 1, false},
        {"every rank 0",
         10,
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}},
         0,
         false},
        {"three wrestlers of one rank", 3, {{1, 4}, {2, 4}, {3, 4}}, 0, false},
        {"one dealable wrestler", 2, {{2, 0}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeRoster(c.size, c.ranks);
        std::set<int> everDealt;
        for (int seed = 1; seed <= 40; ++seed) {
            seedRandom(seed);
            dealCards();
            expectSoundDeal(c.perPlayer);
            EXPECT_EQ(matchCanStart(), c.perPlayer > 0);
            for (int i : dealtIndices()) everDealt.insert(i);
            // Where the ranks run short only the soundness of the deal is checked, not its order
            // of draws.
            if (c.gameSequence) {
                EXPECT_EQ(dealtIndices(), referenceDeal(seed, c.size, c.perPlayer));
            }
        }
        for (const auto& [index, rank] : c.ranks) {
            if (rank == 0) {
                EXPECT_FALSE(everDealt.contains(index)) << "rank 0 entry " << index;
            }
        }
        // Every dealable wrestler gets its chance now and then.
        if (c.perPlayer > 0) {
            for (int i = 1; i <= c.size; ++i) {
                if (roster[static_cast<std::size_t>(i)].rank != 0) {
                    // Entries that share a rank are never in play together, but over the 40 seeds
                    // each of them has to turn up, so neither may be dropped for good.
                    EXPECT_TRUE(everDealt.contains(i)) << i;
                }
            }
        }
    }
}

// The vectors in Piles hold only dealt cards, with no unused slot 0 as in cardTable, so they are
// walked whole.
std::vector<int> indicesOf(const Piles& piles) {
    std::vector<int> dealt;
    for (const Wrestler& card : piles.pile1) dealt.push_back(rosterIndexOf(card));
    for (const Wrestler& card : piles.pile2) dealt.push_back(rosterIndexOf(card));
    return dealt;
}

TEST_F(DealTest, ADealIsAValueDrawnFromTheGeneratorItIsHanded) {
    struct Case {
        std::string what;
        int size;
        std::map<int, int> ranks;
        int perPlayer;
        bool gameSequence;
    };
    const std::vector<Case> cases = {
        {"the shipped size", 53, {}, 26, true},
        {"a rank 0 entry among 13", 13, {{5, 0}}, 6, true},
        {"two entries share a rank among 12", 12, {{7, 2}}, 5, false},
        {"one dealable wrestler", 2, {{2, 0}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeRoster(c.size, c.ranks);
        // A span owns nothing, so the roster must not be assigned again while it is in use. Its
        // length is the count in play, not the kMaxRosterSize + 1 slots of the vector.
        const std::span<const Wrestler> entries = rosterInPlay();
        ASSERT_EQ(static_cast<int>(entries.size()), c.size);
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            // The program's generator is never drawn from by a deal on a generator of its own.
            seedRandom(99);
            SmallRandom random(seed);
            // The copy is taken before the first draw, so both deals start from the same state and
            // must come out equal.
            SmallRandom again = random;
            const Piles dealt = dealPiles(entries, random);
            EXPECT_EQ(indicesOf(dealt), indicesOf(dealPiles(entries, again)));
            // The first number after seed 99 is still the next one, which shows that neither deal
            // touched the program's generator.
            const double next = randomUnit();
            seedRandom(99);
            EXPECT_EQ(next, randomUnit());

            ASSERT_EQ(static_cast<int>(dealt.pile1.size()), c.perPlayer);
            ASSERT_EQ(static_cast<int>(dealt.pile2.size()), c.perPlayer);
            EXPECT_EQ(dealt.turn, Player::one);
            std::set<int> ranks;
            for (const int i : indicesOf(dealt)) {
                ASSERT_GE(i, 1);
                EXPECT_NE(roster[static_cast<std::size_t>(i)].rank, 0);
                EXPECT_TRUE(ranks.insert(roster[static_cast<std::size_t>(i)].rank).second);
            }
            if (c.gameSequence) {
                // The two generators above have moved on, so the reference needs a new one from
                // the same seed.
                SmallRandom reference(seed);
                EXPECT_EQ(indicesOf(dealt), referenceDeal(reference, c.size, c.perPlayer));
            }

            // The game's deal is the same value on the program's generator.
            seedRandom(static_cast<double>(seed));
            const Piles onProgram = dealPiles(entries, programRandom());
            seedRandom(static_cast<double>(seed));
            dealCards();
            EXPECT_EQ(dealtIndices(), indicesOf(onProgram));
        }
    }
}

TEST_F(DealTest, PilesHaveRoomForARosterThatGrewSinceStartUp) {
    makeCardTable(4);  // the roster start-up saw
    // The table made for 4 is too small for this deal, so dealCards has to enlarge it. The 43
    // slots checked below are columns 1 to 42 plus the unused column 0.
    makeRoster(42);    // 21 each: the movement needs 42 columns per pile
    seedRandom(3);
    dealCards();
    expectSoundDeal(21);
    EXPECT_GE(cardTable[1].size(), 43u);
    EXPECT_GE(cardTable[2].size(), 43u);
    // Pile 1 wins every round until it holds every card once.
    Player winner = Player::none;
    while (winner == Player::none) winner = moveRoundCards(RoundOutcome::pile1Wins);
    EXPECT_EQ(winner, Player::one);
    // The count includes the last card won, although that card still lies in column 1 of pile 2.
    EXPECT_EQ(match.cardsLeft1, 42);
    std::set<std::string> names;
    // The last round moves no card: pile 1 keeps 41, pile 2 still shows the last one.
    for (int c = 1; c <= 41; ++c) names.insert(cardTable[1][static_cast<std::size_t>(c)].name);
    names.insert(cardTable[2][1].name);
    // The names go into a set, so a card lost or doubled along the way would leave fewer than 42.
    EXPECT_EQ(names.size(), 42u);
}

TEST_F(DealTest, EmptyingThePilesKeepsPictureFileAndClearsTheRest) {
    makeRoster(10);
    // Ten wrestlers give 5 each, so column 9 gets no new card but lies within the roster's size,
    // while column 11 lies past it. The table is made for 12 so that both columns exist.
    makeCardTable(12);
    Wrestler stale;
    stale.pictureFile = "old.bmp";
    stale.name = "Old";
    stale.rank = 999;
    stale.biceps = 77;
    cardTable[1][9] = stale;
    cardTable[2][11] = stale;  // beyond rosterSize: left alone
    seedRandom(1);
    dealCards();
    EXPECT_EQ(cardTable[1][9].pictureFile, "old.bmp");
    EXPECT_EQ(cardTable[1][9].name, "");
    EXPECT_EQ(cardTable[1][9].rank, 0);
    EXPECT_EQ(cardTable[1][9].biceps, 0);
    EXPECT_EQ(cardTable[2][11].name, "Old");
}

TEST_F(DealTest, SetUpMatchReseedsRereadsSettingsAndDealsFromTheFile) {
    test::GameFolder folder;
    folder.write("data/options.ini", std::string("0,0,10,1,3\r\n"));
    makeRoster(10);
    saveRoster(folder, 10);
    settings.rosterSize = 99;  // stale: the file decides
    // The table, the turn, the match-over flag and the hovered stat all start at values a new
    // match must not keep, so each check below can fail if setUpMatch leaves one alone.
    makeCardTable(4);
    match.matchOver = true;
    match.turn = Player::two;
    match.hoveredStat = {Player::two, FightsWon};
    const int opens = headless_->openCount();

    // The match is seeded with the clock's whole seconds, fraction cut off. The clock is read just
    // before the call because both readings must fall in the same second to give the same deal.
    const auto seed = static_cast<double>(static_cast<long long>(secondsNow()));
    setUpMatch();

    EXPECT_EQ(settings.rosterSize, 10);
    EXPECT_EQ(settings.cheaterMode, 1);
    EXPECT_FALSE(match.matchOver);
    EXPECT_EQ(match.turn, Player::one);
    EXPECT_EQ(match.hoveredStat, (StatLine{Player::one, Rank}));
    expectSoundDeal(5);
    EXPECT_EQ(dealtIndices(), referenceDeal(seed, 10, 5));
    EXPECT_EQ(headless_->openCount(), opens);  // the screen is the match screen's
}

TEST_F(DealTest, SetUpMatchWithTooFewWrestlersCannotStart) {
    test::GameFolder folder;
    folder.write("data/options.ini", std::string("0,0,1,0,3\r\n"));
    makeRoster(1);
    // setUpMatch takes the count from the roster file, so setting up one wrestler in memory alone
    // would not be enough.
    saveRoster(folder, 1);
    setUpMatch();
    EXPECT_FALSE(matchCanStart());
    EXPECT_EQ(match.cardsLeft1, 0);
    EXPECT_EQ(match.cardsLeft2, 0);
}

}  // namespace
}  // namespace kb
