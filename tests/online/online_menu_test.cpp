// The main menu with and without a server configured, and the "Online Match" screen, on the
// headless double.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "test_support.h"

namespace kb {
namespace {

using test::Font;
using test::Look;
using test::ProgramRun;

// Texts of font1 as the game draws them at (x, y); made before the run, which owns the
// facility.
std::vector<Look> looks(const std::vector<test::TextPlace>& places) {
    return test::looksOf(places);
}

// Each case gets its own game folder, and the shipped files must be copied into it before the body
// makes its looks or starts a run.
class OnlineMenu : public ::testing::Test {
  protected:
    void SetUp() override { folder.copyShipped(); }
    test::GameFolder folder;
};

TEST_F(OnlineMenu, WithAServerOnlineMatchStandsUnderDoublePlayerAndLeadsToItsScreen) {
    const test::ScopedEnv server("KELTA_BOSKAN_SERVER", "nats://127.0.0.1:1");
    // The same label is listed twice where its state matters: capitals are the lit form, small
    // letters the plain one. Entries 0 and 4 are Online Match lit and plain in one place, entry 5
    // is Quit lit, and 1 to 3 are the rows below, 26 apart.
    const std::vector<Look> menu = looks({{200, 268, "ONLINE MATCH"},
                                          {200, 294, "Options"},
                                          {200, 320, "Credits"},
                                          {200, 346, "Quit"},
                                          {200, 268, "Online Match"},
                                          {200, 346, "QUIT"}});
    const std::vector<Look> screen = looks({{210, 190, "ONLINE MATCH"},
                                            {200, 216, "Quick Match"},
                                            {200, 242, "Host A Room"},
                                            {200, 268, "Join A Room"},
                                            {200, 294, "Back"}});
    // The whole script is laid down first, with times in milliseconds. Nothing happens until
    // run.run() plays it, so the kept pages can be read by name only after that call.
    ProgramRun run;
    run.script().moveTo(300, 250, 272);
    run.keep(400, "hover");
    run.click(500, {250, 272});
    run.keep(900, "online");
    run.click(1000, {250, 298});  // Back
    run.keep(1400, "back");
    run.script().moveTo(1500, 250, 350);
    run.keep(1600, "quit lit");
    run.click(1700, {250, 350});
    EXPECT_EQ(run.run(), 0);

    // The pointer stands on the lit label.
    ASSERT_FALSE(run.page("hover").empty());
    // The pointer hides part of the label, so this check is given the pointer's place instead of
    // comparing the whole text with on(). The assertion before it keeps data() from being taken of
    // a page that was never kept.
    EXPECT_TRUE(menu[0].inkShownIn(run.page("hover").data(), 250, 272, 20));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(menu[i].on(run.page("hover"))) << menu[i].text;
    for (const Look& item : screen) EXPECT_TRUE(item.on(run.page("online"))) << item.text;
    // Back was clicked at y 298, which on the main menu is the row of Options, so Online Match is
    // expected plain here.
    EXPECT_TRUE(menu[4].on(run.page("back")));
    ASSERT_FALSE(run.page("quit lit").empty());
    EXPECT_TRUE(menu[5].inkShownIn(run.page("quit lit").data(), 250, 350, 20));
}

// Keys alone: the title screen's focus goes over "Online Match" too, and the online menu's
// own focus starts from none and wraps, Enter on "Back" going back.
TEST_F(OnlineMenu, KeysAloneReachTheOnlineMenuAndLeaveIt) {
    const test::ScopedEnv server("KELTA_BOSKAN_SERVER", "nats://127.0.0.1:1");
    // Entries 0 and 3 share their text but not their place: at (200, 268) it is the lit menu item,
    // at (210, 190) the heading that shows the online screen is open.
    const std::vector<Look> lit =
        looks({{200, 268, "ONLINE MATCH"}, {200, 216, "QUICK MATCH"}, {200, 294, "BACK"}, {210, 190, "ONLINE MATCH"}});
    // An arrow key's text is the byte 0xFF followed by its scan code: 0x50 is the 80 passed to tap
    // for down, 0x48 the 72 for up.
    const std::string down = std::string(1, '\xFF') + "\x50";
    const std::string up = std::string(1, '\xFF') + "\x48";
    ProgramRun run;
    for (int i = 0; i < 3; ++i) run.tap(300 + 100 * i, 80, down);
    run.keep(650, "focus");
    run.tap(700, kScanEnter, "\r");
    run.keep(950, "online");
    run.tap(1000, 80, down);
    run.keep(1150, "first");
    // Quick Match is the first item, so one step up from it must wrap round to Back, the last.
    run.tap(1200, 72, up);
    run.keep(1450, "back lit");
    run.tap(1500, kScanEnter, "\r");
    run.keep(1800, "menu");
    run.script().terminationRequest(1900);
    EXPECT_EQ(run.run(), 0);

    EXPECT_TRUE(lit[0].on(run.page("focus")));
    EXPECT_TRUE(lit[3].on(run.page("online")));
    EXPECT_FALSE(lit[1].on(run.page("online"))) << "a focus when the screen opened";
    EXPECT_TRUE(lit[1].on(run.page("first")));
    EXPECT_TRUE(lit[2].on(run.page("back lit")));
    EXPECT_FALSE(lit[3].on(run.page("menu")));
    EXPECT_FALSE(lit[0].on(run.page("menu"))) << "a focus outlived the screen it led to";
}

TEST_F(OnlineMenu, WithoutAServerTheMenuIsAsEver) {
    const test::ScopedEnv server("KELTA_BOSKAN_SERVER", nullptr);
    // Both looks stand at the same place: without a server Options moves up from 294 to 268, and
    // Quit from 346 to 320, which is why the click below goes to y 324.
    const std::vector<Look> menu = looks({{200, 268, "Online Match"}, {200, 268, "Options"}});
    ProgramRun run;
    run.keep(300, "menu");
    run.click(400, {250, 324});  // Quit in its usual place
    EXPECT_EQ(run.run(), 0);
    EXPECT_FALSE(menu[0].on(run.page("menu")));
    EXPECT_TRUE(menu[1].on(run.page("menu")));
}

TEST_F(OnlineMenu, AServerThatIsNotThereSaysSoAndTheMenuComesBack) {
    const test::ScopedEnv server("KELTA_BOSKAN_SERVER", "nats://127.0.0.1:1");
    const std::string text = "Server Not Reachable!";
    const std::vector<Look> shown = looks({{test::centredX(text), 200, text, Font::title}, {200, 268, "Online Match"}});
    const Look& message = shown[0];
    const Look& online = shown[1];
    ProgramRun run;
    // The message is up only for a while, so it is watched for through the whole run; a single
    // kept page could miss it.
    const int said = run.watch(message);
    run.click(300, {250, 272});
    run.click(700, {250, 220});  // Quick Match
    // This is 5300 ms after Quick Match is clicked, time for the join to fail and the message to
    // go. The click on Quit that follows needs the main menu back.
    run.keep(6000, "after");
    run.click(6500, {250, 350});
    EXPECT_EQ(run.run(), 0);
    EXPECT_GT(run.seen(said), 0);
    EXPECT_TRUE(online.on(run.page("after")));
}

}  // namespace
}  // namespace kb
