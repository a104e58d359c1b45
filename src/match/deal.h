// Setting up a match: the match state, the settings and the deal.
#pragma once

#include <cstdint>
#include <span>

#include "match/match_state.h"
#include "platform/random_source.h"
#include "roster/wrestler.h"

namespace kb {

// A deal as a value: two piles from `entries` (roster entries, in roster order), so that no
// two cards share a rank and no card of rank 0 is dealt; turn is Player::one. Each player
// gets cardsPerPlayer(entries.size()) cards, each draw one random.upTo(entries.size()),
// pile 1 first, a card whose rank is 0 or already dealt drawn again. When the entries hold
// fewer different non-zero ranks than that needs, each gets half of those ranks, rounded
// down, every draw among the entries still allowed, so the deal always ends (both piles are
// empty when fewer than two ranks can be dealt). Reads nothing but its arguments.
Piles dealPiles(std::span<const Wrestler> entries, RandomSource& random);

// The roster a match is dealt from: entries 1 to settings.rosterSize, as far as the roster
// goes.
std::span<const Wrestler> rosterInPlay();

// Starts every match: reseeds the generator from the clock, puts the match state to a
// fresh match, reads the settings again, empties both piles and deals them. On return both
// counts equal the cards dealt to each player (see dealCards). The screen is the match
// screen's.
void setUpMatch();

// The game's deal: dealPiles from rosterInPlay on the program's generator, into columns 1
// onwards of the two piles, cardsLeft1 and cardsLeft2 the cards each player got. Pile
// columns 1 to rosterSize that were not dealt are emptied but keep their pictureFile, and
// the piles have room for every card of the match.
void dealCards();

// Asked right after setUpMatch: true when the deal gave each player at least one card. A
// match set up from fewer than two dealable wrestlers cannot be played; the match screen
// then says so and goes back to the menu.
bool matchCanStart();

}  // namespace kb
