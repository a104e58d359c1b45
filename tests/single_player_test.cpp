// scratch
#include <gtest/gtest.h>
#include <cstdio>
#include "match/deal.h"
#include "match/match_screens.h"
#include "match/match_state.h"
#include "font/font.h"
#include "test_support.h"

using namespace kb;
namespace kb { [[gnu::weak]] void showOptions() {} }

TEST(Scratch, WholeMatch) {
    test::GameFolder folder;
    folder.copyShipped();
    folder.write("data/options.ini", "1,0,53,0,0\r\n");
    HeadlessBackend& h = test::startHeadlessGame();
    h.moveTo(0, 200, 233);
    for (int t = 50; t < 600000; t += 60) h.click(t, 200, 233, 20);
    int frames = 0, rounds = 0;
    h.onPresent = [&](const std::uint32_t*, double) { ++frames; if (match.roundOutcome) ++rounds; };
    setUpMatch();
    runSinglePlayerMatch();
    std::printf("frames %d rounds %d ms %f left %d %d\n", frames, rounds, h.nowMs(), match.cardsLeft1, match.cardsLeft2);
    int w = 0; for (char c : std::string("Cards Left : 26")) w += font1.widths[c - 32] + 1;
    std::printf("font1 h %d  width %d  B1 h %d\n", font1.glyphHeight, w, fontB1.glyphHeight);
    for (const char* s : {"Not Enough Wrestlers!", "COMP WON~!", "You Begin!", "Computer Begins!"}) {
        int wb = 0; for (char c : std::string(s)) wb += fontB1.widths[c - 32] + 1;
        int wf = 0; for (char c : std::string(s)) wf += font1.widths[c - 32] + 1;
        std::printf("%s B1 %d f1 %d\n", s, wb, wf);
    }
}
