// The result screen: its words by match mode, and which presses leave it.
#include "match/result_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "block_font.h"
#include "font/font.h"
#include "match/match_state.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "test_support.h"
#include "ui/item_list.h"

namespace kb {
namespace {

using test::makeBlockFont;

// Runs showMatchResult on a headless screen with scripted input, then checks the page it
// presented, the scripted time at which it returned and the match state it left. SetUp lays an old
// frame on the work page; a test then sets the match mode and queues timed events before the call,
// since the call blocks until a press counts. The two table tests run SetUp and TearDown again for
// each row, on top of the runs gtest makes around the test body.
constexpr std::uint32_t kOldFrame = 0xFF224466u;

class ResultScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_ = &test::freshScreen();
        // Rows of a table test share one fixture object, so times left from the previous row would
        // break the check for exactly one page.
        presentedAt_.clear();
        // A wait that no scripted press ends stops at this limit with ScriptTimeout instead of
        // hanging the test.
        headless_->setTimeLimitMs(5'000);
        resetMatchState();
        makeBlockFont(font1);
        makeBlockFont(fontB1);
        // What the match screen left on the work page.
        drawBox(0, 0, 639, 479, kOldFrame, BoxKind::filled);
        headless_->moveTo(0, 320, 240);
        headless_->onPresent = [this](const std::uint32_t*, double ms) { presentedAt_.push_back(ms); };
        // Starts away from 0 so that the later check for 0 proves a reset.
        menuHighlight = 4;
    }
    void TearDown() override {
        resetFonts();
        resetMatchState();
    }

    // The page a player should see: the headline (if any) over `background`.
    std::vector<std::uint32_t> expectedPage(const std::string& headline, bool cleared) {
        if (cleared) {
            clearPage();
        } else {
            drawBox(0, 0, 639, 479, kOldFrame, BoxKind::filled);
        }
        if (!headline.empty()) drawText(40, 100, headline, fontB1);
        drawText(40, 400, "Left Click to go to Menu..");
        // Copies the 307,200 pixels out of page 1. The drawing above overwrites that page, so call
        // this only after showMatchResult has returned.
        return {pagePixels(1), pagePixels(1) + 640 * 480};
    }

    HeadlessBackend* headless_ = nullptr;
    std::vector<double> presentedAt_;
};

TEST_F(ResultScreenTest, NamesTheWinnerByMatchMode) {
    struct Case {
        MatchMode mode;
        Player winner;
        std::string headline;
        bool cleared;
    };
    using enum MatchMode;
    // No winner still clears the page but gives no headline; a mode other than the two playable
    // ones keeps the old frame under the click prompt.
    const std::vector<Case> cases = {
        {againstComputer, Player::one, "YOU WON!!!", true},
        {againstComputer, Player::two, "YOU LOSE!!!", true},
        {twoPlayers, Player::one, "PLAYER 1 WON!!!", true},
        {twoPlayers, Player::two, "PLAYER 2 WON!!!", true},
        {againstComputer, Player::none, "", true},
        {twoPlayers, Player::none, "", true},
        {none, Player::one, "", false},
        {static_cast<MatchMode>(3), Player::two, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)) + " winner " +
                     std::to_string(numberOf(c.winner)));
        SetUp();
        match.matchMode = c.mode;
        headless_->click(100, 320, 240);
        showMatchResult(c.winner);
        EXPECT_TRUE(match.matchOver);
        EXPECT_EQ(menuHighlight, 0);
        // One page was shown, and it stayed until the click.
        ASSERT_EQ(presentedAt_.size(), 1u);
        EXPECT_LT(presentedAt_[0], 100);
        EXPECT_GE(headless_->nowMs(), 100);
        EXPECT_TRUE(headless_->lastPresented() == expectedPage(c.headline, c.cleared));
        TearDown();
    }
}

TEST_F(ResultScreenTest, ThePagesWayBackIsTheClickWhileItWaits) {
    // The match offered Escape as its way back; the result screen takes no key, so a page's
    // Back control must stand for its click, and the match's way back comes back after it.
    offerWayBack(WayBack::escape);
    WayBack whileWaiting = WayBack::none;
    headless_->at(50, [&](InputState&) { whileWaiting = offeredWayBack(); });
    headless_->click(100, 320, 240);
    showMatchResult(Player::one);
    EXPECT_EQ(whileWaiting, WayBack::leftClick);
    EXPECT_EQ(offeredWayBack(), WayBack::escape);
}

TEST_F(ResultScreenTest, AHeldButtonMustBeReleasedAndPressedAgain) {
    match.matchMode = MatchMode::againstComputer;
    headless_->buttons(0, 1);    // still held from the last round's click
    headless_->buttons(300, 0);  // released
    headless_->click(600, 320, 240);
    // The match screen goes by what the result screen says, back to the menu.
    EXPECT_EQ(showMatchResult(Player::one), ScreenEnd::left);
    // Nothing was shown until the release, and the held press did not count.
    ASSERT_EQ(presentedAt_.size(), 1u);
    EXPECT_GE(presentedAt_[0], 300);
    EXPECT_GE(headless_->nowMs(), 600);
    EXPECT_TRUE(match.matchOver);
}

// With no second press the wait runs out, and matchOver still being false shows that it is set
// only after an accepted press.
TEST_F(ResultScreenTest, AHeldButtonAloneNeverLeaves) {
    match.matchMode = MatchMode::againstComputer;
    headless_->buttons(0, 1);
    headless_->buttons(300, 0);
    EXPECT_THROW(showMatchResult(Player::two), ScriptTimeout);
    EXPECT_FALSE(match.matchOver);
}

TEST_F(ResultScreenTest, OnlyTheLeftButtonAloneLeaves) {
    struct Case {
        std::string what;
        std::function<void(HeadlessBackend&)> script;
    };
    const std::vector<Case> cases = {
        {"right button",
         [](HeadlessBackend& h) {
             h.buttons(100, 2);
             h.buttons(200, 0);
         }},
        {"left and right together",
         [](HeadlessBackend& h) {
             h.buttons(100, 3);
             h.buttons(200, 0);
         }},
        {"middle button",
         [](HeadlessBackend& h) {
             h.buttons(100, 4);
             h.buttons(200, 0);
         }},
        {"left pressed while right held",
         [](HeadlessBackend& h) {
             h.buttons(100, 2);
             h.buttons(150, 3);
             h.buttons(200, 0);
         }},
        {"Escape", [](HeadlessBackend& h) { h.tapKey(100, kScanEscape, "\x1b"); }},
        {"an arrow", [](HeadlessBackend& h) { h.tapKey(100, kScanDown, std::string(1, '\xFF') + "\x50"); }},
        {"close button", [](HeadlessBackend& h) { h.closeRequest(100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        match.matchMode = MatchMode::twoPlayers;
        c.script(*headless_);
        headless_->click(1000, 320, 240);
        showMatchResult(Player::two);
        EXPECT_GE(headless_->nowMs(), 1000);
        EXPECT_TRUE(match.matchOver);
        TearDown();
    }
}

// Enter and Space stand for the click, so that a match can be played without a mouse: the
// screen is left once the key is let go, and its character is not left behind.
TEST_F(ResultScreenTest, EnterOrSpaceLeavesOnceLetGo) {
    struct Case {
        const char* what;
        int scanCode;
        const char* typed;
    };
    const std::vector<Case> cases{{"Enter", kScanEnter, "\r"}, {"Space", kScanSpace, " "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        match.matchMode = MatchMode::againstComputer;
        headless_->keyPress(100, c.scanCode, c.typed);
        headless_->keyRelease(400, c.scanCode);
        showMatchResult(Player::one);
        EXPECT_GE(headless_->nowMs(), 400);
        EXPECT_LT(headless_->nowMs(), 450);
        EXPECT_TRUE(match.matchOver);
        EXPECT_EQ(readKey(), "");
        TearDown();
    }
}

}  // namespace
}  // namespace kb
