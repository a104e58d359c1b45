// The mouse, the finger and the keys as the screens read them.
#include <string>

#include "platform/backend.h"
#include "platform/facility_state.h"
#include "platform/platform.h"

namespace kb {

using namespace detail;

// ---------------------------------------------------------------- mouse

void readMouse() {
    pump();
    noteRead();
    Facility& f = facility();
    InputState& in = f.input;
    // Taken before the test of the pointer's place, so the buttons are taken even when the mouse
    // then reads as empty.
    const int buttons = in.takeButtons();
    f.finger = in.finger;
    // A finger no longer touching still counts for this read when the buttons just taken are the
    // left one alone.
    f.fingerTouching = in.finger && (in.touching || buttons == kLeftButtonAlone);
    f.fingerDownX = in.touchX;
    f.fingerDownY = in.touchY;
    // The last valid place is one less than the width and height. Off the page or inactive, the
    // mouse is reset, while the finger fields set above stay.
    const bool over = in.active && in.x >= 0 && in.y >= 0 && in.x < kPageWidth && in.y < kPageHeight;
    if (!over) {
        mouse = MouseState{};
        return;
    }
    mouse.mouseX = in.x;
    mouse.mouseY = in.y;
    mouse.mouseButtons = buttons;
}

// This and the three readers below give what the last readMouse stored; they do not pump, so their
// answers belong to the same read.
bool pointerIsFinger() {
    return facility().finger;
}

bool fingerTouching() {
    return facility().fingerTouching;
}

int fingerDownX() {
    return facility().fingerDownX;
}

int fingerDownY() {
    return facility().fingerDownY;
}

void setMouse(int x, int y, int visibility) {
    if (hasBackend()) backend().setPointer(x, y, visibility == 0);
}

// ---------------------------------------------------------------- keys

bool keyDown(int scanCode) {
    pump();
    noteRead();
    return facility().input.takeKeyDown(scanCode);
}

// Clears only the mark that a key was typed; the queued keys stay for readKey.
void passOverTypedKeys() {
    pump();
    facility().input.keyTyped = false;
}

std::string readKey() {
    pump();
    noteRead();
    InputState& in = facility().input;
    in.keyTyped = false;
    // Refilled before the test for an empty queue, and again after the pop so that the last check
    // sees what is left.
    in.refillKeys();
    if (in.keys.empty()) return "";
    std::string key = std::move(in.keys.front());
    in.keys.pop_front();
    in.refillKeys();
    if (!in.keys.empty()) ++in.changes;  // the next read finds the next key
    return key;
}

// Removes every queued copy of the key from both queues. The two counts are added because a
// logical or would skip the second queue once the first had a match.
void dropTypedKey(const std::string& key) {
    pump();
    noteRead();
    InputState& in = facility().input;
    // What the key typed is gone, so it cuts no pause short either.
    const bool erased = std::erase(in.keys, key) + std::erase(in.keysWaiting, key) > 0;
    in.refillKeys();
    if (erased) in.keyTyped = false;
}

int keyPressedBy(int scanCode) {
    // Codes outside 1 to 255 answer 0 without reaching the array.
    if (scanCode <= 0 || scanCode > 255) return 0;
    return facility().input.pressedBy[static_cast<std::size_t>(scanCode)];
}

int gamepadCount() {
    return facility().input.padCount();
}

// Hands out one path a call, oldest first, and "" when none is left.
std::string takeDroppedFile() {
    pump();
    noteRead();
    InputState& in = facility().input;
    if (in.drops.empty()) return "";
    std::string path = std::move(in.drops.front());
    in.drops.pop_front();
    if (!in.drops.empty()) ++in.changes;
    return path;
}

void forgetDroppedFiles() {
    // Pumped first, so that drops arriving up to now are forgotten too.
    pump();
    facility().input.drops.clear();
}

}  // namespace kb
