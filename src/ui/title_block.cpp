// The title block of the main menu and the options screen.
#include "ui/title_block.h"

#include "font/font.h"
#include "platform/platform.h"
#include "ui/images.h"

namespace kb {

void drawTitleBlock() {
    drawImage(80, 30, logoImage, DrawMode::transparent);
    drawText(210, 40, "KELTA", fontB1);
    drawText(210, 80, "BOSKAN", fontB1);
    drawText(210, 150, "Trump Card Game");
    drawText(210, 160, "Version 1.0");
}

}  // namespace kb
