// How soon a click shows: from a click injected into the X server (XTest) to the first changed
// page the real window presents, on the options screen (each click turns "Always Start First"
// over). Needs an X server: scripts/bench.sh runs it inside Xvfb.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "screens/options.h"
#include "shell/game_state.h"
#include "shell/startup.h"

namespace kb {
namespace {

using Clock = std::chrono::steady_clock;

// The real window, with the moment of every changed page it presents noted.
class TimedWindow : public Backend {
  public:
    explicit TimedWindow(std::unique_ptr<Backend> window) : window_(std::move(window)) {}

    Display open(bool fullscreen) override { return window_->open(fullscreen); }
    bool present(const std::uint32_t* pixels) override {
        const bool changed = window_->present(pixels);
        if (changed) {
            std::lock_guard<std::mutex> lock(mutex_);
            lastChange_ = Clock::now();
            ++changes_;
            changed_.notify_all();
        }
        return changed;
    }
    void pumpEvents(InputState& input) override { window_->pumpEvents(input); }
    void sleepMs(int ms) override { window_->sleepMs(ms); }
    void waitEvents(InputState& input, int ms) override { window_->waitEvents(input, ms); }
    void setPointer(int x, int y, bool hidden) override { window_->setPointer(x, y, hidden); }
    [[noreturn]] void exitProgram(int status) override {
        window_->exitProgram(status);
        std::abort();  // never reached: the window's exitProgram does not return either
    }

    int changes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return changes_;
    }
    // The moment of the first changed page after `seen` of them, or nothing within a second.
    bool changeAfter(int seen, Clock::time_point& at) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(1), [&] { return changes_ > seen; })) return false;
        at = lastChange_;
        return true;
    }

  private:
    std::unique_ptr<Backend> window_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point lastChange_;
    int changes_ = 0;
};

// A point of the page on the X server's screen, wherever the window manager put the window.
struct ScreenPoint {
    int x;
    int y;
};

ScreenPoint onScreen(::Display* display, int pageX, int pageY) {
    Window game = 0;
    if (FILE* search = popen("xdotool search --onlyvisible --name '^KELTA BOSKAN$' 2>/dev/null", "r")) {
        unsigned long id = 0;
        if (std::fscanf(search, "%lu", &id) == 1) game = id;
        pclose(search);
    }
    int x = pageX;
    int y = pageY;
    Window child = 0;
    if (game) XTranslateCoordinates(display, game, DefaultRootWindow(display), pageX, pageY, &x, &y, &child);
    return {x, y};
}

void BM_SdlClickToChangedFrame(benchmark::State& state) {
    bench::ShippedFolder folder;
    auto owned = std::make_unique<TimedWindow>(makeSdlBackend("KELTA BOSKAN"));
    TimedWindow& window = *owned;
    std::atomic<bool> ready{false};
    // The game runs on a thread of its own, as the window's only user; this thread plays
    // the player through a connection of its own to the X server.
    std::thread game([&] {
        resetPlatformState();
        installBackend(std::move(owned));
        resetGameState();
        loadGame(LoadFor::tools);
        ready = true;
        showOptions();
    });
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no X server");
        game.detach();
        return;
    }
    const ScreenPoint item = onScreen(display, 250, 220);  // "Always Start First : ..."
    XTestFakeMotionEvent(display, -1, item.x, item.y, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::mt19937 random(7);
    std::vector<double> latencies;
    for (auto _ : state) {
        // A moment anywhere in the game's frame, as a player's click comes.
        std::this_thread::sleep_for(std::chrono::microseconds(20000 + random() % 20000));
        const int seen = window.changes();
        const Clock::time_point clicked = Clock::now();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        Clock::time_point shown;
        if (!window.changeAfter(seen, shown)) {
            state.SkipWithError("the click changed nothing on the screen");
            break;
        }
        const double seconds = std::chrono::duration<double>(shown - clicked).count();
        latencies.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["worst_ms"] = latencies.back();
    }
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), False, CurrentTime);
    XFlush(display);
    game.join();
    XCloseDisplay(display);
}
BENCHMARK(BM_SdlClickToChangedFrame)
    ->UseManualTime()
    ->Iterations(bench::iterations(200))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kb
