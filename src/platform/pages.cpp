// Pages and drawing, images, and the built-in text.
#include <algorithm>
#include <cstring>

#include "platform/backend.h"
#include "platform/builtin_font_data.inc"
#include "platform/facility_state.h"
#include "platform/platform.h"

namespace kb {

using namespace detail;

namespace {

// Draws on two in-memory pages of kPageWidth by kPageHeight pixels, keeps a pool of images, and
// prints built-in text. Drawing goes to the work page, and copyPage brings it to the visible page
// and hands that to the backend when there is one. Images are reached through handles that slotOf
// resolves on use, so a handle that no longer resolves draws nothing. Pages, image slots, text
// cursor and noted texts are shared through facility().
void fillRect(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, kPageWidth - 1);
    y2 = std::min(y2, kPageHeight - 1);
    // A rectangle wholly off the page ends up reversed by the clamping: x from -10 to -5 becomes 0
    // to -5. Corners passed in reverse order also draw nothing.
    if (x1 > x2 || y1 > y2) return;
    std::uint32_t* page = work();
    for (int y = y1; y <= y2; ++y) {
        std::fill(page + y * kPageWidth + x1, page + y * kPageWidth + x2 + 1, colour);
    }
}

void drawTextCell(int row, int column, unsigned char ch) {
    // Rows and columns count from 1, so column 3 starts two cells in from the left edge.
    const int left = (column - 1) * kTextCell;
    const int top = (row - 1) * kTextCell;
    fillRect(left, top, left + kTextCell - 1, top + kTextCell - 1, kBlack);
    // The cell is already black here, so an unprintable character erases what stood there. The
    // font table starts at the space: 'A', 65, is entry 33.
    if (ch < 32 || ch > 126) return;
    const std::uint8_t* rows = kBuiltinFont[ch - 32];
    std::uint32_t* page = work();
    for (int dy = 0; dy < kTextCell; ++dy) {
        for (int dx = 0; dx < kTextCell; ++dx) {
            const int x = left + dx;
            const int y = top + dy;
            if (x >= kPageWidth || y >= kPageHeight) continue;
            // The highest bit of a font byte is the leftmost pixel.
            if (rows[dy] & (0x80 >> dx)) page[y * kPageWidth + x] = kWhite;
        }
    }
}

}  // namespace

bool ShownPage::changed(const std::uint32_t* pixels) {
    const std::size_t count = static_cast<std::size_t>(kPageWidth) * kPageHeight;
    // valid_ is tested first, since page_ holds nothing to compare before the first call, which
    // therefore reports a change.
    if (valid_ && std::memcmp(page_.data(), pixels, count * sizeof(std::uint32_t)) == 0) return false;
    page_.assign(pixels, pixels + count);
    valid_ = true;
    return true;
}

// ---------------------------------------------------------------- pages and drawing

bool openScreen(int /*width*/, int /*height*/, int /*depth*/, int /*pages*/, int fullscreenFlag) {
    Facility& f = facility();
    for (auto& page : f.pages) std::fill(page.begin(), page.end(), kBlack);
    f.work = 0;
    f.visible = 0;
    f.cursorRow = 1;
    f.cursorColumn = 1;
    // Without a backend the pages still work in memory, and opening counts as a success.
    if (!hasBackend()) return true;
    if (backend().open(fullscreenFlag == 1) == Display::none) return false;
    backend().present(f.pages[0].data());
    f.lastPageNew = true;
    return true;
}

void setPages(int workPage, int visiblePage) {
    facility().work = std::clamp(workPage, 0, 1);
    facility().visible = std::clamp(visiblePage, 0, 1);
}

void copyPage() {
    Facility& f = facility();
    if (f.work != f.visible) f.pages[f.visible] = f.pages[f.work];
    f.lastPageNew = !hasBackend() || backend().present(f.pages[f.visible].data());
    const std::string line = spokenLine(f.shownTexts.texts());
    // A line is spoken once, not on each copy. An empty line is remembered too, so the same text
    // is spoken again after a copy that had none.
    if (line != f.spokenLast) {
        f.spokenLast = line;
        if (!line.empty() && hasBackend()) backend().speak(line);
    }
}

void noteShownText(int x, int y, const std::string& text) {
    Facility& f = facility();
    if (f.textSpoken && !text.empty()) f.shownTexts.note(x, y, text);
}

void setTextSpoken(bool spoken) {
    facility().textSpoken = spoken;
}

void clearPage() {
    Facility& f = facility();
    std::fill(f.pages[f.work].begin(), f.pages[f.work].end(), kBlack);
    f.cursorRow = 1;
    f.cursorColumn = 1;
    // spokenLast stays, so a screen cleared and redrawn with the same text is not spoken twice.
    f.shownTexts.clear();
}

std::uint32_t readPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= kPageWidth || y >= kPageHeight) return 0xFFFFFFFFu;
    return work()[y * kPageWidth + x];
}

void drawBox(int x1, int y1, int x2, int y2, std::uint32_t colour, BoxKind kind) {
    // fillRect draws nothing for reversed corners, so they are put in order first.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (kind == BoxKind::filled) {
        fillRect(x1, y1, x2, y2, colour);
        return;
    }
    // Each edge is clipped by itself: one that lies off the page is left out, not drawn along the
    // page's border.
    fillRect(x1, y1, x2, y1, colour);
    fillRect(x1, y2, x2, y2, colour);
    fillRect(x1, y1, x1, y2, colour);
    fillRect(x2, y1, x2, y2, colour);
}

const std::uint32_t* pagePixels(int page) {
    return facility().pages[std::clamp(page, 0, 1)].data();
}
int workPage() {
    return facility().work;
}
int visiblePage() {
    return facility().visible;
}

int loadBitmap(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes, kMaxPictureFileSize)) return 1;
    return decodeBitmap(bytes, work(), kPageWidth, kPageHeight);
}

// ---------------------------------------------------------------- images

Image createImage(int width, int height) {
    Facility& f = facility();
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::uint32_t index;
    if (!f.freeSlots.empty()) {
        // A reused slot keeps the generation destroyImage raised, so old handles to it do not
        // match the new image.
        index = f.freeSlots.back();
        f.freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(f.images.size());
        f.images.emplace_back();
    }
    ImageSlot& slot = f.images[index];
    slot.alive = true;
    slot.width = width;
    slot.height = height;
    // The key colour is the one drawImage skips outside opaque mode, so a new image is see-through
    // until something is written to it.
    slot.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kKeyColour);
    ++f.liveImages;
    return Image{index, slot.generation};
}

Image createFilledImage(int width, int height, std::uint32_t colour) {
    // An empty image takes the slot; its pixels are then written once, in their colour.
    Image image = createImage(0, 0);
    ImageSlot* slot = slotOf(image);
    slot->width = std::max(width, 0);
    slot->height = std::max(height, 0);
    slot->pixels.assign(static_cast<std::size_t>(slot->width) * slot->height, colour);
    return image;
}

Image createImageFrom(int width, int height, std::span<const std::uint32_t> pixels) {
    Image image = createFilledImage(width, height, kBlack);
    ImageSlot* slot = slotOf(image);
    // Too few pixels leave the rest black, and extra ones are dropped: three pixels for a 2 by 2
    // image leave the fourth black.
    std::copy_n(pixels.begin(), std::min(pixels.size(), slot->pixels.size()), slot->pixels.begin());
    return image;
}

int loadBitmapIntoImage(const std::string& path, Image image) {
    ImageSlot* slot = slotOf(image);
    // The picture is decoded to the size the image already has, so an image without pixels is
    // refused with the same 1 as an unreadable file.
    if (!slot || slot->pixels.empty()) return 1;
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes, kMaxPictureFileSize)) return 1;
    return decodeBitmap(bytes, slot->pixels.data(), slot->width, slot->height);
}

void destroyImage(Image& image) {
    // A stale handle skips this block, so destroying through a second copy of a handle cannot put
    // the slot on the free list twice.
    if (ImageSlot* slot = slotOf(image)) {
        slot->alive = false;
        ++slot->generation;  // every handle to it is stale from now on
        slot->pixels.clear();
        slot->pixels.shrink_to_fit();
        slot->width = slot->height = 0;
        facility().freeSlots.push_back(image.slot);
        --facility().liveImages;
    }
    image = Image{};
}

void captureImage(int x1, int y1, int x2, int y2, Image image) {
    ImageSlot* slot = slotOf(image);
    if (!slot) return;
    if (x1 > x2 || y1 > y2) return;
    // A region partly off the page is refused, not clipped, and the image keeps its old size and
    // pixels.
    if (x1 < 0 || y1 < 0 || x2 >= kPageWidth || y2 >= kPageHeight) return;
    // Both corners are included: x from 10 to 19 is 10 wide. The image takes the region's size,
    // whatever it had before.
    slot->width = x2 - x1 + 1;
    slot->height = y2 - y1 + 1;
    slot->pixels.resize(static_cast<std::size_t>(slot->width) * slot->height);
    const std::uint32_t* page = work();
    for (int y = 0; y < slot->height; ++y) {
        std::memcpy(&slot->pixels[static_cast<std::size_t>(y) * slot->width], page + (y1 + y) * kPageWidth + x1,
                    sizeof(std::uint32_t) * slot->width);
    }
}

void drawImage(int x, int y, Image image, DrawMode mode) {
    const ImageSlot* slot = slotOf(image);
    if (!slot) return;
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + slot->width, kPageWidth);  // exclusive
    const int bottom = std::min(y + slot->height, kPageHeight);
    if (left >= right || top >= bottom) return;
    std::uint32_t* page = work();
    for (int py = top; py < bottom; ++py) {
        // Skips what hangs over the top and left: at x = -3 a 10 pixel wide image is read from its
        // column 3, and 7 pixels land at page column 0.
        const std::uint32_t* src = &slot->pixels[static_cast<std::size_t>(py - y) * slot->width + (left - x)];
        std::uint32_t* dst = page + py * kPageWidth + left;
        const int count = right - left;
        if (mode == DrawMode::opaque) {
            std::memcpy(dst, src, sizeof(std::uint32_t) * count);
            continue;
        }
        for (int i = 0; i < count; ++i) {
            if (!isKeyColour(src[i])) dst[i] = src[i];
        }
    }
}

bool imageAlive(Image image) {
    return slotOf(image) != nullptr;
}
int imageWidth(Image image) {
    const ImageSlot* s = slotOf(image);
    return s ? s->width : 0;
}
int imageHeight(Image image) {
    const ImageSlot* s = slotOf(image);
    return s ? s->height : 0;
}
// The span looks into the slot's own storage, so it must not be used after the image is destroyed,
// captured into or otherwise resized.
std::span<const std::uint32_t> imagePixels(Image image) {
    const ImageSlot* s = slotOf(image);
    if (!s) return {};
    return std::span<const std::uint32_t>(s->pixels);
}
int liveImageCount() {
    return facility().liveImages;
}

// ---------------------------------------------------------------- built-in text

void printAt(int row, int column, const std::string& text) {
    facility().cursorRow = row;
    facility().cursorColumn = column;
    printLine(text);
}

void printLine(const std::string& text) {
    Facility& f = facility();
    int column = f.cursorColumn;
    for (unsigned char ch : text) {
        if (column > kTextColumns) break;  // the built-in text is cut at the right edge
        // Characters left of column 1 are not drawn but still advance the column, so text starting
        // at column -1 shows from its third character.
        if (f.cursorRow >= 1 && f.cursorRow <= kTextRows && column >= 1) {
            drawTextCell(f.cursorRow, column, ch);
        }
        ++column;
    }
    // The next line starts at column 1 even after printAt began elsewhere. The row moves down for
    // empty text too, and is not held at the last row.
    f.cursorColumn = 1;
    ++f.cursorRow;
}

}  // namespace kb
