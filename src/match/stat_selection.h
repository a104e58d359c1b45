// Picking a stat line of a card with the mouse.
#pragma once

#include <cstdint>

#include "match/match_state.h"

namespace kb {

// The outline around a hovered or chosen stat line: opaque blue.
constexpr std::uint32_t kStatHighlightColour = 0xFF0000FFu;

// Sets match.hoveredStat from the mouse. In player 1's turn a pointer strictly inside
// pile 1's column (145 < x < 285) on the band of statistic k (228 + 30(k-1) < y <
// 240 + 30(k-1)) hovers that line of pile 1's card; in player 2's turn of a two-player
// match the same on pile 2's column (345 < x < 485) hovers that line of pile 2's card.
// Inside the column but between bands the value is kept; anywhere else (or off the window)
// no line is hovered. In such a turn Up and Down then move the keyboard's outline over the
// turn card's lines (from none Down takes Rank and Up Biceps, wrapping), which is the
// hovered line until the pointer moves; Enter or Space chooses it (takeStatClick). With
// padsByPlayer (two players at one screen) and two gamepads, only the pad of the player whose
// turn it is moves it.
void updateHoveredStat(bool padsByPlayer = false);

// No keyboard outline: a match starts, or a round has been decided.
void clearStatFocus();

// Outlines match.hoveredStat's line in kStatHighlightColour, from (left, 226 + 30(k-1)) to
// (left + 140, 240 + 30(k-1)), left being 145 on pile 1's card and 345 on pile 2's. No line
// draws nothing.
void drawStatHighlight();

// The stat line chosen this frame, or kNoStatLine. A choice is the left button alone over a
// hovered line; it waits, without drawing, until the button is no longer the left alone
// and returns the line hovered at the press (the pointer may move meanwhile). The left
// button with no line hovered clears hoveredStat and chooses nothing. Any other button
// state chooses nothing at once.
// A line chosen with Enter or Space in this frame's updateHoveredStat comes first, with no
// wait (the key was let go before it counted).
StatLine takeStatClick();

}  // namespace kb
