// Loading and releasing every picture the game shows apart from the fonts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "roster/wrestler.h"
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

// The player's own pictures: a picture from elsewhere, fitted to a card, is kept in
// "sprites\" under a name of the game's own, "own-" and eight hexadecimal digits ".bmp",
// which no shipped picture has. Only such a file is ever removed by the game.
bool isOwnPictureName(const std::string& pictureFile);
// Keeps a fitted card picture (kCardPictureWidth x kCardPictureHeight pixels) as a new
// 24-bit BMP in "sprites\" under a new own name, never over an existing file; that name, or
// "" when it could not be written. Call it under the data lock.
std::string storeOwnPicture(const std::vector<std::uint32_t>& pixels);
// Removes the own picture `pictureFile` unless one of `records` still names it; does nothing
// for any other name. Call it under the data lock.
void removeOwnPictureUnlessNamed(const std::string& pictureFile, std::span<const Wrestler> records);

}  // namespace kb
