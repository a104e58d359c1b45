// Start-up, the title screen with its item list, credits and every way out, on the headless double.
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "font/font.h"
#include "page_points.h"
#include "platform/headless.h"
#include "roster/settings.h"
#include "screens/credits.h"
#include "shell/startup.h"
#include "test_support.h"
#include "ui/images.h"
#include "ui/item_list.h"

namespace kb {
namespace {

using test::countLit;
using namespace test::points;

// The arrow of the hover look stands at (176, label y - 6) of the lit item.
int litArrowItem(const std::uint32_t* page) {
    int lit = 0;
    for (int item = 1; item <= 5; ++item) {
        const int y = mainMenuItems[static_cast<std::size_t>(item - 1)].labelY - 6;
        if (countLit(page, 176, y, 195, y + 19) > 0) {
            if (lit != 0) return -1;  // two arrows: never right
            lit = item;
        }
    }
    return lit;
}

// Keeps the page that was on the screen at each requested virtual time: the last one
// presented at or before it.
struct Snapshots {
    explicit Snapshots(HeadlessBackend& headless) {
        headless.onPresent = [this](const std::uint32_t* page, double ms) {
            for (auto& [when, shot] : wanted) {
                if (!shot && when < ms && !last.empty()) shot = last;
            }
            last.assign(page, page + kPageWidth * kPageHeight);
            times.push_back(ms);
        };
    }
    void want(double ms) { wanted.emplace_back(ms, std::nullopt); }
    const std::uint32_t* at(double ms) {
        for (auto& [when, shot] : wanted) {
            if (when != ms) continue;
            if (!shot && !last.empty()) shot = last;  // nothing presented since
            return shot ? shot->data() : nullptr;
        }
        return nullptr;
    }
    int presentsBetween(double from, double to) const {
        int n = 0;
        for (double t : times) n += t > from && t < to;
        return n;
    }
    std::vector<std::pair<double, std::optional<std::vector<std::uint32_t>>>> wanted;
    std::vector<std::uint32_t> last;
    std::vector<double> times;
};

// Runs the menu until it returns (Escape) or the program ends; returns the exit status or
// -1 when the menu returned.
int runMenu() {
    return test::exitStatusOf(runMainMenu).value_or(-1);
}

class MainMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.copyShipped();
        headless_ = &test::startHeadlessGame();
        headless_->setTimeLimitMs(20000);
    }
    void leaveAt(double ms) { headless_->tapKey(ms, kScanEscape, "\x1B", 50); }

    test::GameFolder folder_;
    HeadlessBackend* headless_ = nullptr;
};

// The rows of (label, action) give every item its place: 26 pixels apart from 216, each band
// from 2 above its label (Quit's 4) to 10 below, the black box to x 400.
TEST(MainMenuItems, StandWhereTheTitleScreenDrawsThem) {
    struct Expected {
        const char* label;
        const char* active;
        int labelY, bandTop, bandBottom;
    };
    const Expected expected[] = {
        {"Single Player", "SINGLE PLAYER", 216, 214, 226},
        {"Double Player", "DOUBLE PLAYER", 242, 240, 252},
        {"Options", "OPTIONS", 268, 266, 278},
        {"Credits", "CREDITS", 294, 292, 304},
        {"Quit", "QUIT", 320, 316, 330},
    };
    for (std::size_t i = 0; i < mainMenuItems.size(); ++i) {
        const MenuItem& item = mainMenuItems[i];
        const Expected& e = expected[i];
        EXPECT_EQ(item.label, e.label);
        EXPECT_EQ(item.activeLabel, e.active);
        EXPECT_EQ(item.labelY, e.labelY) << e.label;
        EXPECT_EQ(item.activeLabelY, e.labelY) << e.label;
        EXPECT_EQ(item.bandTop, e.bandTop) << e.label;
        EXPECT_EQ(item.bandBottom, e.bandBottom) << e.label;
        EXPECT_EQ(item.boxRight, 400) << e.label;
        EXPECT_EQ(item.boxTop, e.labelY) << e.label;
    }
}

TEST_F(MainMenu, HoverRuleWithExclusiveBoundsAndWrap) {
    struct Step {
        int x, y;
        int litItem;  // 0: no arrow at all
    };
    // Each step moves the pointer and checks the frame shown 100 ms later.
    const std::vector<Step> steps{
        {250, 220, 1},                                // "SINGLE PLAYER"
        {250, 214, 1},                                // on the band's top bound: outside it, the highlight stays
        {250, 226, 1},                                // on the bottom bound: the same
        {200, 220, 0},                                // on the column's left bound: nothing
        {300, 220, 0},                                // on the right bound: nothing
        {250, 230, 5},                                // entering the column between bands: the last item, "Quit"
        {250, 317, 5},                                // Quit's band reaches 4 pixels above its label
        {250, 246, 2}, {250, 230, 2},                 // between bands after item 2: item 2 stays
        {250, 300, 4}, {100, 230, 0}, {250, 230, 5},  // from outside the column at a height in no band
        {-1, -1, 0},                                  // off the window: no highlight and no pointer
    };
    Snapshots shots(*headless_);
    double t = 100;
    for (const Step& s : steps) {
        headless_->moveTo(t, s.x, s.y);
        shots.want(t + 100);
        t += 200;
    }
    leaveAt(t);
    EXPECT_EQ(runMenu(), -1);
    t = 100;
    for (const Step& s : steps) {
        const std::uint32_t* page = shots.at(t + 100);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(litArrowItem(page), s.litItem) << "pointer at " << s.x << "," << s.y;
        t += 200;
    }
    // Off the window no pointer is drawn: where it stood at (100, 230) is dark again.
    EXPECT_GT(countLit(shots.at(t - 500), 100, 230, 119, 249), 0);
    EXPECT_EQ(countLit(shots.at(t - 100), 100, 230, 119, 249), 0);
}

TEST_F(MainMenu, HighlightedItemShowsCapitalsOverABlackBox) {
    Snapshots shots(*headless_);
    moveTo(*headless_, 100, kMenuSinglePlayer);
    shots.want(200);
    headless_->moveTo(300, 100, 100);
    shots.want(400);
    leaveAt(500);
    runMenu();
    // The lit label is drawn in capitals, so it differs from the normal label.
    const std::uint32_t* lit = shots.at(200);
    const std::uint32_t* normal = shots.at(400);
    int differing = 0;
    for (int y = 216; y <= 226; ++y)
        for (int x = 200; x <= 400; ++x)
            if (test::pixelAt(lit, x, y) != test::pixelAt(normal, x, y)) ++differing;
    EXPECT_GT(differing, 20);
    // The other labels are unchanged.
    for (int y = 242; y <= 330; ++y)
        for (int x = 200; x <= 400; ++x) ASSERT_EQ(test::pixelAt(lit, x, y), test::pixelAt(normal, x, y));
}

TEST_F(MainMenu, RightOrBothButtonsDoNothingAndTheLeftActsAfterRelease) {
    Snapshots shots(*headless_);
    moveTo(*headless_, 100, kMenuCredits);
    headless_->buttons(150, 2);
    headless_->buttons(250, 3);
    headless_->buttons(350, 0);
    shots.want(400);
    // A left press outside the column, then moved onto the item: it runs once released.
    headless_->moveTo(500, 100, 298);
    headless_->buttons(520, 1);
    moveTo(*headless_, 600, kMenuCredits);
    headless_->moveTo(700, 500, 400);
    headless_->buttons(720, 0);
    shots.want(800);  // credits page
    click(*headless_, 1000, kAnywhere);
    leaveAt(1300);
    EXPECT_EQ(runMenu(), -1);
    EXPECT_EQ(litArrowItem(shots.at(400)), 4);  // still the menu
    // Over the item with the button still down: the menu waits for the release and draws
    // nothing meanwhile.
    EXPECT_EQ(shots.presentsBetween(615, 719), 0);
    // The credits page: no logo, "CREDITS:" at the top.
    EXPECT_EQ(countLit(shots.at(800), 80, 30, 99, 75), 0);
    EXPECT_GT(countLit(shots.at(800), 250, 10, 330, 25), 20);
}

TEST_F(MainMenu, EscapeHeldLeavesOnlyAfterItsRelease) {
    headless_->keyPress(100, kScanEscape, "\x1B");
    headless_->keyRelease(900, kScanEscape);
    EXPECT_EQ(runMenu(), -1);
    EXPECT_GE(headless_->nowMs(), 900);
}

TEST_F(MainMenu, QuitAndCloseButtonEndThroughShutdownWithStatusZero) {
    {
        Snapshots shots(*headless_);
        headless_->click(100, 250, 322);
        EXPECT_EQ(runMenu(), 0);
        // The shutdown lines on text rows 1 to 3 of a black screen.
        EXPECT_GT(countLit(shots.last.data(), 0, 0, 127, 7), 20);   // "Destroyed Images"
        EXPECT_GT(countLit(shots.last.data(), 0, 8, 167, 15), 20);  // "Closed All Open Files"
        EXPECT_GT(countLit(shots.last.data(), 0, 16, 47, 23), 10);  // "Peace."
        EXPECT_EQ(countLit(shots.last.data(), 0, 24, 639, 479), 0);
        EXPECT_EQ(countLit(shots.last.data(), 170, 0, 639, 23), 0);
    }
    headless_ = &test::startHeadlessGame();
    moveTo(*headless_, 50, kMenuSinglePlayer);
    headless_->closeRequest(100);
    EXPECT_EQ(runMenu(), 0);
    EXPECT_LT(headless_->nowMs(), 140);  // within a frame or two
}

TEST_F(MainMenu, CreditsIgnoreTheHeldButtonAndTheRightButton) {
    Snapshots shots(*headless_);
    moveTo(*headless_, 0, kMenuCredits);
    headless_->buttons(0, 1);  // still held from the click that chose the screen
    headless_->buttons(300, 0);
    shots.want(350);
    headless_->buttons(400, 2);  // right button alone: stays
    headless_->buttons(450, 0);
    headless_->buttons(500, 3);  // left with right: stays
    headless_->buttons(550, 0);
    shots.want(600);
    headless_->click(700, 250, 100);
    showCredits();
    EXPECT_GE(headless_->nowMs(), 730);           // left only after the new press was released
    EXPECT_EQ(shots.presentsBetween(0, 299), 0);  // nothing drawn while the first press was held
    for (double t : {350.0, 600.0}) {
        EXPECT_GT(countLit(shots.at(t), 250, 10, 330, 25), 20) << t;  // "CREDITS:"
    }
}

TEST_F(MainMenu, CloseButtonInTheCreditsEndsTheProgram) {
    click(*headless_, 100, kMenuCredits);
    headless_->closeRequest(500);
    EXPECT_EQ(runMenu(), 0);
    EXPECT_LT(headless_->nowMs(), 600);
}

// A match reports the close button to the menu, which ends the program through the same
// shutdown as Quit: the pictures released and the three closing lines shown.
TEST_F(MainMenu, CloseButtonInAMatchEndsTheProgramThroughShutdown) {
    for (const PagePoint item : {kMenuSinglePlayer, kMenuDoublePlayer}) {
        headless_ = &test::startHeadlessGame();
        headless_->setTimeLimitMs(20000);
        Snapshots shots(*headless_);
        click(*headless_, 100, item);
        headless_->closeRequest(2500);
        EXPECT_EQ(runMenu(), 0) << item.y;
        EXPECT_LT(headless_->nowMs(), 2600) << item.y;
        EXPECT_FALSE(imageAlive(logoImage)) << item.y;
        EXPECT_GT(countLit(shots.last.data(), 0, 16, 47, 23), 10) << item.y;  // "Peace."
        EXPECT_EQ(countLit(shots.last.data(), 0, 24, 639, 479), 0) << item.y;
    }
}

// Back from a match the menu lights the item under the pointer and nothing else: none
// while the pointer is away, whatever was clicked to start the match.
TEST_F(MainMenu, BackFromAMatchOnlyTheItemUnderThePointerIsLit) {
    Snapshots shots(*headless_);
    click(*headless_, 100, kMenuSinglePlayer);
    headless_->moveTo(300, 500, 400);
    headless_->keyPress(2500, kScanEscape, "\x1B");
    headless_->keyRelease(2600, kScanEscape);
    shots.want(3000);
    moveTo(*headless_, 3200, kMenuOptions);
    shots.want(3500);
    leaveAt(4000);
    EXPECT_EQ(runMenu(), -1);
    EXPECT_EQ(litArrowItem(shots.at(3000)), 0);
    EXPECT_GT(countLit(shots.at(3000), 80, 30, 199, 209), 1000);  // the title block: the menu
    EXPECT_EQ(litArrowItem(shots.at(3500)), 3);
}

TEST_F(MainMenu, GoldenTitleScreenAndCredits) {
    Snapshots shots(*headless_);
    headless_->moveTo(100, 260, 220);
    shots.want(200);
    headless_->click(300, 260, 298);
    shots.want(500);
    click(*headless_, 700, kAnywhere);
    leaveAt(900);
    runMenu();
    EXPECT_EQ(test::compareGolden("title_screen", shots.at(200)), "");
    EXPECT_EQ(test::compareGolden("credits", shots.at(500)), "");
}

// The close button in the options screen waits in the key buffer; back in the main menu it
// ends the game, as the table of screen exits says.
TEST_F(MainMenu, CloseButtonInTheOptionsEndsTheGameBackInTheMenu) {
    click(*headless_, 100, kMenuOptions);
    headless_->closeRequest(400);
    headless_->moveTo(450, 600, 460);
    headless_->tapKey(600, kScanEscape, "\x1B", 50);
    EXPECT_EQ(runMenu(), 0);
    EXPECT_GE(headless_->nowMs(), 650);  // not before the options screen was left
    EXPECT_FALSE(imageAlive(logoImage));
}

// A display that cannot be had ends the game with status 1, by the game's own end: nothing
// is drawn and no file is written.
TEST(StartUp, NoDisplayEndsTheGameWithStatusOne) {
    test::GameFolder folder;
    folder.copyShipped();
    const std::string settingsBefore = folder.read("data/options.ini");
    HeadlessBackend& headless = installHeadless();
    headless.setTimeLimitMs(5000);
    headless.refuseDisplay();
    EXPECT_EQ(test::exitStatusOf(startGame), 1);
    EXPECT_EQ(headless.openCount(), 1);
    EXPECT_EQ(headless.presentCount(), 0);
    EXPECT_EQ(folder.read("data/options.ini"), settingsBefore);
}

TEST(StartUp, LoadingLineAloneThenMenuThenShutdownLines) {
    test::GameFolder folder;
    folder.copyShipped();
    HeadlessBackend& headless = installHeadless();
    headless.setTimeLimitMs(20000);
    std::vector<std::vector<std::uint32_t>> shown;
    headless.onPresent = [&](const std::uint32_t* page, double) {
        shown.emplace_back(page, page + kPageWidth * kPageHeight);
    };
    headless.keyPress(1000, kScanEscape, "\x1B");
    headless.keyRelease(1100, kScanEscape);
    EXPECT_EQ(test::exitStatusOf(startGame), 0);
    EXPECT_TRUE(headless.pointerHidden());
    ASSERT_GE(shown.size(), 4u);
    // Presents: the black page of openScreen, the loading line, then the menu's frames.
    const std::uint32_t* loading = shown[1].data();
    EXPECT_GT(test::countColour(loading, 232, 192, 232 + 19 * 8 - 1, 199, kWhite), 50);
    EXPECT_EQ(countLit(loading, 0, 0, 639, 191), 0);
    EXPECT_EQ(countLit(loading, 0, 200, 639, 479), 0);
    EXPECT_GT(countLit(shown[2].data(), 80, 30, 199, 209), 1000);  // the logo in the first frame
    EXPECT_GT(countLit(shown.back().data(), 0, 16, 47, 23), 10);   // "Peace."
}

TEST(StartUp, NoFilesAtAllStillStartsAndEnds) {
    test::GameFolder folder;  // empty data/ and sprites/
    HeadlessBackend& headless = installHeadless();
    headless.setTimeLimitMs(20000);
    moveTo(headless, 100, kMenuSinglePlayer);
    headless.click(300, 250, 322);
    EXPECT_EQ(test::exitStatusOf(startGame), 0);
    EXPECT_EQ(settings.rosterSize, 0);
    EXPECT_EQ(font1.glyphHeight, 0);  // no font sheet: an empty table, text draws nothing
}

}  // namespace
}  // namespace kb
