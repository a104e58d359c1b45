// The random-input soak, short: every screen under seeded random input, with its checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "match/match_state.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "shell/startup.h"
#include "soak_driver.h"
#include "test_support.h"

// The build makes test programs of tests/*_test.cpp and the support library of
// test_support.cpp alone, so the driver is compiled in here.
#include "soak_driver.cpp"  // NOLINT(bugprone-suspicious-include)

namespace kb {
namespace {

using soak::Screen;

// A walk through every screen by hand, with the screen the driver would name for each page.
TEST(SoakDriver, TellsEveryScreenApart) {
    test::GameFolder folder;
    folder.copyShipped();
    // Two wrestlers: one card each, so one round ends a match.
    const std::string two = folder.read("data/kelta_boskan_card.dat");
    folder.write("data/options.ini", "1,0,2,0,1\r\n");
    HeadlessBackend& headless = installHeadless();
    headless.setTimeLimitMs(60000);
    std::vector<Screen> seen;
    headless.onPresent = [&](const std::uint32_t* page, double) {
        const Screen s = soak::classifyPage(page, mouse.mouseX, mouse.mouseY, match.matchMode);
        if (s != Screen::other && (seen.empty() || seen.back() != s)) seen.push_back(s);
        if (std::getenv("KB_SOAK_DUMP")) {
            static int n = 0;
            test::savePpm("/tmp/soakdump-" + std::to_string(n++) + "-" + soak::screenName(s) +
                              ".ppm",
                          page);
        }
    };
    double t = 500;
    auto click = [&](int x, int y) {
        headless.click(t, x, y);
        t += 400;
    };
    click(250, 272);  // Options
    click(250, 324);  // Gallery
    click(150, 424);  // Back
    click(250, 350);  // Add New Wrestler
    headless.tapKey(t, kScanEscape, "\x1B");
    t += 400;
    click(250, 377);  // Back
    click(250, 298);  // Credits
    click(10, 10);    // leave them
    click(250, 220);  // Single Player
    click(200, 234);  // the Rank line: the round ends the match
    t += 2000;
    click(10, 10);    // result screen: back to the menu
    click(250, 246);  // Double Player
    click(200, 234);
    t += 2000;
    click(10, 10);
    click(250, 324);  // Quit
    int status = -1;
    try {
        startGame();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 0);
    const std::vector<Screen> expected{
        Screen::mainMenu, Screen::options,     Screen::gallery,  Screen::options,
        Screen::addForm,  Screen::options,     Screen::mainMenu, Screen::credits,
        Screen::mainMenu, Screen::singleMatch, Screen::result,   Screen::mainMenu,
        Screen::doubleMatch, Screen::result,   Screen::mainMenu,
    };
    std::string got;
    for (Screen s : seen) got += std::string(soak::screenName(s)) + ", ";
    EXPECT_EQ(seen, expected) << got;
    (void)two;
}

}  // namespace
}  // namespace kb
