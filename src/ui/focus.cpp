// The focus rule and the keys that move a focus or act on it.
#include "ui/focus.h"

#include <array>
#include <string>

#include "platform/keys.h"
#include "platform/platform.h"

namespace kb {

namespace {

struct FocusKeyBinding {
    int scanCode;
    FocusKey key;
};

const std::array<FocusKeyBinding, 6> kFocusKeys{{
    {kScanUp, FocusKey::up},
    {kScanDown, FocusKey::down},
    {kScanLeft, FocusKey::left},
    {kScanRight, FocusKey::right},
    {kScanEnter, FocusKey::act},
    {kScanSpace, FocusKey::act},
}};

// What a press of the key put into the buffer, by the game's table of keys; the space bar
// types its character as text does.
std::string typedByKey(int scanCode) {
    if (scanCode == kScanSpace) return " ";
    const GameKey* key = keyWithScanCode(scanCode);
    return key ? typedBy(*key) : "";
}

constexpr int kReleasePollMs = 2;

}  // namespace

FocusKey takeFocusKey(int player) {
    for (const FocusKeyBinding& binding : kFocusKeys) {
        if (!keyDown(binding.scanCode)) continue;
        const int pad = keyPressedBy(binding.scanCode);
        // As a click waits for its button to come up: auto-repeat must not act again, and
        // the character must not end the pause that the action may start.
        while (keyDown(binding.scanCode)) {
            pause(kReleasePollMs);
            waitForInput();
        }
        dropTypedKey(typedByKey(binding.scanCode));
        if (player != 0 && pad != 0 && pad != player && gamepadCount() >= 2) return FocusKey::none;
        return binding.key;
    }
    return FocusKey::none;
}

std::int32_t stepFocus(std::int32_t focus, std::int32_t count, FocusKey key) {
    if (count < 1) return 0;
    if (focus < 1 || focus > count) focus = 0;
    if (key == FocusKey::down) return focus >= count ? 1 : focus + 1;
    if (key == FocusKey::up) return focus <= 1 ? count : focus - 1;
    return focus;
}

void KeyFocus::clear() {
    item = 0;
    pointerKnown_ = false;
}

void KeyFocus::followPointer() {
    if (pointerKnown_ && (mouse.mouseX != pointerX_ || mouse.mouseY != pointerY_)) item = 0;
    pointerKnown_ = true;
    pointerX_ = mouse.mouseX;
    pointerY_ = mouse.mouseY;
}

}  // namespace kb
