// Putting the whole program back to its start-up values, for tests and tools.
#include "shell/game_state.h"

#include "font/font.h"
#include "match/match_state.h"
#include "platform/platform.h"
#include "roster/pictures.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "screens/text_entry.h"
#include "ui/item_list.h"

namespace kb {

void resetGameState() {
    resetPlatformState();
    resetRosterState();
    resetFonts();
    resetMatchState();
    resetTextEntryState();
    menuHighlight = 1;
}

void loadGameForTools() {
    removeInterruptedSaves();
    readSettings();
    makeCardTable(settings.rosterSize);
    openScreen(640, 480, 32, 2, settings.fullscreen);
    setPages(1, 0);
    readRoster();
    loadPictures();
    loadFonts();
    clearPage();
}

}  // namespace kb
