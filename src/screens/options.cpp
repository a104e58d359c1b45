// The options screen: the yes/no settings, the pause after each turn, gallery, add form, back,
// and the computer's level with the record against it.
#include "screens/options.h"

#include <array>
#include <cstdint>
#include <string>

#include "font/font.h"
#include "match/opponents.h"
#include "platform/platform.h"
#include "roster/computer_record.h"
#include "roster/records.h"
#include "roster/settings.h"
#include "screens/add_wrestler.h"
#include "screens/gallery.h"
#include "ui/images.h"
#include "ui/item_list.h"
#include "ui/title_block.h"
#include "ui/waits.h"

namespace kb {

namespace {

enum OptionsItem {
    alwaysStartFirstItem = 1,
    fullscreenItem,
    cheaterModeItem,
    turnDelayItem,
    galleryItem,
    addWrestlerItem,
    backItem,
    computerItem,
};

// Repeated clicks on the pause after each turn run 1, 2, ..., 11 and round again.
constexpr std::int32_t kLongestTurnDelay = 11;

std::string yesNo(std::int32_t value) {
    return value == 1 ? "Yes" : "No";
}

MenuItem item(const std::string& label, int labelY, int boxRight) {
    return {label, upperCase(label), labelY, labelY, labelY - 2, labelY + 10, boxRight, labelY};
}

// The labels show the settings as they are now, so the list is made anew every frame; the
// record is the one read when the screen opened.
std::array<MenuItem, 8> optionsItems(const ComputerRecord& record) {
    MenuItem back = item("Back", 372, 350);
    // The active "BACK" and its box stand 2 pixels higher than the normal label, and its
    // band starts at the active label.
    back.activeLabelY = 370;
    back.boxTop = 370;
    back.bandTop = 370;
    back.bandBottom = 384;
    return {{
        item("Always Start First : " + yesNo(settings.alwaysStartFirst), 216, 400),
        item("Fullscreen : " + yesNo(settings.fullscreen), 242, 400),
        item("Be a Big Fat Cheater : " + yesNo(settings.cheaterMode), 268, 400),
        item("Time To Wait After Each Turn : " + numberToText(settings.turnDelay), 294, 640),
        item("Gallery", 320, 350),
        item("Add New Wrestler", 346, 350),
        back,
        item(std::string("Computer : ") + computerLevelName(currentComputerLevel()) +
                 recordText(record.of(settings.computerLevel)),
             398, 640),
    }};
}

// 1 and 0 swap; a hand-edited value of anything else counts as no and becomes 0.
std::int32_t toggle(std::int32_t value) {
    return value == 0 ? 1 : 0;
}

void switchScreenMode() {
    if (settings.fullscreen != 0 && settings.fullscreen != 1) return;
    settings.fullscreen = toggle(settings.fullscreen);
    openScreen(640, 480, 32, 2, settings.fullscreen);
    setMouse(mouse.mouseX, mouse.mouseY, 0);
    setPages(1, 0);
    menuHighlight = 0;
}

// Writes the settings file; when that fails the player is told, over the last frame, for
// a second that only a key typed meanwhile cuts short.
void saveSettings() {
    if (writeSettings()) return;
    // The Escape that left the screen would end the message before it was ever seen.
    passOverTypedKeys();
    drawText(200, 436, "Could Not Save Settings!");
    copyPage();
    pause(1000);
    // Nothing was saved, so nothing changed: memory and the window mode go back to what
    // the file holds, as they are whenever this screen has been left.
    const std::int32_t shownFullscreen = settings.fullscreen;
    readSettings();
    if ((shownFullscreen == 1) != (settings.fullscreen == 1)) {
        openScreen(640, 480, 32, 2, settings.fullscreen == 1 ? 1 : 0);
        setMouse(mouse.mouseX < 0 ? 0 : mouse.mouseX, mouse.mouseY < 0 ? 0 : mouse.mouseY, 0);
        setPages(1, 0);
    }
}

// Carries out a chosen item; true when it leaves the screen.
bool actOn(std::int32_t item) {
    switch (item) {
        case alwaysStartFirstItem:
            settings.alwaysStartFirst = toggle(settings.alwaysStartFirst);
            break;
        case fullscreenItem:
            switchScreenMode();
            break;
        case cheaterModeItem:
            settings.cheaterMode = toggle(settings.cheaterMode);
            break;
        case turnDelayItem:
            if (settings.turnDelay >= kLongestTurnDelay) settings.turnDelay = 0;
            ++settings.turnDelay;
            menuHighlight = 0;
            break;
        case galleryItem:
            // Back, Escape and the close button all leave only the gallery: the game
            // goes on here.
            showGallery();
            menuHighlight = 0;
            itemFocus.clear();
            // This frame shows the pointer on a cleared page, not the gallery's
            // last page: the next frame draws the options whatever comes.
            clearPage();
            // The Escape that left the gallery must not leave this screen as well.
            waitWhileEscapeHeld();
            break;
        case addWrestlerItem:
            addWrestler();  // returns with the work page cleared
            menuHighlight = 0;
            itemFocus.clear();
            waitWhileEscapeHeld();
            break;
        case computerItem:
            settings.computerLevel = static_cast<std::int32_t>(nextComputerLevel(currentComputerLevel()));
            break;
        case backItem:
            saveSettings();
            return true;
        default:
            break;
    }
    return false;
}

}  // namespace

ScreenEnd showOptions() {
    clearPage();
    itemFocus.clear();
    const ComputerRecord record = readComputerRecord();
    while (true) {
        clearPage();
        readMouse();
        drawTitleBlock();
        drawText(210, 190, "OPTIONS");
        const std::array<MenuItem, 8> items = optionsItems(record);
        drawItemLabels(items);
        updateItemList(items);

        std::int32_t item = clickedItem();
        // One action per press, taken when the button comes up.
        if (item != 0) waitUntilNoButtonDown();
        if (item == 0) item = keyChosenItem();
        if (item != 0 && actOn(item)) return ScreenEnd::left;

        drawPointer();
        copyPage();
        pauseFixed(10);
        // The options change only with the pointer, a button or a key.
        idleUntilInput();
        if (keyDown(kScanEscape)) {
            waitWhileEscapeHeld();
            saveSettings();
            return ScreenEnd::left;
        }
    }
}

}  // namespace kb
