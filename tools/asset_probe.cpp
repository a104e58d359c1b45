// What the game's own code makes of a game folder, for tools/make_assets.py to check its output.
//
// Usage: asset_probe fonts GAME_FOLDER
//        asset_probe text GAME_FOLDER [PICTURE.ppm]   (lines "font1|fontB1 X Y TEXT" on stdin)
//        asset_probe computer GAME_FOLDER
//        asset_probe layout
//
// Every command starts the game folder as the game does (settings, roster, pictures, both
// font sheets) on the headless double, then prints one fact per line:
//   fonts     each table's glyph height and space width, then each glyph's advance and the
//             first and last rows of its image that draw ("- -" when none do);
//   text      draws each line with drawText (spacing 1) on a black page and prints how far
//             the pen moved; the page is written as a binary PPM when a picture is named;
//   computer  the opponent's threshold rules in the order it tries them, how many roster
//             cards each one holds for, and which rules hold for each card.
// layout needs no game folder: it prints the sizes and places the game's code fixes and the
// shipped files must fit (the key colour, picture and pointer-cell sizes, each font
// sheet's name, cell pitch and grid, the built-in text cell, the card's stat labels and
// where their values stand, the shipped settings line).
// Ends with status 0, or 2 on a bad argument or a game folder that cannot be entered.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "font/font.h"
#include "match/card_face.h"
#include "match/computer.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "roster/pictures.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "shell/game_state.h"
#include "shell/startup.h"

namespace {

constexpr int kSpacing = 1;

int usage() {
    std::cerr << "usage: asset_probe fonts|computer GAME_FOLDER\n"
                 "       asset_probe text GAME_FOLDER [PICTURE.ppm] < lines\n"
                 "       asset_probe layout\n";
    return 2;
}

const kb::GlyphTable* tableNamed(std::string_view name) {
    if (name == "font1") return &kb::font1;
    if (name == "fontB1") return &kb::fontB1;
    return nullptr;
}

// The first and last rows of the glyph that drawText puts on the page (every pixel but
// the key colour), or -1 -1 for a glyph that draws nothing.
std::pair<int, int> drawnRows(kb::Image glyph) {
    const auto pixels = kb::imagePixels(glyph);
    const int width = kb::imageWidth(glyph);
    int first = -1;
    int last = -1;
    for (int y = 0; y < kb::imageHeight(glyph); ++y) {
        for (int x = 0; x < width; ++x) {
            if (!kb::isKeyColour(pixels[static_cast<std::size_t>(y * width + x)])) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

void printFonts() {
    for (const char* name : {"font1", "fontB1"}) {
        const kb::GlyphTable& table = *tableNamed(name);
        std::cout << name << " height " << table.glyphHeight << " space " << table.widths[0] << "\n";
        for (int slot = 0; slot < kb::kGlyphSlots; ++slot) {
            const auto [first, last] = drawnRows(table.glyphs[static_cast<std::size_t>(slot)]);
            std::cout << name << " glyph " << slot + kb::kFirstGlyphCode << " width "
                      << table.widths[static_cast<std::size_t>(slot)] << " rows ";
            if (first < 0) {
                std::cout << "- -\n";
            } else {
                std::cout << first << " " << last << "\n";
            }
        }
    }
}

bool writePpm(const std::string& path, const std::uint32_t* page) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kb::kPageWidth << " " << kb::kPageHeight << "\n255\n";
    for (int i = 0; i < kb::kPageWidth * kb::kPageHeight; ++i) {
        const std::uint32_t c = page[i];
        const char rgb[3] = {static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                             static_cast<char>(c & 0xFF)};
        out.write(rgb, 3);
    }
    return static_cast<bool>(out);
}

int drawLines(const std::string& picture) {
    kb::clearPage();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string font;
        int x = 0;
        int y = 0;
        if (!(fields >> font >> x >> y) || fields.get() != ' ' || !tableNamed(font)) {
            std::cerr << "asset_probe: bad line: " << line << "\n";
            return 2;
        }
        std::string text;
        std::getline(fields, text);
        const kb::GlyphTable& table = *tableNamed(font);
        kb::drawText(x, y, text, table, kSpacing);
        std::cout << "advance " << kb::textWidth(text, table, kSpacing) << "\n";
    }
    if (!picture.empty() && !writePpm(picture, kb::pagePixels(kb::workPage()))) {
        std::cerr << "asset_probe: cannot write " << picture << "\n";
        return 2;
    }
    return 0;
}

void printBound(const kb::CardBound& bound) {
    std::cout << bound.field.name << " " << static_cast<char>(bound.compare) << " " << bound.limit;
}

void printComputerRules() {
    const int cards = kb::settings.rosterSize;
    int number = 0;
    std::vector<std::vector<int>> held(static_cast<std::size_t>(cards) + 1);
    for (int pass = 0; pass < kb::kComputerPasses; ++pass) {
        for (const kb::ComputerRule& rule : kb::kComputerRules[static_cast<std::size_t>(pass)]) {
            ++number;
            int count = 0;
            for (int i = 1; i <= cards; ++i) {
                if (!rule.heldBy(kb::roster[static_cast<std::size_t>(i)])) continue;
                ++count;
                held[static_cast<std::size_t>(i)].push_back(number);
            }
            std::cout << "rule " << number << " pass " << pass + 1 << " choice " << rule.choice << " cards " << count
                      << " when ";
            printBound(rule.bound);
            if (rule.alsoBound) {
                std::cout << " and ";
                printBound(*rule.alsoBound);
            }
            std::cout << "\n";
        }
    }
    for (int i = 1; i <= cards; ++i) {
        std::cout << "card " << i << " rules";
        for (const int rule : held[static_cast<std::size_t>(i)]) std::cout << " " << rule;
        std::cout << "\n";
    }
}

void printLayout() {
    const std::uint32_t key = kb::kKeyColour;
    std::cout << "key " << ((key >> 16) & 0xFF) << " " << ((key >> 8) & 0xFF) << " " << (key & 0xFF) << "\n";
    std::cout << "picture " << kb::kCardPictureWidth << " " << kb::kCardPictureHeight << "\n";
    std::cout << "pointer_cell " << kb::kPointerCell << "\n";
    std::cout << "font font1 " << kb::kFont1Sheet << " pitch " << kb::kFont1CellPitch << "\n";
    std::cout << "font fontB1 " << kb::kFontB1Sheet << " pitch " << kb::kFontB1CellPitch << "\n";
    std::cout << "font_grid " << kb::kFontGridColumns << " " << kb::kFontGridRows << "\n";
    std::cout << "builtin_cell " << kb::kBuiltinTextCell << "\n";
    for (const kb::StatLabel& line : kb::kStatLabels) std::cout << "label " << line.valueX << " " << line.label << "\n";
    // The file's line without its CR LF.
    std::string shipped = kb::encodeSettings(kb::kShippedSettings);
    while (!shipped.empty() && (shipped.back() == '\n' || shipped.back() == '\r')) shipped.pop_back();
    std::cout << "settings " << shipped << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "layout") {
        printLayout();
        return 0;
    }
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command != "fonts" && command != "text" && command != "computer") return usage();
    if (argc > (command == "text" ? 4 : 3)) return usage();
    const std::string picture = argc > 3 ? std::filesystem::absolute(argv[3]).string() : "";
    std::error_code error;
    std::filesystem::current_path(argv[2], error);
    if (error) {
        std::cerr << "asset_probe: cannot enter " << argv[2] << "\n";
        return 2;
    }
    kb::installHeadless();
    kb::resetGameState();
    kb::loadGame(kb::LoadFor::tools);

    if (command == "fonts") printFonts();
    if (command == "computer") printComputerRules();
    if (command == "text") return drawLines(picture);
    return 0;
}
