// The screen, image, input and timing facility every screen of the game stands on.
//
// Sections: 1. pages and drawing   2. images   3. built-in 8x8 text   4. mouse
//           5. keys                6. time and random   7. files and ending the program
//
// Nothing here knows about wrestlers or cards. Everything works on the "work page"
// (page 1 once start-up has run) and is shown by copyPage. All functions are for the
// game's one thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kb {

// ---------------------------------------------------------------- 1. pages and drawing
constexpr int kPageWidth = 640;
constexpr int kPageHeight = 480;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kKeyColour = 0xFFFF00FFu;  // red 255, green 0, blue 255: see-through

// True when a colour is the see-through key colour, whatever its alpha byte.
constexpr bool isKeyColour(std::uint32_t c) {
    return (c & 0x00FFFFFFu) == 0x00FF00FFu;
}

enum class DrawMode { transparent, opaque };
enum class BoxKind { outline, filled };

// Opens (or re-opens) the screen: both pages black, page 0 work and visible page.
// width/height/depth/pages are always 640/480/32/2; fullscreenFlag 1 asks for full
// screen, anything else a window. Images survive a re-open. Falls back to a window when
// full screen cannot be had. False when there is no display at all (the window could not be
// made: the backend has said why); the program cannot go on, and its caller ends it.
bool openScreen(int width, int height, int depth, int pages, int fullscreenFlag);
// Work page receives all drawing; visible page is what the window shows. Pages are 0 or 1.
void setPages(int workPage, int visiblePage);
// Copies the whole work page onto the visible page and presents it.
void copyPage();
// Fills the work page with opaque black and puts the text cursor at row 1, column 1.
void clearPage();
// The colour of a work-page pixel; 0xFFFFFFFF outside the page.
std::uint32_t readPixel(int x, int y);
// An outlined or filled box with corners (x1, y1) and (x2, y2), both included, cut at the
// page's edges. The colour is written unchanged.
void drawBox(int x1, int y1, int x2, int y2, std::uint32_t colour, BoxKind kind);

// Draws the BMP file at `path` onto the work page with its top-left pixel at (0, 0).
// Returns 0 when the whole picture was drawn; non-zero when the file cannot be opened,
// is not a form we accept (nothing drawn), or ends early (the rows read so far are drawn).
int loadBitmap(const std::string& path);
// The decoder behind loadBitmap: a pure function of the bytes, safe for any input.
// Draws onto `page` (pageWidth x pageHeight pixels, row-major).
int decodeBitmap(std::span<const std::uint8_t> bytes, std::uint32_t* page, int pageWidth, int pageHeight);

// Read-only view of a page, for tests and tools. Page 0 or 1.
const std::uint32_t* pagePixels(int page);
int workPage();
int visiblePage();

// ---------------------------------------------------------------- 2. images
// A handle to an image. A default handle, a released image or a handle from before a
// release never draws anything: the slot's generation no longer matches.
struct Image {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    friend bool operator==(const Image&, const Image&) = default;
};

// A new width x height image, every pixel the key colour 0xFFFF00FF.
Image createImage(int width, int height);
// A new width x height image, every pixel the given colour.
Image createFilledImage(int width, int height, std::uint32_t colour);
// A new width x height image holding these pixels (row-major, width x height of them).
Image createImageFrom(int width, int height, std::span<const std::uint32_t> pixels);
// Releases the image; the handle is reset. Releasing a stale handle does nothing.
void destroyImage(Image& image);
// Draws the BMP file at `path` onto the image with its top-left pixel at (0, 0), cut at the
// image's edges: the image ends up with exactly the pixels loadBitmap would leave in that
// corner of a page holding the image, without touching the pages. Same result as
// loadBitmap; a stale image draws nothing and gives a result other than 0.
int loadBitmapIntoImage(const std::string& path, Image image);
// Copies the work-page rectangle (x1, y1)-(x2, y2), corners included, into the image,
// which takes the rectangle's size. A rectangle not wholly on the page captures nothing.
void captureImage(int x1, int y1, int x2, int y2, Image image);
// Draws the image with its top-left corner at (x, y), cut at the page's edges. Transparent
// mode skips key-coloured pixels; opaque mode writes every pixel. A stale image draws nothing.
void drawImage(int x, int y, Image image, DrawMode mode);

bool imageAlive(Image image);
int imageWidth(Image image);   // 0 for a stale image
int imageHeight(Image image);  // 0 for a stale image
// The image's pixels, row-major; empty for a stale image.
std::span<const std::uint32_t> imagePixels(Image image);
// How many images are alive now (for leak checks).
int liveImageCount();

// ---------------------------------------------------------------- 3. built-in 8x8 text
// Every character of the built-in text is one cell of this many pixels square.
constexpr int kBuiltinTextCell = 8;
// Moves the text cursor to (row, column), both counted from 1, then printLine.
void printAt(int row, int column, const std::string& text);
// Draws the text at the cursor, white on black 8x8 cells, then moves the cursor to
// column 1 of the next row.
void printLine(const std::string& text);

// ---------------------------------------------------------------- 4. mouse
// The program-wide mouse state, written by readMouse. All three are -1 when the pointer
// is not over the page or the window is not the active one. Button bits: 1 left, 2 right,
// 4 middle.
struct MouseState {
    std::int32_t mouseX = -1;
    std::int32_t mouseY = -1;
    std::int32_t mouseButtons = -1;
};
extern MouseState mouse;

// mouseButtons with the left button alone down: what every screen takes as a click.
constexpr std::int32_t kLeftButtonAlone = 1;

void readMouse();

// Since the last readMouse: the pointer is a finger on a touch screen, not a mouse. A finger
// has no hover and no pointer of its own: it is on a target while it touches it, and its
// tap is the left button alone, seen by one readMouse where the finger lifted.
bool pointerIsFinger();
// The finger is on the screen (in the readMouse that sees its tap as well).
bool fingerTouching();
// Where the finger came down, in page pixels (-1 when it came down off the page).
int fingerDownX();
int fingerDownY();
// Moves the system pointer to page pixel (x, y); visibility 0 hides the system pointer
// over the window.
void setMouse(int x, int y, int visibility);

// ---------------------------------------------------------------- 5. keys
constexpr int kScanEscape = 1;
constexpr int kScanBackspace = 14;
constexpr int kScanEnter = 28;
constexpr int kKeyBufferSize = 15;
// What readKey returns for the window's close button.
inline const std::string closeKey = std::string("\xFF") + "k";

// True while the key with this PC scan code is held.
bool keyDown(int scanCode);
// Takes the oldest key from the buffer: "" when none; one byte for a typed character
// (8 Backspace, 13 Enter, 27 Escape); "\xFF" + code for a key without a character;
// closeKey for the close button.
std::string readKey();
// Takes every copy of `key` out of the buffer, keeping the others in their order: a key
// that has acted leaves no typed character (nor those of its auto-repeat) behind it.
void dropTypedKey(const std::string& key);
// Who pressed the key with this scan code last: 0 the keyboard, else a gamepad's place
// among those connected now (1 the first connected, 2 the second).
int keyPressedBy(int scanCode);
// How many gamepads are connected now.
int gamepadCount();
// The keys typed so far no longer cut the next pause short; they stay in the buffer (the
// close button's key among them) for whoever reads keys next.
void passOverTypedKeys();
// Takes the oldest file dropped on the window: its path on this system, "" when none. Only a
// screen that takes files looks; the others leave drops to be forgotten.
std::string takeDroppedFile();
// Forgets every file dropped so far (a screen that takes files does so as it opens).
void forgetDroppedFiles();

// ---------------------------------------------------------------- 6. time and random
// Waits ms milliseconds. From 100 ms on, a key typed before or during the wait cuts it
// short (checked every 50 ms); the key stays in the buffer. True when a key cut it short.
bool pause(int ms);
// Waits exactly ms milliseconds; keys are not looked at.
void pauseFixed(int ms);

// Sleeping instead of polling. A screen that waits for the player polls the input every few
// milliseconds, but between two polls only input can change what the next poll finds: the
// pointer moving, a button or key going down or up, a key typed, the window gaining or losing
// focus or asked to close. These sleep until such input comes, at no cost while nothing does
// (the window system wakes them; a request to end the program is obeyed at once, as in every
// poll). Timed waits keep their own clock: pauseFixed sleeps its time, and pause sleeps
// between the looks for a typed key, ending at the look after a key as it always did.
//
// Which loops sleep: the frames of the title screen, the options, the gallery once its slide
// is over, the two match screens and the text field (idleUntilInput); the credits and every
// named wait for a button or a key (waitForInput); a message shown for a while or until a
// click or a key ("Not Enough Wrestlers!") sleeps until input or its time is up
// (waitForInputUntil). A frame that moves by itself (the gallery's slide) keeps its fixed
// frame pause.
//
// Sleeps until input comes that the reads since the last wait (readMouse, keyDown, readKey)
// did not see; returns at once when some already has. The loops that wait for a button or a
// key to go up or down call it between two rounds of reads.
void waitForInput();
// waitForInput, but no later than the clock reads atMs (millisecondsNow).
void waitForInputUntil(double atMs);
// The clock the waits keep, in milliseconds: steady, from an arbitrary start.
double millisecondsNow();
// The same at the end of a frame of a screen whose next frame can differ from this one only
// through input, and only when this frame changed nothing: it waited for nothing else (took
// no click, ran no other screen), the page just shown is the page shown before it, and no
// input came since the frame's first read. Otherwise returns at once.
// A screen that moves by itself (a slide, a countdown kept in frames) must not call it while
// it moves.
void idleUntilInput();
double secondsNow();
void seedRandom(double seed);
double randomUnit();  // [0, 1)
// 1 to n, each equally likely; one generator value per call. n must be 1 or more.
std::int32_t randomUpTo(std::int32_t n);

// Safe from any thread: a message from the network has arrived, so the game's thread stops
// waiting for input now (or, when it is not waiting, does not start its next wait) and looks.
void wakeFromAnyThread();

// ---------------------------------------------------------------- 7. files, ending
// The game names files "folder\name"; this gives the path for this platform.
std::string mapPath(const std::string& gamePath);
// The largest file readWholeFile takes unless told otherwise: 256 MiB. Callers that know
// what they can use pass a smaller limit (kMaxPictureFileSize, the data files' own).
constexpr std::int64_t kMaxReadableFileSize = std::int64_t{256} << 20;
// The largest picture anything can show is a whole page: 640 x 480 at 32 bits, behind the
// longest file and information headers and a full colour table.
constexpr std::int64_t kMaxPictureFileSize = std::int64_t{kPageWidth} * kPageHeight * 4 + 14 + 124 + 256 * 4;

// Which file a path stood for at one moment: a file replaced (renamed over), rewritten or
// cut changes its stamp. Two stamps of a path that did not exist are equal.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of the file a path leads to now (links followed); exists is false when there
// is nothing there or it cannot be looked at.
FileStamp fileStampOf(const std::string& gamePath);
// True when both paths lead to one and the same existing file (links followed).
bool sameFile(const std::string& gamePath1, const std::string& gamePath2);
// True when something is there under the path (a file, a folder, a link, even a broken one).
bool pathTaken(const std::string& gamePath);

// Reads a whole regular file of at most maxBytes bytes. False, with `out` empty, when it
// cannot be opened or read, is not a regular file (a folder, a named pipe, a device), is
// bigger (before a byte of it is read), or changes while it is read. `stamp`, when given,
// receives the stamp of the file whose bytes were read.
bool readWholeFile(const std::string& gamePath, std::vector<std::uint8_t>& out,
                   std::int64_t maxBytes = kMaxReadableFileSize, FileStamp* stamp = nullptr);
// Writes a whole file through a temporary file beside it (always created new, its name
// unique to this process: "name.PID.new") renamed over the old one: at every moment, a power
// cut included, the file holds either the old bytes or the new ones. The file keeps its
// permission bits; a symbolic link stays a link and its target is written. Only a regular
// file (or none) is ever replaced: a device, a pipe or a socket under the name, or at the
// end of its links, makes the write fail. Nothing outside the game folder (the working
// folder, by its real path) is ever written: a path whose links or folders lead out of it
// makes the write fail. Every file the game writes goes through here, under a DataLock
// (writeDataFile in roster/records.h does both). False on failure, with the file as it was.
bool writeWholeFile(const std::string& gamePath, std::span<const std::uint8_t> bytes);
// Removes the temporary files that writes cut short (a crash, a kill) left beside the file,
// whichever copy of the game made them; nothing when the file leads out of the game folder. Only while holding the data
// lock: another copy's temporary is live while it holds it.
void removeInterruptedWrite(const std::string& gamePath);
// Writes a new file as writeWholeFile does (temporary file, sync, then the name), but never
// over anything: false, with nothing written, when the name is taken, even by a file another
// process makes at the same moment.
bool writeNewFile(const std::string& gamePath, std::span<const std::uint8_t> bytes);
// Removes a regular file of the game's own (never a folder, a link's target or a device);
// true when it is gone.
bool removeGameFile(const std::string& gamePath);

// The data lock: an advisory lock (flock) on a lock file, which every copy of the game
// holds across each read-modify-write of its data files, so that two copies on one folder
// never write over each other's changes. Taken for as long as the object lives; nested
// locks in one process share the first one.
class DataLock {
  public:
    // Waits for the lock up to a few seconds, less when the system asks the program to end
    // meanwhile. A lock file that cannot be written is locked through a read-only descriptor;
    // where no descriptor can be had at all (a link or anything outside the game folder at
    // its name, a read-only folder without one), the lock is not held: change nothing then.
    explicit DataLock(const std::string& lockGamePath);
    ~DataLock();
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    // False when another copy kept the lock for the whole wait, or there is no lock file.
    bool held() const { return held_; }

  private:
    bool held_ = false;
};

// What a way back (a page's Back control, the browser's back button) does on the screen
// shown now, for input without a keyboard: nothing (the main menu, where Escape ends the
// game), Escape (the screen leaves on it), or a left click (a screen that waits for one and
// takes no key).
enum class WayBack { none, escape, leftClick };

// Tells the page what the screen shown now offers, for input without a keyboard: a way
// back (the screen leaves on Escape; not the main menu, where Escape ends the game; a left
// click on a screen that waits for one alone), and a text field waiting for typed keys. A
// window with a keyboard needs neither. offeredWayBack is the way back offered last.
void offerWayBack(WayBack way);
WayBack offeredWayBack();
void wantTypedText(bool wanted);
// The screen takes a picture file now (the add form's picture step): a page without a file
// system of its own offers a control to choose one, whose choice comes as a dropped file.
void wantPicture(bool wanted);

// What runs when the system asks the program to end (SIGTERM, SIGINT, a logout). The
// facility calls it from whichever poll of the input first sees the request (readMouse,
// keyDown, readKey and every pause), so that the request is obeyed on every screen and in
// every wait, not only where a screen takes the close button. The handler should not
// return; if it does, the request counts as handled. nullptr takes the handler away.
void onTerminationRequest(void (*handler)());

// The one way out of the program. On the window it closes everything and exits; on the
// headless double it throws ProgramExit so that a test sees the status.
[[noreturn]] void endProgram(int status);

struct ProgramExit {
    int status;
};

// ---------------------------------------------------------------- 8. what the screen says
// For a screen reader: every text drawn on the work page is noted (drawText does it), the
// notes go with clearPage, and copyPage hands the line composed of them (spokenLine in
// speech.h) to the backend whenever it is not the line handed over last, so that a screen
// is said once when it comes and again only when its words change. A page with no text says
// nothing, and the next page with words is said afresh.
void noteShownText(int x, int y, const std::string& text);
// While false, drawn texts are not noted: a field's typed text, which a reader echoes itself.
void setTextSpoken(bool spoken);

// Puts every piece of the facility's state back to its start-up values (pages, images,
// text cursor, mouse, keys, generator). Keeps the installed backend.
void resetPlatformState();

}  // namespace kb
