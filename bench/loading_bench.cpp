// Start-up, fonts and roster rewrites, with the shipped roster and with 1000 wrestlers.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "font/font.h"
#include "platform/platform.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "shell/main_menu.h"

namespace kb {
namespace {

// Start-up up to the first frame of the main menu (Escape held from the start ends the
// menu after that frame).
void BM_StartUpToFirstMenuFrame(benchmark::State& state) {
    bench::ShippedFolder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HeadlessBackend& headless = bench::headlessStartUp();
        headless.keyPress(0, kScanEscape, "\x1B");
        headless.keyRelease(15, kScanEscape);
        runMainMenu();
    }
    state.counters["peak_rss_MB"] = static_cast<double>(bench::peakMemoryKb()) / 1024.0;
}
BENCHMARK(BM_StartUpToFirstMenuFrame)->Arg(53)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LoadFonts(benchmark::State& state) {
    bench::ShippedFolder folder;
    bench::headlessStartUp();
    for (auto _ : state) loadFonts();
}
BENCHMARK(BM_LoadFonts)->Unit(benchmark::kMillisecond);

// Deleting the last wrestler of 1000: both files rewritten, roster read back, every
// picture reloaded. The wrestler is put back untimed.
void BM_DeleteWrestler(benchmark::State& state) {
    bench::ShippedFolder folder(static_cast<int>(state.range(0)));
    bench::headlessStartUp();
    for (auto _ : state) {
        const Wrestler last = roster[static_cast<std::size_t>(settings.rosterSize)];
        if (deleteWrestler(last.name, last.rank) != RosterChange::done)
            state.SkipWithError("delete failed");
        state.PauseTiming();
        appendWrestler(last.pictureFile, last.name, last.rank, last.fightsFought, last.fightsWon,
                       last.weight, heightText(last.heightFeet, last.heightInches), last.biceps);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteWrestler)->Arg(53)->Arg(1000)->Unit(benchmark::kMillisecond);

// The add form's rewrite: appending one wrestler to a roster of 999 (it becomes 1000).
void BM_AppendWrestler(benchmark::State& state) {
    bench::ShippedFolder folder(static_cast<int>(state.range(0)) - 1);
    bench::headlessStartUp();
    for (auto _ : state) {
        if (appendWrestler("null", "Newcomer", 5000, 10, 5, 200, "6'1", 20) != RosterChange::done)
            state.SkipWithError("append failed");
        state.PauseTiming();
        deleteWrestler("Newcomer", 5000);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendWrestler)->Arg(53)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kb
