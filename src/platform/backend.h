// The small interface through which the facility reaches a real window or the headless double.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kb {

// The controls of a gamepad the game takes, by their place on a standard pad: the south
// button (A, Cross), the east one (B, Circle), Back (Select, Share), Start, and the D-pad.
enum class PadControl { south, east, back, start, up, down, left, right };

// Input as the backend sees it between two polls. The facility owns one and the backend
// updates it in pumpEvents.
struct InputState {
    int x = -1;  // page pixels, -1 when outside the page
    int y = -1;
    int buttons = 0;               // bits 1 left, 2 right, 4 middle
    bool active = true;            // window has mouse and keyboard focus
    std::array<bool, 256> held{};  // by PC scan code
    std::deque<std::string> keys;  // typed keys, oldest first
    // Keys behind a character that came while the buffer was full, oldest first.
    std::deque<std::string> keysWaiting;
    // Files dropped on the window, oldest first, by their paths on this system.
    std::deque<std::string> drops;
    bool keyTyped = false;
    // The system asked the program to end (SIGTERM, SIGINT, a logout). Unlike the close
    // button this is no key: every screen obeys it, see onTerminationRequest.
    bool terminationAsked = false;
    // Counts the changes of this state that a poll could see, so that a wait can sleep until
    // there is something new: every key queued, every press and release, focus lost, and
    // (counted by the facility, which compares them after each pump) every move of the
    // pointer and every change of focus. A poll that leaves something new behind for the
    // next poll (a release that waited for its press to be seen) counts too.
    std::uint64_t changes = 0;
    // The pointer is a finger (a touch screen) rather than a mouse: where the finger came
    // down, and whether it is on the screen now. A tap is the left button pressed and
    // released where the finger lifts (see pointerIsFinger in platform.h).
    bool finger = false;
    bool touching = false;
    int touchX = -1;
    int touchY = -1;

    // Queues one key; the buffer keeps the newest kKeyBufferSize keys. Behind typed
    // characters that wait for room (pushCharacter) it waits too, in its order.
    void pushKey(const std::string& key);
    // Queues a dropped file; a few are kept, the newest.
    void pushDrop(const std::string& path);
    // Queues a typed character by its code point: U+0020 to U+00FF (but DEL) keep their
    // 8-bit code, as the game's text knows only those; anything else is dropped. A character
    // never pushes an older key out: with the buffer full it waits, in order, and goes in as
    // the buffer has room (a phone keyboard puts a whole word or a paste in at once).
    void pushCharacter(long code);
    // Moves what waits into the buffer while it has room; the buffer's reader calls it.
    void refillKeys();

    // A press and its release can both arrive between two polls (a quick tap, a fast
    // click). The release of a press no poll has seen yet waits until one has, so that
    // every press is seen at least once.
    void pressKey(int scanCode);
    void releaseKey(int scanCode);
    bool takeKeyDown(int scanCode);  // what a poll sees; completes a waiting release
    void pressButton(int bit);
    void releaseButton(int bit);
    void setButtons(int bits);  // presses and releases to reach exactly these bits
    int takeButtons();          // what a poll sees; completes waiting releases
    void releaseAll();          // focus lost: nothing is held any more

    // Gamepads, known by the backend's own id for each. A pad stands for keys: the D-pad and
    // the left stick for the arrows, the south button and Start for Enter, the east button
    // and Back for Escape, each held while it is and typed when it goes down (13, 27, or
    // "\xFF" and the arrow's code), so that every screen takes it as it takes the keyboard.
    // Connecting and removing a pad changes nothing else: whatever it held is let go.
    void padConnected(long id);
    void padRemoved(long id);
    // A control went down or up; a pad not seen before counts as connected now.
    void padControl(long id, PadControl control, bool down);
    // The left stick, each axis from -1 to 1 (down and right positive): past half way it
    // holds that arrow, and lets go of it back under a third of the way.
    void padStick(long id, double stickX, double stickY);
    // Pads connected now.
    int padCount() const { return static_cast<int>(pads_.size()); }
    // Who pressed each key last: 0 the keyboard, else the pad's place among those connected,
    // 1 for the first connected.
    std::array<int, 256> pressedBy{};

  private:
    struct Pad {
        long id = 0;
        std::array<int, 256> holds{};  // how many of its controls hold each key
        int stick = 0;                 // the arrows the stick holds, one bit each
    };
    Pad& padOf(long id);
    void padHold(Pad& pad, int scanCode, bool down);
    std::vector<Pad> pads_;

    std::array<bool, 256> unseenPress_{};
    std::array<bool, 256> releaseWaiting_{};
    int unseenButtons_ = 0;
    int buttonReleasesWaiting_ = 0;
};

// What an open of the display gave.
enum class Display { none, window, fullScreen };

class Backend {
  public:
    // How long a backend that cannot wait for events sleeps between two looks.
    static constexpr int kShortestNapMs = 10;

    virtual ~Backend() = default;
    // Opens or re-opens the display and says what the game has to draw on. A backend that
    // cannot make its display at all says why on standard error and returns none; ending
    // the program is left to the game.
    virtual Display open(bool fullscreen) = 0;
    // Shows a 640 x 480 ARGB page. True when it is not the page shown last: a screen whose
    // page stays the same while nothing comes in may sleep until something does.
    virtual bool present(const std::uint32_t* pixels) = 0;
    // Brings the input state up to date.
    virtual void pumpEvents(InputState& input) = 0;
    virtual void sleepMs(int ms) = 0;
    // Whether the system has asked the program to end, looked at while the game waits for
    // something other than input (another copy's data lock). The request stays in `input`
    // for the next poll to obey.
    virtual bool endAsked(InputState& input) {
        pumpEvents(input);
        return input.terminationAsked;
    }
    // Sleeps until the window system has something for the input state, which it then
    // takes in as pumpEvents does, or until ms milliseconds have passed. It may come back
    // sooner, with or without news (the facility looks and waits again). A backend that
    // cannot wait for events naps briefly and pumps.
    virtual void waitEvents(InputState& input, int ms) {
        sleepMs(ms < kShortestNapMs ? ms : kShortestNapMs);
        pumpEvents(input);
    }
    // Milliseconds on a clock that only moves forward, from any origin: the deadlines of the
    // pauses. The headless double keeps its own.
    virtual double monotonicMs() {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double, std::milli>(now).count();
    }
    // Wall-clock seconds, so that every start of the game seeds differently; the headless
    // double keeps a clock of its own.
    virtual double clockSeconds() {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration<double>(now).count();
    }
    // Moves the pointer to page pixel (x, y) and hides or shows the system pointer.
    virtual void setPointer(int x, int y, bool hidden) = 0;
    [[noreturn]] virtual void exitProgram(int status) = 0;
    // Called from any thread when something the game waits for besides input has arrived (a
    // message from the network): a backend that blocks waiting for events wakes up.
    virtual void wake() {}
    // Called after a data file was written whole, so that a backend whose files live
    // elsewhere (the browser's storage) can keep them. Files on a disk need nothing. False
    // when they could not be kept: the write then fails, and the backend has put the data
    // folder back as it was before it.
    virtual bool filesChanged() { return true; }
    // The data lock (DataLock) was taken, or is about to be let go. A backend whose files are
    // shared some other way than through one disk (the tabs of a browser) takes its own lock
    // here and brings the files up to date from where they are kept; files on a disk need
    // nothing more than the lock file.
    virtual void dataLockTaken() {}
    virtual void dataLockReleased() {}
    // What the way back does on the screen shown now; a page for fingers shows its back
    // control only while there is one.
    virtual void offerWayBack(WayBack /*way*/) {}
    // What a screen reader says of the page shown now (see noteShownText); a backend without
    // one has nothing to do.
    virtual void speak(const std::string& /*line*/) {}
    // Whether the game waits for typed text; a page for phones brings up their keyboard.
    virtual void wantTypedText(bool /*wanted*/) {}
    // Whether the game takes a picture file now; a page offers its own way to choose one.
    // The picture chosen comes as a dropped file (InputState::drops).
    virtual void wantPicture(bool /*wanted*/) {}
};

// The facility's own input state, which backends update.
InputState& facilityInput();

// Installs the backend the facility uses from now on.
void installBackend(std::unique_ptr<Backend> backend);
Backend& backend();
bool hasBackend();

// The SDL2 window (only the platform folder sees SDL itself).
std::unique_ptr<Backend> makeSdlBackend(const std::string& windowTitle);

// The character that starts UTF-8 text, as the window system hands typed text over: its code
// point and how many bytes it took. Bytes that are no character give code -1 and the length
// to skip. `text` must end with a zero byte.
struct Utf8Character {
    long code;
    int length;
};
Utf8Character firstUtf8Character(const char* text);

// The page a window shows, so that a game waiting for a click (the same page a hundred
// times a second) costs one comparison instead of an upload.
class ShownPage {
  public:
    // True when `pixels` are not the page shown last; they are the page shown from now on.
    bool changed(const std::uint32_t* pixels);
    // The window was made again: the next page is new, whatever it holds.
    void forget() { valid_ = false; }
    // The page shown last (null before the first), kept for a window that was hidden while
    // pages came and must show the newest at once when it is seen again.
    const std::uint32_t* pixels() const { return valid_ ? page_.data() : nullptr; }

  private:
    std::vector<std::uint32_t> page_;
    bool valid_ = false;
};

// The backend of this build, defined by the one backend file the build links: the SDL2
// window on the desktop, the canvas of the page in the browser. In the browser, making it
// also loads the player's data folder from the browser's storage and enters the game
// folder, so it comes before anything reads a file.
std::unique_ptr<Backend> makeGameBackend(const std::string& windowTitle);

// Test hook of the SDL2 window: how many times it has drawn a page on the screen.
int windowDrawCount();

// Test hook: the next `count` whole-file writes fail as if the disk were full.
void failNextWrites(int count);

}  // namespace kb
