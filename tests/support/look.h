// How the tests recognise a text (or any drawing) on a page: rendered beforehand, then looked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "font/font.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "shell/game_state.h"

namespace kb::test {

// Rows that the game's black boxes cover; font1's descenders reach below them.
inline constexpr int kLineRows = 11;

// Black as a page holds it: cleared (0) or drawn black.
inline bool isBlack(std::uint32_t c) {
    return c == 0 || c == kBlack;
}

// Something drawn at a known place, rendered beforehand on an empty page so that frames can
// be checked for it. Making one clears the work page before and after: only while no screen
// is running.
struct Look {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // the rectangle as drawn, row by row
    std::string text;                   // what it shows, for messages
    // Found by every pixel of its rectangle (the built-in text's cells), not by its ink alone.
    bool wholeCells = false;

    Look() = default;
    // What `draw` puts in the rectangle of this size at (atX, atY).
    Look(int atX, int atY, int w, int h, const std::function<void()>& draw) : x(atX), y(atY), width(w), height(h) {
        clearPage();
        draw();
        for (int py = y; py < y + height; ++py)
            for (int px = x; px < x + width; ++px) pixels.push_back(readPixel(px, py));
        clearPage();
    }
    // A text as drawText puts it at (atX, atY).
    Look(int atX, int atY, const std::string& shown, const GlyphTable& table = font1, int spacing = 1)
        : Look(atX, atY, textWidth(shown, table, spacing), table.glyphHeight,
               [&] { drawText(atX, atY, shown, table, spacing); }) {
        text = shown;
    }
    // The built-in text as printAt puts it at (row, column): whole 8 x 8 cells.
    static Look printed(int row, int column, const std::string& shown) {
        Look look((column - 1) * 8, (row - 1) * 8, static_cast<int>(shown.size()) * 8, 8,
                  [&] { printAt(row, column, shown); });
        look.text = shown;
        look.wholeCells = true;
        return look;
    }

    // The first rows, which the game's black boxes erase, must match exactly; below them
    // only the ink is looked at, as descenders may meet other drawing. Columns outside the
    // page are not judged.
    bool shownIn(const std::uint32_t* frame) const {
        std::size_t i = 0;
        for (int py = y; py < y + height; ++py)
            for (int px = x; px < x + width; ++px, ++i) {
                if (px < 0 || px >= kPageWidth) continue;
                const std::uint32_t want = pixels[i];
                const std::uint32_t got = frame[static_cast<std::size_t>(py) * kPageWidth + px];
                if (isBlack(want) && py - y >= kLineRows) continue;
                if (isBlack(want) != isBlack(got) || (!isBlack(want) && want != got)) return false;
            }
        return true;
    }
    // Every pixel of the ink is there, whatever else is drawn around it. A look without ink
    // is never shown. Columns outside the page are not judged, nor the square of this size
    // at (hiddenX, hiddenY), where the pointer may stand.
    bool inkShownIn(const std::uint32_t* frame, int hiddenX = 0, int hiddenY = 0, int hiddenSize = 0) const {
        std::size_t i = 0;
        bool ink = false;
        for (int py = y; py < y + height; ++py)
            for (int px = x; px < x + width; ++px, ++i) {
                if (px < 0 || px >= kPageWidth || isBlack(pixels[i])) continue;
                if (px >= hiddenX && px < hiddenX + hiddenSize && py >= hiddenY && py < hiddenY + hiddenSize) continue;
                ink = true;
                if (frame[static_cast<std::size_t>(py) * kPageWidth + px] != pixels[i]) return false;
            }
        return ink;
    }
    // The frame holds exactly the rectangle, glyphs and the black between them, moved to
    // (atX, atY); a rectangle that leaves the page is not there.
    bool exactlyAt(const std::uint32_t* frame, int atX, int atY) const {
        if (atX < 0 || atY < 0 || atX + width > kPageWidth || atY + height > kPageHeight) return false;
        std::size_t i = 0;
        for (int py = atY; py < atY + height; ++py)
            for (int px = atX; px < atX + width; ++px, ++i)
                if (frame[static_cast<std::size_t>(py) * kPageWidth + px] != pixels[i]) return false;
        return true;
    }
    bool exactlyIn(const std::uint32_t* frame) const { return exactlyAt(frame, x, y); }
    // Found as it was made to be: the built-in text by its whole cells, other text by its ink.
    bool on(const std::uint32_t* frame) const { return wholeCells ? exactlyIn(frame) : inkShownIn(frame); }

    // The same on a kept page; a page that was never kept shows nothing.
    bool shownIn(const std::vector<std::uint32_t>& frame) const { return !frame.empty() && shownIn(frame.data()); }
    bool inkShownIn(const std::vector<std::uint32_t>& frame) const {
        return !frame.empty() && inkShownIn(frame.data());
    }
    bool on(const std::vector<std::uint32_t>& frame) const { return !frame.empty() && on(frame.data()); }
};

// Images of the two glyph tables that are alive.
inline int aliveGlyphs() {
    int n = 0;
    for (const GlyphTable* table : {&font1, &fontB1})
        for (const Image& glyph : table->glyphs) n += imageAlive(glyph) ? 1 : 0;
    return n;
}

// Runs `make` on a facility of its own with the font sheets of the current game folder
// loaded: looks are made before a run, which owns the facility. Every program-wide value is
// reset afterwards.
inline void withGameFonts(const std::function<void()>& make) {
    installHeadless();
    resetGameState();
    openScreen(640, 480, 32, 2, 0);
    setPages(1, 0);
    loadFonts();
    make();
    resetGameState();
}

}  // namespace kb::test
