// The add form's picture step: the field, the picture fitted and shown, kept or chosen again.
#include "screens/picture_step.h"

#include <cstdlib>

#include "font/font.h"
#include "platform/keys.h"
#include "platform/picture_import.h"
#include "platform/platform.h"
#include "roster/pictures.h"
#include "screens/text_entry.h"
#include "ui/images.h"
#include "ui/waits.h"

namespace kb {

namespace {

constexpr int kMessageX = 20;
constexpr int kMessageY = 200;
constexpr int kChoiceLinesY = 232;
// How far one press of an arrow key moves the part of the picture shown, in card pixels.
constexpr int kCropStep = 10;
const char* const kCouldNotRead = "Could Not Read Picture!";

// The text of the field: the picture's own, fitted, in `out`, and the file it came from in
// `path`; false when it cannot be read. A plain name keeps its old meaning (a file in
// "sprites\" shown as it is) unless that file is a PNG or a JPEG, which is fitted like any
// other.
bool fitChosen(const std::string& typed, PictureChoice& choice, std::string& path) {
    switch (pictureSourceOf(typed, path)) {
        case PictureSource::none:
            return true;
        case PictureSource::spritesName:
            if (isPlainPictureName(typed)) {
                const std::string inSprites = mapPath("sprites\\" + typed);
                if (fileLooksLikePngOrJpeg(inSprites)) {
                    path = inSprites;
                    break;
                }
            }
            choice.pictureFile = typed;  // a name that names no file is the missing image
            return true;
        case PictureSource::systemPath:
            break;
        case PictureSource::refused:
            return false;
    }
    return fitPictureFile(path, kCardPictureWidth, kCardPictureHeight, choice.ownPicture) == PictureRead::ok;
}

enum class Verdict { keep, another, cancel };

// The arrow key's move of the crop, or none.
bool cropMove(const std::string& key, int& dx, int& dy) {
    if (key.size() != 2 || key[0] != '\xFF') return false;
    dx = dy = 0;
    const int code = static_cast<unsigned char>(key[1]);
    if (code == kScanLeft) dx = -kCropStep;
    if (code == kScanRight) dx = kCropStep;
    if (code == kScanUp) dy = -kCropStep;
    if (code == kScanDown) dy = kCropStep;
    return dx != 0 || dy != 0;
}

// The fitted picture of the file at `path` beside its lines until the player decides; the
// arrow keys move the part of the picture shown, as far as the picture reaches.
Verdict showFitted(const std::string& path, std::vector<std::uint32_t>& pixels) {
    // Its answers are typed keys: a phone shows its keyboard for them, as for a field.
    const OnScreenKeyboard keyboard;
    drawText(8, kChoiceLinesY, "Enter Keeps This Picture.");
    drawText(8, kChoiceLinesY + 16, "Backspace Chooses Another.");
    drawText(8, kChoiceLinesY + 32, "Escape Cancels The Form.");
    // A picture of the card's own shape has nothing to move (the page's pictures come fitted).
    std::vector<std::uint32_t> atTheEdge;
    const bool movable = fitPictureFile(path, kCardPictureWidth, kCardPictureHeight, kPageWidth, kPageHeight,
                                        atTheEdge) == PictureRead::ok &&
                         atTheEdge != pixels;
    if (movable) drawText(8, kChoiceLinesY + 48, "Arrow Keys Move The Part Shown.");
    Image shown = createImageFrom(kCardPictureWidth, kCardPictureHeight, pixels);
    drawImage(kPicturePreviewX, kPicturePreviewY, shown, DrawMode::transparent);
    // As in the field: only a press of Enter that begins while the picture is shown keeps it.
    // What was typed before is let go before the page shows the picture, not after: a key
    // pressed the moment it appears (while the page hands the frame to the browser) counts.
    discardPendingKeys();
    FreshEnter enter;
    copyPage();
    int shiftX = 0;
    int shiftY = 0;
    Verdict verdict;
    while (true) {
        const std::string key = readKey();
        if (key == "\x1B") {
            verdict = Verdict::cancel;
            break;
        }
        if (key == "\x08") {
            verdict = Verdict::another;
            break;
        }
        int dx = 0;
        int dy = 0;
        std::vector<std::uint32_t> moved;
        // At the picture's edge the crop cannot go further: the picture stays as it is.
        if (movable && cropMove(key, dx, dy) &&
            fitPictureFile(path, kCardPictureWidth, kCardPictureHeight, shiftX + dx, shiftY + dy, moved) ==
                PictureRead::ok &&
            moved != pixels) {
            shiftX += dx;
            shiftY += dy;
            pixels = std::move(moved);
            destroyImage(shown);
            shown = createImageFrom(kCardPictureWidth, kCardPictureHeight, pixels);
            drawImage(kPicturePreviewX, kPicturePreviewY, shown, DrawMode::transparent);
            copyPage();
        }
        if (enter.pressed()) {
            verdict = Verdict::keep;
            break;
        }
        waitForInput();
    }
    destroyImage(shown);
    forgetDroppedFiles();
    if (verdict == Verdict::keep) waitWhileEnterHeld();
    // Chosen again: the picture and its lines go, the field opens anew.
    drawBox(kPicturePreviewX, kPicturePreviewY, kPicturePreviewX + kCardPictureWidth - 1,
            kPicturePreviewY + kCardPictureHeight - 1, 0, BoxKind::filled);
    drawBox(0, kChoiceLinesY, kPicturePreviewX - 1, kChoiceLinesY + 58, 0, BoxKind::filled);
    return verdict;
}

}  // namespace

void showFormRefusal(const char* message, int pauseMs) {
    drawText(kMessageX, kMessageY, message);
    copyPage();
    pause(pauseMs);
    drawBox(kMessageX, kMessageY, 640, kMessageY + 10, 0, BoxKind::filled);
}

void drawPictureHints() {
    drawText(8, 144, "Image filename : (In filename.bmp format)");
    drawText(8, 152, "Just Press Enter for default image.");
    drawText(8, 168, "or type a path, or drop a picture");
}

PictureSource pictureSourceOf(const std::string& typed, std::string& path) {
    path.clear();
    if (typed.empty()) return PictureSource::none;
    if (typed.find('/') == std::string::npos) return PictureSource::spritesName;
    if (typed[0] == '/') {
        path = typed;
        return PictureSource::systemPath;
    }
    if (typed.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        // A home that is not absolute would make the path lead somewhere else entirely.
        if (!home || home[0] != '/') return PictureSource::refused;
        path = std::string(home) + typed.substr(1);
        return PictureSource::systemPath;
    }
    return PictureSource::refused;
}

std::optional<PictureChoice> askPicture() {
    while (true) {
        drawPictureHints();
        wantPicture(true);
        const std::optional<std::string> typed = enterText(8, kPictureFieldY, FieldKind::path);
        wantPicture(false);
        waitWhileEnterHeld();
        if (!typed) return std::nullopt;
        PictureChoice choice;
        choice.typed = *typed;
        std::string path;
        if (!fitChosen(*typed, choice, path)) {
            showFormRefusal(kCouldNotRead, 2000);
            continue;
        }
        if (choice.ownPicture.empty()) return choice;
        switch (showFitted(path, choice.ownPicture)) {
            case Verdict::keep:
                return choice;
            case Verdict::cancel:
                return std::nullopt;
            case Verdict::another:
                break;
        }
    }
}

}  // namespace kb
