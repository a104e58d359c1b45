// Shared by the benchmarks: a temporary game folder and a headless start-up.
#pragma once

#include <filesystem>
#include <string>

#include "platform/headless.h"

namespace kb::bench {

// A temporary copy of the shipped game folder, the working folder while it lives.
class ShippedFolder {
  public:
    // extraWrestlers > 0 grows the roster to 53 + extraWrestlers entries (and the settings).
    explicit ShippedFolder(int rosterSize = 53);
    ~ShippedFolder();

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Start-up on the headless backend up to the main menu's first frame (settings, screen,
// roster, pictures, fonts).
HeadlessBackend& headlessStartUp();

// Peak resident memory of this process so far, in kilobytes.
long peakMemoryKb();

}  // namespace kb::bench
