// One frame of each interactive screen on the headless backend, against the floor of any
// frame: clearing the work page and copying it to the visible page.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "match/deal.h"
#include "match/match_screens.h"
#include "platform/platform.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "screens/gallery.h"
#include "screens/options.h"
#include "shell/main_menu.h"
#include "ui/item_list.h"

namespace kb {
namespace {

constexpr double kFramesPerRun = 300;  // each frame pauses 10 virtual ms

void BM_FloorClearAndCopy(benchmark::State& state) {
    bench::ShippedFolder folder;
    test::startHeadlessGame();
    for (auto _ : state) {
        clearPage();
        copyPage();
    }
    state.counters["frame_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_FloorClearAndCopy)->Unit(benchmark::kMicrosecond);

// The facility's own frame: clear, one card picture drawn with the key colour skipped, copy.
void BM_ClearDrawCardCopy(benchmark::State& state) {
    bench::ShippedFolder folder;
    test::startHeadlessGame();
    const Image card = roster[1].picture;
    for (auto _ : state) {
        clearPage();
        drawImage(20, 200, card, DrawMode::transparent);
        copyPage();
    }
    state.counters["frame_us"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClearDrawCardCopy)->Unit(benchmark::kMicrosecond);

// Runs a screen with the pointer resting at (x, y) until Escape, pressed after
// kFramesPerRun frames; reports the real time of one frame.
template <typename Screen>
void runScreenFrames(benchmark::State& state, int x, int y, Screen screen) {
    bench::ShippedFolder folder;
    HeadlessBackend* headless = &test::startHeadlessGame();
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double start = headless->nowMs();
        const int presentsBefore = headless->presentCount();
        headless->moveTo(start + 1, x, y);
        headless->tapKey(start + kFramesPerRun * 10, kScanEscape, "\x1B", 20);
        state.ResumeTiming();
        screen();
        frames += headless->presentCount() - presentsBefore;
    }
    state.SetItemsProcessed(frames);
    state.counters["frame_us"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::kIs1000);
}

void BM_MainMenuFrame(benchmark::State& state) {
    runScreenFrames(state, 250, 220, [] { runMainMenu(); });
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond);

void BM_OptionsFrame(benchmark::State& state) {
    runScreenFrames(state, 250, 298, [] { showOptions(); });
}
BENCHMARK(BM_OptionsFrame)->Unit(benchmark::kMillisecond);

void BM_GalleryFrameAtRest(benchmark::State& state) {
    runScreenFrames(state, 230, 350, [] { showGallery(); });
}
BENCHMARK(BM_GalleryFrameAtRest)->Unit(benchmark::kMillisecond);

void BM_MatchFrameBothCards(benchmark::State& state) {
    runScreenFrames(state, 200, 263, [] {
        setUpMatch();
        settings.alwaysStartFirst = 1;
        settings.cheaterMode = 1;  // the computer's card is shown too: both cards every frame
        runSinglePlayerMatch();
    });
}
BENCHMARK(BM_MatchFrameBothCards)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kb
