// The real game in a real X server: started as a player starts it, driven only with real
// pointer moves, clicks and keys (xdotool), checked by screenshots and by the files it leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "page_points.h"
#include "real_process.h"
#include "test_support.h"
#include "x11_shots.h"

namespace kb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::run;
using test::Shot;
using namespace test::points;

// Points this suite has always clicked that differ from the headless suites' but lie in the
// same places: the Rank and Fights Fought lines, the options' Back, the gallery's labels.
constexpr PagePoint kRankLineHere{200, 233};
constexpr PagePoint kPile1FightsFoughtHere{200, 263};
constexpr PagePoint kPile2FightsFoughtHere{400, 263};
constexpr PagePoint kOptionsBackHere{250, 376};
constexpr PagePoint kGalleryLeftArrowHere{120, 255};
constexpr PagePoint kGalleryDeleteHere{460, 424};
constexpr PagePoint kGalleryRestoreHere{470, 174};
constexpr PagePoint kGalleryBackHere{100, 424};

using test::sh;

// One run of the real program in its own game folder, its window active.
class Game {
  public:
    explicit Game(const fs::path& folder)
        : process_({KB_GAME_BINARY, {"--ignored-argument"}, folder, {}, test::ErrorOutput::passedOn}) {
        window_ = test::windowOf(process_.pid(), "KELTA BOSKAN");
        sh("xdotool windowactivate --sync " + window_ + " >/dev/null 2>&1");
    }

    const std::string& window() const { return window_; }

    Shot shot() const { return test::screenshot(window_); }

    // Polls screenshots until the condition holds (10 s at most).
    bool waitForScreen(const std::function<bool(const Shot&)>& condition, Shot* last = nullptr) const {
        for (int i = 0; i < 100; ++i) {
            Shot s = shot();
            if (s.width > 0 && condition(s)) {
                if (last) *last = s;
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    void move(int x, int y) const {
        sh("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
        std::this_thread::sleep_for(60ms);
    }
    void click(PagePoint at) const {
        move(at.x, at.y);
        sh("xdotool mousedown 1");
        std::this_thread::sleep_for(50ms);
        sh("xdotool mouseup 1");
        std::this_thread::sleep_for(80ms);
    }
    void key(const std::string& keys) const {
        sh("xdotool key --delay 60 " + keys);
        std::this_thread::sleep_for(80ms);
    }
    void type(const std::string& text) const {
        std::string quoted;
        for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        sh("xdotool type --delay 60 '" + quoted + "'");
        std::this_thread::sleep_for(80ms);
    }

    // Waits for the program to end; returns its exit status, or -1 when it did not end.
    int exitStatus() { return process_.exitStatus(10s); }

  private:
    test::RealProcess process_;
    std::string window_;
};

// The arrow of the hover look at (176, label y - 6) of the lit menu item.
bool arrowAt(const Shot& s, int labelY) {
    return s.lit(176, labelY - 6, 195, labelY + 13) > 0;
}
bool titleScreen(const Shot& s) {
    return s.lit(80, 30, 199, 209) > 2000 && s.lit(200, 214, 320, 330) > 100;
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { folder_.copyShipped(); }
    // The settings line, with the roster file cut to the count it gives (the roster file
    // is the roster).
    void settingsFile(const std::string& line) const { folder_.useSettings(line); }
    std::string file(const std::string& name) const { return folder_.read(name); }

    test::GameFolder folder_;
};

TEST_F(EndToEnd, LoadingLineThenTitleScreenWithEachItemHighlighted) {
    // A roster of 1000 wrestlers keeps the loading line up long enough to see it.
    std::string roster = file("data/kelta_boskan_card.dat");
    std::string big;
    for (int i = 1; i <= 1000; ++i) {
        big += "\"w" + std::string(i % 53 + 1 < 10 ? "0" : "") + std::to_string(i % 53 + 1) + ".bmp\",\"Wrestler " +
               std::to_string(i) + "\"," + std::to_string(i) + ",100,50,250,\"6'1\",30\r\n";
    }
    folder_.write("data/kelta_boskan_card.dat", big);
    settingsFile("1,0,1000,0,0");
    Game game(folder_.path());
    Shot loading;
    ASSERT_TRUE(
        game.waitForScreen([](const Shot& s) { return s.lit(232, 192, 383, 199) > 50 || titleScreen(s); }, &loading));
    EXPECT_GT(loading.lit(232, 192, 383, 199), 50) << "the loading line was not seen";
    EXPECT_EQ(loading.lit(0, 0, 639, 191), 0);
    ASSERT_TRUE(game.waitForScreen(titleScreen));
    const int labels[] = {216, 242, 268, 294, 320};
    for (int y : labels) {
        game.move(250, y + 4);
        Shot s;
        EXPECT_TRUE(game.waitForScreen([&](const Shot& shot) { return arrowAt(shot, y); }, &s)) << y;
        for (int other : labels) {
            if (other != y) {
                EXPECT_FALSE(arrowAt(s, other)) << y << " " << other;
            }
        }
    }
    game.key("Escape");
    EXPECT_EQ(game.exitStatus(), 0);
}

TEST_F(EndToEnd, SinglePlayerMatchToTheResultAndBack) {
    // Two wrestlers, one card each: the first round decides (a draw gives the chooser the
    // other card), so the match ends whatever the deal. Player 1 begins, no pause.
    settingsFile("1,0,2,0,0");
    Game game(folder_.path());
    ASSERT_TRUE(game.waitForScreen(titleScreen));
    game.click(kMenuSinglePlayer);
    auto result = [](const Shot& s) { return s.lit(40, 400, 200, 412) > 30 && s.lit(20, 200, 139, 379) == 0; };
    Shot s;
    bool over = false;
    for (int round = 0; round < 200 && !over; ++round) {
        game.click(kRankLineHere);
        over = result(game.shot());
    }
    ASSERT_TRUE(over) << "no result screen";
    game.click(kLeaveResult);
    EXPECT_TRUE(game.waitForScreen(titleScreen));
    game.key("Escape");
    EXPECT_EQ(game.exitStatus(), 0);
}

// Keys alone, the pointer resting where it lights nothing: the focus on the title screen,
// the outline on a stat line, Enter for the result screen's click, and a held key acting once
// for all the window system's auto-repeat.
TEST_F(EndToEnd, KeysAloneFromTheTitleThroughAMatchAndBack) {
    settingsFile("1,0,2,0,0");  // one card each: the first round decides
    Game game(folder_.path());
    ASSERT_TRUE(game.waitForScreen(titleScreen));
    game.move(620, 470);
    const auto onlyArrowAt = [](int labelY) {
        return [labelY](const Shot& s) {
            for (const int y : {216, 242, 268, 294, 320}) {
                if (arrowAt(s, y) != (y == labelY)) return false;
            }
            return true;
        };
    };
    game.key("Down");
    EXPECT_TRUE(game.waitForScreen(onlyArrowAt(216)));
    game.key("Up");
    EXPECT_TRUE(game.waitForScreen(onlyArrowAt(320)));
    game.key("Down");
    EXPECT_TRUE(game.waitForScreen(onlyArrowAt(216)));
    sh("xdotool keydown Down");
    std::this_thread::sleep_for(900ms);
    sh("xdotool keyup Down");
    EXPECT_TRUE(game.waitForScreen(onlyArrowAt(242))) << "a held key moved the focus more than once";
    game.key("Up");
    EXPECT_TRUE(game.waitForScreen(onlyArrowAt(216)));
    game.key("Return");
    // The outline on player 1's Rank line: blue, from (145, 226) to (285, 240).
    const auto rankOutlined = [](const Shot& s) { return (s.at(200, 226) & 0xFFFFFFu) == 0x0000FFu; };
    const auto matchShown = [](const Shot& s) { return s.lit(20, 390, 140, 402) > 20; };
    ASSERT_TRUE(game.waitForScreen(matchShown));
    game.key("Down");
    EXPECT_TRUE(game.waitForScreen(rankOutlined));
    game.key("space");
    const auto result = [](const Shot& s) { return s.lit(40, 400, 200, 412) > 30 && s.lit(20, 200, 139, 379) == 0; };
    ASSERT_TRUE(game.waitForScreen(result));
    game.key("Escape");
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(result(game.shot())) << "Escape left the result screen";
    game.key("Return");
    EXPECT_TRUE(game.waitForScreen(titleScreen));
    EXPECT_TRUE(game.waitForScreen(onlyArrowAt(0))) << "the focus outlived the screens it led to";
    game.key("Escape");
    EXPECT_EQ(game.exitStatus(), 0);
}

TEST_F(EndToEnd, TwoPlayerMatchToTheResultAndBack) {
    settingsFile("1,0,2,0,0");  // one card each, as above
    Game game(folder_.path());
    ASSERT_TRUE(game.waitForScreen(titleScreen));
    game.click(kMenuDoublePlayer);
    auto result = [](const Shot& s) { return s.lit(40, 400, 200, 412) > 30 && s.lit(20, 200, 139, 379) == 0; };
    bool over = false;
    for (int round = 0; round < 200 && !over; ++round) {
        // Whoever's turn it is: a click on the other card's column does nothing.
        game.click(kPile1FightsFoughtHere);
        if ((over = result(game.shot()))) break;
        game.click(kPile2FightsFoughtHere);
        over = result(game.shot());
    }
    ASSERT_TRUE(over) << "no result screen";
    game.click(kLeaveResult);
    EXPECT_TRUE(game.waitForScreen(titleScreen));
    game.key("Escape");
    EXPECT_EQ(game.exitStatus(), 0);
}

TEST_F(EndToEnd, OptionsChangedSavedAndFullScreenSwitchedBothWays) {
    settingsFile("0,0,53,0,3");
    Game game(folder_.path());
    ASSERT_TRUE(game.waitForScreen(titleScreen));
    game.click(kMenuOptions);
    auto optionsScreen = [](const Shot& s) { return s.lit(210, 190, 280, 200) > 20 && s.lit(200, 370, 240, 384) > 10; };
    ASSERT_TRUE(game.waitForScreen(optionsScreen));
    game.click(kOptionsAlwaysStartFirst);  // Yes
    game.click(kOptionsCheater);           // Yes
    game.click(kOptionsTimeToWait);        // 4
    game.click(kOptionsFullscreen);        // on
    std::this_thread::sleep_for(500ms);
    Shot full = game.shot();
    EXPECT_EQ(full.width, 1600);  // the whole Xvfb screen
    // The page fills 1600 x 1200 at 2.5 times; "Back" at page (250, 376) is screen (625, 940).
    sh("xdotool mousemove 625 940");
    ASSERT_TRUE(game.waitForScreen([](const Shot& s) { return s.lit(440, 910, 490, 960) > 0; }))
        << "no arrow beside Back after the switch";
    sh("xdotool mousemove 625 615");  // Fullscreen item, page (250, 246)
    std::this_thread::sleep_for(100ms);
    sh("xdotool click 1");
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(game.shot().width, 640);
    ASSERT_TRUE(game.waitForScreen(optionsScreen));
    game.click(kOptionsBackHere);
    ASSERT_TRUE(game.waitForScreen(titleScreen));
    EXPECT_EQ(file("data/options.ini"), "1,0,53,1,4,2\r\n");
    game.key("Escape");
    EXPECT_EQ(game.exitStatus(), 0);
}

TEST_F(EndToEnd, AddFindDeleteAndRestoreAWrestler) {
    settingsFile("0,0,53,0,3");
    const std::string shipped = file("data/kelta_boskan_card.dat");
    Game game(folder_.path());
    ASSERT_TRUE(game.waitForScreen(titleScreen));
    game.click(kMenuOptions);
    std::this_thread::sleep_for(300ms);
    game.click(kOptionsAddWrestler);
    std::this_thread::sleep_for(300ms);
    for (const char* value : {"Zed Quorra", "77", "120", "80", "250", "6'5", "22"}) {
        game.type(value);
        game.key("Return");
    }
    game.key("Return");  // no picture: the default one
    std::this_thread::sleep_for(1500ms);
    std::string roster = file("data/kelta_boskan_card.dat");
    EXPECT_EQ(roster, shipped + "\"null\",\"Zed Quorra\",77,120,80,250,\"6'5\",22\r\n");
    EXPECT_EQ(file("data/options.ini"), "0,0,54,0,3,2\r\n");

    game.click(kOptionsGallery);
    std::this_thread::sleep_for(600ms);  // the slide-in
    game.click(kGalleryLeftArrowHere);   // from the first wrestler to the last, the new one
    std::this_thread::sleep_for(300ms);
    game.click(kGalleryDeleteHere);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(file("data/kelta_boskan_card.dat"), shipped);
    EXPECT_EQ(file("data/options.ini"), "0,0,53,0,3,2\r\n");

    game.click(kGalleryLeftArrowHere);
    std::this_thread::sleep_for(300ms);
    game.click(kGalleryDeleteHere);  // one of the shipped wrestlers
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(file("data/options.ini"), "0,0,52,0,3,2\r\n");
    game.click(kGalleryRestoreHere);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(file("data/kelta_boskan_card.dat"), shipped);
    EXPECT_EQ(file("data/options.ini"), "0,0,53,0,3,2\r\n");
    game.click(kGalleryBackHere);
    game.click(kOptionsBackHere);
    ASSERT_TRUE(game.waitForScreen(titleScreen));
    game.click(kMenuQuit);
    EXPECT_EQ(game.exitStatus(), 0);
}

TEST_F(EndToEnd, EveryWayOutEndsWithStatusZero) {
    settingsFile("1,0,6,0,0");
    struct Way {
        const char* what;
        std::function<void(Game&)> leave;
    };
    const std::vector<Way> ways{
        {"Quit", [](Game& g) { g.click(kMenuQuit); }},
        {"Escape in the menu", [](Game& g) { g.key("Escape"); }},
        {"close button in the menu", [](Game& g) { sh("wmctrl -i -c " + g.window()); }},
        {"close button in a match",
         [](Game& g) {
             g.click(kMenuSinglePlayer);
             std::this_thread::sleep_for(300ms);
             sh("wmctrl -i -c " + g.window());
         }},
        {"close button in the credits",
         [](Game& g) {
             g.click(kMenuCredits);
             std::this_thread::sleep_for(300ms);
             sh("wmctrl -i -c " + g.window());
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Game game(folder_.path());
        ASSERT_TRUE(game.waitForScreen(titleScreen));
        way.leave(game);
        EXPECT_EQ(game.exitStatus(), 0);
    }
}

}  // namespace
}  // namespace kb
