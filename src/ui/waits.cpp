// The waits of every screen, each spelled once.
#include "ui/waits.h"

#include <cstdint>

#include "platform/platform.h"
#include "ui/press.h"

namespace kb {

namespace {

constexpr int kButtonPollMs = 2;
constexpr int kEscapePollMs = 2;
constexpr int kEnterPollMs = 1;
constexpr int kKeyDrainPollMs = 1;

}  // namespace

void waitUntilLeftButtonReleased() {
    do {
        readMouse();
        pause(kButtonPollMs);
    } while (leftButtonAlone());
}

void waitUntilNoButtonDown() {
    do {
        readMouse();
        pause(kButtonPollMs);
    } while (mouse.mouseButtons != 0);
}

void waitUntilNoButtonDownOrPointerAway(FirstRead first) {
    if (first == FirstRead::pauseOnlyIfHeld) {
        // A pointer off the window holds nothing; waiting for it to come back would spin
        // the processor for nothing.
        do {
            readMouse();
            if (mouse.mouseButtons > 0) pause(kButtonPollMs);
        } while (mouse.mouseButtons > 0);
        return;
    }
    do {
        readMouse();
        pause(kButtonPollMs);
    } while (mouse.mouseButtons > 0);
}

void waitUntilLeftButtonAlonePressed() {
    do {
        readMouse();
        pause(kButtonPollMs);
    } while (!leftButtonAlone());
}

void waitWhileEscapeHeld() {
    while (keyDown(kScanEscape)) pause(kEscapePollMs);
}

void pauseThenWaitWhileEscapeHeld() {
    do {
        pause(kEscapePollMs);
    } while (keyDown(kScanEscape));
}

void waitWhileEnterHeld() {
    while (keyDown(kScanEnter)) pause(kEnterPollMs);
}

void discardPendingKeys() {
    while (!readKey().empty()) pause(kKeyDrainPollMs);
}

}  // namespace kb
