// The title block of the main menu and the options screen.
#pragma once

namespace kb {

// Logo, "KELTA", "BOSKAN", "Trump Card Game", "Version 1.0".
void drawTitleBlock();

}  // namespace kb
