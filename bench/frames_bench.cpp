// One frame of each interactive screen on the headless backend, against the floor of any
// frame: clearing the work page and copying it to the visible page.
//
// The screens sleep until input once a frame has changed nothing, so a screen left alone
// draws a frame or two and then waits. Here the pointer moves by one pixel every frame, within
// the same item, so that every frame draws and shows a new page, as while the player moves the
// mouse: the costliest steady frame of each screen. Only the frames after the screen has come
// to rest count (the gallery's slide-in, the first frames of a screen), timed from the moment
// each page is shown.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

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
#include "ui/waits.h"

namespace kb {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFramePauseMs = 10;     // every screen's frame pauses this long (virtual ms)
constexpr int kSettlingFrames = 50;   // longer than any screen's start (the gallery's slide: 17)
constexpr int kMeasuredFrames = 300;  // per run of a screen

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

// Runs a screen with the pointer moving between (x, y) and (x + 1, y) in the middle of every
// frame (half a frame after each page shown), then Escape once the screen has shown its
// settling and measured pages; the time of one run is the real time from the last settling
// page to the last measured one, and frame_us that per frame (in seconds, as the floor's).
// A run that ends before Escape is an error: the figure would not be what it says.
template <typename Screen>
void runScreenFrames(benchmark::State& state, int x, int y, Screen screen) {
    bench::ShippedFolder folder;
    HeadlessBackend* headless = &test::startHeadlessGame();
    double seconds = 0;
    int frames = 0;
    for (auto _ : state) {
        int shown = 0;
        Clock::time_point first;
        Clock::time_point last;
        // A limit of its own for each run: the runs of a benchmark add up to more virtual
        // time than the script's limit allows one screen.
        headless->setTimeLimitMs(headless->nowMs() + 4 * (kSettlingFrames + kMeasuredFrames) * kFramePauseMs);
        headless->moveTo(headless->nowMs(), x, y);
        headless->onPresent = [&](const std::uint32_t*, double ms) {
            ++shown;
            if (shown > kSettlingFrames + kMeasuredFrames) return;
            const Clock::time_point now = Clock::now();
            if (shown == kSettlingFrames) first = now;
            last = now;
            if (shown == kSettlingFrames + kMeasuredFrames)
                headless->tapKey(ms + kFramePauseMs / 2.0, kScanEscape, "\x1B", 20);
            else
                headless->moveTo(ms + kFramePauseMs / 2.0, x + shown % 2, y);
        };
        screen();
        headless->onPresent = nullptr;
        // Escape goes up, and out of the key buffer, before the next run: a screen that
        // started with it held would leave at its first frame.
        pauseFixed(5 * kFramePauseMs);
        discardPendingKeys();
        if (shown < kSettlingFrames + kMeasuredFrames) {
            state.SkipWithError(("the screen ended after " + std::to_string(shown) + " of " +
                                 std::to_string(kSettlingFrames + kMeasuredFrames) + " frames, before Escape")
                                    .c_str());
            break;
        }
        const double run = std::chrono::duration<double>(last - first).count();
        state.SetIterationTime(run);
        seconds += run;
        frames += kMeasuredFrames;
    }
    if (frames > 0) state.counters["frame_us"] = seconds / frames;
}

void BM_MainMenuFrame(benchmark::State& state) {
    runScreenFrames(state, 250, 220, [] { runMainMenu(); });
}
BENCHMARK(BM_MainMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OptionsFrame(benchmark::State& state) {
    runScreenFrames(state, 250, 298, [] { showOptions(); });
}
BENCHMARK(BM_OptionsFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GalleryFrameAtRest(benchmark::State& state) {
    runScreenFrames(state, 230, 350, [] { showGallery(); });
}
BENCHMARK(BM_GalleryFrameAtRest)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MatchFrameBothCards(benchmark::State& state) {
    runScreenFrames(state, 200, 263, [] {
        setUpMatch();
        settings.alwaysStartFirst = 1;
        settings.cheaterMode = 1;  // the computer's card is shown too: both cards every frame
        runSinglePlayerMatch();
    });
}
BENCHMARK(BM_MatchFrameBothCards)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kb
