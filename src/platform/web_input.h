// How the browser page's events become the game's input: the part of the browser backend
// (web_backend.cpp) that needs no browser, so that the desktop build compiles it too and its
// tests run it under the sanitizers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace kb::web {

// The PC scan code of a KeyboardEvent.code (the key's place on the keyboard), 0 for none.
int scanCodeOf(std::string_view code);

struct KeyEvent {
    std::string_view code;  // KeyboardEvent.code
    std::string_view key;   // KeyboardEvent.key, UTF-8
    bool ctrl = false;
    bool meta = false;
    bool alt = false;
    // One of the page's own controls (a button) has the keyboard's focus: Enter and Space are
    // its own, and Tab, as always, moves the focus on.
    bool onControl = false;
};

// A key going down or up (Tab is the browser's, to move among the page's controls and the
// canvas). True when the game takes it: the browser's own default is then
// prevented (its shortcuts stay its own).
bool keyDown(InputState& in, const KeyEvent& e);
bool keyUp(InputState& in, const KeyEvent& e);

// A point on the canvas in CSS pixels, with the canvas's CSS size (the canvas is the page
// alone, scaled by the page's style), in page pixels; -1, -1 outside the page.
struct PagePoint {
    int x = -1;
    int y = -1;
};
PagePoint pagePoint(double cssX, double cssY, double cssWidth, double cssHeight);

enum class MouseEvent { move, down, up, leave };
// A mouse event; the button as MouseEvent.button numbers it (0 left, 1 middle, 2 right).
// True when the browser's default is to be prevented.
bool mouseEvent(InputState& in, MouseEvent type, PagePoint at, int button);

enum class TouchEvent { start, move, end, cancel };
// A finger has no hover and no button held while it moves: it is the pointer while it
// touches, and its tap is the left button pressed and released where it lifts, so that a
// tap acts on what it lifts from (the screens check that it came down there too).
void touchEvent(InputState& in, TouchEvent type, PagePoint at);

// The game's 0xAARRGGBB words (bytes B, G, R, A in memory) as a canvas's R, G, B, A bytes,
// always opaque, as the window shows them.
void toCanvasPixels(const std::uint32_t* page, std::uint32_t* rgba, std::size_t count);

// One gamepad as the Gamepad API shows it at a poll, in its standard mapping: whether each
// of its first 16 buttons is pressed, and the left stick (axes 0 and 1).
struct PadReading {
    bool connected = false;
    std::array<bool, 16> pressed{};
    double stickX = 0;
    double stickY = 0;
};

// The page's gamepads, which the browser only shows when asked (no event says that a button
// went down): each poll's readings, one per slot (Gamepad.index), become the controls that
// changed since the last poll, the stick's place, and pads plugged in or pulled out.
class Gamepads {
  public:
    void update(InputState& in, std::span<const PadReading> slots);

  private:
    std::vector<PadReading> last_;
};

}  // namespace kb::web
