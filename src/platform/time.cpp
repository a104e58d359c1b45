// Pauses, sleeping until input, the clocks and random numbers.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "platform/backend.h"
#include "platform/facility_state.h"
#include "platform/platform.h"
#include "platform/random_source.h"

namespace kb {

namespace {

// The longest the facility sleeps in one wait for events without looking round. The window
// system wakes it for every event and for a request to end; this only bounds the harm of a
// request that lands in the instant between the last look and the sleep.
constexpr int kLongestSleepMs = 500;

// Set from any thread when a message from the network has come; the next wait for input on
// the game's thread ends at once (and takes it down) so that the screen looks at it.
std::atomic<bool> newsArrived{false};

}  // namespace

namespace detail {

double clockMs() {
    return hasBackend() ? backend().monotonicMs() : 0.0;
}

void sleepUntil(double at) {
    const double left = at - clockMs();
    if (left > 0 && hasBackend()) backend().sleepMs(static_cast<int>(std::ceil(left)));
}

void sleepUntilChangeSince(std::uint64_t mark, double until) {
    InputState& in = facility().input;
    while (hasBackend() && in.changes == mark) {
        int ms = kLongestSleepMs;
        if (until >= 0) {
            const double left = until - clockMs();
            if (left <= 0) break;
            ms = std::min(ms, static_cast<int>(std::ceil(left)));
        }
        if (newsArrived.exchange(false)) break;
        backend().waitEvents(in, ms);
        takeInNews();
    }
}

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------- time and random

void pauseFixed(int ms) {
    if (ms > 0 && hasBackend()) backend().sleepMs(ms);
    pump();
}

void wakeFromAnyThread() {
    newsArrived = true;
    if (hasBackend()) backend().wake();
}

bool pause(int ms) {
    constexpr int kStep = 50;
    if (ms < 100) {
        pauseFixed(ms);
        return false;
    }
    if (!hasBackend()) return false;
    ++facility().waits;
    // A typed key ends the pause at the next of its looks: when it begins and every 50 ms
    // after, while more than 50 ms are left. Between two looks only a key can change what
    // the next look finds, so the pause sleeps until input comes (or the last look) instead
    // of waking for every look.
    InputState& in = facility().input;
    const double start = clockMs();
    const int looks = (ms - 1) / kStep;
    const double lastLook = start + kStep * (looks - 1);
    auto look = [&in] {
        if (!in.keyTyped) return false;
        in.keyTyped = false;
        return true;
    };
    pump();
    if (look()) return true;
    while (clockMs() < lastLook) {
        sleepUntilChangeSince(in.changes, lastLook);
        if (in.keyTyped) {
            const double now = clockMs();
            sleepUntil(start + kStep * std::ceil((now - start) / kStep));
            pump();
            look();
            return true;
        }
    }
    if (looks > 1) {
        sleepUntil(lastLook);
        pump();
        if (look()) return true;
    }
    sleepUntil(start + ms);
    pump();
    return false;
}

void waitForInput() {
    Facility& f = facility();
    if (f.readSinceWait) sleepUntilChangeSince(f.changesAtFirstRead, -1);
    f.readSinceWait = false;
    ++f.waits;
}

void waitForInputUntil(double atMs) {
    Facility& f = facility();
    if (f.readSinceWait) {
        sleepUntilChangeSince(f.changesAtFirstRead, atMs);
    } else {
        sleepUntil(atMs);
    }
    pump();
    f.readSinceWait = false;
    ++f.waits;
}

double millisecondsNow() {
    return clockMs();
}

void idleUntilInput() {
    Facility& f = facility();
    // Only a plain frame tells: one that waited for nothing else, read the input first and
    // showed again the page it showed before. A frame that took a click or ran another
    // screen shows what that left on the page; the next frame draws its own screen again.
    const bool plainFrame = f.waits == f.waitsAtFrameEnd;
    if (plainFrame && f.readSinceWait && !f.lastPageNew) sleepUntilChangeSince(f.changesAtFirstRead, -1);
    f.readSinceWait = false;
    f.waitsAtFrameEnd = ++f.waits;
}

double secondsNow() {
    return hasBackend() ? backend().clockSeconds() : 0.0;
}

void seedRandom(double seed) {
    const double whole = std::isfinite(seed) ? std::trunc(seed) : 0.0;
    const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::clamp(whole, -9.0e18, 9.0e18)));
    facility().generator.seed(bits);
}

double randomUnit() {
    // 53 random bits give every double of [0, 1) on a regular grid, never 1.
    return static_cast<double>(facility().generator() >> 11) * 0x1.0p-53;
}

std::int32_t randomUpTo(std::int32_t n) {
    if (n < 1) return 1;
    const auto value = static_cast<std::int64_t>(std::floor(randomUnit() * n)) + 1;
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, n));
}

namespace {

class ProgramRandom final : public RandomSource {
  public:
    std::int32_t upTo(std::int32_t n) override { return randomUpTo(n); }
};

}  // namespace

RandomSource& programRandom() {
    static ProgramRandom one;
    return one;
}

// PCG32 (O'Neill): a 64-bit linear congruential step, shown through a permutation of its
// high bits. The stream picks the increment, which must be odd.
SmallRandom::SmallRandom(std::uint64_t seed, std::uint64_t stream) : increment_((stream << 1u) | 1u) {
    next();
    state_ += seed;
    next();
}

std::uint32_t SmallRandom::next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + increment_;
    const auto shifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
}

std::int32_t SmallRandom::upTo(std::int32_t n) {
    if (n < 1) return 1;
    // Lemire's multiply-and-reject: exactly uniform, and nearly never a second draw.
    const auto range = static_cast<std::uint32_t>(n);
    std::uint64_t product = std::uint64_t{next()} * range;
    auto low = static_cast<std::uint32_t>(product);
    if (low < range) {
        const std::uint32_t threshold = (0u - range) % range;
        while (low < threshold) {
            product = std::uint64_t{next()} * range;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::int32_t>(product >> 32u) + 1;
}

}  // namespace kb
