// A stand-in font for screen tests whose glyphs are solid blocks, each in a colour of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "font/font.h"
#include "platform/platform.h"

namespace kb::test {

// Height of every glyph of a block font.
inline constexpr int kBlockGlyphHeight = 9;

// The colour of the block for character `code` (33 to 127); the space is see-through.
inline std::uint32_t blockGlyphColour(int code) {
    return 0xFF000000u | static_cast<std::uint32_t>(code) << 16 | static_cast<std::uint32_t>(255 - code) << 8 | 0x40u;
}

// Fills the table with block glyphs for codes 32 to 127, so that different texts look
// different and a pixel tells which character stands there. A glyph is 3 + code % 4 wide,
// the space `spaceWidth`. Draws on the work page and clears it again: only while no screen
// is running. The glyph images are new ones, kept until the facility is reset.
inline void makeBlockFont(GlyphTable& table, int spaceWidth = 3) {
    table = GlyphTable{};
    table.glyphHeight = kBlockGlyphHeight;
    for (int code = 32; code <= 127; ++code) {
        const int width = code == 32 ? spaceWidth : 3 + code % 4;
        const std::uint32_t colour = code == 32 ? kKeyColour : blockGlyphColour(code);
        drawBox(0, 0, width - 1, kBlockGlyphHeight - 1, colour, BoxKind::filled);
        table.glyphs[static_cast<std::size_t>(code - 32)] = createImage(width, kBlockGlyphHeight);
        captureImage(0, 0, width - 1, kBlockGlyphHeight - 1, table.glyphs[static_cast<std::size_t>(code - 32)]);
        table.widths[static_cast<std::size_t>(code - 32)] = width;
    }
    clearPage();
}

}  // namespace kb::test
