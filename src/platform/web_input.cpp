// How the browser page's events become the game's input (web_input.h).
#include "platform/web_input.h"

#include <cmath>
#include <string>

#include "platform/keys.h"
#include "platform/platform.h"

namespace kb::web {

namespace {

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

// F1 and on, F13 and further included.
bool functionKey(std::string_view key) {
    return key.size() >= 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9';
}

// The browser's own shortcuts (reload, full screen, developer tools) stay its own.
bool browserKey(const KeyEvent& e) {
    return e.key == "Tab" || e.ctrl || e.meta || e.alt || functionKey(e.key);
}

void setPosition(InputState& in, PagePoint at) {
    in.x = at.x;
    in.y = at.y;
}

}  // namespace

int scanCodeOf(std::string_view code) {
    // KeyboardEvent.code names the key's place, as a PC scan code does.
    const GameKey* place = keyAtBrowserCode(code);
    return place ? place->scanCode : 0;
}

bool keyDown(InputState& in, const KeyEvent& e) {
    // A phone keyboard's keys come so while it composes; the page's text input reads them.
    if (e.key == "Unidentified" || e.key == "Process") return false;
    const int code = scanCodeOf(e.code);
    if (e.onControl && (code == kScanEnter || code == kScanSpace)) return false;
    if (code > 0) in.pressKey(code);
    // What is typed goes by the key's meaning (KeyboardEvent.key): a keypad key without
    // Num Lock means an arrow.
    const GameKey* meant = keyAtBrowserCode(e.key);
    const std::string typed = meant ? typedBy(*meant) : std::string();
    if (!typed.empty()) {
        in.pushKey(typed);
    } else if (functionKey(e.key)) {
        // A function key the game does not know (F13 and on) types nothing.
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

namespace {

// The standard mapping's buttons that the game takes.
struct PadButton {
    std::size_t index;
    PadControl control;
};
constexpr PadButton kPadButtons[] = {
    {0, PadControl::south}, {1, PadControl::east},  {8, PadControl::back},  {9, PadControl::start},
    {12, PadControl::up},   {13, PadControl::down}, {14, PadControl::left}, {15, PadControl::right},
};

}  // namespace

void Gamepads::update(InputState& in, std::span<const PadReading> slots) {
    if (last_.size() < slots.size()) last_.resize(slots.size());
    for (std::size_t slot = 0; slot < last_.size(); ++slot) {
        const PadReading now = slot < slots.size() ? slots[slot] : PadReading{};
        PadReading& before = last_[slot];
        const long id = static_cast<long>(slot);
        if (!now.connected) {
            if (before.connected) in.padRemoved(id);
            before = PadReading{};
            continue;
        }
        if (!before.connected) in.padConnected(id);
        for (const PadButton& b : kPadButtons) {
            if (now.pressed[b.index] != before.pressed[b.index]) in.padControl(id, b.control, now.pressed[b.index]);
        }
        if (now.stickX != before.stickX || now.stickY != before.stickY) in.padStick(id, now.stickX, now.stickY);
        before = now;
    }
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
