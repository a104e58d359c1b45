// The waits of every screen, each spelled once.
//
// Each reads, pauses its few milliseconds as it always did, and when its condition still
// holds sleeps until input comes (waitForInput): nothing else can end it. A press and its
// release that both came between two reads still show the press first, as the input state
// keeps them apart and counts the waiting release as something new for the next read.
#include "ui/waits.h"

#include <cstdint>

#include "platform/platform.h"
#include "ui/focus.h"
#include "ui/press.h"

namespace kb {

namespace {

constexpr int kButtonPollMs = 2;
constexpr int kEscapePollMs = 2;
constexpr int kEnterPollMs = 1;
constexpr int kKeyDrainPollMs = 1;

// Reads the mouse, then pauses pollMs, until `done` holds for the buttons read; sleeps until
// input comes between two reads.
template <typename Done>
void readMouseUntil(Done done) {
    while (true) {
        readMouse();
        pause(kButtonPollMs);
        if (done(mouse.mouseButtons)) return;
        waitForInput();
    }
}

}  // namespace

void waitUntilLeftButtonReleased() {
    readMouseUntil([](std::int32_t) { return !leftButtonAlone(); });
}

void waitUntilNoButtonDown() {
    readMouseUntil([](std::int32_t buttons) { return buttons == 0; });
}

void waitUntilNoButtonDownOrPointerAway(FirstRead first) {
    if (first == FirstRead::pauseOnlyIfHeld) {
        // A pointer off the window holds nothing; waiting for it to come back would keep the
        // screen for nothing.
        while (true) {
            readMouse();
            if (mouse.mouseButtons <= 0) return;
            pause(kButtonPollMs);
            waitForInput();
        }
    }
    readMouseUntil([](std::int32_t buttons) { return buttons <= 0; });
}

void waitUntilLeftButtonAloneOrActKey() {
    readMouseUntil([](std::int32_t) { return leftButtonAlone() || takeFocusKey() == FocusKey::act; });
}

void waitWhileEscapeHeld() {
    while (keyDown(kScanEscape)) {
        pause(kEscapePollMs);
        waitForInput();
    }
}

void pauseThenWaitWhileEscapeHeld() {
    pause(kEscapePollMs);
    while (keyDown(kScanEscape)) {
        waitForInput();
        pause(kEscapePollMs);
    }
}

void waitWhileEnterHeld() {
    while (keyDown(kScanEnter)) {
        pause(kEnterPollMs);
        waitForInput();
    }
}

FreshEnter::FreshEnter() : counts_(!keyDown(kScanEnter)) {}

bool FreshEnter::pressed() {
    const bool down = keyDown(kScanEnter);
    if (down && counts_) return true;
    if (!down) counts_ = true;
    return false;
}

void discardPendingKeys() {
    while (!readKey().empty()) pause(kKeyDrainPollMs);
}

}  // namespace kb
