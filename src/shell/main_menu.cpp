// The title screen: logo, title, five items with the hover look, and what each item runs.
#include "shell/main_menu.h"

#include <array>
#include <span>
#include <string>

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
#include "online/device/online_screens.h"
#endif

namespace kb {

namespace {

// Runs a screen from the menu, then puts the menu back as every screen leaves it: nothing
// lit, the page cleared, the Escape that left the screen let go first.
void runFromMenu(ScreenEnd (*screen)()) {
    // Every screen the menu runs is left with Escape; the menu itself is not.
    offerWayBack(WayBack::escape);
    if (screen() == ScreenEnd::closeRequested) shutdown();
    menuHighlight = 0;
    // Back from any screen, the menu opens again with nothing in focus.
    itemFocus.clear();
    clearPage();
    waitWhileEscapeHeld();
}

// A match: "Loading...", the deal, the settings read again, then the match screen.
template <ScreenEnd (*matchScreen)()>
ScreenEnd loadAndPlay() {
    printAt(25, 30, "Loading...");
    copyPage();
    clearPage();
    menuHighlight = 1;
    setUpMatch();
    readSettings();
    return matchScreen();
}

ScreenEnd optionsWithSettingsRead() {
    readSettings();
    return showOptions();
}

// One item of the title screen: its label and what it runs.
struct MenuRow {
    const char* label;
    void (*action)();
};

constexpr MenuRow kSinglePlayer{"Single Player", [] { runFromMenu(loadAndPlay<runSinglePlayerMatch>); }};
constexpr MenuRow kDoublePlayer{"Double Player", [] { runFromMenu(loadAndPlay<runTwoPlayerMatch>); }};
constexpr MenuRow kOptions{"Options", [] { runFromMenu(optionsWithSettingsRead); }};
constexpr MenuRow kCredits{"Credits", [] { runFromMenu(showCredits); }};
constexpr MenuRow kQuit{"Quit", [] { shutdown(); }};

// The rows stand 26 pixels apart from y 216; each band reaches 2 pixels above its label
// (the last one's, Quit's, 4) and 10 below.
template <std::size_t count>
std::array<MenuItem, count> itemsOf(const std::array<MenuRow, count>& rows) {
    std::array<MenuItem, count> items;
    for (std::size_t i = 0; i < count; ++i) {
        const int y = 216 + 26 * static_cast<int>(i);
        const std::string label = rows[i].label;
        items[i] = {label, upperCase(label), y, y, y - (i + 1 == count ? 4 : 2), y + 10, 400, y};
    }
    return items;
}

std::array<MenuRow, 5> offlineRows() {
    return {kSinglePlayer, kDoublePlayer, kOptions, kCredits, kQuit};
}

#if KB_ONLINE
// With a server configured, "Online Match" stands under "Double Player" and the items below
// it move down one band.
std::array<MenuRow, 6> onlineRows() {
    return {kSinglePlayer, kDoublePlayer, {"Online Match", [] { runFromMenu(showOnlineMatch); }},
            kOptions,      kCredits,      kQuit};
}

bool onlineMatchOffered() {
    return !onlineServer().empty();
}
#endif

}  // namespace

const std::array<MenuItem, 5> mainMenuItems = itemsOf(offlineRows());

namespace {

#if KB_ONLINE
const std::array<MenuItem, 6> itemsWithOnlineMatch = itemsOf(onlineRows());
#endif

std::span<const MenuItem> menuItems() {
#if KB_ONLINE
    if (onlineMatchOffered()) return itemsWithOnlineMatch;
#endif
    return mainMenuItems;
}

// What the item at this place (1 up) of the list on the screen runs.
void act(std::int32_t item) {
    const auto place = static_cast<std::size_t>(item - 1);
#if KB_ONLINE
    if (onlineMatchOffered()) {
        onlineRows()[place].action();
        return;
    }
#endif
    offlineRows()[place].action();
}

}  // namespace

void runMainMenu() {
    clearPage();
    readSettings();
    itemFocus.clear();
    while (true) {
        offerWayBack(WayBack::none);
        clearPage();
        readMouse();
        drawTitleBlock();
        drawItemLabels(menuItems());
        updateItemList(menuItems());
        if (const std::int32_t item = clickedItem(); item != 0) {
            // Every action waits for the release first, wherever the pointer goes meanwhile.
            waitUntilLeftButtonReleased();
            act(item);
        } else if (const std::int32_t chosen = keyChosenItem(); chosen != 0) {
            act(chosen);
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
