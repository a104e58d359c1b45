// The "Online Match" screen and the match played on it against a player on another device.
#pragma once

#include <string>

#include "ui/screen_end.h"

namespace kb {

// The NATS server online matches go through (KELTA_BOSKAN_SERVER), or "" when none is set:
// then the game offers no online match at all.
std::string onlineServer();

// The screen in the options screen's style with "Quick Match", "Host A Room", "Join A
// Room" and "Back". A match, or a message saying why there is none, leads back to the main
// menu; so do Back and Escape. closeRequested when the close button was pressed.
ScreenEnd showOnlineMatch();

}  // namespace kb
