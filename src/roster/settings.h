// The five settings kept in "data\options.ini", and reading and writing that file.
#pragma once

#include <cstdint>

namespace kb {

struct Settings {
    std::int32_t alwaysStartFirst = 0;  // not 0: player 1 always begins
    std::int32_t fullscreen = 0;        // 1: full screen
    std::int32_t rosterSize = 0;        // wrestlers in the roster file, 0 to 1000
    std::int32_t cheaterMode = 0;       // 1: the computer's card shows in the player's turn
    std::int32_t turnDelay = 0;         // seconds of pause after each turn
};
extern Settings settings;

// Reads "data\options.ini"; a missing file or missing items give 0. A rosterSize outside
// 0..1000 is taken as the nearest bound.
void readSettings();
// Writes "data\options.ini" whole (safely); returns false when it could not be written,
// in which case the file is unchanged.
bool writeSettings();

}  // namespace kb
