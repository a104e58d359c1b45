// The gallery screen: slide-in, card of the wrestler shown, arrows, delete, restore, back.
#include "screens/gallery.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "font/font.h"
#include "match/card_face.h"
#include "platform/platform.h"
#include "roster/records.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "ui/images.h"
#include "ui/waits.h"

namespace kb {

namespace {

// The picture slides in until it passes this column; the text column comes to rest here.
constexpr int kCardStopBelow = 150;
constexpr int kTextRestX = 300;
constexpr int kSlideStep = 20;
constexpr int kPictureTop = 200;

// The arrows are fixed columns of the screen above this line; they do not slide.
constexpr int kArrowsAbove = 300;

bool inside(int value, int low, int high) {
    return value > low && value < high;
}

// The hover look of a clickable label: its capitals over a black box.
void hoverLook(int x, int y, int boxRight, const std::string& text) {
    drawBox(x, y, boxRight, y + 10, 0, BoxKind::filled);
    drawText(x, y, text);
}

void pleaseWait() {
    printAt(25, 30, "Please Wait...");
    copyPage();
}

// Tells the player that the roster could not be changed, where "Please Wait..." stood.
void reportFailure(RosterChange change) {
    if (change == RosterChange::writeFailed) {
        printAt(25, 30, "Could Not Save Roster!");
    } else if (change == RosterChange::shippedUnusable) {
        printAt(25, 30, "Shipped Roster Missing!");
    } else {
        return;
    }
    copyPage();
    pause(2000);
}

// The screen goes blank while a usable shipped copy replaces the roster.
void restoreShippedRoster() {
    const std::optional<std::vector<Wrestler>> shipped = readShippedRoster();
    if (!shipped) {
        reportFailure(RosterChange::shippedUnusable);
        return;
    }
    clearPage();
    copyPage();
    reportFailure(replaceRoster(*shipped));
}

}  // namespace

void showGallery() {
    std::int32_t galleryIndex = 1;
    int cardX = -120;
    int textX = 640;
    // Set once a press has deleted a wrestler, so that holding the button deletes no more.
    bool pressSpent = false;

    clearPage();
    while (true) {
        clearPage();
        if (cardX < kCardStopBelow) cardX += kSlideStep;
        if (textX > kTextRestX) textX -= kSlideStep;
        readMouse();
        const int x = mouse.mouseX;
        const int y = mouse.mouseY;
        const int pressed = mouse.mouseButtons;
        if (pressed != 1) pressSpent = false;

        // With no wrestler left there is nothing to show, step through or delete; the
        // entries past the roster hold wrestlers already gone, whose pictures are released.
        const std::int32_t count = rosterEntries();
        const bool shown = count >= 1 && galleryIndex >= 1 && galleryIndex <= count;

        drawText(150, 100, "GALLERY:", fontB1);
        if (shown) {
            const Wrestler& wrestler = roster[static_cast<std::size_t>(galleryIndex)];
            drawImage(cardX, kPictureTop, wrestler.picture, DrawMode::transparent);
            drawImage(cardX - 50, 250, leftArrowImage, DrawMode::transparent);
            drawImage(textX + 150, 250, rightArrowImage, DrawMode::transparent);
            drawCardStats(textX, wrestler);
            drawText(textX + 120, 420, "Del Wrestler?");
        }
        drawText(textX + 120, 170, "Restore To Defaults?");
        drawText(cardX - 80, 420, "Back");
        drawText(cardX - 80, 170, "No of wrestlers : " + numberToText(settings.rosterSize));

        if (shown && inside(x, textX + 120, textX + 224) && inside(y, 418, 430)) {
            hoverLook(textX + 120, 420, textX + 224, "DEL WRESTLER?");
            if (pressed == 1 && !pressSpent) {
                pressSpent = true;
                pleaseWait();
                // The wrestler shown goes, even where a hand-edited file holds his double.
                const RosterChange change = deleteWrestler(galleryIndex);
                if (change == RosterChange::done) clearPage();
                reportFailure(change);
            }
        }

        if (inside(x, textX + 120, textX + 284) && inside(y, 170, 180)) {
            hoverLook(textX + 120, 170, textX + 284, "RESTORE TO DEFAULTS?");
            if (pressed == 1) {
                pleaseWait();
                restoreShippedRoster();
            }
        }

        if (inside(x, cardX - 80, cardX + 120) && inside(y, 418, 430)) {
            hoverLook(cardX - 80, 420, cardX + 120, "BACK");
            if (pressed == 1) {
                // Let go of the button here, or the screen underneath would take the
                // same press as a click of its own.
                waitUntilNoButtonDown();
                return;
            }
        }

        if (shown && y < kArrowsAbove) {
            if (pressed == 1 && inside(x, 110, 130)) {
                waitUntilNoButtonDown();
                --galleryIndex;
            }
            if (mouse.mouseButtons == kLeftButtonAlone && inside(mouse.mouseX, 450, 470)) {
                waitUntilNoButtonDown();
                ++galleryIndex;
            }
        }

        if (galleryIndex < 1) galleryIndex = rosterEntries();
        if (galleryIndex > rosterEntries()) galleryIndex = 1;

        drawPointer();
        copyPage();
        pauseFixed(10);
        const bool escapeHeld = keyDown(kScanEscape);
        const bool closeAsked = readKey() == closeKey;
        if (escapeHeld || closeAsked) return;
    }
}

}  // namespace kb
