// What a screen reader hears: the page's drawn texts composed into one line, and the lines the
// whole game hands over on the title screen, the options, the gallery and in a match.
#include "platform/speech.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "program_run.h"
#include "test_support.h"

namespace kb {
namespace {

using test::ProgramRun;

TEST(SpokenLine, ComposesTheTextsAsDrawn) {
    struct Case {
        const char* what;
        std::vector<ShownText> texts;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a draw", {{200, 20, "DRAW~!"}}, "Draw"},
        {"a round won", {{200, 20, "P 1 WON~!"}}, "P 1 won"},
        {"the result",
         {{40, 100, "PLAYER 2 WON!!!"}, {40, 400, "Left Click to go to Menu.."}},
         "Player 2 won. Left Click to go to Menu.."},
        {"one row", {{206, 150, "PLAYER"}, {320, 150, "1"}, {348, 150, "TURN!"}}, "Player 1 Turn"},
        {"a label and its value",
         {{300, 230, "Rank:"}, {370, 230, "5"}, {300, 260, "Weight:"}, {370, 260, "240"}},
         "Rank: 5. Weight: 240"},
        {"feet and inches",
         {{300, 350, "Height:"}, {352, 350, "5"}, {360, 350, "'"}, {368, 350, "11"}},
         "Height: 5'11"},
        {"a heading with a colon", {{150, 100, "GALLERY:"}, {300, 200, "Grendal Stoke"}}, "Gallery: Grendal Stoke"},
        {"a question",
         {{420, 420, "Del Wrestler?"}, {420, 170, "Restore To Defaults?"}},
         "Del Wrestler? Restore To Defaults?"},
        {"nothing to say", {{10, 10, "  "}, {20, 20, "~!"}}, ""},
        {"a single capital stays", {{200, 216, "A"}}, "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(spokenLine(c.texts), c.expected) << c.what;
}

TEST(PageTexts, ATextDrawnAgainInOnePlaceIsOneText) {
    PageTexts page;
    page.note(200, 216, "Single Player");
    page.note(200, 216, "SINGLE PLAYER");  // the lit label over it
    page.note(200, 370, "BACK");
    page.note(200, 372, "Back");  // 2 pixels lower: the same place
    page.note(20, 390, "Cards Left : 26");
    page.note(500, 390, "Cards Left : 26");  // another place: another text
    ASSERT_EQ(page.texts().size(), 4u);
    EXPECT_EQ(spokenLine(page.texts()), "Single Player. Back. Cards Left : 26 Cards Left : 26");
    page.clear();
    EXPECT_TRUE(page.texts().empty());
}

// The lines the game hands over while a player walks it with keys.
class SpokenLines : public ::testing::Test {
  protected:
    void SetUp() override { folder_.copyShipped(); }

    std::vector<std::string> linesOf(const std::function<void(ProgramRun&)>& walk, double endMs) {
        ProgramRun run;
        walk(run);
        run.script().terminationRequest(endMs);
        EXPECT_EQ(run.run(), 0);
        std::vector<std::string> lines;
        for (const auto& [ms, line] : run.script().spoken()) lines.push_back(line);
        return lines;
    }
    static void down(ProgramRun& run, double ms) { run.tap(ms, kScanDown, std::string("\xFF") + "\x50"); }
    static void enter(ProgramRun& run, double ms) { run.tap(ms, kScanEnter, "\r"); }

    test::GameFolder folder_;
};

// Each screen is said once as it comes, with its title and items: moving the focus says
// nothing more; the gallery says the wrestler shown and again when another is; a match says
// the turn line and the card the player may see, then the round's outcome with both cards.
TEST_F(SpokenLines, EachScreenOnceAsItComes) {
    folder_.useSettings("1,0,53,0,0");
    const std::vector<std::string> lines = linesOf(
        [](ProgramRun& run) {
            down(run, 300);
            down(run, 400);
            down(run, 500);
            enter(run, 600);  // the options
            for (int i = 0; i < 5; ++i) down(run, 700 + 100 * i);
            enter(run, 1300);  // the gallery
            run.tap(2000, kScanRight, std::string("\xFF") + "\x4D");
            run.escape(2300);  // back to the options
            run.escape(2600);  // and to the title screen
            down(run, 2900);
            enter(run, 3000);  // a single-player match
            down(run, 3300);
            enter(run, 3400);  // Rank chosen
        },
        4000);
    const std::string title = "Kelta. Boskan. Trump Card Game. Version 1.0";
    const std::string options = title +
                                ". Options. Always Start First : Yes. Fullscreen : No. Be a Big Fat Cheater : No. "
                                "Time To Wait After Each Turn : 0. Gallery. Add New Wrestler. Back. Computer : Normal";
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], title + ". Single Player. Double Player. Options. Credits. Quit");
    EXPECT_EQ(lines[1].substr(0, options.size()), options);
    EXPECT_EQ(lines[2],
              "Gallery: Grendal Stoke. Rank: 1. Fight Fought: 171. Fight Won: 152. Weight: 243. Height: 5'6. "
              "Biceps: 27. Del Wrestler? Restore To Defaults? Back. No of wrestlers : 53");
    EXPECT_NE(lines[3].find("Gallery: Magnus Ferrow. Rank: 2."), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], lines[1]);
    EXPECT_EQ(lines[5], lines[0]);
    // The turn line, the counts and player 1's card alone; the computer's is not seen yet.
    const std::string turn = "Player 1 Turn. Cards Left : 26 Cards Left : 26. Player 1 Player 2. ";
    EXPECT_EQ(lines[6].substr(0, turn.size()), turn);
    EXPECT_EQ(lines[6].find("Rank:"), lines[6].rfind("Rank:")) << lines[6];
    // The round: both cards and what came of it, as a sentence.
    EXPECT_EQ(lines[7].substr(0, lines[6].size()), lines[6]);
    const bool outcome =
        lines[7].ends_with(" You won") || lines[7].ends_with(" Comp won") || lines[7].ends_with(" Draw");
    EXPECT_TRUE(outcome) << lines[7];
    EXPECT_NE(lines[8].find("Cards Left : 27 Cards Left : 25"), std::string::npos) << lines[8];
}

// The typed text of a field is the reader's own echo, not a line of the screen's.
TEST_F(SpokenLines, AFieldsTypedTextIsNotSaid) {
    const std::vector<std::string> lines = linesOf(
        [](ProgramRun& run) {
            for (int i = 0; i < 3; ++i) down(run, 300 + 100 * i);
            enter(run, 600);  // the options
            for (int i = 0; i < 6; ++i) down(run, 700 + 100 * i);
            enter(run, 1400);  // the add form
            run.script().type(1700, "Zed", 60);
        },
        2500);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Add New Wrestler :"), std::string::npos) << lines.back();
    for (const std::string& line : lines) EXPECT_EQ(line.find("Zed"), std::string::npos) << line;
}

}  // namespace
}  // namespace kb
