// The card record and the program-wide roster of wrestlers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kb {

// One card. Copies share the picture: the image belongs to the roster entry that
// loadPictures made it for, and a copy in a pile owns nothing.
struct Wrestler {
    std::string pictureFile;
    std::string name;
    std::int32_t rank = 0;
    std::int32_t fightsFought = 0;
    std::int32_t fightsWon = 0;
    std::int32_t weight = 0;
    std::int32_t heightFeet = 0;
    std::int32_t heightInches = 0;
    std::int32_t biceps = 0;
    Image picture;
};

constexpr int kMaxRosterSize = 1000;

// Entries 1 to settings.rosterSize are the roster in file order; entry 0 is never used.
// Always kMaxRosterSize + 1 entries.
extern std::vector<Wrestler> roster;

}  // namespace kb
