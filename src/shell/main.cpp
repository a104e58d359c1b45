// Entry point of KELTA BOSKAN: makes the backend of this build, finds the game folder and
// hands over to start-up.
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "shell/game_folder.h"
#include "shell/startup.h"

int main() {
    // The game takes no command-line arguments; whatever is passed is ignored.
    // The backend comes first: in a browser, making it is what puts the game folder there.
    kb::installBackend(kb::makeGameBackend("KELTA BOSKAN"));
    std::string problem;
    if (kb::enterGameFolder(problem).empty()) {
        // Without its folder the game would only show a black window.
        std::fprintf(stderr, "KELTA BOSKAN cannot start: %s\n", problem.c_str());
        return 1;
    }
    kb::startGame();
}
