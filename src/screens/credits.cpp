// The credits page: seventeen lines of thanks, shown until a new left click, Enter, Space or
// Escape.
#include "screens/credits.h"

#include <array>

#include "font/font.h"
#include "platform/platform.h"
#include "ui/focus.h"
#include "ui/press.h"
#include "ui/screen_end.h"
#include "ui/waits.h"

namespace kb {

namespace {

struct CreditLine {
    const char* text;
    int x;
    int y;
    int spacing;
};

// Headings are spread with spacing 10.
constexpr std::array<CreditLine, 17> kCredits{{
    {"CREDITS:", 250, 10, 1},
    {"THANKS TO THE C++ FOLK", 160, 60, 10},
    {"For creating C++ and keeping it well updated, standard after standard.", 100, 80, 1},
    {"THANKS TO THE VIM TEAM", 200, 110, 10},
    {"For creating such a user-friendly editor.", 140, 130, 1},
    {"MARA OKONJO", 150, 160, 10},
    {"For his excellent Customfont Routines", 110, 180, 1},
    {"& Random No. Generation Code", 110, 190, 1},
    {"and the tutorials on how to program a game in C++.", 110, 200, 1},
    {"My Sister!", 240, 230, 10},
    {"For Getting me this new 160 gb Harddisk after my older one crashed.", 80, 250, 1},
    {"Everyone on the Ringside, Turnbuckle, PixelPit and CodeCorner forums", 80, 280, 1},
    {"For being an exciting,fun and happening community!", 120, 300, 1},
    {"THANKS DEV RAJAN", 180, 320, 10},
    {"For letting me use his net for uploading and surfing", 160, 340, 1},
    {"All Resources", 200, 400, 1},
    {"belong to their respective owners.", 150, 410, 1},
}};

}  // namespace

ScreenEnd showCredits() {
    clearPage();
    // The click that chose this screen must not also leave it.
    waitUntilNoButtonDownOrPointerAway();
    for (const CreditLine& line : kCredits) drawText(line.x, line.y, line.text, font1, line.spacing);
    copyPage();
    while (true) {
        readMouse();
        pause(2);
        if (closeAsked()) return ScreenEnd::closeRequested;
        if (leftButtonAlone() || keyDown(kScanEscape) || takeFocusKey() == FocusKey::act) break;
        // The page stands still; only a click, Escape or the close button can end it.
        waitForInput();
    }
    waitUntilNoButtonDownOrPointerAway();
    return ScreenEnd::left;
}

}  // namespace kb
