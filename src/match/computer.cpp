// The computer opponent: threshold rules on its own card in play, then a random pick.
#include "match/computer.h"

#include "match/match_state.h"
#include "match/opponents.h"
#include "platform/random_source.h"

namespace kb {

namespace {

// Rules read a card through the member pointer alone; the string beside it plays no part in the
// choice, so a renamed field needs its string changed by hand.
constexpr CardField kRankField{"rank", &Wrestler::rank};
constexpr CardField kFoughtField{"fightsFought", &Wrestler::fightsFought};
constexpr CardField kWonField{"fightsWon", &Wrestler::fightsWon};
constexpr CardField kWeightField{"weight", &Wrestler::weight};
constexpr CardField kFeetField{"heightFeet", &Wrestler::heightFeet};
constexpr CardField kInchesField{"heightInches", &Wrestler::heightInches};
constexpr CardField kBicepsField{"biceps", &Wrestler::biceps};

// Both bounds are strict: a weight of exactly 500 fails the first pass and is caught by the
// second, where the limit is 380.
constexpr Compare kAbove = Compare::above;
constexpr Compare kBelow = Compare::below;

}  // namespace

// The first pass tests the height by the feet alone; the later ones need the inches too.
const std::array<std::array<ComputerRule, kRulesPerPass>, kComputerPasses> kComputerRules = {{
    {{
        {Weight, {kWeightField, kAbove, 500}},
        {Height, {kFeetField, kAbove, 6}},
        {Rank, {kRankField, kBelow, 10}},
        {Biceps, {kBicepsField, kAbove, 42}},
        {FightsFought, {kFoughtField, kAbove, 140}},
        {FightsWon, {kWonField, kAbove, 111}},
    }},
    {{
        {Rank, {kRankField, kBelow, 15}},
        {Weight, {kWeightField, kAbove, 380}},
        {Height, {kFeetField, kAbove, 5}, CardBound{kInchesField, kAbove, 1}},
        {FightsFought, {kFoughtField, kAbove, 130}},
        {FightsWon, {kWonField, kAbove, 86}},
        {Biceps, {kBicepsField, kAbove, 32}},
    }},
    {{
        {Rank, {kRankField, kBelow, 20}},
        {Weight, {kWeightField, kAbove, 300}},
        {Height, {kFeetField, kAbove, 4}, CardBound{kInchesField, kAbove, 7}},
        {FightsFought, {kFoughtField, kAbove, 90}},
        {FightsWon, {kWonField, kAbove, 65}},
        {Biceps, {kBicepsField, kAbove, 30}},
    }},
}};

// Order decides, not the strength of a statistic: a card of rank 12, weight 400, 6 feet, biceps
// 40, 100 fights and 50 wins passes no first-pass rule, then gives Rank in the second, though its
// weight would also hold there.
StatKind computerChoiceFor(const Wrestler& card, RandomSource& random) {
    for (const auto& pass : kComputerRules) {
        for (const ComputerRule& rule : pass) {
            if (rule.heldBy(card)) return rule.choice;
        }
    }
    // The cast relies on upTo counting from 1, as the statistics must. A draw is spent only here,
    // so the card affects the generator's later sequence.
    return static_cast<StatKind>(random.upTo(kStatCount));
}

StatKind computerChoiceFor(const Wrestler& card) {
    return computerChoiceFor(card, programRandom());
}

void chooseComputerStat() {
    // Column 1 is indexed unchecked below, so it has to exist first.
    ensurePileRoom(1);
    // Held by reference, so what is seen here stays in the view until dealCards replaces it.
    FairView& view = computerView();
    view.seeOwnCard(pileOf(Player::two)[1]);
    match.computerStat = levelChoice(currentComputerLevel(), view, programRandom());
}

}  // namespace kb
