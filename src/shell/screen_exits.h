// What Escape, the window's close button and a right click do on each screen, in one place.
//
// The screens differ here on purpose; README.md repeats this table for players, and a test
// keeps the two the same.
#pragma once

#include <array>

namespace kb {

struct ScreenExits {
    const char* screen;
    const char* escape;
    const char* closeButton;
    const char* rightClick;
};

inline constexpr std::array<ScreenExits, 9> kScreenExits{{
    {"main menu", "ends the game once released", "ends the game", "nothing"},
    {"single player match", "back to the main menu", "ends the game", "nothing"},
    {"double player match", "back to the main menu", "ends the game", "nothing"},
    {"not enough wrestlers", "back to the main menu (any key does)", "ends the game", "nothing"},
    {"result screen", "nothing", "kept for the main menu, which ends the game", "nothing"},
    {"options", "saves the settings, back to the main menu once released",
     "kept for the main menu, which ends the game", "nothing"},
    {"gallery", "back to the options", "back to the options", "nothing"},
    {"add wrestler", "cancels the form, back to the options", "nothing", "nothing"},
    {"credits", "back to the main menu", "ends the game", "nothing"},
}};

}  // namespace kb
