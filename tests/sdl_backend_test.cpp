// The real SDL window inside Xvfb, driven by xdotool: what it shows and what input it reports.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "pause_kinds.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "test_support.h"
#include "x11_shots.h"

namespace kb {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u;
const char* kTitle = "KB backend test";

using test::everyPauseKind;
using test::PauseKind;
using test::run;
using test::screenshot;
using test::Shot;

using test::sh;

// Polls the facility until the condition holds or five seconds have passed: with the whole
// test set running beside it, an X server busy with other windows was seen to hand over a
// press more than a second late.
template <typename Condition>
bool waitFor(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        readMouse();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class RealWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // SDL drops a press that it handles within 10 ms of the window's gaining focus (the
        // click that activates a window). Under the whole test set the window manager's focus
        // and the first press were seen to arrive together, and that press was lost. These
        // cases are about where presses land, not about focus: SDL reads the hint from the
        // environment, and the game itself keeps SDL's default.
        setenv("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1", 1);
        resetPlatformState();
        installBackend(makeSdlBackend(kTitle));
        openScreen(640, 480, 32, 2, 0);
        setPages(1, 0);
        window_ = test::windowOf(getpid(), kTitle);
        std::system(("xdotool windowactivate --sync " + window_ + " >/dev/null 2>&1").c_str());
        setMouse(0, 0, 0);
    }

    // Draws a red box at (100, 100)-(199, 149) and shows it.
    static void showRedBox() {
        clearPage();
        drawBox(100, 100, 199, 149, kRed, BoxKind::filled);
        copyPage();
    }

    static inline std::string window_;
};

TEST_F(RealWindow, ShowsTheCopiedPageAtItsOwnSize) {
    ASSERT_FALSE(window_.empty());
    showRedBox();
    Shot shot = screenshot(window_);
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    EXPECT_EQ(shot.at(100, 100), kRed);
    EXPECT_EQ(shot.at(199, 149), kRed);
    EXPECT_EQ(shot.at(200, 149), kBlack);
    EXPECT_EQ(shot.at(99, 100), kBlack);
}

TEST_F(RealWindow, PointerAndButtonsArriveInPagePixels) {
    sh("xdotool mousemove --window " + window_ + " 300 200");
    ASSERT_TRUE(waitFor([] { return mouse.mouseX == 300 && mouse.mouseY == 200; }))
        << mouse.mouseX << "," << mouse.mouseY;
    EXPECT_EQ(mouse.mouseButtons, 0);
    sh("xdotool mousedown 1");
    EXPECT_TRUE(waitFor([] { return mouse.mouseButtons == 1; }));
    sh("xdotool mousedown 3");
    EXPECT_TRUE(waitFor([] { return mouse.mouseButtons == 3; }));
    sh("xdotool mouseup 1");
    EXPECT_TRUE(waitFor([] { return mouse.mouseButtons == 2; }));
    sh("xdotool mouseup 3");
    EXPECT_TRUE(waitFor([] { return mouse.mouseButtons == 0; }));
    // Off the window the pointer reads -1 in all three values.
    sh("xdotool mousemove 5 5");
    EXPECT_TRUE(waitFor([] { return mouse.mouseX == -1 && mouse.mouseY == -1 && mouse.mouseButtons == -1; }));
}

TEST_F(RealWindow, KeysAreHeldByScanCodeAndTypedIntoTheBuffer) {
    sh("xdotool mousemove --window " + window_ + " 10 10");
    while (!readKey().empty()) {
    }
    sh("xdotool keydown Escape");
    EXPECT_TRUE(waitFor([] { return keyDown(kScanEscape); }));
    sh("xdotool keyup Escape");
    EXPECT_TRUE(waitFor([] { return !keyDown(kScanEscape); }));
    sh("xdotool type 'aB3 ' && xdotool key Return BackSpace Up");
    std::string typed;
    waitFor([&] {
        std::string key;
        while (!(key = readKey()).empty()) typed += key;
        return typed.size() >= 10;
    });
    EXPECT_EQ(typed, std::string("\x1B") + "aB3 \r\x08\xFF" + "H");
}

// A pad through SDL's game controllers, here one SDL makes itself (a virtual joystick of the
// game-controller kind): its buttons and stick are the keys they stand for, held and typed,
// and it may come and go while the game runs.
TEST_F(RealWindow, AGamepadIsTheKeysItStandsForAndMayComeAndGo) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "KB virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    EXPECT_TRUE(waitFor([] { return gamepadCount() == 1; })) << "the pad was not seen";
    while (!readKey().empty()) {
    }

    const struct {
        SDL_GameControllerButton button;
        int scanCode;
        std::string typed;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, kScanEnter, "\r"},
        {SDL_CONTROLLER_BUTTON_START, kScanEnter, "\r"},
        {SDL_CONTROLLER_BUTTON_B, kScanEscape, "\x1B"},
        {SDL_CONTROLLER_BUTTON_BACK, kScanEscape, "\x1B"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 72, std::string(1, '\xFF') + "\x48"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 80, std::string(1, '\xFF') + "\x50"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 75, std::string(1, '\xFF') + "\x4B"},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 77, std::string(1, '\xFF') + "\x4D"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.scanCode);
        SDL_JoystickSetVirtualButton(pad, b.button, 1);
        EXPECT_TRUE(waitFor([&] { return keyDown(b.scanCode); }));
        EXPECT_EQ(readKey(), b.typed);
        SDL_JoystickSetVirtualButton(pad, b.button, 0);
        EXPECT_TRUE(waitFor([&] { return !keyDown(b.scanCode); }));
        EXPECT_EQ(readKey(), "");
    }
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 30000);
    EXPECT_TRUE(waitFor([] { return keyDown(80); })) << "the stick down is Down";
    // Pulled out while the stick is held: let go of, and the game goes on.
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    EXPECT_TRUE(waitFor([] { return gamepadCount() == 0 && !keyDown(80); }));
}

TEST_F(RealWindow, LargerWindowScalesThePageAndBarsAreOutside) {
    showRedBox();
    sh("xdotool windowsize --sync " + window_ + " 1280 960");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    readMouse();
    copyPage();
    Shot shot = screenshot(window_);
    ASSERT_EQ(shot.width, 1280);
    EXPECT_EQ(shot.at(201, 201), kRed);
    EXPECT_EQ(shot.at(398, 298), kRed);
    EXPECT_EQ(shot.at(402, 298), kBlack);
    sh("xdotool mousemove --window " + window_ + " 600 400");
    EXPECT_TRUE(waitFor([] { return mouse.mouseX == 300 && mouse.mouseY == 200; }))
        << mouse.mouseX << "," << mouse.mouseY;

    // 1000 x 600: the page is 800 x 600 with bars of 100 pixels left and right.
    sh("xdotool windowsize --sync " + window_ + " 1000 600");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    readMouse();  // every frame polls before it shows the page; that is when SDL sees the resize
    copyPage();
    shot = screenshot(window_);
    ASSERT_EQ(shot.width, 1000);
    ASSERT_EQ(shot.height, 600);
    EXPECT_EQ(shot.at(100 + 126, 126), kRed);
    EXPECT_EQ(shot.at(99, 300), kBlack);
    sh("xdotool mousemove --window " + window_ + " 50 300");
    EXPECT_TRUE(waitFor([] { return mouse.mouseX == -1; })) << mouse.mouseX;
    sh("xdotool mousemove --window " + window_ + " 600 300");
    EXPECT_TRUE(waitFor([] { return mouse.mouseX == 400 && mouse.mouseY == 240; }))
        << mouse.mouseX << "," << mouse.mouseY;
    sh("xdotool windowsize --sync " + window_ + " 640 480");
}

TEST_F(RealWindow, FullScreenKeepsImagesAndMapsThePointer) {
    Image img = createImage(10, 10);
    drawBox(0, 0, 9, 9, kRed, BoxKind::filled);
    captureImage(0, 0, 9, 9, img);
    openScreen(640, 480, 32, 2, 1);
    setMouse(0, 0, 0);
    setPages(1, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    readMouse();
    clearPage();
    drawImage(100, 100, img, DrawMode::transparent);
    copyPage();
    Shot shot = screenshot(window_);
    ASSERT_EQ(shot.width, 1600);  // the Xvfb screen
    ASSERT_EQ(shot.height, 1200);
    EXPECT_EQ(shot.at(258, 258), kRed);  // page (103, 103) at scale 2.5
    EXPECT_EQ(shot.at(249, 249), kBlack);
    sh("xdotool mousemove 751 501");
    EXPECT_TRUE(waitFor([] { return mouse.mouseX == 300 && mouse.mouseY == 200; }))
        << mouse.mouseX << "," << mouse.mouseY;
    openScreen(640, 480, 32, 2, 0);
    setPages(1, 0);
    // The window manager gives the window back its size in its own time; a frame polls
    // (and so sees the new size) before it shows the page, as every screen of the game does.
    for (int frame = 0; frame < 20; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        readMouse();
        clearPage();
        drawImage(100, 100, img, DrawMode::transparent);
        drawBox(0, 0, 0, 0, 0xFF000000u + static_cast<std::uint32_t>(frame), BoxKind::filled);
        copyPage();
        shot = screenshot(window_);
        if (shot.width == 640 && shot.at(105, 105) == kRed) break;
    }
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.at(105, 105), kRed);
}

// A key held while the pointer wanders off the window is still held: only the keyboard
// going to another window lets go of it (the key's release may never reach us then).
TEST_F(RealWindow, HeldKeyOutlivesThePointerLeavingButNotTheKeyboardLeaving) {
    sh("xdotool mousemove --window " + window_ + " 10 10");
    sh("xdotool keydown Escape");
    ASSERT_TRUE(waitFor([] { return keyDown(kScanEscape); }));
    sh("xdotool mousemove 1590 1190");
    ASSERT_TRUE(waitFor([] { return mouse.mouseX == -1; }));
    for (int poll = 0; poll < 40; ++poll) {
        readMouse();
        ASSERT_TRUE(keyDown(kScanEscape)) << "let go at poll " << poll;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sh("xdotool keyup Escape");
    EXPECT_TRUE(waitFor([] { return !keyDown(kScanEscape); }));

    sh("xdotool mousemove --window " + window_ + " 10 10");
    sh("xdotool keydown Escape");
    ASSERT_TRUE(waitFor([] { return keyDown(kScanEscape); }));
    sh("xdotool windowminimize --sync " + window_);
    EXPECT_TRUE(waitFor([] { return !keyDown(kScanEscape); })) << "focus went, the key stayed";
    sh("xdotool keyup Escape");
    sh("xdotool windowactivate --sync " + window_ + " >/dev/null 2>&1");
    EXPECT_TRUE(waitFor([] { return !keyDown(kScanEscape); }));
    // The window comes back as the other tests expect it: mapped, exposed and redrawn, which
    // the game's frames see to by polling.
    for (int poll = 0; poll < 30; ++poll) {
        readMouse();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Polls the facility for the given time, as the frames of a screen would.
void pollFor(int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        readMouse();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A minimised window draws nothing, keeps the newest page it is given, and shows that page as
// soon as it is seen again, without waiting for the game's next frame.
TEST_F(RealWindow, AMinimisedWindowDrawsNothingAndShowsTheNewestPageWhenSeenAgain) {
    constexpr std::uint32_t kBlue = 0xFF0000FFu;
    showRedBox();
    sh("xdotool windowminimize --sync " + window_);
    pollFor(300);
    const int drawn = windowDrawCount();
    clearPage();
    drawBox(100, 100, 199, 149, kBlue, BoxKind::filled);
    copyPage();
    pollFor(200);
    EXPECT_EQ(windowDrawCount(), drawn) << "drew while minimised";
    sh("xdotool windowactivate --sync " + window_ + " >/dev/null 2>&1");
    EXPECT_TRUE(waitFor([drawn] { return windowDrawCount() > drawn; }));
    // The window manager maps the window again and the server exposes it a moment later.
    std::uint32_t shown = 0;
    for (int look = 0; look < 20 && shown != kBlue; ++look) {
        pollFor(100);
        shown = screenshot(window_).at(150, 120);
    }
    EXPECT_EQ(shown, kBlue) << "not the newest page";
}

// A button or key held through each kind of pause or wait is still held after it, and one
// pressed and let go inside it is still seen once, pressed, by the next read.
TEST_F(RealWindow, AButtonOrKeyHeldThroughEveryPauseKindStillCounts) {
    showRedBox();
    sh("xdotool mousemove --window " + window_ + " 50 50");
    ASSERT_TRUE(waitFor([] { return mouse.mouseX == 50 && mouse.mouseY == 50; }));
    for (const PauseKind& kind : everyPauseKind()) {
        for (const bool letGo : {false, true}) {
            const std::string name = kind.name + (letGo ? ", let go inside" : ", held through");
            std::thread player([letGo] {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                sh("xdotool mousedown 1 keydown Escape");
                if (letGo) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(40));
                    sh("xdotool mouseup 1 keyup Escape");
                }
            });
            kind.wait();
            player.join();
            pauseFixed(100);
            readMouse();
            EXPECT_EQ(mouse.mouseButtons, 1) << name;
            EXPECT_TRUE(keyDown(kScanEscape)) << name;
            readMouse();
            EXPECT_EQ(mouse.mouseButtons, letGo ? 0 : 1) << name;
            EXPECT_EQ(keyDown(kScanEscape), !letGo) << name;
            sh("xdotool mouseup 1 keyup Escape");
            EXPECT_TRUE(waitFor([] { return mouse.mouseButtons == 0 && !keyDown(kScanEscape); })) << name;
            while (!readKey().empty()) {
            }
        }
    }
}

// SIGTERM and SIGINT reach the game as a request to end, never as the close button's key.
TEST_F(RealWindow, SigtermIsATerminationRequestNotTheCloseKey) {
    while (!readKey().empty()) {
    }
    facilityInput().terminationAsked = false;
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    EXPECT_TRUE(waitFor([] { return facilityInput().terminationAsked; }));
    EXPECT_EQ(readKey(), "");
    facilityInput().terminationAsked = false;
}

TEST_F(RealWindow, CloseButtonOnlyQueuesCloseKey) {
    while (!readKey().empty()) {
    }
    sh("wmctrl -i -c " + window_);
    std::string key;
    waitFor([&] { return !(key = readKey()).empty(); });
    EXPECT_EQ(key, closeKey);
    // The window is still there and still shows what we draw.
    showRedBox();
    Shot shot = screenshot(window_);
    EXPECT_EQ(shot.at(150, 120), kRed);
}

}  // namespace
}  // namespace kb
