// The whole program on the headless double: scripted runs and the looks of what they show.
#include "program_run.h"

#include "font/font.h"
#include "roster/settings.h"
#include "shell/game_state.h"
#include "shell/startup.h"
#include "test_support.h"

namespace kb::test {

// Gives one look per place, in the order of `places`. The fonts are loaded on a facility of its
// own and the game state is reset afterwards, so call it only while no program run is active.
std::vector<Look> looksOf(const std::vector<TextPlace>& places) {
    std::vector<Look> looks;
    withGameFonts([&] {
        for (const TextPlace& place : places) {
            if (place.font == Font::builtin) {
                // For the built-in font a place counts text cells, y the row and x the column,
                // both from 1: row 3 covers pixel rows 16 to 23.
                looks.push_back(Look::printed(place.y, place.x, place.text));
            } else {
                looks.emplace_back(place.x, place.y, place.text, place.font == Font::title ? fontB1 : font1);
            }
        }
    });
    return looks;
}

// Left edge that centres a fontB1 text on the page, 0 if it is wider than the page. On 640 pixels
// a width of 201 gives 219, as the half is rounded down.
int centredX(const std::string& text) {
    int width = 0;
    withGameFonts([&] { width = textWidth(text, fontB1); });
    return std::max(0, (kPageWidth - width) / 2);
}

void expectOrderlyEnd(const ProgramRun& run, const std::vector<Look>& closingLines) {
    for (const Look& line : closingLines)
        EXPECT_TRUE(line.on(run.lastPage())) << "\"" << line.text << "\" is not on the last page";
    if (settings.rosterSize >= 1) {
        // The three closing lines fill pixel rows 0 to 23, so everything from row 24 down must be
        // black.
        EXPECT_EQ(test::countLit(run.lastPage().data(), 0, 24, 639, 479), 0);
    }
    // Only glyph images of font1 and fontB1 may outlive the run.
    EXPECT_EQ(liveImageCount(), aliveGlyphs()) << "images left alive after shutdown";
}

std::vector<Look> closingLineLooks() {
    return looksOf({{1, 1, "Destroyed Images", Font::builtin},
                    {1, 2, "Closed All Open Files", Font::builtin},
                    {1, 3, "Peace.", Font::builtin}});
}

void visitEveryScreen(ProgramRun& run, bool clickRestore) {
    using namespace points;
    run.script().moveTo(100, 110, 110);  // the pointer over the logo
    run.keep(150, "menu");
    run.click(200, kMenuOptions);
    run.click(400, kOptionsGallery);
    run.keep(750, "gallery");  // the picture has slid in
    if (clickRestore) run.click(800, kGalleryRestore);
    // Kept with or without the click, so the name "restore" exists either way.
    run.keep(950, "restore");
    run.script().type(1050, "a");  // a key cuts a message's pause short
    run.click(1200, kGalleryBack);
    run.click(1400, kOptionsAddWrestler);
    run.keep(1550, "add form");
    run.escape(1600);
    run.click(1850, kOptionsBack);
    run.click(2050, kMenuCredits);
    run.keep(2250, "credits");
    run.click(2300, kAnywhere);
    run.click(2500, kMenuSinglePlayer);
    run.keep(2650, "match start");
    run.script().type(2700, "a");
    run.click(2900, kRankLine);
    run.keep(3050, "round");
    run.script().type(3150, "a");
    // The run is closed from within the match, not through the menu's quit item.
    run.script().closeRequest(3300);
}

}  // namespace kb::test
