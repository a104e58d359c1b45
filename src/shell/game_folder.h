// Finding the folder that holds the game's data and sprites.
#pragma once

#include <string>

namespace kb {

// Makes the game folder the working folder: the current folder when it holds data/ and
// sprites/, else the folder of the executable when that does, else the player's own copy
// of the installed game folder, so that every path the game names ("data\options.ini")
// stays relative. The copy is made on first start, whole or not at all, and files missing
// from it later are copied again from the installed folder; files the player's copy holds
// (the roster, the settings) are never replaced. Returns the folder chosen, or "" with a
// one-line reason in `problem` when there is none.
std::string enterGameFolder(std::string& problem);

// The same for an executable standing in `executableFolder` (for tests); an empty one stands
// for a program that cannot tell where it is, which only the working folder can serve.
std::string enterGameFolderFor(const std::string& executableFolder, std::string& problem);

}  // namespace kb
