// The options screen on the headless double, with a real settings file.
#include "screens/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "font/font.h"
#include "page_points.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "roster/settings.h"
#include "screen_fixture.h"
#include "test_support.h"
#include "ui/item_list.h"

namespace kb {
namespace {

using test::countLit;
using test::Look;

const std::string kSettingsPath = "data/options.ini";

// Label y of each item, and a pointer y inside its band.
namespace rows = test::points;
constexpr int kLabelY[9] = {0,
                            rows::kAlwaysStartFirstRow,
                            rows::kFullscreenRow,
                            rows::kCheaterRow,
                            rows::kTimeToWaitRow,
                            rows::kGalleryRow,
                            rows::kAddWrestlerRow,
                            rows::kOptionsBackRow,
                            rows::kComputerLevelRow};
int bandY(int item) {
    return kLabelY[item] + 4;
}
constexpr int kColumnX = 250;
constexpr int kAwayX = 100, kAwayY = 450;  // outside the column: nothing is lit

class Options : public test::ScreenFixture {
  protected:
    void SetUp() override { folder_.copyShipped(); }

    void begin(const std::string& settingsLine) {
        folder_.write(kSettingsPath, settingsLine);
        headless_ = &test::startHeadlessGame();
        headless_->setTimeLimitMs(60000);
        menuHighlight = 3;  // as the main menu leaves it when "Options" is clicked
        shots_.clear();
        times_.clear();
        looks_.clear();
        seenAt_.clear();
        headless_->onPresent = [this](const std::uint32_t* page, double ms) { notePresent(page, ms); };
        headless_->moveTo(5, kAwayX, kAwayY);
    }

    // Clicks an item and moves the pointer off the column again, so that labels show plain.
    void clickItem(double ms, int item) {
        headless_->click(ms, kColumnX, bandY(item));
        headless_->moveTo(ms + 60, kAwayX, kAwayY);
    }
    void escapeAt(double ms, double holdMs = 40) {
        headless_->keyPress(ms, kScanEscape, "\x1B");
        headless_->keyRelease(ms + holdMs, kScanEscape);
    }
};

TEST_F(Options, ClicksChangeTheSettingsAndTheirLabels) {
    struct Case {
        std::string file;
        int item;
        std::string before, after;  // the item's label
        std::string written;
    };
    const std::vector<Case> cases{
        {"1,0,53,0,3", 1, "Always Start First : Yes", "Always Start First : No", "0,0,53,0,3,2"},
        {"0,0,53,0,3", 1, "Always Start First : No", "Always Start First : Yes", "1,0,53,0,3,2"},
        {"2,0,53,2,3", 1, "Always Start First : No", "Always Start First : No", "0,0,53,2,3,2"},
        {"2,0,53,2,3", 3, "Be a Big Fat Cheater : No", "Be a Big Fat Cheater : No", "2,0,53,0,3,2"},
        {"0,0,53,1,3", 3, "Be a Big Fat Cheater : Yes", "Be a Big Fat Cheater : No", "0,0,53,0,3,2"},
        {"0,0,53,0,0", 4, "Time To Wait After Each Turn : 0", "Time To Wait After Each Turn : 1", "0,0,53,0,1,2"},
        {"0,0,53,0,10", 4, "Time To Wait After Each Turn : 10", "Time To Wait After Each Turn : 11", "0,0,53,0,11,2"},
        {"0,0,53,0,11", 4, "Time To Wait After Each Turn : 11", "Time To Wait After Each Turn : 1", "0,0,53,0,1,2"},
        // The computer's level: a file of five items is Normal, a junk sixth item too.
        {"0,0,53,0,3", 8, "Computer : Normal   Won 0 Lost 0", "Computer : Hard   Won 0 Lost 0", "0,0,53,0,3,3"},
        {"0,0,53,0,3,1", 8, "Computer : Easy   Won 0 Lost 0", "Computer : Normal   Won 0 Lost 0", "0,0,53,0,3,2"},
        {"0,0,53,0,3,3", 8, "Computer : Hard   Won 0 Lost 0", "Computer : Expert   Won 0 Lost 0", "0,0,53,0,3,4"},
        {"0,0,53,0,3,4", 8, "Computer : Expert   Won 0 Lost 0", "Computer : Easy   Won 0 Lost 0", "0,0,53,0,3,1"},
        {"0,0,53,0,3,7", 8, "Computer : Normal   Won 0 Lost 0", "Computer : Hard   Won 0 Lost 0", "0,0,53,0,3,3"},
        {"0,0,53,0,3,0", 8, "Computer : Normal   Won 0 Lost 0", "Computer : Hard   Won 0 Lost 0", "0,0,53,0,3,3"},
    };
    for (const Case& c : cases) {
        begin(c.file + "\r\n");
        shotAt(150);
        clickItem(200, c.item);
        shotAt(400);
        escapeAt(500);
        showOptions();
        const int y = kLabelY[c.item];
        EXPECT_TRUE(Look(200, y, c.before).shownIn(shot(150))) << c.file << " item " << c.item;
        EXPECT_TRUE(Look(200, y, c.after).shownIn(shot(400))) << c.file << " item " << c.item;
        EXPECT_EQ(folder_.read(kSettingsPath), c.written + "\r\n");
    }
}

TEST_F(Options, OneActionPerPressOnReleaseAndOnlyForTheLeftButton) {
    begin("0,0,53,0,3\r\n");
    headless_->moveTo(190, kColumnX, bandY(4));
    headless_->buttons(200, 1);
    std::int32_t delayWhileHeld = -1;
    headless_->at(800, [&](InputState&) { delayWhileHeld = settings.turnDelay; });
    headless_->buttons(900, 0);
    headless_->buttons(1100, 2);
    headless_->buttons(1150, 0);
    headless_->buttons(1200, 3);
    headless_->buttons(1250, 0);
    headless_->moveTo(1300, kAwayX, kAwayY);
    shotAt(1400);
    escapeAt(1500);
    showOptions();
    // Held: nothing is drawn and nothing changes until the release.
    EXPECT_EQ(presentsBetween(215, 895), 0);
    EXPECT_EQ(delayWhileHeld, 3);
    EXPECT_TRUE(Look(200, 294, "Time To Wait After Each Turn : 4").shownIn(shot(1400)));
    EXPECT_EQ(folder_.read(kSettingsPath), "0,0,53,0,4,2\r\n");
}

TEST_F(Options, FullScreenSwitchesAtOnceAndKeepsThePictures) {
    begin("0,0,53,0,3\r\n");
    const int opensBefore = headless_->openCount();
    EXPECT_FALSE(headless_->fullscreen());
    std::vector<std::pair<bool, int>> modes;
    const auto noteMode = [&](InputState&) { modes.emplace_back(headless_->fullscreen(), headless_->openCount()); };
    clickItem(200, 2);
    headless_->at(350, noteMode);
    shotAt(400);
    clickItem(500, 2);
    headless_->at(650, noteMode);
    shotAt(700);
    escapeAt(800);
    showOptions();
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0], std::make_pair(true, opensBefore + 1));
    EXPECT_EQ(modes[1], std::make_pair(false, opensBefore + 2));
    EXPECT_TRUE(headless_->pointerHidden());
    EXPECT_TRUE(Look(200, 242, "Fullscreen : Yes").shownIn(shot(400)));
    EXPECT_TRUE(Look(200, 242, "Fullscreen : No").shownIn(shot(700)));
    // The logo survives the new screen.
    EXPECT_GT(countLit(shot(400).data(), 80, 30, 199, 209), 1000);
    EXPECT_EQ(workPage(), 1);
    EXPECT_EQ(visiblePage(), 0);
    EXPECT_EQ(folder_.read(kSettingsPath), "0,0,53,0,3,2\r\n");

    // A hand-edited value other than 0 or 1 reads as no, and a click leaves it alone.
    begin("0,2,53,0,3\r\n");
    const int opens = headless_->openCount();
    clickItem(200, 2);
    shotAt(400);
    escapeAt(500);
    showOptions();
    EXPECT_EQ(headless_->openCount(), opens);
    EXPECT_TRUE(Look(200, 242, "Fullscreen : No").shownIn(shot(400)));
    EXPECT_EQ(folder_.read(kSettingsPath), "0,2,53,0,3,2\r\n");
}

TEST_F(Options, EscapeLeavesAfterItsReleaseAndWritesTheFileOnce) {
    begin("0,0,53,0,3\r\n");
    clickItem(200, 1);
    escapeAt(400, 500);
    std::string fileWhileHeld;
    headless_->at(800, [&](InputState&) { fileWhileHeld = folder_.read(kSettingsPath); });
    showOptions();
    EXPECT_GE(headless_->nowMs(), 900);
    EXPECT_EQ(fileWhileHeld, "0,0,53,0,3\r\n");
    EXPECT_EQ(folder_.read(kSettingsPath), "1,0,53,0,3,2\r\n");

    // With the first write failing the file keeps its bytes: a second write would have
    // changed them. The player is told.
    begin("0,0,53,0,3\r\n");
    const std::size_t told = watch(Look(200, 436, "Could Not Save Settings!"));
    clickItem(200, 1);
    headless_->at(390, [](InputState&) { failNextWrites(1); });
    escapeAt(400);
    showOptions();
    failNextWrites(0);
    EXPECT_EQ(folder_.read(kSettingsPath), "0,0,53,0,3\r\n");
    EXPECT_GT(seenAt(told), 0);
    // The message stands its second, as after Back: the Escape typed to leave does not end it.
    EXPECT_GE(headless_->nowMs() - seenAt(told), 990);
    // Nothing was saved: memory holds what the file holds again.
    EXPECT_EQ(settings.alwaysStartFirst, 0);
}

TEST_F(Options, BackWritesAndLeavesWithoutAnotherFrame) {
    struct Case {
        int fromX, y;  // where the pointer comes from, then enters the column at this height
    };
    // On Back's own band, and between two bands coming from Back's band.
    for (const Case& c : {Case{kColumnX, bandY(7)}, Case{kColumnX, 389}}) {
        begin("0,0,53,0,7\r\n");
        clickItem(100, 4);
        headless_->moveTo(300, kColumnX, bandY(7));
        headless_->moveTo(350, c.fromX, c.y);
        headless_->click(450, kColumnX, c.y);
        showOptions();
        EXPECT_EQ(folder_.read(kSettingsPath), "0,0,53,0,8,2\r\n");
        EXPECT_EQ(presentsBetween(450, 1e9), 0);
        EXPECT_LT(headless_->nowMs(), 500);
    }
}

TEST_F(Options, TheLevelsLineShowsItsOwnRecord) {
    folder_.write("data/record.ini", std::string("1,1,0,0,2,2,0,0,0,0,0,0,3,7,0,2\r\n"));
    begin("0,0,53,0,3,4\r\n");
    shotAt(150);
    clickItem(200, 8);  // to Easy
    shotAt(400);
    clickItem(500, 8);  // to Normal
    shotAt(700);
    escapeAt(800);
    showOptions();
    EXPECT_TRUE(Look(200, 398, "Computer : Expert   Won 3 Lost 7").shownIn(shot(150)));
    EXPECT_TRUE(Look(200, 398, "Computer : Easy   Won 1 Lost 1").shownIn(shot(400)));
    EXPECT_TRUE(Look(200, 398, "Computer : Normal   Won 2 Lost 2").shownIn(shot(700)));
    EXPECT_EQ(folder_.read(kSettingsPath), "0,0,53,0,3,2\r\n");
}

TEST_F(Options, APointerEnteringTheColumnBetweenBandsLightsTheLastItem) {
    // The last item is now the computer's level: the click steps it and the screen stays.
    begin("0,0,53,0,7\r\n");
    headless_->moveTo(300, kAwayX, 360);
    headless_->moveTo(350, kColumnX, 360);
    shotAt(400);
    headless_->click(450, kColumnX, 360);
    headless_->moveTo(550, kAwayX, kAwayY);
    shotAt(650);
    escapeAt(700);
    showOptions();
    EXPECT_TRUE(Look(200, 398, "COMPUTER : NORMAL   WON 0 LOST 0").shownIn(shot(400)));
    EXPECT_TRUE(Look(200, 398, "Computer : Hard   Won 0 Lost 0").shownIn(shot(650)));
    EXPECT_GE(headless_->nowMs(), 700);
    EXPECT_EQ(folder_.read(kSettingsPath), "0,0,53,0,7,3\r\n");
}

TEST_F(Options, GalleryAndAddFormReturnHereAndTheirEscapeStaysThere) {
    begin("0,0,53,0,3\r\n");
    const std::size_t gallery = watch(Look(150, 100, "GALLERY:", fontB1));
    const std::size_t form = watch(Look(8, 32, "Name : "));
    clickItem(200, 5);
    escapeAt(800, 150);  // held past the gallery's end
    shotAt(1200);
    clickItem(1300, 6);
    headless_->tapKey(1600, kScanEscape, "\x1B", 150);
    shotAt(2000);
    headless_->click(2100, kColumnX, bandY(7));
    showOptions();
    EXPECT_GT(seenAt(gallery), 200);
    EXPECT_GT(seenAt(form), 1300);
    EXPECT_TRUE(Look(210, 190, "OPTIONS").shownIn(shot(1200)));
    EXPECT_TRUE(Look(210, 190, "OPTIONS").shownIn(shot(2000)));
    EXPECT_GE(headless_->nowMs(), 2100);
    EXPECT_EQ(settings.rosterSize, 53);
}

TEST_F(Options, ClickingBackInTheGalleryLeavesOnlyTheGallery) {
    begin("0,0,53,0,3\r\n");
    clickItem(200, 5);
    // The gallery's "Back" lies under the options column, below its items: the same press
    // must not reach the options screen once the gallery has returned.
    headless_->click(700, kColumnX, 424, 150);
    shotAt(1100);
    escapeAt(1200);
    showOptions();
    EXPECT_TRUE(Look(210, 190, "OPTIONS").shownIn(shot(1100)));
    EXPECT_GE(headless_->nowMs(), 1200);
}

TEST_F(Options, GoldenWithTheRaisedBack) {
    begin("1,0,53,0,3\r\n");
    headless_->moveTo(100, kColumnX, bandY(7));
    shotAt(300);
    escapeAt(400);
    showOptions();
    // The active "BACK" stands 2 pixels above the normal label, over its box (y 370 to 380).
    EXPECT_TRUE(Look(200, 370, "BACK").shownIn(shot(300)));
    EXPECT_FALSE(Look(200, 372, "Back").shownIn(shot(300)));
    EXPECT_EQ(test::compareGolden("options", shot(300).data()), "");
}

}  // namespace
}  // namespace kb
