// The headless double of the window: a virtual clock and a scripted input timeline.
//
// Pauses advance virtual time and return at once; every poll costs 50 virtual
// microseconds, so even a busy wait moves the clock. Events are scheduled at absolute
// virtual times in milliseconds and applied when the clock reaches them. A wait for events
// moves the clock straight to the next scripted moment; every scripted moment counts as
// input, whatever it does, since a test may change there anything a screen shows. A screen that
// runs past the time limit throws ScriptTimeout instead of hanging the test.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backend.h"

namespace kb {

struct ScriptTimeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HeadlessBackend : public Backend {
  public:
    // --- the script (times in virtual milliseconds from the start) ---
    void at(double ms, std::function<void(InputState&)> change);
    void moveTo(double ms, int x, int y);
    void buttons(double ms, int bits);
    // Left click: press at ms, release holdMs later.
    void click(double ms, int x, int y, double holdMs = 30);
    void keyPress(double ms, int scanCode, const std::string& key);  // held + queued
    void keyRelease(double ms, int scanCode);
    // Press and release of one key: Escape, Enter, Backspace or a character.
    void tapKey(double ms, int scanCode, const std::string& key, double holdMs = 20);
    // A gamepad (by its id) pressing and letting go of one control, or plugged in or out.
    void padTap(double ms, long pad, PadControl control, double holdMs = 20);
    void padStick(double ms, long pad, double x, double y);
    void padConnected(double ms, long pad, bool connected);
    // Types each character of text, one every stepMs.
    void type(double ms, const std::string& text, double stepMs = 30);
    void closeRequest(double ms);
    // A file dropped on the window, by its path.
    void dropFile(double ms, const std::string& path);
    // The system asks the program to end, as SIGTERM or SIGINT does on the window.
    void terminationRequest(double ms);
    void focus(double ms, bool active);
    // Every open from now on finds no display, as a window that cannot be made.
    void refuseDisplay() { refuseDisplay_ = true; }

    double nowMs() const { return static_cast<double>(nowMicros_) / 1000.0; }
    void setTimeLimitMs(double ms) { limitMicros_ = static_cast<std::int64_t>(ms * 1000); }

    // --- what the game showed ---
    std::function<void(const std::uint32_t* page, double ms)> onPresent;
    const std::vector<std::uint32_t>& lastPresented() const { return lastPresented_; }
    int presentCount() const { return presentCount_; }
    // Times the game looked for input or waited for it: what a polling loop spends.
    int wakeCount() const { return wakeCount_; }
    bool fullscreen() const { return fullscreen_; }
    int openCount() const { return openCount_; }
    bool pointerHidden() const { return pointerHidden_; }
    // Whether the game wants typed text now (a field is open), and each change, in order,
    // with its time.
    bool typingWanted() const { return typingWanted_; }
    const std::vector<std::pair<double, bool>>& typingChanges() const { return typingChanges_; }
    // Every line handed to a screen reader, in order, with its time.
    const std::vector<std::pair<double, std::string>>& spoken() const { return spoken_; }

    // --- Backend ---
    Display open(bool fullscreen) override;
    bool present(const std::uint32_t* pixels) override;
    void pumpEvents(InputState& input) override;
    void sleepMs(int ms) override;
    void waitEvents(InputState& input, int ms) override;
    double monotonicMs() override { return nowMs(); }
    double clockSeconds() override { return 1000.0 + nowMs() / 1000.0; }
    void setPointer(int x, int y, bool hidden) override;
    [[noreturn]] void exitProgram(int status) override;
    void wantTypedText(bool wanted) override;
    void speak(const std::string& line) override { spoken_.emplace_back(nowMs(), line); }

  private:
    void advance(std::int64_t micros);

    std::int64_t nowMicros_ = 0;
    std::int64_t limitMicros_ = 600'000'000;  // ten virtual minutes
    std::multimap<std::int64_t, std::function<void(InputState&)>> script_;
    std::vector<std::uint32_t> lastPresented_;
    int presentCount_ = 0;
    int wakeCount_ = 0;
    int openCount_ = 0;
    bool fullscreen_ = false;
    bool pointerHidden_ = false;
    bool refuseDisplay_ = false;
    bool typingWanted_ = false;
    std::vector<std::pair<double, bool>> typingChanges_;
    std::vector<std::pair<double, std::string>> spoken_;
};

// Installs a fresh headless backend (after resetPlatformState) and returns it.
HeadlessBackend& installHeadless();

}  // namespace kb
