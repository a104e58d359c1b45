// What Escape, the window's close button and a right click do on each screen: the whole game
// on the headless double, taken to the screen and given one of the three. The table is the
// one README.md shows players, row for row; the test checks both the words and the game.
#include <gtest/gtest.h>

#include <fstream>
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

// What became of the screen 800 ms after the input.
enum class After {
    left,         // the screen underneath is shown
    ended,        // the program ended through its shutdown
    stayed,       // the same screen is shown
    keptForMenu,  // the same screen is shown; once it is left, the main menu ends the program
};

enum class Input { escape, closeButton, rightClick };

struct ExitRow {
    // The README's row: the screen and what each of the three does, in words.
    const char* screen;
    const char* escape;
    const char* closeButton;
    const char* rightClick;
    // The same in the game: what each does.
    After onEscape;
    After onClose;
    After onRightClick;
    // A settings file for the run ("" for the shipped one), the walk to the screen, the time
    // the input comes, the screen then shown and the one underneath it.
    const char* settings;
    std::function<void(ProgramRun&)> walk;
    double at;
    Screen shown;
    Screen underneath;
    // Where a left click would act on the screen (the right click lands here; the screens
    // that keep the close button for the menu are left by a left click here).
    PagePoint target;
};

void toMatch(ProgramRun& run, PagePoint item) {
    run.click(200, item);
    run.script().type(500, "a");  // a key cuts the start message short
}

void toOptions(ProgramRun& run) {
    run.click(200, kMenuOptions);
}

const std::vector<ExitRow>& exitRows() {
    static const std::vector<ExitRow> rows{
        {"main menu", "ends the game once released", "ends the game", "nothing", After::ended, After::ended,
         After::stayed, "", [](ProgramRun&) {}, 400, Screen::mainMenu, Screen::other, kMenuQuit},
        {"single player match", "back to the main menu", "ends the game", "nothing", After::left, After::ended,
         After::stayed, "", [](ProgramRun& run) { toMatch(run, kMenuSinglePlayer); }, 1000, Screen::singleMatch,
         Screen::mainMenu, kRankLine},
        {"double player match", "back to the main menu", "ends the game", "nothing", After::left, After::ended,
         After::stayed, "", [](ProgramRun& run) { toMatch(run, kMenuDoublePlayer); }, 1000, Screen::doubleMatch,
         Screen::mainMenu, kRankLine},
        {"not enough wrestlers", "back to the main menu (any key does)", "ends the game", "nothing", After::left,
         After::ended, After::stayed, "1,0,1,0,0", [](ProgramRun& run) { run.click(200, kMenuSinglePlayer); }, 600,
         Screen::other, Screen::mainMenu, kAnywhere},
        {"result screen", "nothing", "kept for the main menu, which ends the game", "nothing", After::stayed,
         After::keptForMenu, After::stayed, "1,0,2,0,0",
         [](ProgramRun& run) {
             toMatch(run, kMenuSinglePlayer);
             run.click(700, kRankLine);  // one card each: this round ends the match
         },
         2000, Screen::result, Screen::mainMenu, kLeaveResult},
        {"options", "saves the settings, back to the main menu once released",
         "kept for the main menu, which ends the game", "nothing", After::left, After::keptForMenu, After::stayed, "",
         toOptions, 600, Screen::options, Screen::mainMenu, kOptionsBack},
        {"gallery", "back to the options", "back to the options", "nothing", After::left, After::left, After::stayed,
         "",
         [](ProgramRun& run) {
             toOptions(run);
             run.click(400, kOptionsGallery);
         },
         1200, Screen::gallery, Screen::options, kGalleryBack},
        {"add wrestler", "cancels the form, back to the options", "nothing", "nothing", After::left, After::stayed,
         After::stayed, "",
         [](ProgramRun& run) {
             toOptions(run);
             run.click(400, kOptionsAddWrestler);
         },
         900, Screen::addForm, Screen::options, kAnywhere},
        {"credits", "back to the main menu", "ends the game", "nothing", After::left, After::ended, After::stayed, "",
         [](ProgramRun& run) { run.click(200, kMenuCredits); }, 700, Screen::credits, Screen::mainMenu, kAnywhere},
    };
    return rows;
}

// README.md shows players the table the game keeps, row for row.
TEST(ScreenExits, TheReadmeTableIsTheGamesTable) {
    std::ifstream readme(std::string(KB_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme);
    std::vector<std::string> lines;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line == "| screen | Escape | close button | right click |") {
            inTable = true;
        } else if (inTable && line.starts_with("| ")) {
            lines.push_back(line);
        } else if (inTable && !line.starts_with("|")) {
            break;
        }
    }
    ASSERT_EQ(lines.size(), exitRows().size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ExitRow& row = exitRows()[i];
        EXPECT_EQ(lines[i], std::string("| ") + row.screen + " | " + row.escape + " | " + row.closeButton + " | " +
                                row.rightClick + " |");
    }
}

struct ExitCase {
    const ExitRow* row;
    Input input;
    After expected;
};

std::vector<ExitCase> exitCases() {
    std::vector<ExitCase> cases;
    for (const ExitRow& row : exitRows()) {
        cases.push_back({&row, Input::escape, row.onEscape});
        cases.push_back({&row, Input::closeButton, row.onClose});
        cases.push_back({&row, Input::rightClick, row.onRightClick});
    }
    return cases;
}

std::string caseName(const ExitCase& c) {
    std::string name = c.row->screen;
    for (char& ch : name) {
        if (ch == ' ') ch = '_';
    }
    const char* inputs[] = {"_Escape", "_CloseButton", "_RightClick"};
    return name + inputs[static_cast<int>(c.input)];
}

void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << caseName(c);
}

class ScreenExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ScreenExit, DoesWhatTheTableSays) {
    const ExitCase& c = GetParam();
    const ExitRow& row = *c.row;
    test::GameFolder folder;
    folder.copyShipped();
    if (*row.settings) folder.useSettings(row.settings);
    const std::vector<test::Look> closing = test::closingLineLooks();
    soak::makeScreenLooks();
    const std::string notEnough = "Not Enough Wrestlers!";
    const test::Look message = test::looksOf({{test::centredX(notEnough), 200, notEnough, test::Font::title}})[0];

    constexpr double kLookAfterMs = 800;  // the screen shown this long after the input
    constexpr double kLeaveAfterMs = 1000;
    constexpr double kEndAfterMs = 3000;  // the system asks the game to end, if it still runs
    const double at = row.at;

    ProgramRun run;
    row.walk(run);
    HeadlessBackend& script = run.script();
    script.moveTo(at - 100, kRest.x, kRest.y);
    run.keep(at - 10, "before");
    run.keep(at + kLookAfterMs, "after");
    switch (c.input) {
        case Input::escape:
            run.escape(at);
            break;
        case Input::closeButton:
            script.closeRequest(at);
            break;
        case Input::rightClick:
            script.moveTo(at, row.target.x, row.target.y);
            script.buttons(at + 10, 2);
            script.buttons(at + 50, 0);
            script.moveTo(at + 100, kRest.x, kRest.y);
            break;
    }
    if (c.expected == After::keptForMenu) run.click(at + kLeaveAfterMs, row.target);
    script.terminationRequest(at + kEndAfterMs);
    const int status = run.run();
    const double endedAt = script.nowMs();

    EXPECT_EQ(status, 0);
    test::expectOrderlyEnd(run, closing);
    const auto screenOn = [&run](const std::string& name) {
        const auto& page = run.page(name);
        return page.empty() ? Screen::other : soak::classifyPage(page.data(), kRest.x, kRest.y, match.matchMode);
    };
    ASSERT_EQ(screenOn("before"), row.shown) << "the input did not come where the row meant it to";
    switch (c.expected) {
        case After::ended:
            EXPECT_GT(endedAt, at);
            EXPECT_LT(endedAt, at + kLookAfterMs) << "the program went on";
            break;
        case After::left:
            EXPECT_EQ(screenOn("after"), row.underneath);
            EXPECT_GE(endedAt, at + kEndAfterMs) << "the program ended";
            break;
        case After::stayed:
            EXPECT_EQ(screenOn("after"), row.shown);
            if (row.shown == Screen::other) {
                // "Not Enough Wrestlers!" is no screen of its own: its message is still there.
                EXPECT_TRUE(message.on(run.page("after").data()));
            }
            EXPECT_GE(endedAt, at + kEndAfterMs) << "the program ended";
            break;
        case After::keptForMenu:
            EXPECT_EQ(screenOn("after"), row.shown);
            EXPECT_GT(endedAt, at + kLeaveAfterMs);
            EXPECT_LT(endedAt, at + kEndAfterMs) << "the close button was not kept for the main menu";
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScreenAndInput, ScreenExit, ::testing::ValuesIn(exitCases()),
                         [](const auto& param) { return caseName(param.param); });

}  // namespace
}  // namespace kb
