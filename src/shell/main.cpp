// Entry point of KELTA BOSKAN: makes the backend of this build and hands over to start-up.
#include "platform/backend.h"
#include "shell/game_folder.h"
#include "shell/startup.h"

int main() {
    // The game takes no command-line arguments; whatever is passed is ignored.
    // The backend comes first: in a browser, making it is what puts the game folder there.
    kb::installBackend(kb::makeGameBackend("KELTA BOSKAN"));
    kb::enterGameFolder();
    kb::startGame();
}
