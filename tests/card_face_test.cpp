// The card's text column and stat bars, read back from the pixels they leave on the page.
#include "match/card_face.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "block_font.h"
#include "font/font.h"
#include "match/match_state.h"
#include "platform/platform.h"
#include "shell/game_state.h"
#include "test_support.h"

namespace kb {
namespace {

using test::blockGlyphColour;
using test::kBlockGlyphHeight;

// The three bar colours at brightness level 200 (0xC8), the level that resetGameState restores.
constexpr std::uint32_t kGreen = 0xFF00C800u;
constexpr std::uint32_t kYellow = 0xFFC8C800u;
constexpr std::uint32_t kRed = 0xFFC80000u;

// A run of one colour along a pixel row: offset from the bar's x, length, colour.
struct BarRun {
    int offset;
    int length;
    std::uint32_t colour;
    friend bool operator==(const BarRun&, const BarRun&) = default;
};

// GoogleTest finds this operator through the namespace of BarRun and uses it to print runs when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const BarRun& r) {
    const char* name = r.colour == kGreen    ? "green"
                       : r.colour == kYellow ? "yellow"
                       : r.colour == kRed    ? "red"
                                             : "other";
    return out << "{" << r.offset << ", " << r.length << ", " << name << "}";
}

// The non-black runs of row y from x to the page's right edge.
std::vector<BarRun> runsOf(int x, int y) {
    std::vector<BarRun> runs;
    // A negative x starts the scan at the page's left edge, but offsets are still counted from x.
    for (int px = std::max(x, 0); px < kPageWidth; ++px) {
        const std::uint32_t c = readPixel(px, y);
        if (c == kBlack) continue;
        // A run grows only while the colour stays the same and no pixel is skipped. Two green
        // segments with black between them give two runs, while touching pieces of one colour
        // merge into one.
        if (!runs.empty() && runs.back().colour == c && runs.back().offset + runs.back().length == px - x) {
            ++runs.back().length;
        } else {
            runs.push_back({px - x, 1, c});
        }
    }
    return runs;
}

// The full segments of a bar: each is 11 pixels wide and they start 15 apart, leaving 4 black
// pixels between. Three colours give runs at offsets 0, 15 and 30.
std::vector<BarRun> bigSegments(std::vector<std::uint32_t> colours) {
    std::vector<BarRun> runs;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        runs.push_back({static_cast<int>(i) * 15, 11, colours[i]});
    }
    return runs;
}

// Adds the narrow strip that shows the remainder. It must come last, because runsOf lists runs
// from left to right and the comparison depends on order.
std::vector<BarRun> plus(std::vector<BarRun> runs, BarRun strip) {
    runs.push_back(strip);
    return runs;
}

// The match state, the saved bar position and the fonts are shared globals, so they are reset both
// before and after each test. The block font gives each character a plain coloured block, which
// lets text be checked by reading single pixels.
class CardFaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::freshScreen();
        resetMatchState();
        resetCardFace();
        test::makeBlockFont(font1, /*spaceWidth=*/4);
    }
    void TearDown() override {
        resetFonts();
        resetMatchState();
        resetCardFace();
    }
};

constexpr int kBarX = 100;
constexpr int kBarY = 50;

TEST_F(CardFaceTest, BarSegmentsAndStrips) {
    struct Case {
        std::string what;
        BarKind kind;
        std::int32_t value;
        std::vector<BarRun> runs;
    };
    const auto G = kGreen;
    const auto Y = kYellow;
    const auto R = kRed;
    // A bar is a number of full segments plus a strip for the rest. A segment stands for 30 fights
    // fought, 20 won, 100 of weight, 10 of biceps or one foot. Segments 1 and 2 are green, 3 to 5
    // yellow, later ones red, and the strip takes the colour of the segment that would come next.
    // A rest of r units gives a strip r + 1 pixels wide, none if r is 0 or less. Weight 250: two
    // segments, rest 50 / 10 = 5, so a yellow strip 6 wide at offset 30.
    const std::vector<Case> cases = {
        {"fights fought 100", FightsFoughtBar, 100, plus(bigSegments({G, G, Y}), {45, 2, Y})},
        {"fights fought 15: nearest(0.5) = 0, nearest(1.5) = 2", FightsFoughtBar, 15, {{0, 3, G}}},
        {"fights fought 45: nearest(-1.5) = -2", FightsFoughtBar, 45, bigSegments({G, G})},
        {"fights fought 120", FightsFoughtBar, 120, bigSegments({G, G, Y, Y})},
        {"fights won 50: nearest(2.5) = 2", FightsWonBar, 50, plus(bigSegments({G, G}), {30, 2, Y})},
        {"fights won 30", FightsWonBar, 30, bigSegments({G, G})},
        {"fights won 10", FightsWonBar, 10, {{0, 2, G}}},
        {"weight 250", WeightBar, 250, plus(bigSegments({G, G}), {30, 6, Y})},
        {"weight 99", WeightBar, 99, {{0, 10, G}}},
        {"weight 1000", WeightBar, 1000, bigSegments({G, G, Y, Y, Y, R, R, R, R, R})},
        {"weight 599", WeightBar, 599, plus(bigSegments({G, G, Y, Y, Y}), {75, 10, R})},
        {"biceps 22", BicepsBar, 22, plus(bigSegments({G, G}), {30, 3, Y})},
        {"biceps 40", BicepsBar, 40, bigSegments({G, G, Y, Y})},
        {"feet 6", HeightFeetBar, 6, bigSegments({G, G, Y, Y, Y, R})},
        {"zero fights fought", FightsFoughtBar, 0, {}},
        {"zero fights won", FightsWonBar, 0, {}},
        {"zero weight", WeightBar, 0, {}},
        {"zero feet", HeightFeetBar, 0, {}},
        {"zero biceps", BicepsBar, 0, {}},
        {"fights fought -15: nearest(-0.5) = 0, nearest(-1.5) = -2", FightsFoughtBar, -15, {}},
        {"fights fought -45: nearest(-1.5) = -2, then nearest(1.5) = 2", FightsFoughtBar, -45, {{0, 3, G}}},
        {"fights fought -20: nearest(-2/3) = -1, then 1", FightsFoughtBar, -20, {{0, 2, G}}},
        {"fights fought -5: nearest(-1/6) = 0, nearest(-0.5) = 0", FightsFoughtBar, -5, {}},
        {"fights won -25: nearest(-1.25) = -1, nearest(-0.5) = 0", FightsWonBar, -25, {}},
        {"weight -50: floor(-0.5) = -1, then floor(5) = 5", WeightBar, -50, {{0, 6, G}}},
        {"weight -1: floor(-0.01) = -1, floor(9.9) = 9", WeightBar, -1, {{0, 10, G}}},
        {"biceps -3: floor(-0.3) = -1, then 7", BicepsBar, -3, {{0, 8, G}}},
        {"negative feet", HeightFeetBar, -3, {}},
        {"bar kind 0", static_cast<BarKind>(0), 100, {}},
        {"bar kind 7", static_cast<BarKind>(7), 100, {}},
        {"bar kind -1", static_cast<BarKind>(-1), 100, {}},
    };
    // The fights bars round to nearest with halves going to even, so the segment count can
    // overshoot and leave a negative rest: 45 / 30 = 1.5 gives 2 segments, rest -15, no strip.
    // Weight and biceps round down, so a small negative value gives -1 segments and a positive
    // rest: weight -50 draws no segment, then (-50 + 100) / 10 = 5, a strip 6 wide.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearPage();
        drawStatBar(kBarX, kBarY, c.value, c.kind);
        EXPECT_EQ(runsOf(kBarX, kBarY), c.runs);
        // The bar covers rows kBarY to kBarY + 8, so its first and last rows must show the same
        // runs.
        EXPECT_EQ(runsOf(kBarX, kBarY + 8), c.runs);
        // Nine pixels high, nothing above or below, nothing left of x.
        EXPECT_EQ(test::countLit(pagePixels(1), 0, 0, 639, kBarY - 1), 0);
        EXPECT_EQ(test::countLit(pagePixels(1), 0, kBarY + 9, 639, 479), 0);
        EXPECT_EQ(test::countLit(pagePixels(1), 0, kBarY, kBarX - 1, kBarY + 8), 0);
    }
}

TEST_F(CardFaceTest, InchesCarryOnWhereTheFeetStopped) {
    struct Case {
        std::string what;
        std::int32_t feet;
        std::int32_t inches;
        std::vector<BarRun> runs;
    };
    // The strip is inches + 1 pixels wide and begins 15 pixels per foot after the bar's x: 6'5
    // puts 6 pixels at offset 90. Zero inches draw nothing, not a strip one pixel wide.
    const std::vector<Case> cases = {
        {"6'5: a red strip 6 wide right after the sixth segment", 6, 5,
         plus(bigSegments({kGreen, kGreen, kYellow, kYellow, kYellow, kRed}), {90, 6, kRed})},
        {"0'7: the strip starts at x itself, green", 0, 7, {{0, 8, kGreen}}},
        {"2'11: the strip is coloured as segment 3", 2, 11, plus(bigSegments({kGreen, kGreen}), {30, 12, kYellow})},
        {"5'0: no strip", 5, 0, bigSegments({kGreen, kGreen, kYellow, kYellow, kYellow})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearPage();
        // The feet bar must be drawn first, since it saves the position and the segment number
        // that the inches bar then uses.
        drawStatBar(kBarX, kBarY, c.feet, HeightFeetBar);
        // The inches start from the saved position whatever x they are given.
        drawStatBar(kBarX + 200, kBarY, c.inches, HeightInchesBar);
        EXPECT_EQ(runsOf(kBarX, kBarY + 4), c.runs);
    }
    // Before any feet bar, the saved position is x 0 and segment 0 (green).
    resetStatBarPosition();
    clearPage();
    drawStatBar(kBarX, kBarY, 3, HeightInchesBar);
    // The runs are read from x 0, not kBarX: the saved position decides where the strip goes, and
    // 3 inches make it 4 wide.
    EXPECT_EQ(runsOf(0, kBarY), (std::vector<BarRun>{{0, 4, kGreen}}));
}

TEST_F(CardFaceTest, HugeValuesRunToThePageEdgeAndReturn) {
    clearPage();
    // This value asks for over 21 million segments, so drawing has to stop at the page edge for
    // the call to return in reasonable time.
    drawStatBar(kBarX, kBarY, std::numeric_limits<std::int32_t>::max(), WeightBar);
    EXPECT_EQ(readPixel(kBarX + 75, kBarY), kRed);
    // Offset 15 * 35 = 525 puts this segment at x 625, close to the right edge, so the bar really
    // runs that far.
    EXPECT_EQ(readPixel(kBarX + 15 * 35, kBarY), kRed);
    clearPage();
    // Zero feet draw nothing but still save kBarX and segment 0, which is why the strip below
    // starts at kBarX and is green.
    drawStatBar(kBarX, kBarY, 0, HeightFeetBar);
    // A width of inches + 1 does not fit in 32 bits for this value. The strip must still fill the
    // row from x 100 to 639, 540 pixels.
    drawStatBar(kBarX, kBarY, std::numeric_limits<std::int32_t>::max(), HeightInchesBar);
    EXPECT_EQ(runsOf(kBarX, kBarY), (std::vector<BarRun>{{0, kPageWidth - kBarX, kGreen}}));
    clearPage();
    // The smallest value has no positive counterpart in 32 bits. What the two bars draw on their
    // own rows is left open; they must return and light nothing above the bar.
    drawStatBar(kBarX, kBarY, std::numeric_limits<std::int32_t>::min(), FightsFoughtBar);
    drawStatBar(kBarX, kBarY, std::numeric_limits<std::int32_t>::min(), BicepsBar);
    EXPECT_EQ(test::countLit(pagePixels(1), 0, 0, 639, kBarY - 1), 0);
}

TEST_F(CardFaceTest, BarColoursComeFromColourBrightness) {
    colourBrightness = 100;
    clearPage();
    drawStatBar(kBarX, kBarY, 6, HeightFeetBar);
    // Level 100 is 0x64. The offsets 0, 30 and 75 are the starts of the first green, yellow and
    // red segments, and yellow is red and green both at that level.
    EXPECT_EQ(readPixel(kBarX, kBarY), 0xFF006400u);
    EXPECT_EQ(readPixel(kBarX + 30, kBarY), 0xFF646400u);
    EXPECT_EQ(readPixel(kBarX + 75, kBarY), 0xFF640000u);
}

TEST_F(CardFaceTest, TheProgramsResetPutsTheBarStateBack) {
    colourBrightness = 100;
    // Leaves the saved position at x 190 (100 + 6 * 15), so the strip at x 0 further down can only
    // come from the reset.
    drawStatBar(kBarX, kBarY, 6, HeightFeetBar);  // saves where the height bar ended
    resetGameState();
    test::freshScreen();
    EXPECT_EQ(colourBrightness, 200);
    // No height bar drawn since the reset: the inches start at x 0, green at level 200.
    drawStatBar(kBarX, kBarY, 3, HeightInchesBar);
    EXPECT_EQ(runsOf(0, kBarY), (std::vector<BarRun>{{0, 4, kGreen}}));
    test::makeBlockFont(font1, /*spaceWidth=*/4);
}

// Every number begins with a different digit, so a value printed on the wrong line can be told by
// its first glyph. The amounts also cover the main bar shapes: 120 fights fill whole segments, 250
// and 6'5 leave a strip, and 85 wins leave a rest that rounds to none.
Wrestler sampleWrestler() {
    Wrestler w;
    w.name = "Zed";
    w.rank = 37;
    w.fightsFought = 120;
    w.fightsWon = 85;
    w.weight = 250;
    w.heightFeet = 6;
    w.heightInches = 5;
    w.biceps = 42;
    return w;
}

TEST_F(CardFaceTest, TextColumnStandsAtItsOffsets) {
    constexpr int x = 300;
    clearPage();
    drawCardStats(x, sampleWrestler());
    // The top left corner expected for a glyph, and the character that should stand there.
    struct Where {
        int x;
        int y;
        char first;
    };
    // Text lines are 30 pixels apart from y 200. Each value has a fixed offset from x that depends
    // on its label, and the height is three pieces 8 pixels apart: feet, quote mark, inches.
    const std::vector<Where> texts = {
        {x, 200, 'Z'},      {x, 230, 'R'},       {x + 46, 230, '3'}, {x, 260, 'F'},      {x + 100, 260, '1'},
        {x, 290, 'F'},      {x + 74, 290, '8'},  {x, 320, 'W'},      {x + 52, 320, '2'}, {x, 350, 'H'},
        {x + 52, 350, '6'}, {x + 60, 350, '\''}, {x + 68, 350, '5'}, {x, 380, 'B'},      {x + 52, 380, '4'},
    };
    for (const Where& t : texts) {
        SCOPED_TRACE(std::string("'") + t.first + "' at " + std::to_string(t.x) + ", " + std::to_string(t.y));
        EXPECT_EQ(readPixel(t.x, t.y), blockGlyphColour(t.first));
        EXPECT_EQ(readPixel(t.x, t.y + kBlockGlyphHeight - 1), blockGlyphColour(t.first));
        // Catches a glyph that starts too far left. The test is only against the glyph's own
        // colour, so something else may stand beside it.
        EXPECT_NE(readPixel(t.x - 1, t.y), blockGlyphColour(t.first));
        EXPECT_EQ(readPixel(t.x, t.y - 1), kBlack);
    }
    // "Fight Fought:" then its value: the second glyph of the label stands 1 pixel after the first.
    EXPECT_EQ(readPixel(x + 3 + 'F' % 4 + 1, 260), blockGlyphColour('i'));

    // Bars 15 pixels below their labels' lines.
    const std::vector<std::pair<int, std::vector<BarRun>>> bars = {
        {275, bigSegments({kGreen, kGreen, kYellow, kYellow})},        // fought 120
        {305, bigSegments({kGreen, kGreen, kYellow, kYellow})},        // won 85: nearest(0.5) = 0
        {335, plus(bigSegments({kGreen, kGreen}), {30, 6, kYellow})},  // weight 250
        {365, plus(bigSegments({kGreen, kGreen, kYellow, kYellow, kYellow, kRed}), {90, 6, kRed})},
        {395, plus(bigSegments({kGreen, kGreen, kYellow, kYellow}), {60, 3, kYellow})},  // biceps 42
    };
    for (const auto& [y, runs] : bars) {
        SCOPED_TRACE("bar at y " + std::to_string(y));
        EXPECT_EQ(runsOf(x, y), runs);
        EXPECT_EQ(runsOf(x, y + 8), runs);
    }
    // The name's row at y 200 is the highest thing drawn, and the biceps bar, rows 395 to 403, the
    // lowest.
    EXPECT_EQ(test::countLit(pagePixels(1), 0, 0, 639, 199), 0);
    EXPECT_EQ(test::countLit(pagePixels(1), 0, 404, 639, 479), 0);
}

TEST_F(CardFaceTest, NegativeNumbersShowTheirSign) {
    Wrestler w = sampleWrestler();
    w.weight = -5;
    clearPage();
    drawCardStats(10, w);
    EXPECT_EQ(readPixel(10 + 52, 320), blockGlyphColour('-'));
    // '-' is 45, so its glyph is 3 + 1 = 4 pixels wide, and after the gap the '5' starts at x 67.
    EXPECT_EQ(readPixel(10 + 52 + 3 + '-' % 4 + 1, 320), blockGlyphColour('5'));
}

TEST_F(CardFaceTest, CardFaceShowsTheCaptionsAndThePilesCardInPlay) {
    makeCardTable(3);
    // Entry 1 of each pile is its card in play. The two names differ in their first letter, and
    // "Under" lies beneath the second pile's card, where it must not be picked.
    cardTable[1][1] = sampleWrestler();
    cardTable[2][1] = sampleWrestler();
    cardTable[2][1].name = "Quinn";
    cardTable[2][2].name = "Under";
    for (const Player pile : {Player::one, Player::two, Player::none}) {
        SCOPED_TRACE("pile " + std::to_string(numberOf(pile)));
        clearPage();
        drawCardFace(380, pile);
        // The captions are drawn for every pile, Player::none included; only the name and stats
        // depend on the pile.
        EXPECT_EQ(readPixel(50, 180), blockGlyphColour('P'));
        EXPECT_EQ(readPixel(526, 180), blockGlyphColour('P'));
        const std::uint32_t expectedName = pile == Player::one   ? blockGlyphColour('Z')
                                           : pile == Player::two ? blockGlyphColour('Q')
                                                                 : kBlack;
        EXPECT_EQ(readPixel(380, 200), expectedName);
        if (pile == Player::none) {
            EXPECT_EQ(test::countLit(pagePixels(1), 0, 195, 639, 479), 0);
        }
    }
}

}  // namespace
}  // namespace kb
