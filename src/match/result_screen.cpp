// The result screen at the end of a match: who won, and a left click back to the menu.
#include "match/result_screen.h"

#include <string>

#include "font/font.h"
#include "match/match_state.h"
#include "platform/platform.h"
#include "ui/item_list.h"
#include "ui/waits.h"

namespace kb {

ScreenEnd showMatchResult(Player winner, std::string_view meaning) {
    // The click that decided the last round may still be held; it must not leave this
    // screen before the player has even seen it.
    waitUntilNoButtonDownOrPointerAway(FirstRead::pauseOnlyIfHeld);

    if (match.matchMode == MatchMode::againstComputer) {
        clearPage();
        if (winner == Player::one) drawText(40, 100, "YOU WON!!!", fontB1);
        if (winner == Player::two) drawText(40, 100, "YOU LOSE!!!", fontB1);
    } else if (match.matchMode == MatchMode::twoPlayers) {
        clearPage();
        if (winner != Player::none) drawText(40, 100, "PLAYER " + std::to_string(numberOf(winner)) + " WON!!!", fontB1);
    }
    if (winner != Player::none && !meaning.empty()) drawText(40, 160, meaning);
    drawText(40, 400, "Left Click to go to Menu..");
    copyPage();

    // Escape does nothing here; a page's Back control stands for the click instead, and
    // Enter or Space as well, so that a match can be played without a mouse.
    const WayBack before = offeredWayBack();
    offerWayBack(WayBack::leftClick);
    waitUntilLeftButtonAloneOrActKey();
    offerWayBack(before);

    menuHighlight = 0;
    match.matchOver = true;
    return ScreenEnd::left;
}

}  // namespace kb
