// The press, the close request, the hit area and the item click every screen shares.
#include "ui/press.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "ui/item_list.h"

namespace kb {
namespace {

// Checks how the pointer state in the global mouse, the lit item in menuHighlight and the text of
// a key decide what counts as a press, a click or a close request. The tests write those globals
// directly and then ask the functions that read them. Since the globals outlive a test, the
// fixture saves mouse beforehand, then puts it back and sets menuHighlight to 1, so no test sees
// the pointer another one left.
class Press : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = mouse; }
    void TearDown() override {
        mouse = saved_;
        menuHighlight = 1;
    }
    MouseState saved_;
};

TEST_F(Press, OnlyTheLeftButtonAloneCounts) {
    struct Case {
        std::int32_t buttons;
        bool press;
    };
    const std::vector<Case> cases = {
        {-1, false},                         // the pointer is off the window
        {0, false},  {1, true}, {2, false},  // right
        {3, false},                          // left and right together
        {4, false},                          // middle
        {5, false},                          // left and middle
    };
    for (const Case& c : cases) {
        mouse.mouseButtons = c.buttons;
        EXPECT_EQ(leftButtonAlone(), c.press) << c.buttons;
    }
}

TEST_F(Press, AnAreaHoldsOnlyWhatIsStrictlyInside) {
    // The bounds themselves are outside: x must be 11 to 29 and y 21 to 39. So {11, 21} and {29,
    // 39} are the outermost hits, while {10, 30} and {20, 40} sit on an edge and miss.
    constexpr HitArea area{10, 20, 30, 40};
    struct Case {
        int x;
        int y;
        bool inside;
    };
    const std::vector<Case> cases = {
        {20, 30, true},  {11, 21, true},  {29, 39, true},  {10, 30, false}, {30, 30, false},
        {20, 20, false}, {20, 40, false}, {-1, -1, false}, {9, 30, false},  {20, 41, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(area.holds(c.x, c.y), c.inside) << c.x << "," << c.y;
        mouse = {c.x, c.y, kLeftButtonAlone};
        EXPECT_EQ(area.holdsPointer(), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(clickedOn(area), c.inside) << c.x << "," << c.y;
        // The pointer stays where it was, so for the inside cases the button alone turns the click
        // down.
        mouse.mouseButtons = 2;
        EXPECT_FALSE(clickedOn(area)) << "a right click never acts";
    }
    // An open side takes every row beyond the other bound.
    constexpr HitArea column{10, kAnyRowAbove, 30, kAnyRowBelow};
    EXPECT_TRUE(column.holds(20, -100000));
    EXPECT_TRUE(column.holds(20, 100000));
    EXPECT_FALSE(column.holds(30, 0));
}

TEST_F(Press, AClickOnAnItemIsTheLitItemUnderTheLeftButtonAlone) {
    for (const std::int32_t buttons : {-1, 0, 1, 2, 3}) {
        for (const std::int32_t lit : {0, 1, 4}) {
            mouse.mouseButtons = buttons;
            menuHighlight = lit;
            // A lit value of 0 gives 0 under any buttons, so callers can read 0 as no item
            // clicked.
            EXPECT_EQ(clickedItem(), buttons == kLeftButtonAlone ? lit : 0) << buttons << " " << lit;
        }
    }
}

TEST_F(Press, OnlyTheCloseButtonsKeyAsksToClose) {
    EXPECT_TRUE(isCloseRequest(closeKey));
    for (const std::string key : {"", "\x1B", "k", "\xFF", "a"}) EXPECT_FALSE(isCloseRequest(key)) << key;
}

}  // namespace
}  // namespace kb
