// Where a player clicks on each screen, named after what the click does; the screens under
// src/ lay these places out.
#pragma once

#include "platform/headless.h"

namespace kb::test::points {

// A point of the 640 x 480 page.
struct PagePoint {
    int x;
    int y;
};

// A clickable place, its edges included: every point in it does the same.
struct PageArea {
    int left;
    int top;
    int right;
    int bottom;
};

// ---------------------------------------------------------------- main menu and options

// The rows the item labels stand on, at x 200 (the item tables of src/shell/main_menu.cpp and
// src/screens/options.cpp). An item takes a click strictly between x 200 and 300, on the band
// its table gives around the label.
inline constexpr int kSinglePlayerRow = 216;
inline constexpr int kDoublePlayerRow = 242;
inline constexpr int kOptionsRow = 268;
inline constexpr int kCreditsRow = 294;
inline constexpr int kQuitRow = 320;

inline constexpr int kAlwaysStartFirstRow = 216;
inline constexpr int kFullscreenRow = 242;
inline constexpr int kCheaterRow = 268;
inline constexpr int kTimeToWaitRow = 294;
inline constexpr int kGalleryRow = 320;
inline constexpr int kAddWrestlerRow = 346;
inline constexpr int kOptionsBackRow = 372;
inline constexpr int kComputerLevelRow = 398;

// The point the suites click an item at: inside its band, a few rows below its label's top.
constexpr PagePoint itemPoint(int row, int below = 4) {
    return {250, row + below};
}

// Main menu items.
inline constexpr PagePoint kMenuSinglePlayer = itemPoint(kSinglePlayerRow);
inline constexpr PagePoint kMenuDoublePlayer = itemPoint(kDoublePlayerRow);
inline constexpr PagePoint kMenuOptions = itemPoint(kOptionsRow);
inline constexpr PagePoint kMenuCredits = itemPoint(kCreditsRow);
inline constexpr PagePoint kMenuQuit = itemPoint(kQuitRow);

// Options screen items.
inline constexpr PagePoint kOptionsAlwaysStartFirst = itemPoint(kAlwaysStartFirstRow);
inline constexpr PagePoint kOptionsFullscreen = itemPoint(kFullscreenRow);
inline constexpr PagePoint kOptionsCheater = itemPoint(kCheaterRow);
inline constexpr PagePoint kOptionsTimeToWait = itemPoint(kTimeToWaitRow);
inline constexpr PagePoint kOptionsGallery = itemPoint(kGalleryRow);
inline constexpr PagePoint kOptionsAddWrestler = itemPoint(kAddWrestlerRow);
inline constexpr PagePoint kOptionsBack = itemPoint(kOptionsBackRow, 5);

// ---------------------------------------------------------------- gallery

// Its labels once the card and the text have slid in (src/screens/gallery.cpp); the arrows
// take a press anywhere above row 300 in their columns.
inline constexpr PageArea kGalleryBackArea{81, 419, 279, 429};
inline constexpr PageArea kGalleryDeleteArea{421, 419, 523, 429};
inline constexpr PageArea kGalleryRestoreArea{421, 171, 583, 179};
inline constexpr PageArea kGalleryLeftArrowArea{111, 200, 129, 299};
inline constexpr PageArea kGalleryRightArrowArea{451, 200, 469, 299};

inline constexpr PagePoint kGalleryBack{150, 424};
inline constexpr PagePoint kGalleryDelete{470, 424};
inline constexpr PagePoint kGalleryRestore{480, 175};
inline constexpr PagePoint kGalleryLeftArrow{120, 260};
inline constexpr PagePoint kGalleryRightArrow{460, 260};

// ---------------------------------------------------------------- match

// The stat lines (src/match/stat_selection.cpp): Rank of pile 1's card takes a click in this
// area; pile 2's card stands kPileDistance to the right, and each next line kLinePitch lower.
inline constexpr PageArea kPile1RankLineArea{146, 229, 284, 239};
inline constexpr int kPileDistance = 200;
inline constexpr int kLinePitch = 30;

// Stat line `line` (1 Rank to 6 Biceps) of pile 1's card (left) or pile 2's (right), in the
// middle of its band.
constexpr PagePoint statLine(int pile, int line) {
    return {pile == 1 ? 200 : 200 + kPileDistance, 234 + kLinePitch * (line - 1)};
}
inline constexpr PagePoint kRankLine = statLine(1, 1);

// The result screen leaves at any left click; the suites click here.
inline constexpr PagePoint kLeaveResult{300, 300};

// ---------------------------------------------------------------- anywhere

// Where nothing takes a click: ends the credits, the result screen or a message that waits
// for any click.
inline constexpr PagePoint kAnywhere{10, 10};

// Where the pointer rests between clicks: over nothing that lights or takes a click.
inline constexpr PagePoint kRest{600, 450};

// The headless script's click and move at a named point.
inline void click(HeadlessBackend& headless, double ms, PagePoint at) {
    headless.click(ms, at.x, at.y);
}
inline void moveTo(HeadlessBackend& headless, double ms, PagePoint at) {
    headless.moveTo(ms, at.x, at.y);
}

}  // namespace kb::test::points
