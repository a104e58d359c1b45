// Entry point of KELTA BOSKAN: opens the real window and hands over to start-up.
#include "platform/backend.h"
#include "shell/game_folder.h"
#include "shell/startup.h"

int main() {
    // The game takes no command-line arguments; whatever is passed is ignored.
    kb::enterGameFolder();
    kb::installBackend(kb::makeSdlBackend("KELTA BOSKAN"));
    kb::startGame();
}
