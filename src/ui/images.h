// The program-wide pictures every screen shares (logo, pointer, arrows) and the pointer rule.
#pragma once

#include <array>

#include "platform/platform.h"

namespace kb {

// A card picture and the logo: 120 x 180; a cell of the pointer sheet: 20 x 20.
constexpr int kCardPictureWidth = 120;
constexpr int kCardPictureHeight = 180;
constexpr int kPointerCell = 20;

// Made by loadSharedImages, released by destroySharedImages.
extern Image logoImage;                     // 120 x 180
extern std::array<Image, 2> pointerImages;  // 0 normal, 1 while the left button alone is down
extern Image rightArrowImage;               // 20 x 20
extern Image leftArrowImage;                // 20 x 20

// Makes logoImage from "sprites\ulo.bmp" (opaque black where it does not load) and the two
// pointer and two arrow images from the cells of "sprites\cursor.bmp". Uses the work page as
// scratch and leaves it cleared. Every handle it sets is new.
void loadSharedImages();
// Releases them; released handles are reset and never draw again.
void destroySharedImages();
// Forgets them without releasing (start-up values, after the facility was reset).
void resetSharedImages();

// Draws the game's pointer at the mouse position from the current mouse state:
// entry 1 when mouseButtons is 1, entry 0 for 0, 2 or more, nothing when negative.
void drawPointer();

}  // namespace kb
