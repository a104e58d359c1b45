// Finding the folder that holds the game's data and sprites.
#pragma once

#include <string>

namespace kb {

// Makes the game folder the working folder: the current folder when it holds data/ and
// sprites/, else the folder of the executable when that does, else the player's own copy
// of the installed game folder (made on first start), so that every path the game names
// ("data\options.ini") stays relative. Returns the folder chosen, or "" when none.
std::string enterGameFolder();

}  // namespace kb
