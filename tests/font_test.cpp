// Glyph tables cut from small font sheets made here, and the pen rules of drawText.
#include "font/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace kb {
namespace {

constexpr int kPitch = 8;  // small cells: interior columns and rows 1 to 7
constexpr std::uint32_t kInk = 0xFF102030u;
constexpr std::uint32_t kOtherInk = 0xFF405060u;

// A font sheet in the game's layout: 12 x 8 glyph cells, the metrics cell to the right.
class Sheet {
  public:
    explicit Sheet(std::uint32_t key = kKeyColour)
        : key_(key), pixels_(static_cast<std::size_t>(kWidth * kHeight), key) {}

    void set(int x, int y, std::uint32_t colour) { pixels_[static_cast<std::size_t>(y * kWidth + x)] = colour; }
    // Ink at interior position (ix, iy) of the cell of character `code`, counted from 1.
    void ink(int code, int ix, int iy, std::uint32_t colour = kInk) {
        const int g = code - 32;
        set((g % 12) * kPitch + ix, (g / 12) * kPitch + iy, colour);
    }
    void block(int code, int width, int height, std::uint32_t colour) {
        for (int ix = 1; ix <= width; ++ix)
            for (int iy = 1; iy <= height; ++iy) ink(code, ix, iy, colour);
    }
    // A differing pixel at run position i of the space-width run (width i - 1).
    void spaceMarker(int i, std::uint32_t colour = kInk) { set(12 * kPitch + i, 1, colour); }
    // A differing pixel at run position j of the height run (height j - 1).
    void heightMarker(int j, std::uint32_t colour = kInk) { set(12 * kPitch + kPitch - 1, j, colour); }
    void metrics(int spaceWidth, int height) {
        spaceMarker(spaceWidth + 1);
        heightMarker(height + 1);
    }
    void writeTo(const test::GameFolder& folder, const std::string& name) const {
        folder.write("sprites/" + name, test::makeBmp(kWidth, kHeight, 24, [this](int x, int y) {
                         return pixels_[static_cast<std::size_t>(y * kWidth + x)];
                     }));
    }

    static constexpr int kWidth = 13 * kPitch + 1;  // the space run reaches x = 13 * pitch
    static constexpr int kHeight = 8 * kPitch;

  private:
    std::uint32_t key_;
    std::vector<std::uint32_t> pixels_;
};

class FontSheetTest : public ::testing::Test {
  protected:
    void SetUp() override { test::freshScreen(); }

    GlyphTable load(const Sheet& sheet, GlyphSizing sizing = GlyphSizing::proportional) {
        sheet.writeTo(folder_, "f.bmp");
        GlyphTable table;
        loadFontSheet("sprites\\f.bmp", table, kPitch, sizing);
        return table;
    }

    test::GameFolder folder_;
};

// Pixels of a glyph image as text rows: '#' for kInk, '.' for the key colour.
std::vector<std::string> glyphRows(Image image) {
    const auto pixels = imagePixels(image);
    std::vector<std::string> rows;
    for (int y = 0; y < imageHeight(image); ++y) {
        std::string row;
        for (int x = 0; x < imageWidth(image); ++x) {
            const std::uint32_t c = pixels[static_cast<std::size_t>(y * imageWidth(image) + x)];
            row += c == kInk ? '#' : (c == kKeyColour ? '.' : '?');
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(FontSheetTest, WidthIsTheRightmostInkedColumnWithinTheGlyphHeight) {
    Sheet sheet;
    sheet.metrics(3, 5);
    sheet.ink('B', 1, 1);  // ink in interior column 1 only
    sheet.ink('C', 7, 5);  // last interior column, last row of the height
    sheet.ink('D', 4, 2);  // three blank columns left of the ink
    sheet.ink('E', 2, 3);
    sheet.ink('E', 6, 6);  // below the height: neither ink nor captured
    sheet.ink('F', 7, 7);
    sheet.ink('!', 5, 1);
    sheet.ink('!', 2, 4);
    sheet.ink(127, 7, 1);  // the last cell of the grid
    sheet.ink(' ', 6, 2);  // ink in the space cell beyond the space width
    const GlyphTable table = load(sheet);

    const std::vector<std::pair<int, int>> cases = {
        {'A', 1}, {'B', 1}, {'C', 7}, {'D', 4}, {'E', 2}, {'F', 1}, {'!', 5}, {127, 7}, {' ', 3},
    };
    ASSERT_EQ(table.glyphHeight, 5);
    for (const auto& [code, width] : cases) {
        SCOPED_TRACE("code " + std::to_string(code));
        EXPECT_EQ(table.widths[code - 32], width);
        EXPECT_EQ(imageWidth(table.glyphs[code - 32]), width);
        EXPECT_EQ(imageHeight(table.glyphs[code - 32]), 5);
    }
    EXPECT_EQ(glyphRows(table.glyphs['D' - 32]), (std::vector<std::string>{"....", "...#", "....", "....", "...."}));
    EXPECT_EQ(glyphRows(table.glyphs['E' - 32]), (std::vector<std::string>{"..", "..", ".#", "..", ".."}));
    EXPECT_EQ(glyphRows(table.glyphs['B' - 32]), (std::vector<std::string>{"#", ".", ".", ".", "."}));
    // The space is cut at the space width from its cell, blank here.
    EXPECT_EQ(glyphRows(table.glyphs[0]), (std::vector<std::string>{"...", "...", "...", "...", "..."}));
}

TEST_F(FontSheetTest, CodesOneTwentyEightAndOneTwentyNineStayEmpty) {
    Sheet sheet;
    sheet.metrics(3, 5);
    const GlyphTable table = load(sheet);
    for (int slot : {96, 97}) {
        EXPECT_FALSE(imageAlive(table.glyphs[slot]));
        EXPECT_EQ(table.widths[slot], 0);
    }
    for (int slot = 0; slot < 96; ++slot) EXPECT_TRUE(imageAlive(table.glyphs[slot])) << slot;
}

TEST_F(FontSheetTest, OnlyTheFirstDifferingPixelOfEachMarkerRunCounts) {
    struct Case {
        std::vector<int> spaceRun;
        std::vector<int> heightRun;
        int spaceWidth;
        int height;
    };
    const std::vector<Case> cases = {
        {{4, 6}, {4, 7}, 3, 3},
        {{2, 3, 4, 5, 6, 7, 8}, {2, 8}, 1, 1},
        {{8}, {8}, 7, 7},
        {{8, 3}, {3, 8}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("space width " + std::to_string(c.spaceWidth));
        Sheet sheet;
        std::uint32_t colour = kInk;
        for (int i : c.spaceRun) sheet.spaceMarker(i, colour ^= 0x00FFFFFFu);
        for (int j : c.heightRun) sheet.heightMarker(j, colour ^= 0x00FFFFFFu);
        const GlyphTable table = load(sheet);
        EXPECT_EQ(table.widths[0], c.spaceWidth);
        EXPECT_EQ(imageWidth(table.glyphs[0]), c.spaceWidth);
        EXPECT_EQ(table.glyphHeight, c.height);
    }
}

TEST_F(FontSheetTest, FixedWidthSizingGivesEveryGlyphTheSpaceWidth) {
    Sheet sheet;
    sheet.metrics(3, 5);
    sheet.ink('C', 7, 1);
    sheet.ink('C', 2, 1);
    const GlyphTable fixed = load(sheet, GlyphSizing::fixedWidth);
    for (int code = 33; code <= 127; ++code) {
        EXPECT_EQ(fixed.widths[code - 32], 3) << code;
        EXPECT_EQ(imageWidth(fixed.glyphs[code - 32]), 3) << code;
    }
    // The wide glyph is cut at the space width.
    EXPECT_EQ(glyphRows(fixed.glyphs['C' - 32]), (std::vector<std::string>{".#.", "...", "...", "...", "..."}));
    EXPECT_EQ(fixed.widths[96], 0);

    const GlyphTable proportional = load(sheet, GlyphSizing::proportional);
    EXPECT_EQ(proportional.widths['C' - 32], 7);
    EXPECT_EQ(proportional.widths['A' - 32], 1);
}

TEST_F(FontSheetTest, AnyKeyColourWorksForTheScan) {
    Sheet sheet(kWhite);
    sheet.metrics(4, 6);
    sheet.ink('C', 5, 6, kBlack);
    const GlyphTable table = load(sheet);
    EXPECT_EQ(table.widths['C' - 32], 5);
    EXPECT_EQ(table.widths[0], 4);
    EXPECT_EQ(table.glyphHeight, 6);
}

TEST_F(FontSheetTest, LeavesTheHiddenPageClearAndShownPageAlone) {
    Sheet sheet;
    sheet.metrics(3, 5);
    sheet.block('A', 3, 5, kInk);
    setPages(0, 0);
    drawBox(0, 0, 639, 479, 0xFF445566u, BoxKind::filled);
    load(sheet);
    EXPECT_EQ(workPage(), 1);
    EXPECT_EQ(visiblePage(), 0);
    EXPECT_EQ(test::countColour(pagePixels(1), 0, 0, 639, 479, kBlack), 640 * 480);
    EXPECT_EQ(test::countColour(pagePixels(0), 0, 0, 639, 479, 0xFF445566u), 640 * 480);
}

TEST_F(FontSheetTest, MissingSheetOrMissingMarkersLeaveTheTableEmpty) {
    Sheet good;
    good.metrics(3, 5);
    Sheet noSpace;
    noSpace.heightMarker(6);
    noSpace.ink('A', 2, 2);
    Sheet noHeight;
    noHeight.spaceMarker(4);
    noHeight.ink('A', 2, 2);
    Sheet neither;
    neither.ink('A', 2, 2);

    for (const Sheet* broken : {&noSpace, &noHeight, &neither}) {
        GlyphTable table = load(good);
        const int liveBefore = liveImageCount();
        broken->writeTo(folder_, "f.bmp");
        loadFontSheet("sprites\\f.bmp", table, kPitch);
        EXPECT_EQ(table.glyphHeight, 0);
        for (int slot = 0; slot < kGlyphSlots; ++slot) {
            EXPECT_EQ(table.widths[slot], 0);
            EXPECT_FALSE(imageAlive(table.glyphs[slot]));
        }
        // The images of the earlier load were released, not leaked.
        EXPECT_EQ(liveImageCount(), liveBefore - 96);
    }

    GlyphTable missing = load(good);
    loadFontSheet("sprites\\nothere.bmp", missing, kPitch);
    EXPECT_EQ(missing.glyphHeight, 0);
    EXPECT_FALSE(imageAlive(missing.glyphs['A' - 32]));
    EXPECT_EQ(missing.widths['A' - 32], 0);
    EXPECT_EQ(workPage(), 1);
    EXPECT_EQ(test::countColour(pagePixels(1), 0, 0, 639, 479, kBlack), 640 * 480);
    // Text in an empty table draws nothing and does not crash.
    drawText(10, 10, "Hello", missing);
    EXPECT_EQ(test::countLit(pagePixels(1), 0, 0, 639, 479), 0);
}

TEST_F(FontSheetTest, ReloadingATableReleasesItsOldGlyphs) {
    Sheet sheet;
    sheet.metrics(3, 5);
    sheet.writeTo(folder_, "f.bmp");
    GlyphTable table;
    loadFontSheet("sprites\\f.bmp", table, kPitch);
    const int afterOne = liveImageCount();
    loadFontSheet("sprites\\f.bmp", table, kPitch);
    EXPECT_EQ(liveImageCount(), afterOne);
}

TEST_F(FontSheetTest, LoadFontsReadsBothSheetsAtTheirPitches) {
    // Two sheets at the game's own pitches, each with its own metrics.
    auto makeSheet = [](int pitch, int spaceWidth, int height) {
        const int width = 13 * pitch + 1;
        const int rows = 8 * pitch;
        return test::makeBmp(width, rows, 24, [=](int x, int y) -> std::uint32_t {
            if (y == 1 && x == 12 * pitch + spaceWidth + 1) return kInk;
            if (x == 12 * pitch + pitch - 1 && y == height + 1) return kInk;
            // 'W' is 10 columns of ink in each sheet.
            const int g = 'W' - 32;
            const int left = (g % 12) * pitch;
            const int top = (g / 12) * pitch;
            if (x > left && x <= left + 10 && y > top && y <= top + height) return kInk;
            return kKeyColour;
        });
    };
    folder_.write("sprites/24bitFNT1.bmp", makeSheet(kFont1CellPitch, 6, 14));
    folder_.write("sprites/24bitBFNT1.bmp", makeSheet(kFontB1CellPitch, 15, 40));
    resetFonts();
    loadFonts();
    EXPECT_EQ(font1.widths[0], 6);
    EXPECT_EQ(font1.glyphHeight, 14);
    EXPECT_EQ(font1.widths['W' - 32], 10);
    EXPECT_EQ(font1.widths['A' - 32], 1);
    EXPECT_EQ(fontB1.widths[0], 15);
    EXPECT_EQ(fontB1.glyphHeight, 40);
    EXPECT_EQ(fontB1.widths['W' - 32], 10);
    resetFonts();
}

// ---------------------------------------------------------------- drawText

constexpr std::uint32_t kColourA = 0xFFAA0000u;
constexpr std::uint32_t kColourB = 0xFF00BB00u;
constexpr std::uint32_t kColourC = 0xFF0000CCu;

class DrawTextTest : public FontSheetTest {
  protected:
    void SetUp() override {
        FontSheetTest::SetUp();
        Sheet sheet;
        sheet.metrics(4, 5);
        sheet.block('A', 3, 5, kColourA);
        sheet.block('B', 5, 5, kColourB);
        // 'C': a blank first column, then ink: two pixels wide.
        for (int iy = 1; iy <= 5; ++iy) sheet.ink('C', 2, iy, kColourC);
        table_ = load(sheet);
    }

    // Row y of the work page from x as letters: a, b, c for the glyph colours, k for the
    // key colour, '.' for black.
    static std::string row(int y, int x = kLeft, int count = 30) {
        std::string s;
        for (int px = x; px < x + count; ++px) {
            const std::uint32_t c = readPixel(px, y);
            s += c == kColourA    ? 'a'
                 : c == kColourB  ? 'b'
                 : c == kColourC  ? 'c'
                 : isKeyColour(c) ? 'k'
                 : c == kBlack    ? '.'
                                  : '?';
        }
        while (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    static constexpr int kLeft = 10;
    static constexpr int kTop = 20;
    GlyphTable table_;
};

TEST_F(DrawTextTest, PenMovesByGlyphWidthPlusSpacing) {
    struct Case {
        std::string text;
        int spacing;
        DrawMode mode;
        std::string expected;
    };
    constexpr DrawMode transparent = DrawMode::transparent;
    const std::vector<Case> cases = {
        {"AB", 1, transparent, "aaa.bbbbb"},
        {"AB", 10, transparent, "aaa..........bbbbb"},
        {"A B", 1, transparent, "aaa......bbbbb"},  // space: 4 blank pixels plus the spacing
        {"A\tB", 1, transparent, "aaa.bbbbb"},      // below 32: nothing drawn, the pen stays
        {std::string("A\x01\x1F"
                     "B"),
         1, transparent, "aaa.bbbbb"},
        {"A\x80"
         "B",
         1, transparent, "aaa..bbbbb"},  // 128: empty slot, the spacing alone
        {"A\x81"
         "B",
         10, transparent, "aaa" + std::string(20, '.') + "bbbbb"},
        {"A\x82\xC8\xFF"
         "B",
         1, transparent, "aaa.bbbbb"},  // above 129: nothing, the pen stays
        {"CA", 1, transparent, ".c.aaa"},
        {"CA", 1, DrawMode::opaque, "kc.aaa"},  // the key colour is copied too
        {"", 1, transparent, ""},
        {"BA", -2, transparent, "bbbaaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text '" + c.text + "' spacing " + std::to_string(c.spacing) +
                     (c.mode == DrawMode::opaque ? " opaque" : " transparent"));
        clearPage();
        drawText(kLeft, kTop, c.text, table_, c.spacing, c.mode);
        EXPECT_EQ(row(kTop), c.expected);
        EXPECT_EQ(row(kTop + 4), c.expected);
        EXPECT_EQ(row(kTop + 5), "");  // the glyph height is 5
        EXPECT_EQ(row(kTop - 1), "");

        // textWidth is where the pen stands afterwards: a glyph drawn there continues the
        // line exactly as the same glyph at the end of the text would.
        clearPage();
        drawText(kLeft + textWidth(c.text, table_, c.spacing), kTop, "B", table_, c.spacing, c.mode);
        const auto pastTheText = [&c](const std::string& r) {
            return r.size() > c.expected.size() ? r.substr(c.expected.size()) : std::string();
        };
        const std::string continued = pastTheText(row(kTop, kLeft, 80));
        clearPage();
        drawText(kLeft, kTop, c.text + "B", table_, c.spacing, c.mode);
        EXPECT_EQ(pastTheText(row(kTop, kLeft, 80)), continued);
        EXPECT_NE(continued, "");
    }
}

TEST_F(DrawTextTest, TextPastTheRightBorderIsCutNotWrapped) {
    clearPage();
    drawText(630, kTop, "BBB", table_);
    EXPECT_EQ(row(kTop, 630, 10), "bbbbb.bbbb");
    EXPECT_EQ(test::countLit(pagePixels(1), 0, kTop, 629, kTop + 10), 0);
    EXPECT_EQ(test::countLit(pagePixels(1), 0, kTop + 5, 639, 479), 0);
}

// ---------------------------------------------------------------- the shipped sheets

// The rows, counted from the top of the line, in which a text drawn on an empty page put
// anything, and how many pixels its lowest row lit.
struct DrawnRows {
    int first = -1;
    int last = -1;
    int litInLast = 0;
};

DrawnRows drawnRows(const std::string& text, const GlyphTable& table) {
    constexpr int kX = 20;
    constexpr int kY = 20;
    clearPage();
    drawText(kX, kY, text, table);
    DrawnRows rows;
    for (int y = 0; y < table.glyphHeight; ++y) {
        const int lit = test::countLit(pagePixels(workPage()), 0, kY + y, kPageWidth - 1, kY + y);
        if (lit == 0) continue;
        if (rows.first < 0) rows.first = y;
        rows.last = y;
        rows.litInLast = lit;
    }
    return rows;
}

TEST(ShippedFontSheets, DescendersAndTheUnderscoreAreDrawnBelowTheBaseline) {
    test::GameFolder folder;
    folder.copyShipped();
    test::freshScreen();
    resetFonts();
    loadFonts();
    for (const auto& [name, table] : {std::pair{"font1", &font1}, std::pair{"fontB1", &fontB1}}) {
        SCOPED_TRACE(name);
        ASSERT_GT(table->glyphHeight, 0);
        // 'x' stands on the baseline: its lowest row is the last one above the descenders.
        const int baseline = drawnRows("x", *table).last;
        ASSERT_GT(baseline, 0);
        int deepest = baseline;
        for (const char* text : {"g", "j", "p", "q", "y", "|"}) {
            SCOPED_TRACE(text);
            const DrawnRows rows = drawnRows(text, *table);
            EXPECT_LT(rows.first, baseline);
            EXPECT_GT(rows.last, baseline);
            deepest = std::max(deepest, rows.last);
        }
        const DrawnRows underscore = drawnRows("_", *table);
        EXPECT_GT(underscore.first, baseline);
        EXPECT_GE(underscore.last, deepest);
        // A solid rule as wide as the glyph's advance, give or take the anti-aliased ends.
        EXPECT_GE(underscore.litInLast, table->widths['_' - 32] - 1);
        EXPECT_GT(table->widths['_' - 32], table->widths['.' - 32]);
    }
    resetFonts();
}

}  // namespace
}  // namespace kb
