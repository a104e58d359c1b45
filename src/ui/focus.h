// The keyboard's (and a gamepad's) focus over a screen's targets, beside the pointer's
// highlight: one rule for moving it and one for what counts as a key that acts.
#pragma once

#include <cstdint>

namespace kb {

// What a key does to a focus: Up and Down move it, Left and Right step (the gallery's
// arrows), Enter or Space acts on the focused target as a left click on it would.
enum class FocusKey { none, up, down, left, right, act };

// A fresh press of Up, Down, Left, Right, Enter or Space, the first of them found held, or
// none. The screen then waits for the key's release and its typed character (with those of
// its auto-repeat) is dropped from the buffer, so that one press acts once and leaves nothing
// to cut the next pause short. With `player` 1 or 2 and two gamepads connected, a press from
// the other player's pad is taken all the same but counts for nothing (none): each pad plays
// its own player's turns. The keyboard, and a pad alone, play whoever's turn it is.
FocusKey takeFocusKey(int player = 0);

// The one rule for moving a focus over `count` targets numbered from 1 (0 is no focus):
// Down goes to the next and Up to the one before, from none Down takes the first and Up the
// last, and both wrap round. Other keys leave the focus as it is.
std::int32_t stepFocus(std::int32_t focus, std::int32_t count, FocusKey key);

// The focus of one screen's targets. A screen clears it when it opens (no focus then) and
// when it comes back from a screen it ran; moving the pointer clears it too, so that the
// pointer's own rules hold as soon as the player takes the mouse again.
struct KeyFocus {
    std::int32_t item = 0;  // 0 none, else the target's number from 1

    // No focus; the next look at the pointer only learns where it is.
    void clear();
    // After readMouse: clears the focus when the pointer has moved since the last look.
    void followPointer();

  private:
    bool pointerKnown_ = false;
    int pointerX_ = -1;
    int pointerY_ = -1;
};

}  // namespace kb
