// The title screen and hub of every other screen.
#pragma once

#include <array>

#include "ui/item_list.h"

namespace kb {

// The five items of the title screen, in order.
extern const std::array<MenuItem, 5> mainMenuItems;

// Runs the main menu until Escape has been held at the end of a frame and released.
// Quit and the close button end the program from inside.
void runMainMenu();

}  // namespace kb
