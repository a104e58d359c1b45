// A request from the system to end the program (SIGTERM, SIGINT, a logout) on every screen and
// in every wait: the whole game on the headless double, asked to end at a scripted moment.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "match/match_state.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "program_run.h"
#include "soak_driver.h"
#include "test_support.h"

namespace kb {
namespace {

using soak::Screen;
using test::ProgramRun;
using namespace test::points;

// Where the pointer rests while the request comes: over nothing any screen lights.
constexpr int kRestX = test::points::kRest.x;
constexpr int kRestY = test::points::kRest.y;

struct EndCase {
    const char* name;
    // A settings file for the run, "" for the shipped one; the roster file keeps as many of
    // the shipped wrestlers as it counts (two: one round ends a match).
    const char* settings;
    // Takes the game to its place; the request comes at `at`.
    std::function<void(ProgramRun&)> walk;
    double at;
    // The screen shown just before the request.
    Screen screen;
};

const std::vector<EndCase>& endCases() {
    static const std::vector<EndCase> cases{
        {"MainMenu", "", [](ProgramRun&) {}, 400, Screen::mainMenu},
        {"MainMenuWaitingForTheButtonsRelease", "",
         [](ProgramRun& run) {
             moveTo(run.script(), 200, kMenuOptions);
             run.script().buttons(200, 1);  // Options pressed and held: the menu waits
         },
         600, Screen::mainMenu},
        {"Options", "", [](ProgramRun& run) { run.click(200, kMenuOptions); }, 600, Screen::options},
        {"Gallery", "",
         [](ProgramRun& run) {
             run.click(200, kMenuOptions);
             run.click(400, kOptionsGallery);
         },
         900, Screen::gallery},
        {"AddFormWhileTyping", "",
         [](ProgramRun& run) {
             run.click(200, kMenuOptions);
             run.click(400, kOptionsAddWrestler);
             run.script().type(700, "Half A Na");
         },
         1100, Screen::addForm},
        {"AddFormInARefusalsPause", "",
         [](ProgramRun& run) {
             run.click(200, kMenuOptions);
             run.click(400, kOptionsAddWrestler);
             run.enter(700, "Grendal Stoke");  // a name the roster holds: a 1 s refusal
         },
         1600, Screen::addForm},
        {"Credits", "", [](ProgramRun& run) { run.click(200, kMenuCredits); }, 700, Screen::credits},
        {"SinglePlayerMatch", "",
         [](ProgramRun& run) {
             run.click(200, kMenuSinglePlayer);
             run.script().type(500, "a");  // a key cuts the start message short
         },
         1000, Screen::singleMatch},
        {"TwoPlayerMatch", "",
         [](ProgramRun& run) {
             run.click(200, kMenuDoublePlayer);
             run.script().type(500, "a");
         },
         1000, Screen::doubleMatch},
        {"PauseAfterATurn", "1,0,53,0,5",
         [](ProgramRun& run) {
             run.click(200, kMenuSinglePlayer);
             run.script().type(500, "a");
             run.click(700, kRankLine);  // player 1 begins and picks the Rank line
         },
         2500, Screen::singleMatch},
        {"ResultScreen", "1,0,2,0,0",
         [](ProgramRun& run) {
             run.click(200, kMenuSinglePlayer);
             run.script().type(500, "a");
             run.click(700, kRankLine);  // one card each: this round ends the match
         },
         2000, Screen::result},
    };
    return cases;
}

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class TerminationRequest : public ::testing::TestWithParam<EndCase> {};

TEST_P(TerminationRequest, EndsPromptlyThroughTheShutdownWithStatusZero) {
    const EndCase& c = GetParam();
    test::GameFolder folder;
    folder.copyShipped();
    if (*c.settings) folder.useSettings(c.settings);
    const std::string rosterBefore = folder.read("data/kelta_boskan_card.dat");
    const std::vector<test::Look> closing = test::closingLineLooks();
    soak::makeScreenLooks();

    ProgramRun run;
    c.walk(run);
    run.script().moveTo(c.at - 100, kRestX, kRestY);
    run.keep(c.at - 10, "before");
    Screen shown = Screen::other;
    run.script().at(c.at - 5, [&](InputState&) {
        const auto& page = run.page("before");
        if (!page.empty()) shown = soak::classifyPage(page.data(), kRestX, kRestY, match.matchMode);
    });
    run.script().terminationRequest(c.at);
    const int status = run.run();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, c.screen) << "the request did not come where the case meant it to";
    // The longest wait between two looks at the input is a 50 ms step of a pause.
    EXPECT_LE(run.script().nowMs() - c.at, 60.0) << "the end came late";
    test::expectOrderlyEnd(run, closing);
    EXPECT_EQ(folder.read("data/kelta_boskan_card.dat"), rosterBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryScreenAndWait, TerminationRequest, ::testing::ValuesIn(endCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The request is not a key: the close button keeps its own meaning on every screen (the
// gallery still only leaves on it), and a request the game did not ask to hear about (no
// handler, as when a test runs a screen alone) is left where it is.
TEST(TerminationRequest, IsNotTheCloseButtonAndNeedsTheHandler) {
    HeadlessBackend& headless = test::freshScreen();
    headless.terminationRequest(10);
    pauseFixed(20);
    EXPECT_EQ(readKey(), "");
    EXPECT_TRUE(facilityInput().terminationAsked);

    static int calls = 0;
    calls = 0;
    onTerminationRequest([] { ++calls; });
    readMouse();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(facilityInput().terminationAsked);
    // A handler that returned has had its say: it is not called again on every poll.
    headless.terminationRequest(headless.nowMs() + 5);
    pauseFixed(10);
    keyDown(kScanEscape);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kb
