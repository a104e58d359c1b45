// The screen that names the winner of a match and waits for a left click.
#pragma once

#include <string_view>

#include "match/match_state.h"
#include "ui/screen_end.h"

namespace kb {

// Waits until no button is held, shows who won (by matchMode: "YOU WON!!!" or "YOU
// LOSE!!!" against the computer, "PLAYER n WON!!!" between two players; no headline for
// Player::none), under it `meaning` when there is a winner (an online device's "You Won!"),
// and "Left Click to go to Menu..", then waits for the left button alone, or Enter or Space
// (a page's Back control stands for the click). Returns with menuHighlight 0 and matchOver
// set, and says how the screen was left: always ScreenEnd::left (to the menu), as the close
// button is kept for the menu.
ScreenEnd showMatchResult(Player winner, std::string_view meaning = {});

}  // namespace kb
