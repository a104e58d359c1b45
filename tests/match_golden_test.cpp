// Golden frames of the match: a round on show with both cards, and the result screen.
//
// The deal follows the clock's seconds at setUpMatch, which on the headless backend start
// at 1000, so the same script always deals the same cards. Render again after a meant
// change with KB_UPDATE_GOLDEN=1 and look at the pictures before committing them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "match/deal.h"
#include "match/match_screens.h"
#include "match/match_state.h"
#include "page_points.h"
#include "test_support.h"

namespace kb {
namespace {

class MatchGolden : public ::testing::Test {
  protected:
    HeadlessBackend& start(const std::string& optionsLine) {
        folder_.copyShipped();
        folder_.useSettings(optionsLine);
        return test::startHeadlessGame();
    }

    test::GameFolder folder_;
};

TEST_F(MatchGolden, RoundOnShowWithBothCards) {
    // Player 1 begins and clicks the Rank line; the frame that shows the decided round
    // holds both cards, the outlined line, the message and no pointer.
    HeadlessBackend& headless = start("1,0,53,0,1");
    headless.moveTo(0, test::points::kRankLine.x, test::points::kRankLine.y);
    headless.click(100, test::points::kRankLine.x, test::points::kRankLine.y);
    headless.keyPress(300, kScanEscape, "");
    // The round is decided on the release of the click (at 130 ms): the first frame after it.
    std::vector<std::uint32_t> roundFrame;
    headless.onPresent = [&](const std::uint32_t* frame, double ms) {
        if (roundFrame.empty() && ms >= 130) roundFrame.assign(frame, frame + kPageWidth * kPageHeight);
    };
    setUpMatch();
    runSinglePlayerMatch();
    ASSERT_FALSE(roundFrame.empty());
    EXPECT_EQ(test::compareGolden("match_both_cards", roundFrame.data()), "");
}

TEST_F(MatchGolden, ResultScreen) {
    // One card each: the first round ends the match.
    HeadlessBackend& headless = start("1,0,2,0,0");
    headless.click(100, test::points::kRankLine.x, test::points::kRankLine.y);
    headless.click(500, 300, 300);
    // The round is decided on the release of the click (at 130 ms): every frame from then on.
    int framesAfterTheRound = 0;
    headless.onPresent = [&](const std::uint32_t*, double ms) {
        if (ms >= 130) ++framesAfterTheRound;
    };
    setUpMatch();
    runSinglePlayerMatch();
    ASSERT_TRUE(match.matchOver);
    // The round, the page cleared after it, then the result screen, shown last.
    EXPECT_EQ(framesAfterTheRound, 3);
    EXPECT_EQ(test::compareGolden("result_screen", headless.lastPresented().data()), "");
}

}  // namespace
}  // namespace kb
