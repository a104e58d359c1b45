// Putting the whole program back to its start-up values, for tests and tools.
#include "shell/game_state.h"

#include "font/font.h"
#include "match/card_face.h"
#include "match/match_state.h"
#if KB_ONLINE
#include "online/device/link.h"
#endif
#include "platform/platform.h"
#include "roster/roster.h"
#include "ui/images.h"
#include "ui/item_list.h"

namespace kb {

void resetGameState() {
    resetPlatformState();
    resetRosterState();
    resetSharedImages();
    resetFonts();
    resetMatchState();
    resetCardFace();
    menuHighlight = 1;
    itemFocus.clear();
#if KB_ONLINE
    online::useLinks(nullptr);
#endif
}

}  // namespace kb
