// What counts as a press, a close request and a place a click acts on: each spelled once for
// every screen.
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

}  // namespace kb
