// A long run of seeded random input through the whole game on the headless double, checked as it
// goes.
//
// The driver starts the real program (startGame) in a writable copy of a game folder, again
// and again, each run ending in ProgramExit, until the virtual time asked for has passed.
// Its input is random but leans on what each screen offers: it looks at every presented
// page to tell which screen is showing and then mostly clicks that screen's items, types
// into the add form, and so on. All along it checks that frames keep coming, that
// rosterSize, the two data files and the loaded pictures agree, that no image is leaked,
// and that the roster a run leaves behind is read back exactly by the next one.
//
// The soak test and the soak tool share it as one library (kb_soak in CMakeLists.txt).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "match/match_state.h"

namespace kb::soak {

// The screens the driver tells apart by their look. `other` is every page that is none of
// them: the loading lines, start messages, "Please Wait...", black pages.
enum class Screen {
    other,
    mainMenu,
    singleMatch,
    doubleMatch,
    result,
    options,
    gallery,
    addForm,
    credits,
};
constexpr int kScreenKinds = 9;
const char* screenName(Screen screen);
// Readable failures of checks on screens.
inline void PrintTo(Screen screen, std::ostream* out) {
    *out << screenName(screen);
}

// Makes the looks that classifyPage tells the screens apart by: their texts as the font
// sheets of the current game folder draw them (the shipped ones). Draws in a facility of its
// own, so it comes before a run, which owns the facility; until it has been called every
// page is `other`.
void makeScreenLooks();

// Which screen a presented page shows. The pointer's 20 x 20 square at (pointerX, pointerY)
// is left out of every look (it may stand over a label). matchMode tells a single-player
// match from a two-player one.
Screen classifyPage(const std::uint32_t* page, int pointerX, int pointerY, MatchMode matchMode);

struct SoakOptions {
    double virtualMinutes = 3;
    std::uint64_t seed = 1;
    // A folder holding the shipped data/ and sprites/; it is copied, never changed.
    std::filesystem::path shippedFolder;
    // Longest time without a presented frame before the game counts as not answering.
    double frameGapLimitMs = 15000;
    // Mean virtual length of one run of the program, start to ProgramExit.
    double meanRunSeconds = 150;
    // Now and then the next whole-file write fails, as on a full disk.
    bool injectWriteFailures = true;
    // Called at every step of the driver with the run's number and virtual time; a test uses
    // it to break something behind the game's back and see that the checks notice.
    std::function<void(int run, double runMs)> meddle;
    // Called about once per virtual minute with a one-line progress note (may be empty).
    std::function<void(const std::string&)> progress;
};

struct SoakReport {
    double virtualMs = 0;  // summed over every run
    long long frames = 0;  // presented pages
    int runs = 0;          // starts of the program
    int cleanExits = 0;    // runs that ended in ProgramExit with status 0
    std::array<long long, kScreenKinds> screenFrames{};
    std::array<int, kScreenKinds> screenVisits{};  // entries into each screen
    std::array<double, kScreenKinds> screenMs{};   // virtual time each screen was on show
    int rosterChanges = 0;                         // new rosters seen (delete, restore, add)
    int smallestRoster = -1;                       // rosterSize range over the whole soak
    int largestRoster = -1;
    int injectedWriteFailures = 0;
    int fullChecks = 0;      // roster file, settings file, pictures and image count compared
    int readBackChecks = 0;  // a run's roster compared with what the next run read
    double maxFrameGapMs = 0;
    double realSeconds = 0;
    std::vector<std::string> failures;  // empty when every check held

    // The figures, one per line.
    std::string summary() const;
};

// Runs the soak in a temporary copy of options.shippedFolder (the working folder meanwhile;
// the old one comes back afterwards) and returns what it saw. Deterministic for a seed.
SoakReport runSoak(const SoakOptions& options);

}  // namespace kb::soak
