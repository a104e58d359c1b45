// The keys the game knows, one table for every backend: where each key stands on the
// keyboard as the window library and the browser name it, the PC scan code the screens hold
// it by (keyDown), and what a press of it queues for readKey.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kb {

constexpr int kScanTab = 15;
constexpr int kScanSpace = 57;
constexpr int kScanUp = 72;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanDown = 80;

// One key. The typed characters (letters, digits, the space, punctuation) are not queued by
// their key but by the text they make (the window's text input, the browser's key), which
// knows the keyboard's layout and its shift.
struct GameKey {
    int scanCode;
    // Its place as USB HID numbers it: SDL's scancodes are those numbers.
    int usbUsage;
    // Its place as the browser names it (KeyboardEvent.code).
    std::string_view browserCode;
    // A control key queues this byte (Escape 27, Enter 13, Backspace 8).
    char control = 0;
    // A key that never types a character (the cursor block, the function keys) queues
    // "\xFF" and its scan code, so that it still ends a pause.
    bool named = false;
};

inline constexpr GameKey kGameKeys[] = {
    {kScanEscape, 41, "Escape", '\x1B'},
    {kScanEnter, 40, "Enter", '\r'},
    {kScanEnter, 88, "NumpadEnter", '\r'},
    {kScanBackspace, 42, "Backspace", '\x08'},
    {kScanTab, 43, "Tab"},
    {kScanSpace, 44, "Space"},
    {kScanUp, 82, "ArrowUp", 0, true},
    {kScanLeft, 80, "ArrowLeft", 0, true},
    {kScanRight, 79, "ArrowRight", 0, true},
    {kScanDown, 81, "ArrowDown", 0, true},
    {71, 74, "Home", 0, true},
    {73, 75, "PageUp", 0, true},
    {79, 77, "End", 0, true},
    {81, 78, "PageDown", 0, true},
    {82, 73, "Insert", 0, true},
    {83, 76, "Delete", 0, true},
    {59, 58, "F1", 0, true},
    {60, 59, "F2", 0, true},
    {61, 60, "F3", 0, true},
    {62, 61, "F4", 0, true},
    {63, 62, "F5", 0, true},
    {64, 63, "F6", 0, true},
    {65, 64, "F7", 0, true},
    {66, 65, "F8", 0, true},
    {67, 66, "F9", 0, true},
    {68, 67, "F10", 0, true},
    {87, 68, "F11", 0, true},
    {88, 69, "F12", 0, true},
};

// The key at this place, or nullptr for a key the game does not know.
constexpr const GameKey* keyAtUsbUsage(int usage) {
    for (const GameKey& k : kGameKeys)
        if (k.usbUsage == usage) return &k;
    return nullptr;
}
constexpr const GameKey* keyAtBrowserCode(std::string_view code) {
    for (const GameKey& k : kGameKeys)
        if (k.browserCode == code) return &k;
    return nullptr;
}

// The first key held by this scan code (Enter before the keypad's), or nullptr.
constexpr const GameKey* keyWithScanCode(int scanCode) {
    for (const GameKey& k : kGameKeys)
        if (k.scanCode == scanCode) return &k;
    return nullptr;
}

// What a press of the key queues for readKey; "" for none.
inline std::string typedBy(const GameKey& key) {
    if (key.control != 0) return std::string(1, key.control);
    if (key.named) return std::string("\xFF") + static_cast<char>(key.scanCode);
    return "";
}

}  // namespace kb
