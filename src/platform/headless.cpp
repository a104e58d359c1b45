// The headless double: virtual time, scripted input, and a record of what was shown.
#include "platform/headless.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/platform.h"

namespace kb {

namespace {
// waitEvents takes this as its smallest step too, so a loop of waits that ask for no time still
// reaches the time limit.
constexpr std::int64_t kPollCostMicros = 50;

// Rounds to the nearest microsecond instead of cutting off: 1.0006 ms is 1000.6 and becomes 1001.
std::int64_t toMicros(double ms) {
    return static_cast<std::int64_t>(std::llround(ms * 1000.0));
}
}  // namespace

// Entries with equal times keep the order they were added in, and a time already past is applied
// at the next advance.
void HeadlessBackend::at(double ms, std::function<void(InputState&)> change) {
    script_.emplace(toMicros(ms), std::move(change));
}

void HeadlessBackend::moveTo(double ms, int x, int y) {
    at(ms, [x, y](InputState& in) {
        in.x = x;
        in.y = y;
    });
}

void HeadlessBackend::buttons(double ms, int bits) {
    at(ms, [bits](InputState& in) { in.setButtons(bits); });
}

// The move is added before the press at the same time, so the press lands at the new place. A
// click at 100 with the default hold releases at 130.
void HeadlessBackend::click(double ms, int x, int y, double holdMs) {
    moveTo(ms, x, y);
    buttons(ms, 1);
    buttons(ms + holdMs, 0);
}

// With an empty key the scan code is held but nothing is queued for readKey.
void HeadlessBackend::keyPress(double ms, int scanCode, const std::string& key) {
    at(ms, [scanCode, key](InputState& in) {
        in.pressKey(scanCode);
        if (!key.empty()) in.pushKey(key);
    });
}

void HeadlessBackend::keyRelease(double ms, int scanCode) {
    at(ms, [scanCode](InputState& in) { in.releaseKey(scanCode); });
}

void HeadlessBackend::tapKey(double ms, int scanCode, const std::string& key, double holdMs) {
    keyPress(ms, scanCode, key);
    keyRelease(ms + holdMs, scanCode);
}

void HeadlessBackend::padTap(double ms, long pad, PadControl control, double holdMs) {
    at(ms, [pad, control](InputState& in) { in.padControl(pad, control, true); });
    at(ms + holdMs, [pad, control](InputState& in) { in.padControl(pad, control, false); });
}

void HeadlessBackend::padStick(double ms, long pad, double x, double y) {
    at(ms, [pad, x, y](InputState& in) { in.padStick(pad, x, y); });
}

void HeadlessBackend::padConnected(double ms, long pad, bool connected) {
    at(ms, [pad, connected](InputState& in) {
        if (connected) {
            in.padConnected(pad);
        } else {
            in.padRemoved(pad);
        }
    });
}

// Compared before the new value is stored, so a repeated call with the same value adds no entry.
void HeadlessBackend::wantTypedText(bool wanted) {
    if (wanted != typingWanted_) typingChanges_.emplace_back(nowMs(), wanted);
    typingWanted_ = wanted;
}

// Only queues keys and holds no scan code. "abc" at 100 with a step of 30 arrives at 100, 130 and
// 160.
void HeadlessBackend::type(double ms, const std::string& text, double stepMs) {
    for (char c : text) {
        at(ms, [c](InputState& in) { in.pushKey(std::string(1, c)); });
        ms += stepMs;
    }
}

void HeadlessBackend::closeRequest(double ms) {
    at(ms, [](InputState& in) { in.pushKey(closeKey); });
}

void HeadlessBackend::dropFile(double ms, const std::string& path) {
    at(ms, [path](InputState& in) { in.pushDrop(path); });
}

void HeadlessBackend::terminationRequest(double ms) {
    at(ms, [](InputState& in) { in.terminationAsked = true; });
}

void HeadlessBackend::focus(double ms, bool active) {
    at(ms, [active](InputState& in) {
        in.active = active;
        // Losing focus lets go of every key, as a real window does.
        if (!active) in.releaseAll();
    });
}

// A refused open is counted too, but leaves the recorded fullscreen state as it was.
Display HeadlessBackend::open(bool fullscreen) {
    ++openCount_;
    if (refuseDisplay_) return Display::none;
    fullscreen_ = fullscreen;
    return fullscreen ? Display::fullScreen : Display::window;
}

bool HeadlessBackend::present(const std::uint32_t* pixels) {
    const std::size_t count = static_cast<std::size_t>(kPageWidth) * kPageHeight;
    // The size test comes first: before the first page the record is empty, and memcmp would read
    // past its end. That first page therefore counts as changed.
    const bool changed = lastPresented_.size() != count ||
                         std::memcmp(lastPresented_.data(), pixels, count * sizeof(std::uint32_t)) != 0;
    lastPresented_.assign(pixels, pixels + count);
    ++presentCount_;
    // Called after the record is updated, so the callback finds this page in lastPresented and in
    // the count.
    if (onPresent) onPresent(pixels, nowMs());
    return changed;
}

// The one place where the clock moves. Due entries act on the shared facility input, which is why
// the callers leave their own input parameter unused.
void HeadlessBackend::advance(std::int64_t micros) {
    nowMicros_ += micros;
    InputState& in = facilityInput();
    while (!script_.empty() && script_.begin()->first <= nowMicros_) {
        // Taken out of the script before it runs, since the change may call at() itself: an entry
        // it adds can sort first, and erasing the first one afterwards would lose it. An added
        // entry that is already due runs in this same loop.
        auto change = std::move(script_.begin()->second);
        script_.erase(script_.begin());
        change(in);
        ++in.changes;
    }
    // Tested after the due entries have run; a clock exactly at the limit still passes.
    if (nowMicros_ > limitMicros_) {
        throw ScriptTimeout("the screen was still running at " + std::to_string(nowMs()) +
                            " virtual ms, past the script's time limit");
    }
}

void HeadlessBackend::pumpEvents(InputState& /*input*/) {
    ++wakeCount_;
    advance(kPollCostMicros);
}

void HeadlessBackend::sleepMs(int ms) {
    if (ms > 0) advance(std::int64_t{ms} * 1000);
}

void HeadlessBackend::waitEvents(InputState& /*input*/, int ms) {
    ++wakeCount_;
    const std::int64_t until = nowMicros_ + std::int64_t{std::max(ms, 0)} * 1000;
    const std::int64_t next = script_.empty() ? until : std::min(until, script_.begin()->first);
    // At 1000 microseconds, a wait of 20 ms with an entry at 6000 advances 5000. An overdue entry
    // or a wait of 0 gives zero or less, which is raised to the cost of a poll so that time still
    // moves.
    advance(std::max(next - nowMicros_, kPollCostMicros));
}

void HeadlessBackend::setPointer(int x, int y, bool hidden) {
    // Takes effect at once, outside the script, and does not raise the input's change count.
    pointerHidden_ = hidden;
    InputState& in = facilityInput();
    in.x = x;
    in.y = y;
}

void HeadlessBackend::exitProgram(int status) {
    // Throwing keeps the promise not to return while the process lives on, and hands the status to
    // whoever catches it.
    throw ProgramExit{status};
}

HeadlessBackend& installHeadless() {
    resetPlatformState();
    auto owned = std::make_unique<HeadlessBackend>();
    // Taken before the pointer is moved away; the object itself stays in place, so the reference
    // holds for as long as the installed backend lives.
    HeadlessBackend& ref = *owned;
    installBackend(std::move(owned));
    return ref;
}

}  // namespace kb
