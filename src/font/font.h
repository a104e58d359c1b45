// Glyph tables cut from the two font sheets, and drawing a line of text with them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kb {

// Slots cover the character codes 32 to 129; 128 and 129 stay empty.
constexpr int kGlyphSlots = 98;
constexpr int kFirstGlyphCode = 32;

// One loaded font. A table that was never loaded, or whose sheet was missing or had no
// markers, is empty: no glyph images, every width 0, height 0. Text drawn with an empty
// table shows nothing.
struct GlyphTable {
    std::array<Image, kGlyphSlots> glyphs{};         // slot = character code - 32
    std::array<std::int32_t, kGlyphSlots> widths{};  // pen advance of each glyph, in pixels
    std::int32_t glyphHeight = 0;                    // shared by every glyph of the table
};

extern GlyphTable font1;   // ordinary text, cell pitch 23
extern GlyphTable fontB1;  // big title and message font, cell pitch 49

constexpr int kFont1CellPitch = 23;
constexpr int kFontB1CellPitch = 49;
// Every sheet is a grid of this many cells (codes 32 upward, row by row) with its metrics
// cell right of it.
constexpr int kFontGridColumns = 12;
constexpr int kFontGridRows = 8;
// The sheets of font1 and fontB1, inside "sprites\".
inline constexpr const char* kFont1Sheet = "24bitFNT1.bmp";
inline constexpr const char* kFontB1Sheet = "24bitBFNT1.bmp";

// How a sheet's glyphs are sized: each by the ink the scan finds in its cell, or every
// glyph of codes 33 to 127 as wide as the space.
enum class GlyphSizing { proportional, fixedWidth };

// Fills `table` from the font sheet `fileName` ("sprites\...") whose grid has cells of
// cellPitch pixels. The sheet is scanned on the hidden page: on return page 1 is the work
// page, page 0 the visible one, and the work page is clear. A sheet that is missing, or
// lacks its space-width or height marker, leaves the table empty. Images the table held
// before are released.
void loadFontSheet(const std::string& fileName, GlyphTable& table, int cellPitch,
                   GlyphSizing sizing = GlyphSizing::proportional);

// Start-up: "sprites\24bitFNT1.bmp" into font1, then "sprites\24bitBFNT1.bmp" into fontB1.
void loadFonts();

// Forgets both tables without releasing their images: for tests that have just reset the
// facility, where the old handles no longer mean anything.
void resetFonts();

// Draws `text` on the work page, its first glyph's top-left corner at (x, y). After each
// glyph the pen moves by the glyph's width plus `spacing`. Opaque copies every pixel of a
// glyph; transparent skips the key colour. Codes 128 and 129 draw nothing and move the pen
// by `spacing`; codes below 32 or above 129 draw nothing and leave the pen where it is.
// Most of the game's text is font1, spacing 1, transparent.
void drawText(int x, int y, std::string_view text, const GlyphTable& table = font1, int spacing = 1,
              DrawMode mode = DrawMode::transparent);

// How far drawText moves the pen over `text`.
int textWidth(std::string_view text, const GlyphTable& table = font1, int spacing = 1);

}  // namespace kb
