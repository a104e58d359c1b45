// Fuzz target: the font-sheet scan on any picture, then text drawn with the table it made.
#include <cstddef>
#include <cstdint>
#include <string>

#include "font/font.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "scratch_game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The working folder for the whole run; gone when the fuzzer ends.
    static const kb::test::GameFolder folder;
    static const bool ready = [] {
        kb::installHeadless();
        kb::openScreen(640, 480, 32, 2, 0);
        return true;
    }();
    (void)ready;
    // An empty input may come as a null pointer.
    folder.write("sprites/sheet.bmp",
                 size > 0 ? std::string(reinterpret_cast<const char*>(data), size) : std::string());
    // The last byte picks the pitch and sizing mode, so both fonts' layouts get explored.
    const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
    const int pitch = (choice & 1) ? kb::kFontB1CellPitch : kb::kFont1CellPitch;
    const auto sizing = (choice & 2) ? kb::GlyphSizing::fixedWidth : kb::GlyphSizing::proportional;
    static kb::GlyphTable table;
    kb::loadFontSheet("sprites\\sheet.bmp", table, pitch, sizing);
    kb::drawText(600, 470, "Fight Fought: 120 ~!", table);
    kb::drawText(-30, -10, std::string("\x1f\x80\x81\xff", 4), table, 10, kb::DrawMode::opaque);
    if (kb::liveImageCount() > 2 * kb::kGlyphSlots) __builtin_trap();  // glyphs must not leak
    return 0;
}
