// The program-wide pictures and the pointer rule shared by every screen that shows the
// game's own pointer.
#include "ui/images.h"

#include <string>

#include "ui/press.h"

namespace kb {

Image logoImage;
std::array<Image, 2> pointerImages;
Image rightArrowImage;
Image leftArrowImage;

namespace {

const std::string kLogoPath = "sprites\\ulo.bmp";
const std::string kPointerSheetPath = "sprites\\cursor.bmp";

// A pointer-sheet cell: the 20 x 20 square whose left edge is at x on the top row.
Image captureCell(int x) {
    Image image = createImage(kPointerCell, kPointerCell);
    captureImage(x, 0, x + kPointerCell - 1, kPointerCell - 1, image);
    return image;
}

}  // namespace

void loadSharedImages() {
    logoImage = createFilledImage(kCardPictureWidth, kCardPictureHeight, kBlack);
    loadBitmapIntoImage(kLogoPath, logoImage);

    // The sheet is cut into cells on the work page; whatever a screen left there must not
    // end up inside a cell the sheet does not cover.
    clearPage();
    // Cell 1 of the sheet is not used; cell 0 is the pressed pointer, cell 2 the normal one.
    loadBitmap(kPointerSheetPath);
    pointerImages[1] = captureCell(0 * kPointerCell);
    pointerImages[0] = captureCell(2 * kPointerCell);
    rightArrowImage = captureCell(3 * kPointerCell);
    leftArrowImage = captureCell(4 * kPointerCell);
    clearPage();
}

void destroySharedImages() {
    destroyImage(logoImage);
    destroyImage(pointerImages[0]);
    destroyImage(pointerImages[1]);
    destroyImage(rightArrowImage);
    destroyImage(leftArrowImage);
}

void resetSharedImages() {
    logoImage = Image{};
    pointerImages = {};
    rightArrowImage = Image{};
    leftArrowImage = Image{};
}

void drawPointer() {
    if (mouse.mouseButtons < 0) return;  // not over the active window: no pointer at all
    if (pointerIsFinger()) return;       // a finger is its own pointer
    const Image pointer = pointerImages[leftButtonAlone() ? 1 : 0];
    drawImage(mouse.mouseX, mouse.mouseY, pointer, DrawMode::transparent);
}

}  // namespace kb
