// Putting the whole program back to its start-up values, for tests and tools.
#pragma once

namespace kb {

// Resets the facility (pages, images, input, generator) and every program-wide value of
// the game: settings, roster, fonts, match state, the card face's bar state, menu
// highlight. Keeps the backend.
void resetGameState();

}  // namespace kb
