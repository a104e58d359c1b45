// Setting up a match: the match state, the settings and the deal.
#pragma once

#include <cstdint>

namespace kb {

// Starts every match: reseeds the generator from the clock, puts the match state to a
// fresh match, reads the settings again, empties both piles and deals them. On return both
// counts equal the cards dealt to each player (see dealCards). The screen is the match
// screen's.
void setUpMatch();

// Deals both piles from roster entries 1 to settings.rosterSize, so that no two cards in
// play share a rank and no card of rank 0 is dealt. Each player normally gets
// cardsPerPlayer(rosterSize) cards, every draw one randomUpTo(rosterSize) with rejection.
// When the roster holds fewer different non-zero ranks than that needs, each player gets
// half of those ranks, rounded down, drawn only among the cards still allowed, so the
// deal always ends. Empties the piles first (columns 1 to rosterSize), makes room in
// them, and sets cardsLeft1 and cardsLeft2 to the cards dealt to each player.
void dealCards();

// Asked right after setUpMatch: true when the deal gave each player at least one card. A
// match set up from fewer than two dealable wrestlers cannot be played; the match screen
// then says so and goes back to the menu.
bool matchCanStart();

}  // namespace kb
