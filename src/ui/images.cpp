// The program-wide pictures and the pointer rule shared by every screen that shows the
// game's own pointer.
#include "ui/images.h"

#include "ui/press.h"

namespace kb {

Image logoImage;
std::array<Image, 2> pointerImages;
Image rightArrowImage;
Image leftArrowImage;

void drawPointer() {
    if (mouse.mouseButtons < 0) return;  // not over the active window: no pointer at all
    if (pointerIsFinger()) return;       // a finger is its own pointer
    const Image pointer = pointerImages[leftButtonAlone() ? 1 : 0];
    drawImage(mouse.mouseX, mouse.mouseY, pointer, DrawMode::transparent);
}

}  // namespace kb
