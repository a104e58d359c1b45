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
#if KB_ONLINE
#include "online/online_screens.h"
#endif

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

enum MainMenuItem { singlePlayer = 1, doublePlayer, options, credits, quit, onlineMatch };

#if KB_ONLINE
// With a server configured, "Online Match" stands under "Double Player" and the items below
// it move down one band.
const std::array<MenuItem, 6> itemsWithOnlineMatch{{
    mainMenuItems[0],
    mainMenuItems[1],
    {"Online Match", "ONLINE MATCH", 268, 268, 266, 278, 400, 268},
    {"Options", "OPTIONS", 294, 294, 292, 304, 400, 294},
    {"Credits", "CREDITS", 320, 320, 318, 330, 400, 320},
    {"Quit", "QUIT", 346, 346, 342, 356, 400, 346},
}};

bool onlineMatchOffered() {
    return !onlineServer().empty();
}
#endif

std::span<const MenuItem> menuItems() {
#if KB_ONLINE
    if (onlineMatchOffered()) return itemsWithOnlineMatch;
#endif
    return mainMenuItems;
}

// The action of the highlighted item, whichever list is on the screen.
std::int32_t actionOf(std::int32_t highlighted) {
#if KB_ONLINE
    if (onlineMatchOffered() && highlighted >= 3) return highlighted == 3 ? onlineMatch : highlighted - 1;
#endif
    return highlighted;
}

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
    // Back from any screen, the menu opens again with nothing in focus.
    itemFocus.clear();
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
#if KB_ONLINE
        case onlineMatch:
            if (showOnlineMatch() == ScreenEnd::closeRequested) shutdown();
            menuHighlight = 0;
            clearPage();
            waitWhileEscapeHeld();
            break;
#endif
        default:
            break;
    }
}

}  // namespace

void runMainMenu() {
    clearPage();
    readSettings();
    itemFocus.clear();
    while (true) {
        offerWayBack(false);
        clearPage();
        readMouse();
        drawTitleBlock();
        drawItemLabels(menuItems());
        updateItemList(menuItems());
        if (const std::int32_t item = clickedItem(); item != 0) {
            // Every action waits for the release first, wherever the pointer goes meanwhile.
            waitUntilLeftButtonReleased();
            act(actionOf(item));
        } else if (const std::int32_t chosen = keyChosenItem(); chosen != 0) {
            act(actionOf(chosen));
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
