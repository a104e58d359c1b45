// The computer opponent's threshold rules, their order and boundaries, and the random pick.
#include "match/computer.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "match/match_state.h"
#include "platform/platform.h"
#include "platform/random_source.h"

namespace kb {
namespace {

// A card on which no rule fires: weight 250, 5'5, rank 40, biceps 20, 50 fought, 30 won.
Wrestler quietCard() {
    Wrestler w;
    // These values stay short of every threshold in the cases below, the lowest being weight 301,
    // 5'8, biceps 31, 91 fought and 66 won. Rank works the other way: a smaller number fires, from
    // 19 down, so 40 is quiet.
    w.weight = 250;
    w.heightFeet = 5;
    w.heightInches = 5;
    w.rank = 40;
    w.biceps = 20;
    w.fightsFought = 50;
    w.fightsWon = 30;
    return w;
}

constexpr double kSeed = 4242;

// The choice for the card, and whether it took a value from the generator.
std::pair<std::int32_t, bool> choose(const Wrestler& w) {
    seedRandom(kSeed);
    const std::int32_t choice = computerChoiceFor(w);
    // If the choice drew nothing, this is the seed's first value; otherwise it is a later one.
    // Seeding again and drawing gives the first value for comparison, so a difference means a draw
    // was taken.
    const double next = randomUnit();
    seedRandom(kSeed);
    return {choice, next != randomUnit()};
}

// Each case edits a quiet card, and the number that opens its name is the rule it checks. Some put
// a stat just past its bound while a later rule would also fire, which fixes the order; others put
// it on the bound, so that a later rule must decide.
TEST(ComputerChoice, RulesInOrderWithStrictBounds) {
    struct Case {
        std::string what;
        std::function<void(Wrestler&)> change;
        std::int32_t stat;
    };
    const std::vector<Case> cases = {
        {"1: weight 501 beats everything",
         [](Wrestler& w) {
             w.weight = 501;
             w.rank = 1;
             w.heightFeet = 7;
         },
         Weight},
        {"1: weight 500 does not fire rule 1",
         [](Wrestler& w) {
             // 500 still exceeds rule 8's bound of 380, so Height also shows that rule 2 comes
             // before rule 8.
             w.weight = 500;
             w.heightFeet = 7;
         },
         Height},
        {"2: 7 feet 0 inches",
         [](Wrestler& w) {
             w.heightFeet = 7;
             w.heightInches = 0;
             w.rank = 1;
         },
         Height},
        {"3: rank 9",
         [](Wrestler& w) {
             w.rank = 9;
             w.biceps = 50;
         },
         Rank},
        {"4: rank 10 goes on to biceps 43",
         [](Wrestler& w) {
             // Rank 10 misses rule 3 but would meet rule 7, which takes 14 or less, so Biceps
             // shows that rule 4 is tried between them.
             w.rank = 10;
             w.biceps = 43;
         },
         Biceps},
        {"4: biceps 43 before fights fought",
         [](Wrestler& w) {
             w.biceps = 43;
             w.fightsFought = 141;
         },
         Biceps},
        {"5: biceps 42 lets fights fought 141 decide",
         [](Wrestler& w) {
             w.biceps = 42;
             w.fightsFought = 141;
         },
         FightsFought},
        {"5: fights fought 141 before fights won",
         [](Wrestler& w) {
             w.fightsFought = 141;
             w.fightsWon = 112;
         },
         FightsFought},
        {"6: fights fought 140 lets fights won 112 decide",
         [](Wrestler& w) {
             // 140 fought misses rule 5 yet meets rule 10, whose bound is 130, so fights won must
             // be looked at in between.
             w.fightsFought = 140;
             w.fightsWon = 112;
         },
         FightsWon},
        {"6: fights won 112 before rank 14",
         [](Wrestler& w) {
             w.fightsWon = 112;
             w.rank = 14;
         },
         FightsWon},
        {"7: fights won 111 lets rank 14 decide",
         [](Wrestler& w) {
             w.fightsWon = 111;
             w.rank = 14;
         },
         Rank},
        {"7: rank 10 alone", [](Wrestler& w) { w.rank = 10; }, Rank},
        {"7: rank 14 before weight 381",
         [](Wrestler& w) {
             w.rank = 14;
             w.weight = 381;
         },
         Rank},
        {"8: rank 15 lets weight 381 decide",
         [](Wrestler& w) {
             w.rank = 15;
             w.weight = 381;
         },
         Weight},
        {"8: weight 381 before 6'2",
         [](Wrestler& w) {
             w.weight = 381;
             w.heightFeet = 6;
             w.heightInches = 2;
         },
         Weight},
        {"9: weight 380 lets 6'2 decide",
         [](Wrestler& w) {
             w.weight = 380;
             w.heightFeet = 6;
             w.heightInches = 2;
         },
         Height},
        {"9: 6'2 before fights fought 131",
         [](Wrestler& w) {
             w.heightFeet = 6;
             w.heightInches = 2;
             w.fightsFought = 131;
         },
         Height},
        {"10: 6'1 lets fights fought 131 decide",
         [](Wrestler& w) {
             // One inch below rule 9. Rule 15 does not take 6'1 either, although it is taller than
             // 5'8, so height drops out altogether.
             w.heightFeet = 6;
             w.heightInches = 1;
             w.fightsFought = 131;
         },
         FightsFought},
        {"10: fights fought 131 before fights won 87",
         [](Wrestler& w) {
             w.fightsFought = 131;
             w.fightsWon = 87;
         },
         FightsFought},
        {"11: fights fought 130 lets fights won 87 decide",
         [](Wrestler& w) {
             w.fightsFought = 130;
             w.fightsWon = 87;
         },
         FightsWon},
        {"11: fights won 87 before biceps 33",
         [](Wrestler& w) {
             w.fightsWon = 87;
             w.biceps = 33;
         },
         FightsWon},
        {"12: fights won 86 lets biceps 33 decide",
         [](Wrestler& w) {
             w.fightsWon = 86;
             w.biceps = 33;
         },
         Biceps},
        {"12: biceps 33 before rank 19",
         [](Wrestler& w) {
             w.biceps = 33;
             w.rank = 19;
         },
         Biceps},
        {"13: biceps 32 lets rank 19 decide",
         [](Wrestler& w) {
             w.biceps = 32;
             w.rank = 19;
         },
         Rank},
        {"13: rank 19 before weight 301",
         [](Wrestler& w) {
             w.rank = 19;
             w.weight = 301;
         },
         Rank},
        {"14: rank 20 lets weight 301 decide",
         [](Wrestler& w) {
             w.rank = 20;
             w.weight = 301;
         },
         Weight},
        {"14: weight 301 before 5'8",
         [](Wrestler& w) {
             w.weight = 301;
             w.heightInches = 8;
         },
         Weight},
        {"15: weight 300 lets 5'8 decide",
         [](Wrestler& w) {
             w.weight = 300;
             w.heightInches = 8;
         },
         Height},
        {"15: 5'9", [](Wrestler& w) { w.heightInches = 9; }, Height},
        {"15: 5'8 before fights fought 91",
         [](Wrestler& w) {
             w.heightInches = 8;
             w.fightsFought = 91;
         },
         Height},
        {"16: 5'7 lets fights fought 91 decide",
         [](Wrestler& w) {
             w.heightInches = 7;
             w.fightsFought = 91;
         },
         FightsFought},
        {"16: 4'9 lets fights fought 91 decide",
         [](Wrestler& w) {
             // Nine inches would fire rule 15 at 5 feet, so this shows that the feet are compared
             // as well as the inches.
             w.heightFeet = 4;
             w.heightInches = 9;
             w.fightsFought = 91;
         },
         FightsFought},
        {"16: fights fought 91 before fights won 66",
         [](Wrestler& w) {
             w.fightsFought = 91;
             w.fightsWon = 66;
         },
         FightsFought},
        {"17: fights fought 90 lets fights won 66 decide",
         [](Wrestler& w) {
             w.fightsFought = 90;
             w.fightsWon = 66;
         },
         FightsWon},
        {"17: fights won 66 before biceps 31",
         [](Wrestler& w) {
             w.fightsWon = 66;
             w.biceps = 31;
         },
         FightsWon},
        {"18: fights won 65 lets biceps 31 decide",
         [](Wrestler& w) {
             w.fightsWon = 65;
             w.biceps = 31;
         },
         Biceps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wrestler w = quietCard();
        c.change(w);
        const auto [stat, tookRandom] = choose(w);
        EXPECT_EQ(stat, c.stat);
        // A rule that fires must leave the generator where it was, so the next random value is the
        // same as if no choice had been made.
        EXPECT_FALSE(tookRandom);
    }
}

TEST(ComputerChoice, NoRuleFiresThenOneRandomValueDecides) {
    const std::vector<std::function<void(Wrestler&)>> quiet = {
        [](Wrestler&) {},
        [](Wrestler& w) {
            w.heightFeet = 6;
            w.heightInches = 1;
        },                                        // neither rule 2 nor rule 9
        [](Wrestler& w) { w.heightInches = 7; },  // 5'7: not rule 15
        [](Wrestler& w) {
            // Five stats sit on their last quiet value at once: one step further, such as biceps
            // 31 or rank 19, and a rule would fire.
            w.biceps = 30;
            w.fightsWon = 65;
            w.fightsFought = 90;
            w.weight = 300;
            w.rank = 20;
        },
    };
    for (std::size_t i = 0; i < quiet.size(); ++i) {
        SCOPED_TRACE("quiet card " + std::to_string(i));
        Wrestler w = quietCard();
        quiet[i](w);
        const auto [stat, tookRandom] = choose(w);
        EXPECT_TRUE(tookRandom);
        // Starting from the same seed, the pick must equal the first value of randomUpTo(6), so
        // the choice may add no earlier draw and no offset.
        seedRandom(kSeed);
        EXPECT_EQ(stat, randomUpTo(6));
    }
    std::set<std::int32_t> seen;
    // The seeds are fixed, so the outcome does not vary between runs. Six different values within
    // 1 to 6 mean that every stat can be picked.
    for (int seed = 1; seed <= 200; ++seed) {
        seedRandom(seed);
        const std::int32_t stat = computerChoiceFor(quietCard());
        EXPECT_GE(stat, 1);
        EXPECT_LE(stat, 6);
        seen.insert(stat);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(ComputerChoice, TheRandomPickDrawsOnceFromTheGeneratorItIsHanded) {
    Wrestler ruled = quietCard();
    ruled.weight = 501;
    std::set<std::int32_t> seen;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        // The program's generator starts each round at kSeed, so its first value must still be
        // waiting after both choices.
        seedRandom(kSeed);
        SmallRandom random(seed);
        // A copy holds the same state, so it serves as the reference: after one upTo(6) on each,
        // both must give the same next value. A second draw inside the choice would put them out
        // of step.
        SmallRandom expected = random;
        const StatKind stat = computerChoiceFor(quietCard(), random);
        EXPECT_EQ(stat, expected.upTo(6));
        seen.insert(stat);
        EXPECT_EQ(computerChoiceFor(ruled, random), Weight);  // a rule that fires draws nothing
        EXPECT_EQ(random.next(), expected.next());
        // The program's generator is not the one drawn from.
        const double next = randomUnit();
        seedRandom(kSeed);
        EXPECT_EQ(randomUnit(), next);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(ComputerChoice, LooksOnlyAtTheComputersOwnCardInPlay) {
    // match and cardTable are globals shared with other tests, so the state is reset here and
    // again at the end.
    resetMatchState();
    makeCardTable(3);
    Wrestler mine = quietCard();
    // Each card fires a different rule: rank 5 rule 3, the human's weight 900 rule 1, the 8 feet
    // underneath rule 2. Either of the others would give Weight or Height if it were looked at, so
    // Rank can come from this card alone.
    mine.rank = 5;
    Wrestler human = quietCard();
    human.weight = 900;
    Wrestler underneath = quietCard();
    underneath.heightFeet = 8;
    cardTable[1][1] = human;
    cardTable[2][1] = mine;
    cardTable[2][2] = underneath;
    // Clear any earlier choice, so that Rank has to come from the call below.
    match.computerStat = StatKind{};
    chooseComputerStat();
    EXPECT_EQ(match.computerStat, Rank);
    resetMatchState();
}

}  // namespace
}  // namespace kb
