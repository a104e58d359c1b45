// Cutting glyph tables out of the font sheets, and drawing text with them.
#include "font/font.h"

namespace kb {

GlyphTable font1;
GlyphTable fontB1;

namespace {

constexpr int kGridColumns = kFontGridColumns;
constexpr int kGridRows = kFontGridRows;
constexpr int kNotFound = -1;

void releaseGlyphs(GlyphTable& table) {
    for (Image& glyph : table.glyphs) destroyImage(glyph);
    table = GlyphTable{};
}

// The first pixel of the run that is not the key colour gives the metric (its offset
// from the start of the run, counting from 1); further differing pixels are decoration.
int firstMarker(int x0, int y0, int dx, int dy, int count, std::uint32_t key) {
    for (int i = 0; i < count; ++i) {
        if (readPixel(x0 + i * dx, y0 + i * dy) != key) return i + 1;
    }
    return kNotFound;
}

// The rightmost interior column of the cell that holds ink within the glyph height;
// interior column 1 is taken without looking, so an empty cell is one pixel wide.
int scanGlyphWidth(int cellLeft, int cellTop, int cellPitch, int glyphHeight, std::uint32_t key) {
    for (int r = cellPitch - 1; r > 1; --r) {
        for (int y = cellTop + 1; y <= cellTop + glyphHeight; ++y) {
            if (readPixel(cellLeft + r, y) != key) return r;
        }
    }
    return 1;
}

// The table slot of a character, or -1 for one the tables have no slot for.
int slotOf(char c) {
    const int slot = static_cast<unsigned char>(c) - kFirstGlyphCode;
    return slot >= 0 && slot < kGlyphSlots ? slot : -1;
}

Image captureGlyph(int left, int top, int width, int height) {
    Image glyph = createImage(width, height);
    captureImage(left, top, left + width - 1, top + height - 1, glyph);
    return glyph;
}

}  // namespace

void loadFontSheet(const std::string& fileName, GlyphTable& table, int cellPitch, GlyphSizing sizing) {
    releaseGlyphs(table);
    setPages(1, 0);
    clearPage();
    // A missing sheet leaves the page black, so its markers are absent too; the markers
    // alone decide whether there is a font to cut.
    (void)loadBitmap(fileName);

    const int metricsLeft = kGridColumns * cellPitch;
    const std::uint32_t key = readPixel(metricsLeft + 1, 1);
    const int spaceMarker = firstMarker(metricsLeft + 2, 1, 1, 0, cellPitch - 1, key);
    const int heightMarker = firstMarker(metricsLeft + cellPitch - 1, 2, 0, 1, cellPitch - 1, key);
    // Without both markers the scan would cut garbage of the wrong size: an empty table
    // draws nothing instead.
    if (spaceMarker != kNotFound && heightMarker != kNotFound) {
        const int spaceWidth = spaceMarker;
        table.glyphHeight = heightMarker;
        table.widths[0] = spaceWidth;
        for (int row = 0; row < kGridRows; ++row) {
            for (int column = 0; column < kGridColumns; ++column) {
                const int g = row * kGridColumns + column;
                const int cellLeft = column * cellPitch;
                const int cellTop = row * cellPitch;
                int width = scanGlyphWidth(cellLeft, cellTop, cellPitch, table.glyphHeight, key);
                if (sizing == GlyphSizing::fixedWidth) width = spaceWidth;
                if (g == 0) {
                    // The space is always exactly the space width, whatever its cell holds.
                    table.glyphs[0] = captureGlyph(1, 1, spaceWidth, table.glyphHeight);
                } else {
                    table.glyphs[g] = captureGlyph(cellLeft + 1, cellTop + 1, width, table.glyphHeight);
                    table.widths[g] = width;
                }
            }
        }
    }
    clearPage();
}

void loadFonts() {
    loadFontSheet(std::string("sprites\\") + kFont1Sheet, font1, kFont1CellPitch);
    loadFontSheet(std::string("sprites\\") + kFontB1Sheet, fontB1, kFontB1CellPitch);
}

void resetFonts() {
    font1 = GlyphTable{};
    fontB1 = GlyphTable{};
}

void drawText(int x, int y, std::string_view text, const GlyphTable& table, int spacing, DrawMode mode) {
    // What is drawn is what a screen reader says: the words are never typed twice.
    noteShownText(x, y, std::string(text));
    int pen = x;
    for (const char c : text) {
        const int slot = slotOf(c);
        if (slot < 0) continue;
        drawImage(pen, y, table.glyphs[static_cast<std::size_t>(slot)], mode);
        pen += table.widths[static_cast<std::size_t>(slot)] + spacing;
    }
}

int textWidth(std::string_view text, const GlyphTable& table, int spacing) {
    int width = 0;
    for (const char c : text) {
        const int slot = slotOf(c);
        if (slot >= 0) width += table.widths[static_cast<std::size_t>(slot)] + spacing;
    }
    return width;
}

}  // namespace kb
