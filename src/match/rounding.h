// Exact integer rounding of quotients, shared by the deal and the stat bars.
#pragma once

#include <cstdint>

namespace kb {

// The greatest integer not above numerator / denominator; denominator > 0.
constexpr std::int64_t floorQuotient(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t q = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) --q;
    return q;
}

// The integer nearest to numerator / denominator, an exact half going to the even
// neighbour; denominator > 0. Worked on integers so that no quotient is ever inexact.
constexpr std::int64_t nearestQuotient(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t q = floorQuotient(numerator, denominator);
    const std::int64_t twiceRest = 2 * (numerator - q * denominator);
    if (twiceRest > denominator) return q + 1;
    if (twiceRest < denominator) return q;
    return q % 2 == 0 ? q : q + 1;
}

static_assert(nearestQuotient(3, 2) == 2 && nearestQuotient(1, 2) == 0);
static_assert(nearestQuotient(-3, 2) == -2 && nearestQuotient(-1, 2) == 0);
static_assert(nearestQuotient(-15, 10) == -2 && nearestQuotient(-5, 10) == 0);
static_assert(floorQuotient(-1, 10) == -1 && floorQuotient(-10, 10) == -1);

}  // namespace kb
