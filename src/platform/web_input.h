// How the browser page's events become the game's input: the part of the browser backend
// (web_backend.cpp) that needs no browser, so that the desktop build compiles it too and its
// tests run it under the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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
};

// A key going down or up. True when the game takes it: the browser's own default is then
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

}  // namespace kb::web
