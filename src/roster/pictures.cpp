// The card pictures, the logo and the pointer sheet's images: loading and release.
#include "roster/pictures.h"

#include <algorithm>
#include <random>

#include "platform/picture_import.h"
#include "platform/platform.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "ui/images.h"

namespace kb {

namespace {

const std::string kPictureFolder = "sprites\\";
const std::string kMissingImagePath = "sprites\\missingimage.bmp";

// Roster entries that can hold a picture, whatever rosterSize claims.
std::int32_t entriesUpTo(std::int32_t n) {
    return std::clamp(n, 0, static_cast<std::int32_t>(roster.size()) - 1);
}

}  // namespace

bool isPlainPictureName(const std::string& pictureFile) {
    if (pictureFile.empty() || pictureFile == "." || pictureFile == "..") return false;
    return pictureFile.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

bool isOwnPictureName(const std::string& pictureFile) {
    static const std::string kStart = "own-";
    static const std::string kEnd = ".bmp";
    if (pictureFile.size() != kStart.size() + 8 + kEnd.size()) return false;
    if (pictureFile.compare(0, kStart.size(), kStart) != 0 || !pictureFile.ends_with(kEnd)) return false;
    return std::all_of(pictureFile.begin() + 4, pictureFile.begin() + 12,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string storeOwnPicture(const std::vector<std::uint32_t>& pixels) {
    if (pixels.size() != static_cast<std::size_t>(kCardPictureWidth) * kCardPictureHeight) return "";
    const std::vector<std::uint8_t> bmp = encodeBmp24(pixels, kCardPictureWidth, kCardPictureHeight);
    static std::mt19937 names{std::random_device{}()};
    static const char kDigits[] = "0123456789abcdef";
    // A name taken (by another picture, or by a file the player put there) is passed over.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = "own-";
        for (int i = 0; i < 8; ++i) name += kDigits[names() % 16];
        name += ".bmp";
        const std::string path = kPictureFolder + name;
        if (pathTaken(path)) continue;
        if (writeNewFile(path, bmp)) return name;
        if (!pathTaken(path)) return "";  // the write itself failed, not the name
    }
    return "";
}

void removeOwnPictureUnlessNamed(const std::string& pictureFile, std::span<const Wrestler> records) {
    if (!isOwnPictureName(pictureFile)) return;
    for (const Wrestler& w : records)
        if (w.pictureFile == pictureFile) return;
    removeGameFile(kPictureFolder + pictureFile);
}

void loadPictures() {
    // Each picture is decoded straight into its own image rather than onto the work page and
    // captured from there: the image starts as the cleared page under the picture would be
    // (opaque black), so it ends with the same pixels, at the cost of reading and decoding
    // the file alone.
    const std::int32_t size = entriesUpTo(settings.rosterSize);
    for (std::int32_t i = 1; i <= size; ++i) {
        Wrestler& entry = roster[static_cast<std::size_t>(i)];
        entry.picture = createFilledImage(kCardPictureWidth, kCardPictureHeight, kBlack);
        // The game only reads pictures from its own folder; a name that would lead out of
        // it counts as a picture that does not load.
        const bool loaded = isPlainPictureName(entry.pictureFile) &&
                            loadBitmapIntoImage(kPictureFolder + entry.pictureFile, entry.picture) == 0;
        // A picture that broke off half-way keeps the rows it drew under the fallback.
        if (!loaded) loadBitmapIntoImage(kMissingImagePath, entry.picture);
    }

    loadSharedImages();
}

void destroyImages(std::int32_t n) {
    const std::int32_t size = entriesUpTo(n);
    for (std::int32_t i = 1; i <= size; ++i) destroyImage(roster[static_cast<std::size_t>(i)].picture);
    if (n >= 1) clearPage();
    destroySharedImages();
}

}  // namespace kb
