// Pages, images, boxes, the built-in text, mouse, keys, pauses, random numbers and files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/backend.h"
#include "platform/builtin_font_data.inc"
#include "platform/platform.h"

namespace kb {

MouseState mouse;

namespace {

constexpr int kPagePixels = kPageWidth * kPageHeight;
constexpr int kTextCell = kBuiltinTextCell;
constexpr int kTextColumns = kPageWidth / kTextCell;
constexpr int kTextRows = kPageHeight / kTextCell;

struct ImageSlot {
    std::uint32_t generation = 1;
    bool alive = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

struct Facility {
    std::vector<std::uint32_t> pages[2] = {std::vector<std::uint32_t>(kPagePixels, kBlack),
                                           std::vector<std::uint32_t>(kPagePixels, kBlack)};
    int work = 0;
    int visible = 0;
    int cursorRow = 1;
    int cursorColumn = 1;
    // Slot 0 stays unused so that a default Image{} never names a live image.
    std::vector<ImageSlot> images = std::vector<ImageSlot>(1);
    std::vector<std::uint32_t> freeSlots;
    int liveImages = 0;
    InputState input;
    // The finger as the last readMouse saw it.
    bool finger = false;
    bool fingerTouching = false;
    int fingerDownX = -1;
    int fingerDownY = -1;
    std::mt19937_64 generator{0};
    int failingWrites = 0;
    void (*terminationHandler)() = nullptr;
    // What the waits for input go by. The first read after a wait notes how many changes of
    // the input had come by then; a wait sleeps while no change has come since.
    bool readSinceWait = false;
    std::uint64_t changesAtFirstRead = 0;
    // Whether the last copyPage showed a page other than the one before it.
    bool lastPageNew = true;
    // Counts the waits of every kind (a wait for input, a long pause, the end of a frame),
    // and where the count stood at the end of the last frame: a frame with another wait in
    // it (a click taken, a screen run from it) may show a page its own screen did not draw.
    std::uint64_t waits = 0;
    std::uint64_t waitsAtFrameEnd = 0;
    // The pointer and focus as the last pump left them, to count their changes.
    int seenX = -1;
    int seenY = -1;
    bool seenActive = true;
    // The data lock: the open lock file (-1 when none is held) and how deeply it is nested.
    int dataLockFd = -1;
    int dataLockDepth = 0;
    bool dataLockHeld = false;
};

Facility& facility() {
    static Facility f;
    return f;
}

// The installed backend is never torn down by the clean-up of exit(): when the X server has
// gone, Xlib ends the program from inside a poll, and closing the window then would wait
// for ever on the dead connection (a game spinning with no window). The program's own way
// out closes the backend itself (endProgram).
std::unique_ptr<Backend>& installedBackend() {
    static auto* const b = new std::unique_ptr<Backend>();
    return *b;
}

std::uint32_t* work() {
    return facility().pages[facility().work].data();
}

ImageSlot* slotOf(Image image) {
    auto& images = facility().images;
    if (image.slot == 0 || image.slot >= images.size()) return nullptr;
    ImageSlot& slot = images[image.slot];
    if (!slot.alive || slot.generation != image.generation) return nullptr;
    return &slot;
}

// After the backend has brought the input up to date: counts a moved pointer or a change of
// focus as news, and obeys a termination request.
void takeInNews() {
    Facility& f = facility();
    InputState& in = f.input;
    if (in.x != f.seenX || in.y != f.seenY || in.active != f.seenActive) {
        ++in.changes;
        f.seenX = in.x;
        f.seenY = in.y;
        f.seenActive = in.active;
    }
    if (f.input.terminationAsked && f.terminationHandler) {
        // Taken away first: the handler's own polls must not start it again.
        void (*handler)() = f.terminationHandler;
        f.terminationHandler = nullptr;
        f.input.terminationAsked = false;
        handler();
    }
}

void pump() {
    if (hasBackend()) backend().pumpEvents(facility().input);
    takeInNews();
}

// Every read of the input (readMouse, keyDown, readKey) comes through here once it has
// pumped and before it takes anything: the first read since the last wait notes what it saw.
void noteRead() {
    Facility& f = facility();
    if (f.readSinceWait) return;
    f.readSinceWait = true;
    f.changesAtFirstRead = f.input.changes;
}

double clockMs() {
    return hasBackend() ? backend().monotonicMs() : 0.0;
}

// Sleeps until the clock reads `at` (milliseconds of clockMs), in whole milliseconds.
void sleepUntil(double at) {
    const double left = at - clockMs();
    if (left > 0 && hasBackend()) backend().sleepMs(static_cast<int>(std::ceil(left)));
}

// The longest the facility sleeps in one wait for events without looking round. The window
// system wakes it for every event and for a request to end; this only bounds the harm of a
// request that lands in the instant between the last look and the sleep.
constexpr int kLongestSleepMs = 500;

// Sleeps until the input has changed since `mark` (a count of InputState::changes) or the
// clock reads `until` (never, when negative).
void sleepUntilChangeSince(std::uint64_t mark, double until) {
    InputState& in = facility().input;
    while (hasBackend() && in.changes == mark) {
        int ms = kLongestSleepMs;
        if (until >= 0) {
            const double left = until - clockMs();
            if (left <= 0) break;
            ms = std::min(ms, static_cast<int>(std::ceil(left)));
        }
        backend().waitEvents(in, ms);
        takeInNews();
    }
}

void fillRect(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, kPageWidth - 1);
    y2 = std::min(y2, kPageHeight - 1);
    if (x1 > x2 || y1 > y2) return;
    std::uint32_t* page = work();
    for (int y = y1; y <= y2; ++y) {
        std::fill(page + y * kPageWidth + x1, page + y * kPageWidth + x2 + 1, colour);
    }
}

void drawTextCell(int row, int column, unsigned char ch) {
    const int left = (column - 1) * kTextCell;
    const int top = (row - 1) * kTextCell;
    fillRect(left, top, left + kTextCell - 1, top + kTextCell - 1, kBlack);
    if (ch < 32 || ch > 126) return;
    const std::uint8_t* rows = kBuiltinFont[ch - 32];
    std::uint32_t* page = work();
    for (int dy = 0; dy < kTextCell; ++dy) {
        for (int dx = 0; dx < kTextCell; ++dx) {
            const int x = left + dx;
            const int y = top + dy;
            if (x >= kPageWidth || y >= kPageHeight) continue;
            if (rows[dy] & (0x80 >> dx)) page[y * kPageWidth + x] = kWhite;
        }
    }
}

}  // namespace

InputState& facilityInput() {
    return facility().input;
}

void InputState::pushKey(const std::string& key) {
    if (static_cast<int>(keys.size()) >= kKeyBufferSize) keys.pop_front();
    keys.push_back(key);
    keyTyped = true;
    ++changes;
}

void InputState::pushCharacter(long code) {
    if (code >= 0x20 && code <= 0xFF && code != 0x7F) pushKey(std::string(1, static_cast<char>(code)));
}

Utf8Character firstUtf8Character(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    long code = 0;
    int length = 0;
    if (p[0] < 0x80) {
        code = p[0];
        length = 1;
    } else if ((p[0] & 0xE0) == 0xC0) {
        code = p[0] & 0x1F;
        length = 2;
    } else if ((p[0] & 0xF0) == 0xE0) {
        code = p[0] & 0x0F;
        length = 3;
    } else if ((p[0] & 0xF8) == 0xF0) {
        code = p[0] & 0x07;
        length = 4;
    } else {
        return {-1, 1};
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return {-1, i};
        code = (code << 6) | (p[i] & 0x3F);
    }
    return {code, length};
}

bool ShownPage::changed(const std::uint32_t* pixels) {
    const std::size_t count = static_cast<std::size_t>(kPageWidth) * kPageHeight;
    if (valid_ && std::memcmp(page_.data(), pixels, count * sizeof(std::uint32_t)) == 0) return false;
    page_.assign(pixels, pixels + count);
    valid_ = true;
    return true;
}

void InputState::pressKey(int scanCode) {
    if (scanCode <= 0 || scanCode > 255) return;
    const auto i = static_cast<std::size_t>(scanCode);
    held[i] = true;
    unseenPress_[i] = true;
    releaseWaiting_[i] = false;
    ++changes;
}

void InputState::releaseKey(int scanCode) {
    if (scanCode <= 0 || scanCode > 255) return;
    const auto i = static_cast<std::size_t>(scanCode);
    if (unseenPress_[i]) {
        releaseWaiting_[i] = true;
    } else {
        held[i] = false;
    }
    ++changes;
}

bool InputState::takeKeyDown(int scanCode) {
    if (scanCode <= 0 || scanCode > 255) return false;
    const auto i = static_cast<std::size_t>(scanCode);
    const bool down = held[i];
    unseenPress_[i] = false;
    if (releaseWaiting_[i]) {
        held[i] = false;
        releaseWaiting_[i] = false;
        ++changes;  // the next poll sees the key up
    }
    return down;
}

void InputState::pressButton(int bit) {
    buttons |= bit;
    unseenButtons_ |= bit;
    buttonReleasesWaiting_ &= ~bit;
    ++changes;
}

void InputState::releaseButton(int bit) {
    if (unseenButtons_ & bit) {
        buttonReleasesWaiting_ |= bit;
    } else {
        buttons &= ~bit;
    }
    ++changes;
}

void InputState::setButtons(int bits) {
    for (int bit : {1, 2, 4}) {
        if ((bits & bit) && !(buttons & bit)) pressButton(bit);
        if (!(bits & bit) && (buttons & bit)) releaseButton(bit);
    }
}

int InputState::takeButtons() {
    const int seen = buttons;
    if (buttonReleasesWaiting_ != 0) ++changes;  // the next poll sees the buttons up
    buttons &= ~buttonReleasesWaiting_;
    buttonReleasesWaiting_ = 0;
    unseenButtons_ = 0;
    return seen;
}

void InputState::releaseAll() {
    held.fill(false);
    unseenPress_.fill(false);
    releaseWaiting_.fill(false);
    buttons = 0;
    unseenButtons_ = 0;
    buttonReleasesWaiting_ = 0;
    ++changes;
}

void installBackend(std::unique_ptr<Backend> b) {
    installedBackend() = std::move(b);
}
Backend& backend() {
    return *installedBackend();
}
bool hasBackend() {
    return installedBackend() != nullptr;
}
void failNextWrites(int count) {
    facility().failingWrites = count;
}

// ---------------------------------------------------------------- pages and drawing

bool openScreen(int /*width*/, int /*height*/, int /*depth*/, int /*pages*/, int fullscreenFlag) {
    Facility& f = facility();
    for (auto& page : f.pages) std::fill(page.begin(), page.end(), kBlack);
    f.work = 0;
    f.visible = 0;
    f.cursorRow = 1;
    f.cursorColumn = 1;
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
}

void clearPage() {
    Facility& f = facility();
    std::fill(f.pages[f.work].begin(), f.pages[f.work].end(), kBlack);
    f.cursorRow = 1;
    f.cursorColumn = 1;
}

std::uint32_t readPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= kPageWidth || y >= kPageHeight) return 0xFFFFFFFFu;
    return work()[y * kPageWidth + x];
}

void drawBox(int x1, int y1, int x2, int y2, std::uint32_t colour, BoxKind kind) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (kind == BoxKind::filled) {
        fillRect(x1, y1, x2, y2, colour);
        return;
    }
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

int loadBitmapIntoImage(const std::string& path, Image image) {
    ImageSlot* slot = slotOf(image);
    if (!slot || slot->pixels.empty()) return 1;
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes, kMaxPictureFileSize)) return 1;
    return decodeBitmap(bytes, slot->pixels.data(), slot->width, slot->height);
}

void destroyImage(Image& image) {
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
    if (x1 < 0 || y1 < 0 || x2 >= kPageWidth || y2 >= kPageHeight) return;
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
        if (f.cursorRow >= 1 && f.cursorRow <= kTextRows && column >= 1) {
            drawTextCell(f.cursorRow, column, ch);
        }
        ++column;
    }
    f.cursorColumn = 1;
    ++f.cursorRow;
}

// ---------------------------------------------------------------- mouse

void readMouse() {
    pump();
    noteRead();
    Facility& f = facility();
    InputState& in = f.input;
    const int buttons = in.takeButtons();
    f.finger = in.finger;
    f.fingerTouching = in.finger && (in.touching || buttons == kLeftButtonAlone);
    f.fingerDownX = in.touchX;
    f.fingerDownY = in.touchY;
    const bool over = in.active && in.x >= 0 && in.y >= 0 && in.x < kPageWidth && in.y < kPageHeight;
    if (!over) {
        mouse = MouseState{};
        return;
    }
    mouse.mouseX = in.x;
    mouse.mouseY = in.y;
    mouse.mouseButtons = buttons;
}

bool pointerIsFinger() {
    return facility().finger;
}

bool fingerTouching() {
    return facility().fingerTouching;
}

int fingerDownX() {
    return facility().fingerDownX;
}

int fingerDownY() {
    return facility().fingerDownY;
}

void setMouse(int x, int y, int visibility) {
    if (hasBackend()) backend().setPointer(x, y, visibility == 0);
}

// ---------------------------------------------------------------- keys

bool keyDown(int scanCode) {
    pump();
    noteRead();
    return facility().input.takeKeyDown(scanCode);
}

std::string readKey() {
    pump();
    noteRead();
    InputState& in = facility().input;
    in.keyTyped = false;
    if (in.keys.empty()) return "";
    std::string key = std::move(in.keys.front());
    in.keys.pop_front();
    if (!in.keys.empty()) ++in.changes;  // the next read finds the next key
    return key;
}

// ---------------------------------------------------------------- time and random

void pauseFixed(int ms) {
    if (ms > 0 && hasBackend()) backend().sleepMs(ms);
    pump();
}

void pause(int ms) {
    constexpr int kStep = 50;
    if (ms < 100) {
        pauseFixed(ms);
        return;
    }
    if (!hasBackend()) return;
    ++facility().waits;
    // A typed key ends the pause at the next of its looks: when it begins and every 50 ms
    // after, while more than 50 ms are left. Between two looks only a key can change what
    // the next look finds, so the pause sleeps until input comes (or the last look) instead
    // of waking for every look.
    InputState& in = facility().input;
    const double start = clockMs();
    const int looks = (ms - 1) / kStep;
    const double lastLook = start + kStep * (looks - 1);
    auto look = [&in] {
        if (!in.keyTyped) return false;
        in.keyTyped = false;
        return true;
    };
    pump();
    if (look()) return;
    while (clockMs() < lastLook) {
        sleepUntilChangeSince(in.changes, lastLook);
        if (in.keyTyped) {
            const double now = clockMs();
            sleepUntil(start + kStep * std::ceil((now - start) / kStep));
            pump();
            look();
            return;
        }
    }
    if (looks > 1) {
        sleepUntil(lastLook);
        pump();
        if (look()) return;
    }
    sleepUntil(start + ms);
    pump();
}

void waitForInput() {
    Facility& f = facility();
    if (f.readSinceWait) sleepUntilChangeSince(f.changesAtFirstRead, -1);
    f.readSinceWait = false;
    ++f.waits;
}

void waitForInputUntil(double atMs) {
    Facility& f = facility();
    if (f.readSinceWait) {
        sleepUntilChangeSince(f.changesAtFirstRead, atMs);
    } else {
        sleepUntil(atMs);
    }
    pump();
    f.readSinceWait = false;
    ++f.waits;
}

double millisecondsNow() {
    return clockMs();
}

void idleUntilInput() {
    Facility& f = facility();
    // Only a plain frame tells: one that waited for nothing else, read the input first and
    // showed again the page it showed before. A frame that took a click or ran another
    // screen shows what that left on the page; the next frame draws its own screen again.
    const bool plainFrame = f.waits == f.waitsAtFrameEnd;
    if (plainFrame && f.readSinceWait && !f.lastPageNew) sleepUntilChangeSince(f.changesAtFirstRead, -1);
    f.readSinceWait = false;
    f.waitsAtFrameEnd = ++f.waits;
}

double secondsNow() {
    return hasBackend() ? backend().clockSeconds() : 0.0;
}

void seedRandom(double seed) {
    const double whole = std::isfinite(seed) ? std::trunc(seed) : 0.0;
    const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::clamp(whole, -9.0e18, 9.0e18)));
    facility().generator.seed(bits);
}

double randomUnit() {
    // 53 random bits give every double of [0, 1) on a regular grid, never 1.
    return static_cast<double>(facility().generator() >> 11) * 0x1.0p-53;
}

std::int32_t randomUpTo(std::int32_t n) {
    if (n < 1) return 1;
    const auto value = static_cast<std::int64_t>(std::floor(randomUnit() * n)) + 1;
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, n));
}

// ---------------------------------------------------------------- files, ending

std::string mapPath(const std::string& gamePath) {
    std::string path = gamePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

namespace {

FileStamp stampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace

FileStamp fileStampOf(const std::string& gamePath) {
    struct stat info {};
    if (::stat(mapPath(gamePath).c_str(), &info) != 0) return FileStamp{};
    return stampOf(info);
}

bool sameFile(const std::string& gamePath1, const std::string& gamePath2) {
    const FileStamp a = fileStampOf(gamePath1);
    const FileStamp b = fileStampOf(gamePath2);
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

bool pathTaken(const std::string& gamePath) {
    struct stat info {};
    return ::lstat(mapPath(gamePath).c_str(), &info) == 0 || errno != ENOENT;
}

bool readWholeFile(const std::string& gamePath, std::vector<std::uint8_t>& out, std::int64_t maxBytes,
                   FileStamp* stamp) {
    out.clear();
    if (stamp) *stamp = FileStamp{};
    // Non-blocking, so that a named pipe cannot hold the game up before fstat turns it away.
    const int fd = ::open(mapPath(gamePath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              info.st_size <= std::min(maxBytes, kMaxReadableFileSize);
    if (ok) {
        const auto size = static_cast<std::size_t>(info.st_size);
        out.resize(size);
        std::size_t done = 0;
        // One byte more than the size fstat gave: a file that grows or shrinks while it is
        // read is half of two versions, so it does not load.
        std::uint8_t probe = 0;
        while (ok) {
            std::uint8_t* into = done < size ? out.data() + done : &probe;
            const std::size_t want = done < size ? size - done : 1;
            const ssize_t n = ::read(fd, into, want);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
            if (done > size) ok = false;
        }
        if (done != size) ok = false;
        // Rewritten in place while it was read (same length, new bytes): no whole version.
        struct stat after {};
        if (ok && (::fstat(fd, &after) != 0 || after.st_size != info.st_size ||
                   after.st_mtim.tv_sec != info.st_mtim.tv_sec || after.st_mtim.tv_nsec != info.st_mtim.tv_nsec))
            ok = false;
    }
    ::close(fd);
    if (!ok) out.clear();
    if (ok && stamp) *stamp = stampOf(info);
    return ok;
}

namespace {

// Where a write of `path` really lands: a symbolic link (or a chain of them) is followed to
// its target, so that the player's link stays a link. Empty for a loop of links.
std::string writeTarget(const std::string& path) {
    std::filesystem::path at = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code e;
        if (!std::filesystem::is_symlink(at, e)) return at.string();
        const std::filesystem::path next = std::filesystem::read_symlink(at, e);
        if (e) return "";
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return "";
}

// Unique to the process, so that two copies of the game saving at once never share one.
std::string temporaryFor(const std::string& target) {
    return target + "." + std::to_string(::getpid()) + ".new";
}

// "name.new" (older copies of the game) or "name.DIGITS.new" beside "name".
bool isTemporaryOf(const std::string& entry, const std::string& name) {
    if (entry.size() < name.size() + 4 || entry.compare(0, name.size(), name) != 0 || !entry.ends_with(".new"))
        return false;
    const std::string middle = entry.substr(name.size(), entry.size() - name.size() - 4);
    if (middle.empty()) return true;
    return middle.size() >= 2 && middle[0] == '.' &&
           std::all_of(middle.begin() + 1, middle.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only a regular file of the game's own is replaced, or a name with nothing under it.
bool replaceable(const std::string& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

// A leftover temporary file (or a link planted under its name) is removed; anything else
// under that name (a folder, say) is left alone and keeps the write from happening.
bool removeStaleTemporary(const std::string& temporary) {
    struct stat info {};
    if (::lstat(temporary.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return false;
    return ::unlink(temporary.c_str()) == 0 || errno == ENOENT;
}

// The temporary file is always a new one: never opened through an existing file or link.
int createTemporary(const std::string& temporary) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
        if (!removeStaleTemporary(temporary)) return -1;
    }
    return -1;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The rename is only lasting once the folder that holds the name is on the disk too. A
// folder that cannot be synced (some file systems refuse) does not undo a finished write.
void syncFolderOf(const std::string& target) {
    std::filesystem::path folder = std::filesystem::path(target).parent_path();
    if (folder.empty()) folder = std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeWholeFile(const std::string& gamePath, std::span<const std::uint8_t> bytes) {
    Facility& f = facility();
    if (f.failingWrites > 0) {
        --f.failingWrites;
        return false;
    }
    const std::string target = writeTarget(mapPath(gamePath));
    if (target.empty() || !replaceable(target)) return false;
    const std::string temporary = temporaryFor(target);
    const int fd = createTemporary(temporary);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    // The player's permission bits stay on the file (open's mode went through the umask).
    struct stat old {};
    if (ok && ::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) ok = false;
    // The data must be on the disk before the rename makes it the file.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolderOf(target);
    // A file the browser's storage refused is as unwritten (the backend put the old one back).
    return !hasBackend() || backend().filesChanged();
}

void removeInterruptedWrite(const std::string& gamePath) {
    const std::string target = writeTarget(mapPath(gamePath));
    if (target.empty()) return;
    const std::filesystem::path path(target);
    const std::string name = path.filename().string();
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code e;
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(folder, e)) {
        const std::string entryName = entry.path().filename().string();
        if (isTemporaryOf(entryName, name)) leftovers.push_back(entry.path().string());
    }
    for (const std::string& leftover : leftovers) removeStaleTemporary(leftover);
}

namespace {

// Another copy of the game holds the lock only for one read-modify-write of two small files;
// one that keeps it longer is stopped or stuck, and this copy gives up rather than freeze.
constexpr int kDataLockWaitMs = 5000;
constexpr int kDataLockStepMs = 10;

}  // namespace

DataLock::DataLock(const std::string& lockGamePath) {
    Facility& f = facility();
    if (f.dataLockDepth++ > 0) {
        held_ = f.dataLockHeld;
        return;
    }
    const int fd = ::open(mapPath(lockGamePath).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Nowhere to keep a lock file (a read-only folder): nothing can be written here
        // either, so there is nothing to keep apart.
        f.dataLockHeld = held_ = true;
    } else {
        for (int waited = 0;; waited += kDataLockStepMs) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                break;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= kDataLockWaitMs) break;
            const struct timespec step { 0, kDataLockStepMs * 1000000L };
            ::nanosleep(&step, nullptr);
        }
        if (held_) {
            f.dataLockFd = fd;
        } else {
            ::close(fd);
        }
        f.dataLockHeld = held_;
    }
    if (held_ && hasBackend()) backend().dataLockTaken();
}

DataLock::~DataLock() {
    Facility& f = facility();
    if (--f.dataLockDepth > 0) return;
    if (f.dataLockHeld && hasBackend()) backend().dataLockReleased();
    if (f.dataLockFd >= 0) ::close(f.dataLockFd);  // closing the file lets the lock go
    f.dataLockFd = -1;
    f.dataLockHeld = false;
}

void offerWayBack(bool offered) {
    if (hasBackend()) backend().offerWayBack(offered);
}

void wantTypedText(bool wanted) {
    if (hasBackend()) backend().wantTypedText(wanted);
}

void onTerminationRequest(void (*handler)()) {
    facility().terminationHandler = handler;
}

void endProgram(int status) {
    if (hasBackend()) backend().exitProgram(status);
    std::exit(status);
}

void resetPlatformState() {
    facility() = Facility{};
    mouse = MouseState{};
}

}  // namespace kb
