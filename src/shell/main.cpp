// Entry point of KELTA BOSKAN: opens the real window and hands over to start-up.
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "shell/game_folder.h"
#include "shell/startup.h"

int main() {
    // The game takes no command-line arguments; whatever is passed is ignored.
    std::string problem;
    if (kb::enterGameFolder(problem).empty()) {
        // Without its folder the game would only show a black window.
        std::fprintf(stderr, "KELTA BOSKAN cannot start: %s\n", problem.c_str());
        return 1;
    }
    kb::installBackend(kb::makeSdlBackend("KELTA BOSKAN"));
    kb::startGame();
}
