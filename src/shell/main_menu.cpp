// The title screen: logo, title, five items with the hover look, and what each item runs.
#include "shell/main_menu.h"

#include "font/font.h"
#include "match/deal.h"
#include "match/match_screens.h"
#include "platform/platform.h"
#include "roster/settings.h"
#include "screens/credits.h"
#include "screens/options.h"
#include "shell/startup.h"
#include "ui/images.h"
#include "ui/press.h"
#include "ui/screen_end.h"
#include "ui/title_block.h"
#include "ui/waits.h"

namespace kb {

// Quit's band reaches 4 pixels above its label, the others 2; every band ends 10 below.
const std::array<MenuItem, 5> mainMenuItems{{
    {"Single Player", "SINGLE PLAYER", 216, 216, 214, 226, 400, 216},
    {"Double Player", "DOUBLE PLAYER", 242, 242, 240, 252, 400, 242},
    {"Options", "OPTIONS", 268, 268, 266, 278, 400, 268},
    {"Credits", "CREDITS", 294, 294, 292, 304, 400, 294},
    {"Quit", "QUIT", 320, 320, 316, 330, 400, 320},
}};

namespace {

enum MainMenuItem { singlePlayer = 1, doublePlayer, options, credits, quit };

void runMatch(ScreenEnd (*matchScreen)()) {
    printAt(25, 30, "Loading...");
    copyPage();
    clearPage();
    menuHighlight = 1;
    setUpMatch();
    readSettings();
    if (matchScreen() == ScreenEnd::closeRequested) shutdown();
    menuHighlight = 0;
    clearPage();
    waitWhileEscapeHeld();
}

void act(std::int32_t item) {
    // Every screen the menu runs is left with Escape; the menu itself is not.
    if (item != quit) offerWayBack(true);
    switch (item) {
        case singlePlayer:
            runMatch(runSinglePlayerMatch);
            break;
        case doublePlayer:
            runMatch(runTwoPlayerMatch);
            break;
        case options:
            readSettings();
            if (showOptions() == ScreenEnd::closeRequested) shutdown();
            menuHighlight = 0;
            clearPage();
            waitWhileEscapeHeld();
            break;
        case credits:
            if (showCredits() == ScreenEnd::closeRequested) shutdown();
            menuHighlight = 0;
            waitWhileEscapeHeld();
            clearPage();
            break;
        case quit:
            shutdown();
        default:
            break;
    }
}

}  // namespace

void runMainMenu() {
    clearPage();
    readSettings();
    while (true) {
        offerWayBack(false);
        clearPage();
        readMouse();
        drawTitleBlock();
        drawItemLabels(mainMenuItems);
        updateItemList(mainMenuItems);
        if (const std::int32_t item = clickedItem(); item != 0) {
            // Every action waits for the release first, wherever the pointer goes meanwhile.
            waitUntilLeftButtonReleased();
            act(item);
        }
        // After an action this frame shows the pointer alone on the cleared page.
        drawPointer();
        if (closeAsked()) shutdown();
        copyPage();
        pauseFixed(10);
        // The title screen changes only with the pointer, a button or a key.
        idleUntilInput();
        if (keyDown(kScanEscape)) break;
    }
    pauseThenWaitWhileEscapeHeld();
}

}  // namespace kb
