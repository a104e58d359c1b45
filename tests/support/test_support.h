// Helpers shared by the tests: running as another user, BMP fixtures, picture files and page
// inspection.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/platform.h"
#include "scratch_game.h"

namespace kb::test {

// Runs `body` as a user without privileges: in the calling process when it has none, in a
// child process of user nobody when the tests run as root (root writes into read-only
// folders all the same, so those cases would prove nothing). The folder is handed to that
// user first. The child's failures are reported as they happen and fail the calling test.
void asUnprivileged(const GameFolder& folder, const std::function<void()>& body);

// An uncompressed BMP: bits 1, 4, 8 (palette given), 24 or 32. pixel(x, y) gives 0xAARRGGBB
// for 24/32 bits or a palette index for the others.
std::vector<std::uint8_t> makeBmp(int width, int height, int bits, const std::function<std::uint32_t(int, int)>& pixel,
                                  const std::vector<std::uint32_t>& palette = {});
// A picture file of tests/pictures, whole (nothing when it is missing).
std::vector<std::uint8_t> pictureFile(const std::string& name);
// The largest difference between two colours (0xAARRGGBB) in red, green or blue.
int channelDistance(std::uint32_t a, std::uint32_t b);

// Runs `body` in `copies` forked copies of the test process at once, each given its number,
// and fails the test for each copy that did not end with `body` giving 0 (its own count of
// failures) or that crashed.
void inForkedCopies(int copies, const std::function<int(int copy)>& body);

// An environment variable set (or unset, for nullptr) while it lives, then put back as it
// was, whether the test goes on or an assertion ends it.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // Sets it anew (nullptr unsets it); the value from before still comes back at the end.
    void set(const char* value);

  private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// A fresh facility on the headless backend with the screen opened as start-up leaves it:
// work page 1, visible page 0.
HeadlessBackend& freshScreen();

// Pixel of a presented or page buffer.
inline std::uint32_t pixelAt(const std::vector<std::uint32_t>& page, int x, int y) {
    return page[static_cast<std::size_t>(y) * kPageWidth + x];
}
inline std::uint32_t pixelAt(const std::uint32_t* page, int x, int y) {
    return page[static_cast<std::size_t>(y) * kPageWidth + x];
}
// How many pixels of the rectangle (corners included) have exactly this colour.
int countColour(const std::uint32_t* page, int x1, int y1, int x2, int y2, std::uint32_t colour);
// How many pixels of the rectangle are not black (neither 0xFF000000 nor 0).
int countLit(const std::uint32_t* page, int x1, int y1, int x2, int y2);
// Writes a page as a binary PPM (for looking at it, or turning into PNG).
void savePpm(const std::string& path, const std::uint32_t* page);

// Golden frames: compares a page pixel for pixel with tests/golden/<name>.bmp. With the
// environment variable KB_UPDATE_GOLDEN=1 it writes the picture instead (review it, then
// commit it). Returns a description of the difference, or "" when equal.
std::string compareGolden(const std::string& name, const std::uint32_t* page);

}  // namespace kb::test
