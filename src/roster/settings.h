// The six settings kept in "data\options.ini", and reading and writing that file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kb {

inline const std::string kSettingsPath = "data\\options.ini";

// The computer's levels as the settings file numbers them: 1 Easy, 2 Normal, 3 Hard, 4 Expert.
inline constexpr std::int32_t kEasyComputerLevel = 1;
inline constexpr std::int32_t kNormalComputerLevel = 2;
inline constexpr std::int32_t kExpertComputerLevel = 4;

// The level a stored number names: the number itself when it is 1 to 4, anything else Normal.
constexpr std::int32_t knownComputerLevel(std::int32_t stored) {
    return stored >= kEasyComputerLevel && stored <= kExpertComputerLevel ? stored : kNormalComputerLevel;
}

struct Settings {
    std::int32_t alwaysStartFirst = 0;                  // not 0: player 1 always begins
    std::int32_t fullscreen = 0;                        // 1: full screen
    std::int32_t rosterSize = 0;                        // records in the roster file, 0 to 1000
    std::int32_t cheaterMode = 0;                       // 1: the computer's card shows in the player's turn
    std::int32_t turnDelay = 0;                         // seconds of pause after each turn
    std::int32_t computerLevel = kNormalComputerLevel;  // the computer: 1 Easy, 2 Normal, 3 Hard, 4 Expert
    friend bool operator==(const Settings&, const Settings&) = default;
};
extern Settings settings;

// The settings the game ships with (data\options.ini as made by the asset maker): the
// shipped roster of 53, three seconds after each turn, the computer at Normal, everything
// else off.
inline constexpr Settings kShippedSettings{0, 0, 53, 0, 3};

// The values of a settings file's bytes: its first record, 0 for each missing item of the
// first five, rosterSize as the file gives it; the sixth, the computer's level, is 2 (Normal)
// when it is missing or not 1 to 4, so a file of five items, as older copies write it, plays
// as it always did. Pure; safe for any bytes.
Settings decodeSettings(std::string_view bytes);
// The settings file's bytes for these values: one record of six integers ("1,0,53,0,3,2" CR LF).
std::string encodeSettings(const Settings& values);

// Reads the first record of "data\options.ini"; a missing file or missing items give 0. A
// file that is there but cannot be read changes nothing: the settings stay what the file
// last held (zeros before any read). rosterSize is always the number of records in the
// roster (at most 1000), whatever the settings file says: the roster file is read again
// first when it changed on the disk (refreshRoster), and where a settings file just read
// (or missing) says otherwise its count is written again.
void readSettings();
// Saves the settings the player sets (all but rosterSize) to "data\options.ini", under the
// data lock, into the file as it is then: only the items this copy changed since it last
// read or wrote the file, with the count of the roster file as it is then. False, with the
// file unchanged, when it could not be written or is there but cannot be read.
bool writeSettings();
// Brings only the count of "data\options.ini" in line with the roster file, under the data
// lock, keeping the other five items the file holds (another copy of the game may have saved
// them). False when it could not be written, or the file is there but cannot be read.
bool writeRosterCount();
// Forgets what the settings file held (for resetRosterState).
void forgetSettingsFile();

}  // namespace kb
