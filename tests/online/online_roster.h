// A small roster made for the online suites: `size` wrestlers whose values differ on every
// statistic, in the game's roster as the service deals from it.
#pragma once

#include <cstdint>
#include <string>

#include "roster/settings.h"
#include "roster/wrestler.h"

namespace kb::test {

inline void useOnlineRoster(std::int32_t size) {
    settings.rosterSize = size;
    for (std::int32_t i = 1; i <= size; ++i) {
        Wrestler& w = roster[i];
        w = Wrestler{};
        w.pictureFile = "w" + std::to_string(i) + ".bmp";
        w.name = "Wrestler " + std::to_string(i);
        w.rank = i;
        w.fightsFought = 10 * i;
        w.fightsWon = 100 - 7 * i;
        w.weight = 200 + (i * 37) % 90;
        w.heightFeet = 6;
        w.heightInches = i % 12;
        w.biceps = 15 + i % 3;
    }
}

}  // namespace kb::test
