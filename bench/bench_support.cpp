// Shared by the benchmarks: a scratch copy of the shipped game folder, the peak memory, and
// running each benchmark once as a test.
#include "bench_support.h"

#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "roster/roster.h"
#include "roster/settings.h"
#include "roster/wrestler.h"

namespace kb::bench {

// Sets up the folder the benchmarks run in and cuts them short for a test run: minTime and
// iterations both ask runOnce, so one environment variable governs both. A made-up roster replaces
// the copied one together with the options that state its size.
ShippedFolder::ShippedFolder(int rosterSize) {
    copyShipped();
    if (rosterSize == 53) return;
    std::string roster;
    for (int i = 1; i <= rosterSize; ++i) {
        // Numbers run from 1 to 53 and start over: wrestler 53 gets w53.bmp, wrestler 54 gets 53 %
        // 53 + 1 = 1, so w01.bmp.
        const int picture = (i - 1) % 53 + 1;
        Wrestler made;
        made.pictureFile = std::string(picture < 10 ? "w0" : "w") + std::to_string(picture) + ".bmp";
        made.name = "Wrestler " + std::to_string(i);
        made.rank = i;
        made.fightsFought = 120;
        made.fightsWon = 80;
        made.weight = 250;
        made.heightFeet = 6;
        made.heightInches = 5;
        made.biceps = 22;
        writeRosterRecord(roster, made);
    }
    write("data/kelta_boskan_card.dat", roster);
    Settings played;
    played.alwaysStartFirst = 1;
    played.rosterSize = rosterSize;
    write("data/options.ini", encodeSettings(played));
}

bool runOnce() {
    const char* once = std::getenv("KB_BENCH_ONCE");
    // An unset variable gives null, which must not reach std::string.
    return once != nullptr && std::string(once) == "1";
}

double minTime(double seconds) {
    return runOnce() ? kLeastSeconds : seconds;
}

int iterations(int count) {
    return runOnce() ? 1 : count;
}

long peakMemoryKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux counts this in kilobytes; being a peak, it does not fall when memory is freed.
    return usage.ru_maxrss;
}

}  // namespace kb::bench
