// Shared by the benchmarks: a scratch copy of the shipped game folder, the peak memory, and
// running each benchmark once as a test.
// The game starts on the headless backend by test::startHeadlessGame (scratch_game.h).
#pragma once

#include "platform/headless.h"
#include "scratch_game.h"

namespace kb::bench {

// A scratch copy of the shipped game folder, the working folder while it lives, whose roster
// holds rosterSize wrestlers: the shipped 53, or as many made-up ones with the shipped
// pictures over again (and the settings to match).
class ShippedFolder : public test::GameFolder {
  public:
    explicit ShippedFolder(int rosterSize = 53);
};

// True when the environment holds KB_BENCH_ONCE=1: the benchmarks run as a test of the
// test command, each once, so that one that stops, throws or reports an error fails it.
bool runOnce();
// The least minimum time Google Benchmark takes: one iteration of anything.
constexpr double kLeastSeconds = 1e-6;
// A benchmark's own minimum time or number of iterations, or the least when runOnce.
double minTime(double seconds);
int iterations(int count);

// Peak resident memory of this process so far, in kilobytes.
long peakMemoryKb();

}  // namespace kb::bench
