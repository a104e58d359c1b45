// The one place the match service applies the game's rules to one match: the deal, who
// begins and a round, each on the match's own piles and a generator of the match's own, so
// the service's threads share nothing here and every function may be called from any thread
// at the same time.
#pragma once

#include <vector>

#include "match/match_state.h"
#include "match/rounds.h"
#include "platform/random_source.h"
#include "roster/wrestler.h"

namespace kb::online {

// Compares the top cards of pile1 and pile2 on `stat` in `turn`'s round and moves the
// cards, exactly as the same-screen match does; turn becomes the next chooser. When a pile
// runs out it is left empty and the winner's pile holds every card.
RoundPlayed playRound(std::vector<Wrestler>& pile1, std::vector<Wrestler>& pile2, Player& turn, StatKind stat);

// A generator for one match, seeded from the system's random source.
SmallRandom matchRandom();

// Deals a match from the roster in memory as the same-screen match does, on `random`; both
// piles empty when the roster cannot give each player a card. The roster is only read.
void dealPiles(std::vector<Wrestler>& pile1, std::vector<Wrestler>& pile2, RandomSource& random);

// Who begins a match: one or two, by chance.
Player drawFirstPlayer(RandomSource& random);

}  // namespace kb::online
