// The gallery on the headless double: stepping, deleting, restoring and leaving, with real files.
#include "screens/gallery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/font.h"
#include "page_points.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "screen_fixture.h"
#include "test_support.h"

namespace kb {
namespace {

using test::countLit;
using test::kThreeWrestlers;
using test::Look;

const std::string kRosterPath = "data/kelta_boskan_card.dat";
const std::string kShippedPath = "data/kelta_boskan_card_2.dat";
const std::string kSettingsPath = "data/options.ini";

// Where the labels and arrows are once the slide is over.
using test::points::kGalleryDelete;
using test::points::kGalleryLeftArrow;
using test::points::kGalleryRestore;
using test::points::kGalleryRightArrow;

class Gallery : public test::ScreenFixture {
  protected:
    void SetUp() override { folder_.copyShipped(); }

    void start(const std::string& rosterFile, const std::string& settingsFile) {
        folder_.write(kRosterPath, rosterFile);
        folder_.write(kSettingsPath, settingsFile);
        begin();
    }
    void begin() {
        headless_ = &test::startHeadlessGame();
        headless_->setTimeLimitMs(60000);
        headless_->onPresent = [this](const std::uint32_t* page, double ms) {
            notePresent(page, ms);
            if (wantedFrame_ > 0 && static_cast<int>(times_.size()) == wantedFrame_)
                frame_.assign(page, page + kPageWidth * kPageHeight);
        };
    }

    void leaveAt(double ms) { headless_->tapKey(ms, kScanEscape, "\x1B", 40); }

    int wantedFrame_ = 0;
    std::vector<std::uint32_t> frame_;
};

TEST_F(Gallery, ArrowsStepOncePerPressOnReleaseAndWrap) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    struct Step {
        int x, y, buttons;
        double holdMs;
        const char* shown;  // the name on the card afterwards
    };
    const std::vector<Step> steps{
        {kGalleryLeftArrow.x, kGalleryLeftArrow.y, 1, 500, "Charlie Three"},  // 1 -> 3, once, though held long
        {kGalleryRightArrow.x, kGalleryRightArrow.y, 1, 30, "Alpha One"},     // 3 -> 1
        {kGalleryRightArrow.x, kGalleryRightArrow.y, 1, 30, "Bravo Two"},
        {kGalleryLeftArrow.x, kGalleryLeftArrow.y, 2, 30, "Bravo Two"},         // the right button does nothing
        {kGalleryRightArrow.x, kGalleryRightArrow.y, 3, 30, "Bravo Two"},       // nor both buttons
        {kGalleryLeftArrow.x, 310, 1, 30, "Bravo Two"},                         // the arrows end above y 300
        {kGalleryRightArrow.x + 10, kGalleryRightArrow.y, 1, 30, "Bravo Two"},  // the columns' bounds are outside
        {115, 30, 1, 30, "Alpha One"},                                          // anywhere in the column above y 300
    };
    headless_->moveTo(10, 600, 460);
    shotAt(390);
    double t = 400;
    for (const Step& s : steps) {
        headless_->moveTo(t, s.x, s.y);
        headless_->buttons(t, s.buttons);
        headless_->buttons(t + s.holdMs, 0);
        t += s.holdMs + 200;
        shotAt(t - 50);
    }
    leaveAt(t);
    showGallery();

    EXPECT_TRUE(Look(300, 200, "Alpha One").shownIn(shot(390)));
    // While the arrow is held nothing is drawn; the step comes with the release.
    EXPECT_EQ(presentsBetween(415, 895), 0);
    t = 400;
    for (const Step& s : steps) {
        t += s.holdMs + 200;
        EXPECT_TRUE(Look(300, 200, s.shown).shownIn(shot(t - 50)))
            << "after a press at " << s.x << "," << s.y << " with buttons " << s.buttons;
    }
}

TEST_F(Gallery, AHeldPressDeletesOneWrestler) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    const std::size_t wait = watch(Look::printed(25, 30, "Please Wait..."));
    headless_->moveTo(400, kGalleryDelete.x, kGalleryDelete.y);
    headless_->buttons(450, 1);
    headless_->buttons(1500, 0);
    shotAt(1700);
    leaveAt(1800);
    showGallery();
    EXPECT_GT(seenAt(wait), 0);
    const std::string rest = kThreeWrestlers.substr(kThreeWrestlers.find("\"w02"));
    EXPECT_EQ(folder_.read(kRosterPath), rest);
    EXPECT_EQ(folder_.read(kSettingsPath), "0,0,2,0,3,2\r\n");
    EXPECT_EQ(settings.rosterSize, 2);
    // The wrestler that moved into the deleted one's place, and the new count.
    EXPECT_TRUE(Look(300, 200, "Bravo Two").shownIn(shot(1700)));
    EXPECT_TRUE(Look(80, 170, "No of wrestlers : 2").shownIn(shot(1700)));
}

// The frame after a delete starts from a blank page: nothing drawn before the delete (the
// title, the card, "Please Wait...") is left in it, only the pointer.
TEST_F(Gallery, TheFrameAfterADeleteHoldsNothingOfTheOldPage) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    const Look wait = Look::printed(25, 30, "Please Wait...");
    std::vector<std::uint32_t> waitFrame;
    std::vector<std::uint32_t> nextFrame;
    headless_->onPresent = [&](const std::uint32_t* page, double) {
        std::vector<std::uint32_t>& keep = waitFrame.empty() ? waitFrame : nextFrame;
        if (!nextFrame.empty() || (waitFrame.empty() && !wait.shownIn(page))) return;
        keep.assign(page, page + kPageWidth * kPageHeight);
    };
    headless_->moveTo(400, kGalleryDelete.x, kGalleryDelete.y);
    headless_->buttons(450, 1);
    headless_->buttons(500, 0);
    leaveAt(800);
    showGallery();
    ASSERT_FALSE(nextFrame.empty());
    EXPECT_TRUE(Look(150, 100, "GALLERY:", fontB1).shownIn(waitFrame));
    const int pointer =
        countLit(nextFrame.data(), kGalleryDelete.x, kGalleryDelete.y, kGalleryDelete.x + 19, kGalleryDelete.y + 19);
    EXPECT_GT(pointer, 0);
    EXPECT_EQ(countLit(nextFrame.data(), 0, 0, 639, 479), pointer);
    EXPECT_EQ(settings.rosterSize, 2);
}

// Restoring blanks the whole screen while a usable shipped copy replaces the roster (once
// for every frame the press is held); an unusable one leaves the screen and the roster as
// they were.
TEST_F(Gallery, RestoreBlanksTheScreenOnlyForAUsableShippedCopy) {
    struct Case {
        const char* what;
        bool shippedThere;
        bool blanks;
        std::int32_t sizeAfter;
    };
    for (const Case& c : {Case{"usable", true, true, 53}, Case{"missing", false, false, 3}}) {
        SCOPED_TRACE(c.what);
        start(kThreeWrestlers, "0,0,3,0,3\r\n");
        if (!c.shippedThere) std::filesystem::remove(folder_.path() / kShippedPath);
        int blank = 0;
        headless_->onPresent = [&](const std::uint32_t* page, double) {
            if (countLit(page, 0, 0, 639, 479) == 0) ++blank;
        };
        headless_->moveTo(300, 600, 460);
        headless_->click(400, kGalleryRestore.x, kGalleryRestore.y);
        headless_->moveTo(450, 600, 460);
        leaveAt(3000);
        showGallery();
        EXPECT_EQ(blank > 0, c.blanks);
        EXPECT_EQ(settings.rosterSize, c.sizeAfter);
    }
}

TEST_F(Gallery, DeletingTheLastEntryShowsTheFirst) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    headless_->click(400, kGalleryLeftArrow.x, kGalleryLeftArrow.y);
    shotAt(600);
    headless_->click(700, kGalleryDelete.x, kGalleryDelete.y);
    headless_->moveTo(750, 600, 460);
    shotAt(900);
    leaveAt(1000);
    showGallery();
    EXPECT_TRUE(Look(300, 200, "Charlie Three").shownIn(shot(600)));
    EXPECT_TRUE(Look(300, 200, "Alpha One").shownIn(shot(900)));
    EXPECT_TRUE(Look(80, 170, "No of wrestlers : 2").shownIn(shot(900)));
    EXPECT_EQ(folder_.read(kRosterPath), kThreeWrestlers.substr(0, kThreeWrestlers.find("\"w03")));
}

TEST_F(Gallery, AnEmptyRosterShowsOnlyTheCountAndTheLabelsThatWork) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    // Three deletions empty the roster; a fourth press finds nothing to delete.
    for (double t : {400.0, 600.0, 800.0, 1000.0}) headless_->click(t, kGalleryDelete.x, kGalleryDelete.y);
    shotAt(1200);
    headless_->click(1300, kGalleryLeftArrow.x, kGalleryLeftArrow.y);  // the arrows do nothing either
    shotAt(1500);
    headless_->click(1600, kGalleryRestore.x, kGalleryRestore.y);
    headless_->moveTo(1700, 600, 460);
    shotAt(1900);
    leaveAt(2000);
    showGallery();

    const std::vector<std::uint32_t>& empty = shot(1200);
    EXPECT_TRUE(Look(150, 100, "GALLERY:", fontB1).shownIn(empty));
    EXPECT_TRUE(Look(80, 170, "No of wrestlers : 0").shownIn(empty));
    EXPECT_TRUE(Look(420, 170, "Restore To Defaults?").shownIn(empty));
    EXPECT_TRUE(Look(80, 420, "Back").shownIn(empty));
    // No picture, no arrows, no card, no "Del Wrestler?" (the pointer stands on its place).
    EXPECT_EQ(countLit(empty.data(), 0, 190, 639, 415), 0);
    EXPECT_EQ(countLit(empty.data(), 300, 418, 469, 432), 0);
    EXPECT_EQ(countLit(shot(1500).data(), 0, 190, 639, 415),
              countLit(shot(1500).data(), kGalleryLeftArrow.x, kGalleryLeftArrow.y, kGalleryLeftArrow.x + 19,
                       kGalleryLeftArrow.y + 19));
    EXPECT_EQ(settings.rosterSize, 53);

    // Restoring brings the shipped roster back, shown from its first entry.
    EXPECT_EQ(folder_.read(kRosterPath), folder_.read(kShippedPath));
    EXPECT_EQ(folder_.read(kSettingsPath), "0,0,53,0,3,2\r\n");
    EXPECT_TRUE(Look(80, 170, "No of wrestlers : 53").shownIn(shot(1900)));
    EXPECT_TRUE(Look(300, 200, roster[1].name).shownIn(shot(1900)));
    EXPECT_GT(countLit(shot(1900).data(), 160, 200, 279, 379), 1000);
}

TEST_F(Gallery, RestoreKeepsTheIndexOrStartsAgainPastTheEnd) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    headless_->click(400, kGalleryLeftArrow.x, kGalleryLeftArrow.y);  // entry 3
    headless_->click(600, kGalleryRestore.x, kGalleryRestore.y);
    headless_->moveTo(650, 600, 460);
    shotAt(800);
    leaveAt(900);
    showGallery();
    EXPECT_EQ(settings.rosterSize, 53);
    EXPECT_TRUE(Look(300, 200, roster[3].name).shownIn(shot(800)));
    EXPECT_TRUE(Look(80, 170, "No of wrestlers : 53").shownIn(shot(800)));
}

TEST_F(Gallery, FailedRewritesAreSaidAndChangeNothing) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    const std::size_t notSaved = watch(Look::printed(25, 30, "Could Not Save Roster!"));
    const std::size_t missing = watch(Look::printed(25, 30, "Shipped Roster Missing!"));
    headless_->at(390, [](InputState&) { failNextWrites(1); });
    headless_->click(400, kGalleryDelete.x, kGalleryDelete.y);
    headless_->at(2900, [this](InputState&) { std::filesystem::remove(folder_.path() / kShippedPath); });
    headless_->click(3000, kGalleryRestore.x, kGalleryRestore.y);
    headless_->moveTo(3050, 600, 460);
    shotAt(5500);
    leaveAt(5600);
    showGallery();
    EXPECT_GT(seenAt(notSaved), 0);
    EXPECT_GT(seenAt(missing), 0);
    EXPECT_EQ(folder_.read(kRosterPath), kThreeWrestlers);
    EXPECT_EQ(folder_.read(kSettingsPath), "0,0,3,0,3\r\n");
    EXPECT_TRUE(Look(300, 200, "Alpha One").shownIn(shot(5500)));
    EXPECT_TRUE(Look(80, 170, "No of wrestlers : 3").shownIn(shot(5500)));
}

TEST_F(Gallery, BackHoversAndActsWhereItIsDrawnDuringTheSlide) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    // At (60, 424) the pointer is over "Back" while it slides in, but not once it rests.
    headless_->moveTo(0, 60, 424);
    wantedFrame_ = 10;  // picture at x 80, so "Back" at x 0
    shotAt(400);
    headless_->click(500, 60, 424);
    shotAt(700);
    leaveAt(800);
    showGallery();
    EXPECT_GE(headless_->nowMs(), 800);  // the click at rest did not leave
    ASSERT_FALSE(frame_.empty());
    EXPECT_TRUE(Look(0, 420, "BACK").shownIn(frame_));
    EXPECT_TRUE(Look(80, 420, "Back").shownIn(shot(400)));
    EXPECT_TRUE(Look(80, 420, "Back").shownIn(shot(700)));

    // A click during the slide leaves at once, once the button is up.
    begin();
    headless_->moveTo(0, 60, 424);
    headless_->click(50, 60, 424);
    showGallery();
    EXPECT_LT(headless_->nowMs(), 120);
}

TEST_F(Gallery, EscapeAndTheCloseButtonLeave) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    leaveAt(300);
    showGallery();
    EXPECT_NEAR(headless_->nowMs(), 300, 20);
    begin();
    headless_->closeRequest(300);
    showGallery();
    EXPECT_NEAR(headless_->nowMs(), 300, 20);
    EXPECT_EQ(readKey(), "");  // the close request was taken
}

TEST_F(Gallery, GoldenAtRest) {
    begin();  // the shipped roster
    headless_->moveTo(10, 600, 460);
    shotAt(400);
    leaveAt(500);
    showGallery();
    EXPECT_EQ(test::compareGolden("gallery", shot(400).data()), "");
}

}  // namespace
}  // namespace kb
