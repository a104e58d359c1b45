// Putting the whole program back to its start-up values, for tests and tools.
#pragma once

namespace kb {

// Resets the facility (pages, images, input, generator) and every program-wide value of
// the game: settings, roster, fonts, match state, menu highlight. Keeps the backend.
void resetGameState();

// Everything start-up does before the main menu, without the seed and the loading line:
// settings, card table, screen (work page 1), roster, pictures and fonts. For tests, tools
// and benchmarks on the headless backend, after resetGameState.
void loadGameForTools();

}  // namespace kb
