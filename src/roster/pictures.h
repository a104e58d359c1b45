// Loading and releasing every picture the game shows apart from the fonts.
#pragma once

#include <cstdint>
#include <string>

#include "ui/images.h"

namespace kb {

// Makes a new picture for roster entries 1 to settings.rosterSize (the top-left 120 x 180
// pixels of "sprites\" + pictureFile, else of "sprites\missingimage.bmp", else opaque
// black), then the logo, pointer and arrow images (loadSharedImages). Uses the work page as scratch and leaves it
// cleared. Every handle it sets is new: release the old ones with destroyImages first.
void loadPictures();

// Releases the pictures of roster entries 1 to n (n is the roster size they were loaded
// for), clears the work page when n >= 1, then releases the logo, pointer and arrow images.
// Released handles are reset and never draw again.
void destroyImages(std::int32_t n);

// True when a pictureFile names a file directly inside "sprites\": not empty, no folder
// separator of either kind, no drive or stream colon, not "." or "..", no NUL byte.
// Any other name is treated as a picture that does not load.
bool isPlainPictureName(const std::string& pictureFile);

}  // namespace kb
