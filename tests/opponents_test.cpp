// The computer's levels: what the fair view knows, that nothing hidden changes a choice, and
// how the levels fare against each other.
#include "match/opponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "match/computer.h"
#include "match/deal.h"
#include "match/match_state.h"
#include "match/rounds.h"
#include "platform/platform.h"
#include "platform/random_source.h"
#include "roster/records.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "test_support.h"

namespace kb {
namespace {

constexpr ComputerLevel kLevels[] = {ComputerLevel::easy, ComputerLevel::normal, ComputerLevel::hard,
                                     ComputerLevel::expert};

// The shipped roster of 53, as the game reads it.
std::vector<Wrestler> shippedRoster() {
    std::ifstream in(std::string(KB_GAME_DIR) + "/data/kelta_boskan_card.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Wrestler> entries;
    for (const std::string_view line : recordLines(bytes)) {
        ItemReader reader(line);
        entries.push_back(readRosterRecord(reader));
    }
    return entries;
}

std::vector<ShownCard> shown(const std::vector<Wrestler>& cards) {
    std::vector<ShownCard> out;
    for (const Wrestler& w : cards) out.push_back(ShownCard::of(w));
    return out;
}

TEST(ComputerLevel, NamesStepsAndStoredNumbers) {
    struct Case {
        std::int32_t stored;
        const char* name;
        ComputerLevel next;
    };
    const Case cases[] = {
        {1, "Easy", ComputerLevel::normal},  {2, "Normal", ComputerLevel::hard}, {3, "Hard", ComputerLevel::expert},
        {4, "Expert", ComputerLevel::easy},  {0, "Normal", ComputerLevel::hard}, {5, "Normal", ComputerLevel::hard},
        {-1, "Normal", ComputerLevel::hard},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(computerLevelName(computerLevelOf(c.stored)), c.name) << c.stored;
        EXPECT_EQ(nextComputerLevel(computerLevelOf(c.stored)), c.next) << c.stored;
    }
}

// Plays whole matches on the shipped roster and checks, round by round, that what the view
// of each seat holds is what the piles really are: every count, the cards below the unseen
// dealt ones in their order, and the unseen cards.
TEST(FairView, KnowsWhatPlayShowedAndNoMore) {
    const std::vector<Wrestler> entries = shippedRoster();
    ASSERT_EQ(entries.size(), 53u);
    int knownTops = 0;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        SmallRandom random(seed);
        Piles piles = dealPiles(entries, random);
        const auto perPlayer = static_cast<std::int32_t>(piles.pile1.size());
        FairView views[2] = {FairView(entries, Player::one, perPlayer), FairView(entries, Player::two, perPlayer)};
        std::set<std::int32_t> shownRanks;
        Player winner = Player::none;
        for (int round = 0; winner == Player::none && round < 3000; ++round) {
            for (FairView& view : views) {
                const Player seat = view.seat();
                view.seeOwnCard(piles.of(seat).front());
                for (const Player p : {Player::one, Player::two}) {
                    const std::vector<Wrestler>& pile = piles.of(p);
                    const std::deque<ShownCard>& bottom = view.knownBottom(p);
                    ASSERT_EQ(view.unseenDealt(p) + bottom.size(), pile.size());
                    for (std::size_t i = 0; i < bottom.size(); ++i) {
                        ASSERT_EQ(bottom[i], ShownCard::of(pile[static_cast<std::size_t>(view.unseenDealt(p)) + i]));
                    }
                    // The unseen dealt cards are the ones no round has shown.
                    for (std::int32_t i = 0; i < view.unseenDealt(p); ++i) {
                        EXPECT_FALSE(shownRanks.contains(pile[static_cast<std::size_t>(i)].rank));
                    }
                }
                if (const ShownCard* theirs = view.knownOpponentCard()) {
                    ASSERT_EQ(*theirs, ShownCard::of(piles.of(opponentOf(seat)).front()));
                    ++knownTops;
                }
                for (const ShownCard& card : view.unseen()) {
                    EXPECT_FALSE(shownRanks.contains(card.rank));
                    EXPECT_NE(card.rank, view.ownCard().rank);
                }
            }
            const StatKind stat = static_cast<StatKind>(random.upTo(kStatCount));
            const RoundOutcome outcome = roundOutcomeOf(stat, piles.pile1.front(), piles.pile2.front(), piles.turn);
            shownRanks.insert(piles.pile1.front().rank);
            shownRanks.insert(piles.pile2.front().rank);
            for (FairView& view : views) view.seeRound(piles.pile1.front(), piles.pile2.front(), outcome);
            winner = moveCards(piles, outcome);
        }
        EXPECT_NE(winner, Player::none);
    }
    EXPECT_GT(knownTops, 100);  // long matches come to piles play has shown whole
}

class GameComputerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::freshScreen();
        resetMatchState();
        settings = Settings{};
        roster.assign(kMaxRosterSize + 1, Wrestler{});
        const std::vector<Wrestler> entries = shippedRoster();
        std::copy(entries.begin(), entries.end(), roster.begin() + 1);
        settings.rosterSize = 53;
        makeCardTable(53);
    }
    void TearDown() override {
        roster.assign(kMaxRosterSize + 1, Wrestler{});
        settings = Settings{};
        resetMatchState();
    }
};

// The cards the computer was never shown, changed between rounds, change no choice at any
// level: the player's card in play, the player's dealt cards not yet come up, the computer's
// own such cards below its card in play, and the wrestler left out of the deal trade places
// at random before every choice, and the choice is made again on the same generator values.
TEST_F(GameComputerTest, CardsItWasNotShownChangeNoChoice) {
    int compared = 0;
    int topChanged = 0;
    int topHidden = 0;
    for (const ComputerLevel level : kLevels) {
        SCOPED_TRACE(computerLevelName(level));
        settings.computerLevel = static_cast<std::int32_t>(level);
        for (int seed = 1; seed <= 4; ++seed) {
            seedRandom(seed);
            dealCards();
            std::set<std::int32_t> shownRanks;
            SmallRandom shuffle(static_cast<std::uint64_t>(seed));
            Player winner = Player::none;
            for (int round = 0; winner == Player::none && round < 3000; ++round) {
                match.turn = round % 3 == 0 ? Player::one : Player::two;
                const double seedHere = 1000.0 * seed + round;
                seedRandom(seedHere);
                chooseComputerStat();
                const StatKind asDealt = match.computerStat;
                const FairView seen = computerView();

                // Which cards are hidden: never shown in a round; the computer's own card in
                // play is shown to it.
                const auto saved = cardTable;
                std::vector<Wrestler*> hidden;
                for (std::int32_t c = 1; c <= match.cardsLeft1; ++c) {
                    if (!shownRanks.contains(cardTable[1][static_cast<std::size_t>(c)].rank))
                        hidden.push_back(&cardTable[1][static_cast<std::size_t>(c)]);
                }
                for (std::int32_t c = 2; c <= match.cardsLeft2; ++c) {
                    if (!shownRanks.contains(cardTable[2][static_cast<std::size_t>(c)].rank))
                        hidden.push_back(&cardTable[2][static_cast<std::size_t>(c)]);
                }
                std::set<std::int32_t> inPlay;
                for (int p = 1; p <= 2; ++p) {
                    const std::int32_t count = p == 1 ? match.cardsLeft1 : match.cardsLeft2;
                    for (std::int32_t c = 1; c <= count; ++c)
                        inPlay.insert(cardTable[p][static_cast<std::size_t>(c)].rank);
                }
                std::vector<Wrestler> pool;
                for (const Wrestler* w : hidden) pool.push_back(*w);
                for (std::int32_t i = 1; i <= 53; ++i) {
                    if (!inPlay.contains(roster[static_cast<std::size_t>(i)].rank))
                        pool.push_back(roster[static_cast<std::size_t>(i)]);
                }
                for (std::size_t i = pool.size(); i > 1; --i) {
                    std::swap(pool[i - 1],
                              pool[static_cast<std::size_t>(shuffle.upTo(static_cast<std::int32_t>(i)) - 1)]);
                }
                const std::int32_t topBefore = cardTable[1][1].rank;
                if (!shownRanks.contains(topBefore)) ++topHidden;
                for (std::size_t i = 0; i < hidden.size(); ++i) *hidden[i] = pool[i];
                if (cardTable[1][1].rank != topBefore) ++topChanged;

                computerView() = seen;
                seedRandom(seedHere);
                chooseComputerStat();
                EXPECT_EQ(match.computerStat, asDealt) << "round " << round;
                ++compared;
                cardTable = saved;
                computerView() = seen;

                // The round goes on as dealt, with a statistic that varies.
                const StatKind stat = round % 2 == 0 ? asDealt : static_cast<StatKind>(1 + round % kStatCount);
                shownRanks.insert(cardTable[1][1].rank);
                shownRanks.insert(cardTable[2][1].rank);
                winner = moveRoundCards(compareCardsInPlay(stat));
            }
        }
    }
    EXPECT_GT(compared, 1000);
    // The player's card in play, before play has shown every dealt card, mostly changed.
    EXPECT_GT(topHidden, 300);
    EXPECT_GT(topChanged, topHidden * 3 / 4);
}

// Normal is the computer the game always had: the threshold rules on its card, the same
// values drawn.
TEST_F(GameComputerTest, NormalChoosesAsTheThresholdRules) {
    settings.computerLevel = 2;
    seedRandom(5);
    dealCards();
    for (int round = 0; round < 200 && match.cardsLeft1 > 0 && match.cardsLeft2 > 0; ++round) {
        seedRandom(round);
        const StatKind rules = computerChoiceFor(cardTable[2][1]);
        seedRandom(round);
        chooseComputerStat();
        ASSERT_EQ(match.computerStat, rules);
        if (moveRoundCards(compareCardsInPlay(rules)) != Player::none) break;
    }
}

// How often `a` (player 1) wins against `b` of `matches` played on fixed seeds.
int winsOf(const std::vector<Wrestler>& entries, const SeatChooser& a, const SeatChooser& b, int matches) {
    int won = 0;
    for (int m = 0; m < matches; ++m) {
        SmallRandom random(static_cast<std::uint64_t>(7000 + m));
        if (playVersus(entries, random, a, b, 10000).winner == Player::one) ++won;
    }
    return won;
}

SeatChooser levelChooser(ComputerLevel level, SmallRandom& random) {
    return [level, &random](const FairView& view, const Piles&) { return levelChoice(level, view, random); };
}

TEST(Versus, TheLevelsFareAsTheyShouldAgainstASensiblePlayer) {
    const std::vector<Wrestler> entries = shippedRoster();
    SmallRandom choices(99);
    const SeatChooser percentile = [](const FairView& view, const Piles&) {
        return percentileChoice(view.ownCard(), view.rosterCards());
    };
    constexpr int kMatches = 150;
    const int easy = winsOf(entries, levelChooser(ComputerLevel::easy, choices), percentile, kMatches);
    const int normal = winsOf(entries, levelChooser(ComputerLevel::normal, choices), percentile, kMatches);
    const int hard = winsOf(entries, levelChooser(ComputerLevel::hard, choices), percentile, kMatches);
    const int expert = winsOf(entries, levelChooser(ComputerLevel::expert, choices), percentile, kMatches);
    const int expertOnNormal = winsOf(entries, levelChooser(ComputerLevel::expert, choices),
                                      levelChooser(ComputerLevel::normal, choices), kMatches);
    // Looser than the figures of thousands of matches, which the benchmark page gives.
    EXPECT_LE(easy, kMatches * 10 / 100);
    EXPECT_LT(normal, kMatches * 30 / 100);
    EXPECT_GE(hard, kMatches * 35 / 100);
    EXPECT_LE(hard, kMatches * 65 / 100);
    EXPECT_GE(expert, kMatches * 85 / 100);
    EXPECT_GE(expertOnNormal, kMatches * 95 / 100);
    EXPECT_LT(easy, normal);
    EXPECT_LT(normal, hard);
    EXPECT_LT(hard, expert);
}

TEST(Versus, PercentilePicksTheStatisticItsCardStandsHighestOn) {
    std::vector<Wrestler> cards(4);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        Wrestler& w = cards[i];
        w.rank = 10 + static_cast<std::int32_t>(i);
        w.fightsFought = 100;
        w.fightsWon = 50 + static_cast<std::int32_t>(i);
        w.weight = 300 - static_cast<std::int32_t>(i);
        w.heightFeet = 6;
        w.biceps = 30;
    }
    const std::vector<ShownCard> all = shown(cards);
    // The first card beats all three on Rank and on Weight: ties go to the first statistic.
    EXPECT_EQ(percentileChoice(all[0], all), Rank);
    // The last beats all three on Fights Won only.
    EXPECT_EQ(percentileChoice(all[3], all), FightsWon);
    // A card that beats none anywhere picks the first statistic.
    ShownCard weak = all[3];
    weak.fightsWon = 0;
    weak.rank = 99;
    EXPECT_EQ(percentileChoice(weak, all), Rank);
}

}  // namespace
}  // namespace kb
