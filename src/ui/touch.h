// A finger's targets: broader than a pointer's, lit only while touched, and a tap counts
// only where the finger came down.
#pragma once

namespace kb {

// A rectangle of the page a finger can hit: left <= x < right, top <= y < bottom.
struct TouchArea {
    int left;
    int top;
    int right;
    int bottom;

    bool holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// True when the pointer is a finger that touches `area` now and came down on it: the
// target lights, and a tap (the left button alone, seen where the finger lifts) acts on it.
bool fingerOn(const TouchArea& area);

}  // namespace kb
