// Shared by the benchmarks: a scratch copy of the shipped game folder and a headless start-up.
#include "bench_support.h"

#include <sys/resource.h>

#include <sstream>
#include <string>

#include "shell/game_state.h"
#include "shell/startup.h"

namespace kb::bench {

ShippedFolder::ShippedFolder(int rosterSize) {
    copyShipped();
    if (rosterSize == 53) return;
    std::ostringstream roster;
    for (int i = 1; i <= rosterSize; ++i) {
        const int picture = (i - 1) % 53 + 1;
        roster << "\"w" << (picture < 10 ? "0" : "") << picture << ".bmp\",\"Wrestler " << i << "\"," << i
               << ",120,80,250,\"6'5\",22\r\n";
    }
    write("data/kelta_boskan_card.dat", roster.str());
    write("data/options.ini", "1,0," + std::to_string(rosterSize) + ",0,0\r\n");
}

HeadlessBackend& headlessStartUp() {
    HeadlessBackend& headless = installHeadless();
    resetGameState();
    loadGame(LoadFor::tools);
    return headless;
}

long peakMemoryKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace kb::bench
