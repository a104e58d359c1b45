// The program's start-up and its one way out.
#pragma once

namespace kb {

// Whom the game is loaded for: a player sees the loading line while it loads (and the
// system pointer is hidden over the window); tests, tools and benchmarks load the same
// game without a word.
enum class LoadFor { player, tools };

// Everything start-up does before the main menu, in its fixed order: leftover temporary
// files removed, settings read, match state and card table made, the screen opened (work
// page 1, visible page 0), roster, pictures and fonts loaded, the work page cleared.
// Tools call it after resetGameState, on the headless backend. False, with nothing loaded
// past the settings, when no screen could be opened.
bool loadGame(LoadFor who);

// Runs the whole game: start-up, the main menu, shutdown. Never returns. Without a screen
// to play on it ends at once with status 1 (the backend has said why).
[[noreturn]] void startGame();

// Releases the pictures, prints the three closing lines and ends the program with
// status 0. Never returns.
[[noreturn]] void shutdown();

}  // namespace kb
