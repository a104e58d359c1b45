// Shared by the benchmarks: a temporary game folder and a headless start-up.
#include "bench_support.h"

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>

#include "font/font.h"
#include "match/match_state.h"
#include "platform/platform.h"
#include "roster/pictures.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "shell/game_state.h"
#include "shell/startup.h"

namespace kb::bench {

namespace fs = std::filesystem;

ShippedFolder::ShippedFolder(int rosterSize) {
    std::string pattern = (fs::temp_directory_path() / "kb-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    for (const char* folder : {"data", "sprites"})
        fs::copy(fs::path(KB_GAME_DIR) / folder, path_ / folder, fs::copy_options::recursive);
    if (rosterSize != 53) {
        std::ofstream roster(path_ / "data" / "kelta_boskan_card.dat", std::ios::binary);
        for (int i = 1; i <= rosterSize; ++i) {
            const int picture = (i - 1) % 53 + 1;
            roster << "\"w" << (picture < 10 ? "0" : "") << picture << ".bmp\",\"Wrestler " << i
                   << "\"," << i << ",120,80,250,\"6'5\",22\r\n";
        }
        std::ofstream options(path_ / "data" / "options.ini", std::ios::binary);
        options << "1,0," << rosterSize << ",0,0\r\n";
    }
    previous_ = fs::current_path();
    fs::current_path(path_);
}

ShippedFolder::~ShippedFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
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
