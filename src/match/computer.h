// The computer opponent's choice of statistic, and the threshold rules it chooses by.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "match/match_state.h"
#include "platform/random_source.h"
#include "roster/wrestler.h"

namespace kb {

// A statistic of a card as the rules read it: its name in the card record, and where it is.
struct CardField {
    const char* name;
    std::int32_t Wrestler::*value;
};

enum class Compare : char { above = '>', below = '<' };

// One strict bound on a field of the computer's card.
struct CardBound {
    CardField field;
    Compare compare;
    std::int32_t limit;

    constexpr bool heldBy(const Wrestler& card) const {
        const std::int32_t v = card.*field.value;
        return compare == Compare::above ? v > limit : v < limit;
    }
};

// When its bound (and its second bound, if it has one) holds, the computer picks `choice`.
struct ComputerRule {
    StatKind choice;
    CardBound bound;
    std::optional<CardBound> alsoBound = std::nullopt;

    constexpr bool heldBy(const Wrestler& card) const {
        return bound.heldBy(card) && (!alsoBound || alsoBound->heldBy(card));
    }
};

constexpr int kComputerPasses = 3;
constexpr int kRulesPerPass = 6;

// The rules in the order they are tried, in three passes with falling thresholds; the
// first rule that holds decides. The asset tool lists them from here to size the roster.
extern const std::array<std::array<ComputerRule, kRulesPerPass>, kComputerPasses> kComputerRules;

// The statistic the computer picks for `card`, its own card in play: the first of
// kComputerRules that holds; when none does, random.upTo(6), which takes one draw. Reads
// nothing but its arguments.
StatKind computerChoiceFor(const Wrestler& card, RandomSource& random);
// The same on the program's generator (randomUpTo).
StatKind computerChoiceFor(const Wrestler& card);

// Sets match.computerStat: the choice of the level the settings name for the computer's card
// in play (column 1 of pile 2), seeing what computerView saw of the game's match, on the
// program's generator. At Normal exactly computerChoiceFor that card.
void chooseComputerStat();

}  // namespace kb
