// The facility's state and the few steps every part of it shares: inside src/platform only.
//
// The facility is cut into the parts a reader looks for: facility.cpp (this state, the input
// state's bookkeeping, the backend, the way out), pages.cpp (pages, images and the built-in
// text), input.cpp (mouse and keys), time.cpp (pauses, sleeping until input, random numbers)
// and files.cpp (reading, the safe whole-file write and the data lock).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/speech.h"

namespace kb::detail {

constexpr int kPagePixels = kPageWidth * kPageHeight;
constexpr int kTextCell = kBuiltinTextCell;
constexpr int kTextColumns = kPageWidth / kTextCell;
constexpr int kTextRows = kPageHeight / kTextCell;

struct ImageSlot {
    std::uint32_t generation = 1;
    bool alive = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

struct Facility {
    std::vector<std::uint32_t> pages[2] = {std::vector<std::uint32_t>(kPagePixels, kBlack),
                                           std::vector<std::uint32_t>(kPagePixels, kBlack)};
    int work = 0;
    int visible = 0;
    int cursorRow = 1;
    int cursorColumn = 1;
    // Slot 0 stays unused so that a default Image{} never names a live image.
    std::vector<ImageSlot> images = std::vector<ImageSlot>(1);
    std::vector<std::uint32_t> freeSlots;
    int liveImages = 0;
    InputState input;
    // The finger as the last readMouse saw it.
    bool finger = false;
    bool fingerTouching = false;
    int fingerDownX = -1;
    int fingerDownY = -1;
    std::mt19937_64 generator{0};
    int failingWrites = 0;
    WayBack wayBack = WayBack::none;
    void (*terminationHandler)() = nullptr;
    // What the waits for input go by. The first read after a wait notes how many changes of
    // the input had come by then; a wait sleeps while no change has come since.
    bool readSinceWait = false;
    std::uint64_t changesAtFirstRead = 0;
    // Whether the last copyPage showed a page other than the one before it.
    bool lastPageNew = true;
    // Counts the waits of every kind (a wait for input, a long pause, the end of a frame),
    // and where the count stood at the end of the last frame: a frame with another wait in
    // it (a click taken, a screen run from it) may show a page its own screen did not draw.
    std::uint64_t waits = 0;
    std::uint64_t waitsAtFrameEnd = 0;
    // The pointer and focus as the last pump left them, to count their changes.
    int seenX = -1;
    int seenY = -1;
    bool seenActive = true;
    // The data lock: the open lock file (-1 when none is held) and how deeply it is nested.
    int dataLockFd = -1;
    int dataLockDepth = 0;
    bool dataLockHeld = false;
    // The texts of the work page and the line said last (speech.h).
    PageTexts shownTexts;
    bool textSpoken = true;
    std::string spokenLast;
};

// The one facility of the program.
Facility& facility();
// The work page's pixels.
std::uint32_t* work();
// The live image a handle names, or nullptr for a released, stale or default handle.
ImageSlot* slotOf(Image image);
// After the backend has brought the input up to date: counts a moved pointer or a change of
// focus as news, and obeys a termination request.
void takeInNews();
// Brings the input up to date (a poll of the backend) and takes in the news.
void pump();
// Every read of the input (readMouse, keyDown, readKey) comes through here once it has
// pumped and before it takes anything: the first read since the last wait notes what it saw.
void noteRead();
// The steady clock the waits keep, in milliseconds (0 without a backend).
double clockMs();
// Sleeps until the clock reads `at` (milliseconds of clockMs), in whole milliseconds.
void sleepUntil(double at);
// Sleeps until the input has changed since `mark` (a count of InputState::changes) or the
// clock reads `until` (never, when negative).
void sleepUntilChangeSince(std::uint64_t mark, double until);

}  // namespace kb::detail
