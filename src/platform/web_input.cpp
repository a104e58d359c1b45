// How the browser page's events become the game's input (web_input.h).
#include "platform/web_input.h"

#include <cmath>
#include <string>

#include "platform/platform.h"

namespace kb::web {

namespace {

// KeyboardEvent.code names the key's place on the keyboard, as a PC scan code does.
struct KeyCode {
    std::string_view code;
    int scanCode;
};
constexpr KeyCode kSetOneCodes[] = {
    {"Escape", 1},
    {"Digit1", 2},
    {"Digit2", 3},
    {"Digit3", 4},
    {"Digit4", 5},
    {"Digit5", 6},
    {"Digit6", 7},
    {"Digit7", 8},
    {"Digit8", 9},
    {"Digit9", 10},
    {"Digit0", 11},
    {"Minus", 12},
    {"Equal", 13},
    {"Backspace", 14},
    {"Tab", 15},
    {"KeyQ", 16},
    {"KeyW", 17},
    {"KeyE", 18},
    {"KeyR", 19},
    {"KeyT", 20},
    {"KeyY", 21},
    {"KeyU", 22},
    {"KeyI", 23},
    {"KeyO", 24},
    {"KeyP", 25},
    {"BracketLeft", 26},
    {"BracketRight", 27},
    {"Enter", 28},
    {"NumpadEnter", 28},
    {"ControlLeft", 29},
    {"ControlRight", 29},
    {"KeyA", 30},
    {"KeyS", 31},
    {"KeyD", 32},
    {"KeyF", 33},
    {"KeyG", 34},
    {"KeyH", 35},
    {"KeyJ", 36},
    {"KeyK", 37},
    {"KeyL", 38},
    {"Semicolon", 39},
    {"Quote", 40},
    {"Backquote", 41},
    {"ShiftLeft", 42},
    {"Backslash", 43},
    {"KeyZ", 44},
    {"KeyX", 45},
    {"KeyC", 46},
    {"KeyV", 47},
    {"KeyB", 48},
    {"KeyN", 49},
    {"KeyM", 50},
    {"Comma", 51},
    {"Period", 52},
    {"Slash", 53},
    {"NumpadDivide", 53},
    {"ShiftRight", 54},
    {"NumpadMultiply", 55},
    {"AltLeft", 56},
    {"AltRight", 56},
    {"Space", 57},
    {"CapsLock", 58},
    {"F1", 59},
    {"F2", 60},
    {"F3", 61},
    {"F4", 62},
    {"F5", 63},
    {"F6", 64},
    {"F7", 65},
    {"F8", 66},
    {"F9", 67},
    {"F10", 68},
    {"NumLock", 69},
    {"ScrollLock", 70},
    {"Home", 71},
    {"Numpad7", 71},
    {"ArrowUp", 72},
    {"Numpad8", 72},
    {"PageUp", 73},
    {"Numpad9", 73},
    {"NumpadSubtract", 74},
    {"ArrowLeft", 75},
    {"Numpad4", 75},
    {"Numpad5", 76},
    {"ArrowRight", 77},
    {"Numpad6", 77},
    {"NumpadAdd", 78},
    {"End", 79},
    {"Numpad1", 79},
    {"ArrowDown", 80},
    {"Numpad2", 80},
    {"PageDown", 81},
    {"Numpad3", 81},
    {"Insert", 82},
    {"Numpad0", 82},
    {"Delete", 83},
    {"NumpadDecimal", 83},
    {"F11", 87},
    {"F12", 88},
};

// Keys that never type a character: the cursor block and the function keys.
bool hasNoCharacter(std::string_view key) {
    if (key.size() >= 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') return true;
    for (std::string_view k :
         {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "PageUp", "PageDown", "Insert", "Delete"}) {
        if (key == k) return true;
    }
    return false;
}

// The code of a KeyboardEvent.key that is one character, or -1 for a named key ("Shift",
// "Dead") or anything longer.
long singleCharacter(std::string_view key) {
    if (key.empty()) return -1;
    const std::string text(key);
    const Utf8Character c = firstUtf8Character(text.c_str());
    return static_cast<std::size_t>(c.length) == text.size() ? c.code : -1;
}

int buttonBit(int button) {
    switch (button) {
        case 0:
            return 1;  // left
        case 1:
            return 4;  // middle
        case 2:
            return 2;  // right
        default:
            return 0;
    }
}

// The browser's own shortcuts (reload, full screen, developer tools) stay its own.
bool browserKey(const KeyEvent& e) {
    return e.ctrl || e.meta || e.alt || (e.key.size() >= 2 && e.key[0] == 'F' && e.key[1] >= '1' && e.key[1] <= '9');
}

void setPosition(InputState& in, PagePoint at) {
    in.x = at.x;
    in.y = at.y;
}

}  // namespace

int scanCodeOf(std::string_view code) {
    for (const KeyCode& k : kSetOneCodes) {
        if (k.code == code) return k.scanCode;
    }
    return 0;
}

bool keyDown(InputState& in, const KeyEvent& e) {
    // A phone keyboard's keys come so while it composes; the page's text input reads them.
    if (e.key == "Unidentified" || e.key == "Process") return false;
    const int code = scanCodeOf(e.code);
    if (code > 0) in.pressKey(code);
    if (e.key == "Backspace") {
        in.pushKey("\x08");
    } else if (e.key == "Enter") {
        in.pushKey("\x0D");
    } else if (e.key == "Escape") {
        in.pushKey("\x1B");
    } else if (hasNoCharacter(e.key)) {
        if (code > 0) in.pushKey(std::string("\xFF") + static_cast<char>(code));
    } else if (!e.ctrl && !e.meta) {
        // Characters U+0020 to U+00FF keep their code, the rest go, as on the desktop.
        in.pushCharacter(singleCharacter(e.key));
    }
    return !browserKey(e);
}

bool keyUp(InputState& in, const KeyEvent& e) {
    const int code = scanCodeOf(e.code);
    if (code > 0) in.releaseKey(code);
    return !browserKey(e);
}

PagePoint pagePoint(double cssX, double cssY, double cssWidth, double cssHeight) {
    // Also no page at all: a canvas not laid out yet, or sizes that are no numbers.
    if (!(cssWidth > 0) || !(cssHeight > 0) || !std::isfinite(cssX) || !std::isfinite(cssY)) return {};
    const double x = std::floor(cssX * kPageWidth / cssWidth);
    const double y = std::floor(cssY * kPageHeight / cssHeight);
    if (x < 0 || y < 0 || x >= kPageWidth || y >= kPageHeight) return {};
    return {static_cast<int>(x), static_cast<int>(y)};
}

bool mouseEvent(InputState& in, MouseEvent type, PagePoint at, int button) {
    in.finger = false;
    switch (type) {
        case MouseEvent::move:
            setPosition(in, at);
            return false;
        case MouseEvent::down:
            setPosition(in, at);
            in.pressButton(buttonBit(button));
            return true;
        case MouseEvent::up:
            in.releaseButton(buttonBit(button));
            return false;
        case MouseEvent::leave:
            setPosition(in, {});
            return false;
    }
    return false;
}

void touchEvent(InputState& in, TouchEvent type, PagePoint at) {
    in.finger = true;
    setPosition(in, at);
    switch (type) {
        case TouchEvent::start:
            in.touching = true;
            in.touchX = in.x;
            in.touchY = in.y;
            break;
        case TouchEvent::end:
            in.touching = false;
            in.pressButton(1);
            in.releaseButton(1);
            break;
        case TouchEvent::cancel:
            in.touching = false;
            break;
        case TouchEvent::move:
            break;
    }
}

void toCanvasPixels(const std::uint32_t* page, std::uint32_t* rgba, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t c = page[i];
        rgba[i] = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }
}

}  // namespace kb::web
