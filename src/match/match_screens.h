// The two match screens: one person against the computer, and two people sharing the mouse.
#pragma once

#include "ui/screen_end.h"

namespace kb {

// Runs a whole match against the computer, right after setUpMatch, on a screen opened full
// screen again when the settings ask for it; shows the result when a pile runs out. Left
// when the match is over or Escape is held; closeRequested at once when the close button
// is pressed.
ScreenEnd runSinglePlayerMatch();
// Runs a whole match between two people, right after setUpMatch; as above.
ScreenEnd runTwoPlayerMatch();

}  // namespace kb
