// Fuzz target: the font-sheet scan on any picture, then text drawn with the table it made.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "font/font.h"
#include "platform/headless.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        const auto folder = std::filesystem::temp_directory_path() / ("kb-font-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "sprites");
        std::filesystem::current_path(folder);
        kb::installHeadless();
        kb::openScreen(640, 480, 32, 2, 0);
        return true;
    }();
    (void)ready;
    FILE* f = std::fopen("sprites/sheet.bmp", "wb");
    if (!f) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);  // an empty input may come as a null pointer
    std::fclose(f);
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
