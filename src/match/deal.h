// Setting up a match: the match state, the settings and the deal.
#pragma once

#include <cstdint>

namespace kb {

// Starts every match: reseeds the generator from the clock, puts the match state to a
// fresh match, reads the settings again, empties both piles and deals them. On return both
// counts equal the cards dealt to each player (see dealCards). The screen is the match
// screen's.
void setUpMatch();

// Deals both piles from roster entries 1 to settings.rosterSize: no two cards in play
// share a rank, no card of rank 0 is dealt, and cardsLeft1 and cardsLeft2 are the cards
// each player got. That is cardsPerPlayer(rosterSize), each draw one randomUpTo(rosterSize)
// with rejection; when the roster holds fewer different non-zero ranks than that needs, it
// is half of those ranks, rounded down, so the deal always ends. Pile columns 1 to
// rosterSize that were not dealt are emptied but keep their pictureFile, and the piles have
// room for every card of the match.
void dealCards();

// Asked right after setUpMatch: true when the deal gave each player at least one card. A
// match set up from fewer than two dealable wrestlers cannot be played; the match screen
// then says so and goes back to the menu.
bool matchCanStart();

}  // namespace kb
