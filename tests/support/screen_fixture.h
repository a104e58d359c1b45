// Screen tests on the headless double: looks to find in frames, and a fixture that times them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "font/font.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "test_support.h"

namespace kb::test {

// Rows that the game's black boxes cover; font1's descenders reach below them.
inline constexpr int kLineRows = 11;

// Black as a page holds it: cleared (0) or drawn black.
inline bool isBlack(std::uint32_t c) {
    return c == 0 || c == kBlack;
}

// Something drawn at a known place, rendered beforehand on an empty page so that frames
// can be checked for it. Columns outside the page are not judged.
struct Look {
    int x, y, width, height;
    std::vector<std::uint32_t> pixels;

    // What `draw` puts in the rectangle of this size at (atX, atY). Clears the work page
    // before and after: only while no screen is running.
    Look(int atX, int atY, int w, int h, const std::function<void()>& draw)
        : x(atX), y(atY), width(w), height(h) {
        clearPage();
        draw();
        for (int py = y; py < y + height; ++py)
            for (int px = x; px < x + width; ++px) pixels.push_back(readPixel(px, py));
        clearPage();
    }
    // A text as drawText puts it at (atX, atY) with spacing 1.
    Look(int atX, int atY, const std::string& text, const GlyphTable& table = font1)
        : Look(atX, atY, widthOf(text, table), table.glyphHeight,
               [&] { drawText(atX, atY, text, table); }) {}

    // The first rows, which the game's black boxes erase, must match exactly; below them
    // only the ink is looked at, as descenders may meet other drawing.
    bool shownIn(const std::uint32_t* frame) const {
        std::size_t i = 0;
        for (int py = y; py < y + height; ++py)
            for (int px = x; px < x + width; ++px, ++i) {
                if (px < 0 || px >= kPageWidth) continue;
                const std::uint32_t want = pixels[i];
                const std::uint32_t got = pixelAt(frame, px, py);
                if (isBlack(want) && py - y >= kLineRows) continue;
                if (isBlack(want) != isBlack(got) || (!isBlack(want) && want != got)) return false;
            }
        return true;
    }
    bool shownIn(const std::vector<std::uint32_t>& frame) const { return shownIn(frame.data()); }
    // Every pixel of the ink is there, whatever else is drawn around it.
    bool inkShownIn(const std::uint32_t* frame) const {
        std::size_t i = 0;
        for (int py = y; py < y + height; ++py)
            for (int px = x; px < x + width; ++px, ++i) {
                if (px < 0 || px >= kPageWidth) continue;
                if (!isBlack(pixels[i]) && pixelAt(frame, px, py) != pixels[i]) return false;
            }
        return true;
    }

  private:
    static int widthOf(const std::string& text, const GlyphTable& table) {
        int w = 0;
        for (unsigned char c : text) w += table.widths[c - 32] + 1;
        return w;
    }
};

// A screen test in a game folder of its own: keeps frames shown at chosen times, and notes
// when every frame was presented and when each watched look was first shown. A fixture
// built on it starts the game into headless_ and passes each present to notePresent.
class ScreenFixture : public ::testing::Test {
  protected:
    // Notes a presented frame: its time, and the watched looks it is the first to show.
    void notePresent(const std::uint32_t* page, double ms) {
        times_.push_back(ms);
        for (std::size_t i = 0; i < looks_.size(); ++i)
            if (seenAt_[i] < 0 && looks_[i].shownIn(page)) seenAt_[i] = ms;
    }
    // Keeps the frame shown at virtual time ms (the last one presented before it).
    void shotAt(double ms) {
        headless_->at(ms, [this, ms](InputState&) { shots_[ms] = headless_->lastPresented(); });
    }
    // A frame kept by shotAt; throws when none was kept at that time.
    const std::vector<std::uint32_t>& shot(double ms) { return shots_.at(ms); }
    // Watches every frame from now on for this look; returns its number for seenAt.
    std::size_t watch(Look look) {
        looks_.push_back(std::move(look));
        seenAt_.push_back(-1);
        return looks_.size() - 1;
    }
    // When the look was first shown, or -1 when it never was.
    double seenAt(std::size_t look) const { return seenAt_[look]; }
    // How many frames were presented strictly between the two times.
    int presentsBetween(double from, double to) const {
        int n = 0;
        for (double t : times_) n += t > from && t < to;
        return n;
    }

    GameFolder folder_;
    HeadlessBackend* headless_ = nullptr;
    std::map<double, std::vector<std::uint32_t>> shots_;
    std::vector<double> times_;
    std::vector<Look> looks_;
    std::vector<double> seenAt_;
};

}  // namespace kb::test
