// The focus rule, the keys that act on it, and a gamepad as the keys it stands for.
#include "ui/focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "test_support.h"

namespace kb {
namespace {

std::string arrowTyped(int scanCode) {
    return std::string(1, '\xFF') + static_cast<char>(scanCode);
}

TEST(StepFocus, MovesWrapsAndStartsFromEitherEnd) {
    struct Case {
        std::int32_t focus;
        std::int32_t count;
        FocusKey key;
        std::int32_t expected;
    };
    const std::vector<Case> cases{
        {0, 5, FocusKey::down, 1}, {0, 5, FocusKey::up, 5},   {1, 5, FocusKey::down, 2}, {3, 5, FocusKey::up, 2},
        {5, 5, FocusKey::down, 1}, {1, 5, FocusKey::up, 5},   {2, 5, FocusKey::act, 2},  {2, 5, FocusKey::left, 2},
        {0, 5, FocusKey::none, 0}, {9, 5, FocusKey::down, 1}, {9, 5, FocusKey::none, 0}, {0, 0, FocusKey::down, 0},
        {1, 1, FocusKey::down, 1}, {1, 1, FocusKey::up, 1},   {-3, 8, FocusKey::up, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stepFocus(c.focus, c.count, c.key), c.expected)
            << "from " << c.focus << " of " << c.count << " key " << static_cast<int>(c.key);
    }
}

class FocusKeyTest : public ::testing::Test {
  protected:
    void SetUp() override { headless_ = &test::freshScreen(); }
    HeadlessBackend* headless_ = nullptr;
};

// Each key is taken on its press, the wait ends with its release, and what it typed (with
// its auto-repeat) is gone from the buffer while other keys stay.
TEST_F(FocusKeyTest, TakesAPressOnceLetGoAndDropsItsCharacters) {
    struct Case {
        int scanCode;
        std::string typed;
        FocusKey expected;
    };
    const std::vector<Case> cases{
        {kScanUp, arrowTyped(kScanUp), FocusKey::up},
        {kScanDown, arrowTyped(kScanDown), FocusKey::down},
        {kScanLeft, arrowTyped(kScanLeft), FocusKey::left},
        {kScanRight, arrowTyped(kScanRight), FocusKey::right},
        {kScanEnter, "\r", FocusKey::act},
        {kScanSpace, " ", FocusKey::act},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        headless_->keyPress(0, c.scanCode, c.typed);
        headless_->at(100, [typed = c.typed](InputState& in) { in.pushKey(typed); });  // auto-repeat
        headless_->at(150, [](InputState& in) { in.pushKey("a"); });
        headless_->keyRelease(300, c.scanCode);
        readKey();  // nothing: the script starts at the first look
        EXPECT_EQ(takeFocusKey(), c.expected);
        EXPECT_GE(headless_->nowMs(), 300);
        EXPECT_EQ(readKey(), "a");
        EXPECT_EQ(readKey(), "");
        EXPECT_EQ(takeFocusKey(), FocusKey::none);
        // The key that acted cuts no pause short.
        EXPECT_FALSE(pause(200));
    }
}

TEST_F(FocusKeyTest, EscapeAndLettersAreNoFocusKeys) {
    headless_->keyPress(0, kScanEscape, "\x1B");
    headless_->keyPress(0, 30, "a");
    pause(1);
    EXPECT_EQ(takeFocusKey(), FocusKey::none);
    EXPECT_TRUE(keyDown(kScanEscape));
    EXPECT_EQ(readKey(), "\x1B");
}

// A gamepad's controls are the keys they stand for: held while down, typed when they go down.
TEST(Gamepad, ControlsStandForKeys) {
    struct Case {
        PadControl control;
        int scanCode;
        std::string typed;
    };
    const std::vector<Case> cases{
        {PadControl::south, kScanEnter, "\r"},
        {PadControl::start, kScanEnter, "\r"},
        {PadControl::east, kScanEscape, "\x1B"},
        {PadControl::back, kScanEscape, "\x1B"},
        {PadControl::up, kScanUp, arrowTyped(kScanUp)},
        {PadControl::down, kScanDown, arrowTyped(kScanDown)},
        {PadControl::left, kScanLeft, arrowTyped(kScanLeft)},
        {PadControl::right, kScanRight, arrowTyped(kScanRight)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanCode);
        InputState in;
        in.padControl(5, c.control, true);
        EXPECT_TRUE(in.held[static_cast<std::size_t>(c.scanCode)]);
        ASSERT_EQ(in.keys.size(), 1u);
        EXPECT_EQ(in.keys.front(), c.typed);
        EXPECT_EQ(in.pressedBy[static_cast<std::size_t>(c.scanCode)], 1);
        EXPECT_TRUE(in.takeKeyDown(c.scanCode));
        in.padControl(5, c.control, false);
        EXPECT_FALSE(in.takeKeyDown(c.scanCode));
        EXPECT_EQ(in.keys.size(), 1u);  // nothing typed on the way up
    }
}

TEST(Gamepad, StickHoldsAnArrowPastHalfWayAndLetsGoUnderAThird) {
    struct Step {
        double x;
        double y;
        bool left;
        bool right;
        bool up;
        bool down;
    };
    const std::vector<Step> steps{
        {0.4, 0, false, false, false, false},  {0.6, 0, false, true, false, false},
        {0.4, 0, false, true, false, false},   {0.3, 0, false, false, false, false},
        {-0.9, 0.7, true, false, false, true}, {0, -0.8, false, false, true, false},
        {0, 0, false, false, false, false},
    };
    InputState in;
    std::size_t typed = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.x << ", " << s.y);
        in.padStick(1, s.x, s.y);
        for (const int scan : {kScanLeft, kScanRight, kScanUp, kScanDown}) in.takeKeyDown(scan);
        EXPECT_EQ(in.takeKeyDown(kScanLeft), s.left);
        EXPECT_EQ(in.takeKeyDown(kScanRight), s.right);
        EXPECT_EQ(in.takeKeyDown(kScanUp), s.up);
        EXPECT_EQ(in.takeKeyDown(kScanDown), s.down);
        EXPECT_GE(in.keys.size(), typed);
        typed = in.keys.size();
    }
    // One typed arrow per time the stick went past half way: right, left, down, up.
    EXPECT_EQ(typed, 4u);
}

// Pads count in the order they came; one pulled out lets go of what it held, and the other
// moves up; a key held by two controls stays held until both are up.
TEST(Gamepad, HotPlugAndPlaces) {
    InputState in;
    in.padConnected(30);
    in.padConnected(40);
    in.padConnected(30);
    EXPECT_EQ(in.padCount(), 2);
    in.padControl(40, PadControl::down, true);
    EXPECT_EQ(in.pressedBy[kScanDown], 2);
    in.padControl(30, PadControl::south, true);
    in.padControl(30, PadControl::start, true);
    EXPECT_EQ(in.pressedBy[kScanEnter], 1);
    in.padControl(30, PadControl::south, false);
    in.takeKeyDown(kScanEnter);
    EXPECT_TRUE(in.takeKeyDown(kScanEnter));
    in.padRemoved(30);
    in.takeKeyDown(kScanEnter);
    EXPECT_FALSE(in.takeKeyDown(kScanEnter));
    EXPECT_EQ(in.padCount(), 1);
    in.padControl(40, PadControl::up, true);
    EXPECT_EQ(in.pressedBy[kScanUp], 1);
    in.padRemoved(99);  // never connected: nothing happens
    EXPECT_EQ(in.padCount(), 1);
    // A key from the keyboard is the keyboard's.
    in.pressKey(kScanUp);
    EXPECT_EQ(in.pressedBy[kScanUp], 0);
}

}  // namespace
}  // namespace kb
