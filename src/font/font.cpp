// Cutting glyph tables out of the font sheets, and drawing text with them.
#include "font/font.h"

namespace kb {

GlyphTable font1;
GlyphTable fontB1;

namespace {

constexpr int kGridColumns = 12;
constexpr int kGridRows = 8;
constexpr int kSizingProportional = 1;
constexpr int kSizingFixed = 2;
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

Image captureGlyph(int left, int top, int width, int height) {
    Image glyph = createImage(width, height);
    captureImage(left, top, left + width - 1, top + height - 1, glyph);
    return glyph;
}

}  // namespace

void loadFontSheet(const std::string& fileName, GlyphTable& table, int cellPitch, int sizingMode) {
    if (sizingMode != kSizingProportional && sizingMode != kSizingFixed) {
        sizingMode = kSizingProportional;
    }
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
                if (sizingMode == kSizingFixed) width = spaceWidth;
                if (g == 0) {
                    // The space is always exactly the space width, whatever its cell holds.
                    table.glyphs[0] = captureGlyph(1, 1, spaceWidth, table.glyphHeight);
                } else {
                    table.glyphs[g] =
                        captureGlyph(cellLeft + 1, cellTop + 1, width, table.glyphHeight);
                    table.widths[g] = width;
                }
            }
        }
    }
    clearPage();
}

void loadFonts() {
    loadFontSheet("sprites\\24bitFNT1.bmp", font1, kFont1CellPitch, kSizingProportional);
    loadFontSheet("sprites\\24bitBFNT1.bmp", fontB1, kFontB1CellPitch, kSizingProportional);
}

void resetFonts() {
    font1 = GlyphTable{};
    fontB1 = GlyphTable{};
}

void drawText(int x, int y, std::string_view text, const GlyphTable& table, int spacing, int mode) {
    const DrawMode drawMode = mode == 2 ? DrawMode::opaque : DrawMode::transparent;
    const std::size_t length = text.size();
    int pen = x;
    for (std::size_t i = 0; i < length; ++i) {
        const int index = static_cast<unsigned char>(text[i]) - kFirstGlyphCode;
        if (index < 0 || index >= kGlyphSlots) continue;
        drawImage(pen, y, table.glyphs[index], drawMode);
        pen += table.widths[index] + spacing;
    }
}

}  // namespace kb
