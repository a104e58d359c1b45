// A card in play as the players see it: its text column (name and six statistics) with the
// coloured stat bars, and its picture.
#pragma once

#include <array>
#include <cstdint>

#include "match/match_state.h"
#include "roster/wrestler.h"

namespace kb {

// Intensity of every lit channel of the stat bar colours: 200 for the whole run.
extern std::int32_t colourBrightness;

// Bar kinds of drawStatBar (not StatKind numbers).
enum BarKind : std::int32_t {
    FightsFoughtBar = 1,
    FightsWonBar = 2,
    WeightBar = 3,
    HeightFeetBar = 4,
    HeightInchesBar = 5,
    BicepsBar = 6,
};

// Draws the captions "Player 1" and "Player 2" at their fixed places, then the text column
// of `player`'s card in play (column 1 of his pile) with its left edge at x. Player::none
// draws the captions only.
void drawCardFace(int x, Player player);

// The line of one statistic in a card's text column: its label at the column's left edge
// and its value valueX pixels right of it, both at row y. Every label must be narrower than
// its valueX (the asset maker checks the shipped font against these).
struct StatLabel {
    const char* label;
    int y;
    int valueX;
};
inline constexpr std::array<StatLabel, 6> kStatLabels{{
    {"Rank:", 230, 46},
    {"Fight Fought:", 260, 100},
    {"Fight Won:", 290, 74},
    {"Weight:", 320, 52},
    {"Height:", 350, 52},
    {"Biceps:", 380, 52},
}};

// Draws the name, the six labelled statistics and their bars of `wrestler`, in font1,
// with the column's left edge at x, between y 200 and 404.
void drawCardStats(int x, const Wrestler& wrestler);

// Draws one stat bar with its top-left corner at (x, y): big segments 11 x 9 pixels every
// 15 pixels, coloured green, green, yellow, yellow, yellow, then red, followed by one solid
// strip of small segments coloured as the next big segment would be. A HeightInchesBar
// carries on where the last HeightFeetBar ended. Other kinds draw nothing.
void drawStatBar(int x, int y, std::int32_t value, BarKind barKind);

// Forgets where the last height bar ended (start-up value).
void resetStatBarPosition();

// The card face's start-up values: colourBrightness 200, no height bar drawn yet.
void resetCardFace();

// Where the picture of each pile's card in play stands (top-left corner, 120 x 180).
constexpr int kPile1PictureX = 20;
constexpr int kPile2PictureX = 500;
constexpr int kCardPictureY = 200;

// Draws the picture of `player`'s card in play (column 1 of his pile) with its top-left
// corner at (x, y), transparent; Player::none draws nothing. The card carries its own
// picture, shared with the roster entry it was dealt from, so the right wrestler shows
// whatever his rank and however the roster has changed; a card whose picture has been
// released draws nothing.
void drawCardPicture(int x, int y, Player player);

// Shows player two's card in play: its card face with the text column at x, then its picture
// at (x + 150, 200).
void revealOpponentCard(int x);

}  // namespace kb
