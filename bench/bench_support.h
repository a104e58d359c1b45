// Shared by the benchmarks: a scratch copy of the shipped game folder, and the peak memory.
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

// Peak resident memory of this process so far, in kilobytes.
long peakMemoryKb();

}  // namespace kb::bench
