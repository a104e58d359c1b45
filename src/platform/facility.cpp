// The facility's state, the input state's bookkeeping, the backend and the way out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/backend.h"
#include "platform/facility_state.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace kb {

// Keeps the one Facility and turns the events a backend reports into state that polled reads can
// consume. pump() lets the backend push keys, buttons, drops and pad moves into InputState, then
// takeInNews() counts pointer and focus changes and may run the termination handler. What changes
// the input also raises `changes`, the counter that the waits compare. A press stays visible until
// a take call has seen it, so a tap shorter than the gap between two polls is still noticed. The
// backend lives outside the Facility, so resetting the state leaves it installed.
MouseState mouse;

namespace {

// The installed backend is never torn down by the clean-up of exit(): when the X server has
// gone, Xlib ends the program from inside a poll, and closing the window then would wait
// for ever on the dead connection (a game spinning with no window). The program's own way
// out closes the backend itself (endProgram).
std::unique_ptr<Backend>& installedBackend() {
    // Only a raw pointer is static, so exit() finds no destructor here that would destroy the
    // backend.
    static auto* const b = new std::unique_ptr<Backend>();
    return *b;
}

}  // namespace

namespace detail {

Facility& facility() {
    static Facility f;
    return f;
}

// Fetch this again after the work page changes or resetPlatformState() runs: the pointer belongs
// to the vector that was the work page at the time of the call.
std::uint32_t* work() {
    return facility().pages[facility().work].data();
}

// The generation must match as well as the index, because a slot can be reused and an old handle
// would otherwise name the new picture.
ImageSlot* slotOf(Image image) {
    auto& images = facility().images;
    if (image.slot == 0 || image.slot >= images.size()) return nullptr;
    ImageSlot& slot = images[image.slot];
    if (!slot.alive || slot.generation != image.generation) return nullptr;
    return &slot;
}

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
        // The handler runs once per installation, so it has to be installed again to hear a second
        // request. While none is installed the request stays set, and a handler installed later
        // gets it at the next pump.
        f.terminationHandler = nullptr;
        f.input.terminationAsked = false;
        handler();
    }
}

void pump() {
    if (hasBackend()) backend().pumpEvents(facility().input);
    takeInNews();
}

void noteRead() {
    Facility& f = facility();
    // Later reads keep the first mark, so a change arriving between two reads still counts as new
    // for the next wait.
    if (f.readSinceWait) return;
    f.readSinceWait = true;
    f.changesAtFirstRead = f.input.changes;
}

}  // namespace detail

using namespace detail;

InputState& facilityInput() {
    return facility().input;
}

namespace {

// More than the longest text a field takes, so that a paste into it is never cut short here.
constexpr std::size_t kMostKeysWaiting = 8192;

}  // namespace

// Once keys are waiting, a new one joins behind them to keep the typing order, and is dropped if
// that queue is full. With nothing waiting, a full buffer loses its oldest key instead.
void InputState::pushKey(const std::string& key) {
    if (!keysWaiting.empty()) {
        if (keysWaiting.size() < kMostKeysWaiting) keysWaiting.push_back(key);
    } else {
        if (static_cast<int>(keys.size()) >= kKeyBufferSize) keys.pop_front();
        keys.push_back(key);
    }
    keyTyped = true;
    ++changes;
}

void InputState::refillKeys() {
    while (!keysWaiting.empty() && static_cast<int>(keys.size()) < kKeyBufferSize) {
        keys.push_back(std::move(keysWaiting.front()));
        keysWaiting.pop_front();
    }
}

void InputState::pushDrop(const std::string& path) {
    if (drops.size() >= 4) drops.pop_front();
    drops.push_back(path);
    keyTyped = true;  // a drop is input for the waits as a key is
    ++changes;
}

// Stores the code as a single byte, so 0xE9 becomes a one-byte key; control codes, 0x7F and codes
// above 0xFF are ignored. Unlike pushKey(), a full buffer starts the waiting queue here, so long
// pasted text does not push out its own beginning.
void InputState::pushCharacter(long code) {
    if (code < 0x20 || code > 0xFF || code == 0x7F) return;
    std::string key(1, static_cast<char>(code));
    if (static_cast<int>(keys.size()) >= kKeyBufferSize && keysWaiting.empty()) {
        keysWaiting.push_back(std::move(key));
        keyTyped = true;
        ++changes;
        return;
    }
    pushKey(key);
}

// Returns the code and the bytes used, or -1 and the bytes to skip. For C3 A9 the lead byte gives
// 3, and (3 << 6) | 0x29 is 233, with length 2. Empty text gives code 0 and length 1.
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
        // The closing zero fails this test too, so a sequence cut short never reads past the end
        // of the text.
        if ((p[i] & 0xC0) != 0x80) return {-1, i};
        code = (code << 6) | (p[i] & 0x3F);
    }
    return {code, length};
}

void InputState::pressKey(int scanCode) {
    if (scanCode <= 0 || scanCode > 255) return;
    const auto i = static_cast<std::size_t>(scanCode);
    held[i] = true;
    pressedBy[i] = 0;
    unseenPress_[i] = true;
    // A new press cancels a release still waiting, or the next take would let go of a key that is
    // down again.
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

// Reports the key, then carries out a release that was held back. Press and release between two
// polls give true on the first call and false on the second.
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

// An unknown id gets a new entry at the end, so a control reported before padConnected() still
// works.
InputState::Pad& InputState::padOf(long id) {
    for (Pad& pad : pads_) {
        if (pad.id == id) return pad;
    }
    pads_.push_back(Pad{id, {}, 0});
    return pads_.back();
}

void InputState::padConnected(long id) {
    padOf(id);
}

void InputState::padRemoved(long id) {
    for (auto it = pads_.begin(); it != pads_.end(); ++it) {
        if (it->id != id) continue;
        for (int scan = 1; scan < 256; ++scan) {
            if (it->holds[static_cast<std::size_t>(scan)] > 0) releaseKey(scan);
        }
        pads_.erase(it);
        return;
    }
}

// Counts holds because two controls can share a key: with south and start both down Enter stands
// at 2, and only the second release lets it go. A release at 0 is ignored.
void InputState::padHold(Pad& pad, int scanCode, bool down) {
    int& holds = pad.holds[static_cast<std::size_t>(scanCode)];
    if (down) {
        ++holds;
        pressKey(scanCode);
        int place = 1;
        for (const Pad& other : pads_) {
            if (&other == &pad) break;
            ++place;
        }
        // Must follow pressKey(), which sets this to 0; pads count from 1 in the order of the
        // list.
        pressedBy[static_cast<std::size_t>(scanCode)] = place;
        // Typed as the keyboard's key types it (27 for Escape, so that it cancels a field).
        if (const GameKey* key = keyWithScanCode(scanCode)) pushKey(typedBy(*key));
    } else if (holds > 0 && --holds == 0) {
        releaseKey(scanCode);
    }
}

void InputState::padControl(long id, PadControl control, bool down) {
    int scan = 0;
    switch (control) {
        case PadControl::south:
        case PadControl::start:
            scan = kScanEnter;
            break;
        case PadControl::east:
        case PadControl::back:
            scan = kScanEscape;
            break;
        case PadControl::up:
            scan = kScanUp;
            break;
        case PadControl::down:
            scan = kScanDown;
            break;
        case PadControl::left:
            scan = kScanLeft;
            break;
        case PadControl::right:
            scan = kScanRight;
            break;
    }
    padHold(padOf(id), scan, down);
}

void InputState::padStick(long id, double stickX, double stickY) {
    constexpr double kHoldFrom = 0.5;
    constexpr double kLetGoUnder = 1.0 / 3.0;
    struct Direction {
        int bit;
        int scan;
        double along;
    };
    Pad& pad = padOf(id);
    for (const Direction& d : {Direction{1, kScanLeft, -stickX}, Direction{2, kScanRight, stickX},
                               Direction{4, kScanUp, -stickY}, Direction{8, kScanDown, stickY}}) {
        const bool holding = (pad.stick & d.bit) != 0;
        if (!holding && d.along > kHoldFrom) {
            pad.stick |= d.bit;
            padHold(pad, d.scan, true);
        } else if (holding && d.along < kLetGoUnder) {
            pad.stick &= ~d.bit;
            padHold(pad, d.scan, false);
        }
    }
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

// Turns a full button mask into single presses and releases: with 1 held, a mask of 2 releases 1
// and presses 2.
void InputState::setButtons(int bits) {
    for (int bit : {1, 2, 4}) {
        if ((bits & bit) && !(buttons & bit)) pressButton(bit);
        if (!(bits & bit) && (buttons & bit)) releaseButton(bit);
    }
}

int InputState::takeButtons() {
    // Copied before the waiting releases are applied, so a quick click is returned once and is
    // gone at the next call.
    const int seen = buttons;
    if (buttonReleasesWaiting_ != 0) ++changes;  // the next poll sees the buttons up
    buttons &= ~buttonReleasesWaiting_;
    buttonReleasesWaiting_ = 0;
    unseenButtons_ = 0;
    return seen;
}

// Drops the waiting releases as well, so nothing held survives. Pads stay listed with their counts
// at 0, which makes a later release of a control harmless; typed keys stay queued.
void InputState::releaseAll() {
    held.fill(false);
    unseenPress_.fill(false);
    releaseWaiting_.fill(false);
    buttons = 0;
    unseenButtons_ = 0;
    buttonReleasesWaiting_ = 0;
    for (Pad& pad : pads_) {
        pad.holds.fill(0);
        pad.stick = 0;
    }
    ++changes;
}

void installBackend(std::unique_ptr<Backend> b) {
    installedBackend() = std::move(b);
}
// Needs an installed backend; check hasBackend() first.
Backend& backend() {
    return *installedBackend();
}
bool hasBackend() {
    return installedBackend() != nullptr;
}
void failNextWrites(int count) {
    facility().failingWrites = count;
}

void offerWayBack(WayBack way) {
    facility().wayBack = way;
    if (hasBackend()) backend().offerWayBack(way);
}

WayBack offeredWayBack() {
    return facility().wayBack;
}

void wantTypedText(bool wanted) {
    if (hasBackend()) backend().wantTypedText(wanted);
}

void wantPicture(bool wanted) {
    if (hasBackend()) backend().wantPicture(wanted);
}

void onTerminationRequest(void (*handler)()) {
    facility().terminationHandler = handler;
}

void endProgram(int status) {
    if (hasBackend()) backend().exitProgram(status);
    // Reached without a backend, or if exitProgram() returns.
    std::exit(status);
}

void resetPlatformState() {
    facility() = Facility{};
    mouse = MouseState{};
}

}  // namespace kb
