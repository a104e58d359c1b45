// How a screen ended, for the shell to decide what comes next.
#pragma once

namespace kb {

enum class ScreenEnd {
    left,            // the player left the screen (Escape, a click, the end of a match)
    closeRequested,  // the window's close button: only the shell ends the program
};

}  // namespace kb
