// Start-up in its fixed order, and the orderly end of the program.
#include "shell/startup.h"

#include <csignal>

#include "font/font.h"
#include "match/card_face.h"
#include "match/match_state.h"
#include "platform/platform.h"
#include "roster/pictures.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "shell/main_menu.h"
#include "ui/item_list.h"

namespace kb {

bool loadGame(LoadFor who) {
    removeInterruptedSaves();
    // The roster file is the roster: its records are read first, so that the count the
    // settings give is theirs (the pictures follow once the screen is open).
    readRoster();
    readSettings();
    resetMatchState();  // first values of the match state
    resetCardFace();    // colourBrightness 200
    makeCardTable(settings.rosterSize);
    menuHighlight = 1;

    if (!openScreen(640, 480, 32, 2, settings.fullscreen)) return false;
    if (who == LoadFor::player) {
        setMouse(0, 0, 0);
        // Page 0 is work and visible page here, so the line is seen at once and stays alone
        // on the screen while everything loads on the hidden page.
        printAt(25, 30, "Loading Graphics...");
        copyPage();
    }
    setPages(1, 0);

    loadPictures();
    loadFonts();
    clearPage();
    return true;
}

void startGame() {
    // A connection closed by its other end (online play writes to sockets) is an error to
    // handle where it happens, never the end of the game.
    std::signal(SIGPIPE, SIG_IGN);
    // A logout or a kill asks for the end wherever the player is; the end is the same
    // orderly one as Quit's.
    onTerminationRequest(shutdown);
    seedRandom(secondsNow());
    if (!loadGame(LoadFor::player)) endProgram(1);
    runMainMenu();
    shutdown();
}

void shutdown() {
    destroyImages(settings.rosterSize);
    printLine("Destroyed Images");
    copyPage();
    // No file stays open between operations, so there is nothing left to close here.
    printLine("Closed All Open Files");
    copyPage();
    printLine("Peace.");
    copyPage();
    endProgram(0);
}

}  // namespace kb
