// The gallery screen: slide-in, card of the wrestler shown, arrows, delete, restore, back.
#include "screens/gallery.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "font/font.h"
#include "match/card_face.h"
#include "platform/platform.h"
#include "roster/records.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "ui/focus.h"
#include "ui/images.h"
#include "ui/item_list.h"
#include "ui/press.h"
#include "ui/waits.h"

namespace kb {

namespace {

// The picture slides in until it passes this column; the text column comes to rest here.
constexpr int kCardStopBelow = 150;
constexpr int kTextRestX = 300;
constexpr int kSlideStep = 20;
constexpr int kPictureTop = 200;

// How far a finger's label reaches beyond its words on either side.
constexpr int kTouchMargin = 8;

// A clickable label. Its hover look is its lit text over a black box from (x, y) to
// (right, y + 10); its hit area is the same columns and the band given.
struct Label {
    int x;
    int y;
    int right;
    int bandTop;
    int bandBottom;
    const char* text;
    const char* litText;

    HitArea area() const { return {x, bandTop, right, bandBottom}; }
    // A finger's: the label's line and half the lists' pitch above and below its middle.
    TouchArea touchArea() const {
        return {x - kTouchMargin, y + 5 - kItemTouchReach, right + kTouchMargin, y + 5 + kItemTouchReach};
    }
    // The pointer (or the finger) is on the label.
    bool pointedAt() const { return kb::pointedAt(area(), touchArea()); }
};

// The labels slide in with the text column (textX) or with the picture (cardX).
Label deleteLabel(int textX) {
    return {textX + 120, 420, textX + 224, 418, 430, "Del Wrestler?", "DEL WRESTLER?"};
}
Label restoreLabel(int textX) {
    return {textX + 120, 170, textX + 284, 170, 180, "Restore To Defaults?", "RESTORE TO DEFAULTS?"};
}
Label backLabel(int cardX) {
    return {cardX - 80, 420, cardX + 120, 418, 430, "Back", "BACK"};
}

// The arrows' hit areas are fixed columns of the screen above row 300, however high the
// pointer; they do not slide with the arrows drawn.
constexpr HitArea kLeftArrowArea{110, kAnyRowAbove, 130, 300};
constexpr HitArea kRightArrowArea{450, kAnyRowAbove, 470, 300};
// A finger's arrows: a square of 60 around each arrow drawn at rest.
constexpr TouchArea kLeftArrowTouch{80, 230, 140, 290};
constexpr TouchArea kRightArrowTouch{440, 230, 500, 290};

void drawLabel(const Label& label) {
    drawText(label.x, label.y, label.text);
}

void drawHoverLook(const Label& label) {
    drawBox(label.x, label.y, label.right, label.y + 10, 0, BoxKind::filled);
    drawText(label.x, label.y, label.litText);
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
    } else if (change == RosterChange::alreadyGone) {
        // Taken out of the file by someone else since it was shown: the gallery now shows
        // the roster as the file holds it.
        printAt(25, 30, "Wrestler Already Gone!");
    } else {
        return;
    }
    copyPage();
    pause(2000);
}

// The shipped roster back (restoreDefaults); the screen goes blank once a usable shipped
// copy has replaced the roster or failed to, and the failure is said over it.
void restoreShippedRoster() {
    const RosterChange change = restoreDefaults();
    if (change != RosterChange::shippedUnusable) {
        clearPage();
        copyPage();
    }
    reportFailure(change);
}

// Where the gallery stands: the wrestler shown and the slide-in of picture and text.
struct GalleryView {
    std::int32_t index = 1;
    int cardX = -120;
    int textX = 640;
    // Set once a press has deleted a wrestler, so that holding the button deletes no more.
    bool pressSpent = false;
    // The keyboard's focus on the labels (GalleryLabel), and the key taken this frame.
    KeyFocus focus;
    FocusKey key = FocusKey::none;
};

// The labels the keyboard's focus goes over, in the order Up and Down take them.
enum GalleryLabel { deleteItem = 1, restoreItem, backItem };

// The labels in focus order; without a wrestler shown there is nothing to delete, and the
// focus goes over the other two alone.
std::int32_t focusOrder(bool shown, std::int32_t position) {
    return shown ? position : position + 1;
}

// Up and Down move the focus, Left and Right step as the arrows do (stepThroughRoster).
void followGalleryKeys(GalleryView& view, bool shown) {
    view.focus.followPointer();
    view.key = takeFocusKey();
    const std::int32_t count = shown ? 3 : 2;
    const std::int32_t position = view.focus.item == 0 ? 0 : (shown ? view.focus.item : view.focus.item - 1);
    const std::int32_t moved = stepFocus(position, count, view.key);
    view.focus.item = moved == 0 ? 0 : focusOrder(shown, moved);
}

// The label is chosen: clicked with the pointer on it, or Enter or Space with the focus on it.
bool chosen(const GalleryView& view, const Label& label, GalleryLabel which, bool click) {
    return (click && label.pointedAt()) || (view.key == FocusKey::act && view.focus.item == which);
}

// The label is lit: the pointer on it or the focus.
bool lit(const GalleryView& view, const Label& label, GalleryLabel which) {
    return label.pointedAt() || view.focus.item == which;
}

// With no wrestler left there is nothing to show, step through or delete; the entries
// past the roster hold wrestlers already gone, whose pictures are released.
bool wrestlerShown(const GalleryView& view) {
    return view.index >= 1 && view.index <= rosterEntries();
}

void slideIn(GalleryView& view) {
    if (view.cardX < kCardStopBelow) view.cardX += kSlideStep;
    if (view.textX > kTextRestX) view.textX -= kSlideStep;
}

// The slide-in is over: the next frame moves nothing by itself.
bool atRest(const GalleryView& view) {
    return view.cardX >= kCardStopBelow && view.textX <= kTextRestX;
}

void drawGalleryPage(const GalleryView& view, bool shown) {
    drawText(150, 100, "GALLERY:", fontB1);
    if (shown) {
        const Wrestler& wrestler = roster[static_cast<std::size_t>(view.index)];
        drawImage(view.cardX, kPictureTop, wrestler.picture, DrawMode::transparent);
        drawImage(view.cardX - 50, 250, leftArrowImage, DrawMode::transparent);
        drawImage(view.textX + 150, 250, rightArrowImage, DrawMode::transparent);
        drawCardStats(view.textX, wrestler);
        drawLabel(deleteLabel(view.textX));
    }
    drawLabel(restoreLabel(view.textX));
    drawLabel(backLabel(view.cardX));
    drawText(view.cardX - 80, 170, "No of wrestlers : " + numberToText(settings.rosterSize));
}

// "Del Wrestler?": the wrestler shown goes, once per press, even where a hand-edited file
// holds his double.
void offerDelete(GalleryView& view, bool click) {
    const Label label = deleteLabel(view.textX);
    if (!lit(view, label, deleteItem)) return;
    drawHoverLook(label);
    if (!chosen(view, label, deleteItem, click)) return;
    // A key has acted once it is let go; a held button deletes once per press.
    if (view.key != FocusKey::act) {
        if (view.pressSpent) return;
        view.pressSpent = true;
    }
    pleaseWait();
    const RosterChange change = deleteWrestler(view.index);
    if (change == RosterChange::done || change == RosterChange::alreadyGone) clearPage();
    reportFailure(change);
}

void offerRestore(const GalleryView& view, bool click) {
    const Label label = restoreLabel(view.textX);
    if (!lit(view, label, restoreItem)) return;
    drawHoverLook(label);
    if (!chosen(view, label, restoreItem, click)) return;
    pleaseWait();
    restoreShippedRoster();
}

// True when "Back" was clicked. The button is let go of here, or the screen underneath
// would take the same press as a click of its own.
bool offerBack(const GalleryView& view, bool click) {
    const Label label = backLabel(view.cardX);
    if (!lit(view, label, backItem)) return false;
    drawHoverLook(label);
    if (!chosen(view, label, backItem, click)) return false;
    if (view.key != FocusKey::act) waitUntilNoButtonDown();
    return true;
}

// The arrows step one wrestler back or on, wrapping round the roster.
void stepThroughRoster(GalleryView& view, bool click) {
    if (view.key == FocusKey::left) --view.index;
    if (view.key == FocusKey::right) ++view.index;
    if (click && pointedAt(kLeftArrowArea, kLeftArrowTouch)) {
        waitUntilNoButtonDown();
        --view.index;
    }
    // Read afresh: after the left arrow's wait the button is up and this click is over.
    if (leftButtonAlone() && pointedAt(kRightArrowArea, kRightArrowTouch)) {
        waitUntilNoButtonDown();
        ++view.index;
    }
}

void wrapIndex(GalleryView& view) {
    if (view.index < 1) view.index = rosterEntries();
    if (view.index > rosterEntries()) view.index = 1;
}

}  // namespace

ScreenEnd showGallery() {
    // A roster file changed on the disk since it was read is what the player browses.
    refreshRoster();
    GalleryView view;
    clearPage();
    while (true) {
        clearPage();
        slideIn(view);
        readMouse();
        const bool click = leftButtonAlone();
        if (!click) view.pressSpent = false;
        const bool shown = wrestlerShown(view);
        followGalleryKeys(view, shown);

        drawGalleryPage(view, shown);
        if (shown) offerDelete(view, click);
        offerRestore(view, click);
        if (offerBack(view, click)) return ScreenEnd::left;
        if (shown) stepThroughRoster(view, click);
        wrapIndex(view);

        drawPointer();
        copyPage();
        pauseFixed(10);
        // Once the slide is over, the gallery changes only with the pointer, a button or a key.
        if (atRest(view)) idleUntilInput();
        const bool escapeHeld = keyDown(kScanEscape);
        if (closeAsked()) return ScreenEnd::closeRequested;
        if (escapeHeld) return ScreenEnd::left;
    }
}

}  // namespace kb
