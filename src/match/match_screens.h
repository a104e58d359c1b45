// The two match screens: one person against the computer, and two people sharing the mouse.
#pragma once

namespace kb {

// Runs a whole match against the computer, right after setUpMatch; returns to the menu
// when the match is over or Escape is held. The close button ends the program.
void runSinglePlayerMatch();
// Runs a whole match between two people, right after setUpMatch; as above.
void runTwoPlayerMatch();

}  // namespace kb
