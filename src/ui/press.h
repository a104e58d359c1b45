// What counts as a press, a close request and a place a click or a tap acts on: each spelled
// once for every screen.
#pragma once

#include <climits>
#include <string>

namespace kb {

// A press that counts: the left button alone, over the window. Another button with it, or
// any other button, or a pointer off the window (mouseButtons -1) is no press. Reads the
// mouse state last read, not the mouse.
bool leftButtonAlone();

// The key taken from the key buffer is the window's close button asking to close.
bool isCloseRequest(const std::string& key);
// Takes one key from the key buffer: true when it was the close button's request.
bool closeAsked();

// A place of the screen that the pointer is on when it is strictly between the bounds
// (the bounds themselves are outside). kAnyRow as top or bottom leaves that side open.
struct HitArea {
    int left;
    int top;
    int right;
    int bottom;

    constexpr bool holds(int x, int y) const { return x > left && x < right && y > top && y < bottom; }
    // The pointer, as last read, is on the area.
    bool holdsPointer() const;
};

inline constexpr int kAnyRowAbove = INT_MIN;
inline constexpr int kAnyRowBelow = INT_MAX;

// A click on the area: the left button alone with the pointer on it.
bool clickedOn(const HitArea& area);

// A finger's target: broader than a pointer's, lit only while touched, and a tap counts only
// where the finger came down. Here the bounds are inside: left <= x < right, top <= y < bottom.
struct TouchArea {
    int left;
    int top;
    int right;
    int bottom;

    constexpr bool holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// True when the pointer is a finger that touches `area` now and came down on it: the
// target lights, and a tap (the left button alone, seen where the finger lifts) acts on it.
bool fingerOn(const TouchArea& area);

// The pointer is on a target: a finger on its touch area, a mouse strictly inside its area.
bool pointedAt(const HitArea& area, const TouchArea& touch);

}  // namespace kb
