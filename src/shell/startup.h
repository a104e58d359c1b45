// The program's start-up and its one way out.
#pragma once

namespace kb {

// Runs the whole game: start-up, the main menu, shutdown. Never returns.
[[noreturn]] void startGame();

// Releases the pictures, prints the three closing lines and ends the program with
// status 0. Never returns.
[[noreturn]] void shutdown();

}  // namespace kb
