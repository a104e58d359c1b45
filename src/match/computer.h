// The computer opponent's choice of statistic.
#pragma once

#include <cstdint>

#include "roster/wrestler.h"

namespace kb {

// The StatKind the computer picks for `card`, its own card in play, by its fixed list of
// threshold rules; when no rule holds, randomUpTo(6), which takes one generator value.
std::int32_t computerChoiceFor(const Wrestler& card);

// Sets match.computerStat from the computer's card in play (column 1 of pile 2).
void chooseComputerStat();

}  // namespace kb
