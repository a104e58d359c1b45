// The program-wide pictures every screen shares (logo, pointer, arrows) and the pointer rule.
#pragma once

#include <array>

#include "platform/platform.h"

namespace kb {

// Made by loadPictures, released by destroyImages.
extern Image logoImage;                     // 120 x 180
extern std::array<Image, 2> pointerImages;  // 0 normal, 1 while the left button alone is down
extern Image rightArrowImage;               // 20 x 20
extern Image leftArrowImage;                // 20 x 20

// Draws the game's pointer at the mouse position from the current mouse state:
// entry 1 when mouseButtons is 1, entry 0 for 0, 2 or more, nothing when negative.
void drawPointer();

}  // namespace kb
