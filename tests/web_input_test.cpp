// The page's events as the game's input (platform/web_input.h), run on the desktop build so
// that the sanitizers see the browser backend's translation.
#include "platform/web_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/platform.h"

namespace kb::web {
namespace {

std::vector<std::string> keysOf(const InputState& in) {
    return {in.keys.begin(), in.keys.end()};
}

TEST(WebInput, KeyPlacesAreScanCodes) {
    const struct {
        const char* code;
        int scanCode;
    } cases[] = {{"Escape", kScanEscape},
                 {"Enter", kScanEnter},
                 {"NumpadEnter", kScanEnter},
                 {"KeyA", 0},  // typed keys go by their text, not their place
                 {"ArrowUp", 72},
                 {"Numpad8", 0},
                 {"F12", 88},
                 {"", 0},
                 {"Lang1", 0},
                 {"escape", 0}};
    for (const auto& c : cases) EXPECT_EQ(scanCodeOf(c.code), c.scanCode) << c.code;
}

TEST(WebInput, KeysHoldTheirPlaceAndTypeWhatTheyType) {
    const struct {
        KeyEvent event;
        int held;                        // scan code held afterwards, 0 for none
        std::vector<std::string> typed;  // what the game's key queue holds
        bool taken;                      // the browser's default is prevented
    } cases[] = {
        {{"Escape", "Escape"}, kScanEscape, {"\x1B"}, true},
        {{"Enter", "Enter"}, kScanEnter, {"\x0D"}, true},
        {{"Backspace", "Backspace"}, 14, {"\x08"}, true},
        {{"KeyA", "a"}, 0, {"a"}, true},
        {{"KeyA", "A"}, 0, {"A"}, true},
        {{"Digit2", "\xC3\xA9"}, 0, {"\xE9"}, true},  // é keeps its Latin-1 code
        {{"KeyE", "\xE2\x82\xAC"}, 0, {}, true},      // € is no character of the game
        {{"ArrowLeft", "ArrowLeft"}, 75, {"\xFF\x4B"}, true},
        {{"ShiftLeft", "Shift"}, 0, {}, true},
        {{"KeyR", "r", true}, 0, {}, false},  // Ctrl+R reloads the page
        {{"F5", "F5"}, 63, {"\xFF\x3F"}, false},
        {{"", "Unidentified"}, 0, {}, false},  // a phone keyboard composing
        {{"KeyA", "Process"}, 0, {}, false},
        {{"Tab", "Tab"}, 15, {}, false},  // Tab moves among the page's controls and the canvas
        {{"Space", " "}, 57, {" "}, true},
        {{"Enter", "Enter", false, false, false, true}, 0, {}, false},  // a focused button's own
        {{"Space", " ", false, false, false, true}, 0, {}, false},
        {{"Escape", "Escape", false, false, false, true}, kScanEscape, {"\x1B"}, true},
        {{"ArrowDown", "ArrowDown", false, false, false, true}, 80, {"\xFF\x50"}, true},
    };
    for (const auto& c : cases) {
        InputState in;
        EXPECT_EQ(keyDown(in, c.event), c.taken) << c.event.code << " " << c.event.key;
        EXPECT_EQ(keysOf(in), c.typed) << c.event.code;
        for (int code = 1; code < 256; ++code) {
            EXPECT_EQ(in.held[code], code == c.held) << c.event.code << " holds " << code;
        }
        keyUp(in, c.event);
        if (c.held > 0) {
            in.takeKeyDown(c.held);  // the poll that sees the press lets its release through
            EXPECT_FALSE(in.held[c.held]) << c.event.code << " is still held after its release";
        }
    }
}

TEST(WebInput, CanvasPointsArePagePixelsAndNothingOutside) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double x, y, width, height;
        int pageX, pageY;
    } cases[] = {
        {0, 0, 640, 480, 0, 0},
        {639.9, 479.9, 640, 480, 639, 479},
        {1279.5, 959.5, 1280, 960, 639, 479},  // two CSS pixels a page pixel
        {100, 75, 320, 240, 200, 150},         // half a CSS pixel a page pixel
        {-0.5, 10, 640, 480, -1, -1},
        {10, -0.5, 640, 480, -1, -1},
        {640, 10, 640, 480, -1, -1},
        {10, 480, 640, 480, -1, -1},
        {10, 10, 0, 480, -1, -1},  // a canvas not laid out
        {10, 10, 640, 0, -1, -1},
        {nan, 10, 640, 480, -1, -1},
        {10, 10, nan, 480, -1, -1},
    };
    for (const auto& c : cases) {
        const PagePoint p = pagePoint(c.x, c.y, c.width, c.height);
        EXPECT_EQ(p.x, c.pageX) << c.x << "," << c.y << " on " << c.width << "x" << c.height;
        EXPECT_EQ(p.y, c.pageY) << c.x << "," << c.y << " on " << c.width << "x" << c.height;
    }
}

TEST(WebInput, MouseButtonsAndLeaving) {
    InputState in;
    in.finger = true;
    EXPECT_TRUE(mouseEvent(in, MouseEvent::down, {10, 20}, 2));
    EXPECT_FALSE(in.finger);
    EXPECT_EQ(in.x, 10);
    EXPECT_EQ(in.y, 20);
    EXPECT_EQ(in.buttons, 2);
    EXPECT_FALSE(mouseEvent(in, MouseEvent::up, {}, 2));
    EXPECT_EQ(in.takeButtons(), 2);  // the press no poll saw yet is seen once
    EXPECT_EQ(in.takeButtons(), 0);
    mouseEvent(in, MouseEvent::down, {1, 1}, 1);
    EXPECT_EQ(in.buttons, 4);
    mouseEvent(in, MouseEvent::down, {1, 1}, 3);  // back and forward buttons are no game buttons
    EXPECT_EQ(in.buttons, 4);
    mouseEvent(in, MouseEvent::leave, {}, 0);
    EXPECT_EQ(in.x, -1);
    EXPECT_EQ(in.y, -1);
}

TEST(WebInput, AFingerTapsWhereItLifts) {
    InputState in;
    touchEvent(in, TouchEvent::start, {100, 200});
    EXPECT_TRUE(in.finger);
    EXPECT_TRUE(in.touching);
    EXPECT_EQ(in.touchX, 100);
    EXPECT_EQ(in.touchY, 200);
    EXPECT_EQ(in.buttons, 0);  // no button while it touches
    touchEvent(in, TouchEvent::move, {300, 210});
    EXPECT_EQ(in.x, 300);
    EXPECT_EQ(in.buttons, 0);
    touchEvent(in, TouchEvent::end, {310, 220});
    EXPECT_FALSE(in.touching);
    EXPECT_EQ(in.x, 310);
    EXPECT_EQ(in.y, 220);
    EXPECT_EQ(in.takeButtons(), 1);  // pressed and released, seen once
    EXPECT_EQ(in.takeButtons(), 0);
    EXPECT_EQ(in.touchX, 100);  // where it came down stays known

    touchEvent(in, TouchEvent::start, {5, 5});
    touchEvent(in, TouchEvent::cancel, {5, 5});
    EXPECT_FALSE(in.touching);
    EXPECT_EQ(in.takeButtons(), 0);  // a cancelled touch taps nothing
}

// A pad's buttons in the standard mapping stand for keys, each change once; the stick for
// the arrows; a pad gone lets go, and one plugged in mid-game just plays.
TEST(WebInput, GamepadsAsTheyArePolled) {
    InputState in;
    Gamepads pads;
    std::vector<PadReading> slots(2);
    pads.update(in, slots);
    EXPECT_EQ(in.padCount(), 0);

    slots[1].connected = true;
    pads.update(in, slots);
    EXPECT_EQ(in.padCount(), 1);
    EXPECT_TRUE(in.keys.empty());

    const struct {
        std::size_t button;
        int scanCode;
        std::string typed;
    } buttons[] = {
        {0, kScanEnter, "\r"}, {9, kScanEnter, "\r"}, {1, kScanEscape, "\x1B"}, {8, kScanEscape, "\x1B"},
        {12, 72, "\xFF\x48"},  {13, 80, "\xFF\x50"},  {14, 75, "\xFF\x4B"},     {15, 77, "\xFF\x4D"},
    };
    for (const auto& b : buttons) {
        in.keys.clear();
        slots[1].pressed[b.button] = true;
        pads.update(in, slots);
        pads.update(in, slots);  // the same reading again changes nothing
        EXPECT_TRUE(in.takeKeyDown(b.scanCode)) << b.button;
        ASSERT_EQ(in.keys.size(), 1u) << b.button;
        EXPECT_EQ(in.keys.front(), b.typed);
        slots[1].pressed[b.button] = false;
        pads.update(in, slots);
        EXPECT_FALSE(in.takeKeyDown(b.scanCode)) << b.button;
    }
    in.keys.clear();
    slots[1].pressed[4] = true;  // a shoulder button: nothing
    pads.update(in, slots);
    EXPECT_TRUE(in.keys.empty());

    slots[1].stickY = 0.8;
    pads.update(in, slots);
    EXPECT_TRUE(in.takeKeyDown(80));
    slots[1].pressed[0] = true;
    pads.update(in, slots);
    // Pulled out: what it held is let go.
    slots[1] = PadReading{};
    pads.update(in, slots);
    EXPECT_EQ(in.padCount(), 0);
    in.takeKeyDown(80);
    in.takeKeyDown(kScanEnter);
    EXPECT_FALSE(in.takeKeyDown(80));
    EXPECT_FALSE(in.takeKeyDown(kScanEnter));
    // Fewer slots than before: the missing ones are pads gone.
    slots[0].connected = true;
    pads.update(in, slots);
    EXPECT_EQ(in.padCount(), 1);
    pads.update(in, std::span<const PadReading>{});
    EXPECT_EQ(in.padCount(), 0);
}

TEST(WebInput, PagePixelsBecomeOpaqueCanvasBytes) {
    const std::uint32_t page[] = {0x00112233u, 0xFFFF0000u, 0x80000000u, 0x12ABCDEFu};
    std::uint32_t canvas[4] = {};
    toCanvasPixels(page, canvas, 4);
    // Little-endian words, so the bytes in memory read R, G, B, A.
    EXPECT_EQ(canvas[0], 0xFF332211u);
    EXPECT_EQ(canvas[1], 0xFF0000FFu);
    EXPECT_EQ(canvas[2], 0xFF000000u);
    EXPECT_EQ(canvas[3], 0xFFEFCDABu);
}

}  // namespace
}  // namespace kb::web
