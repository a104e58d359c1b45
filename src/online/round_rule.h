// The one place the match service applies the game's round rule to one match's piles. The
// rule works on the game's own piles and random numbers, so the service's threads take turns
// at it: every function here may be called from any thread.
#pragma once

#include <vector>

#include "match/match_state.h"
#include "roster/wrestler.h"

namespace kb::online {

struct RoundPlayed {
    RoundOutcome outcome = RoundOutcome::none;
    Player matchWinner = Player::none;  // the player whose opponent's pile ran out
};

// Compares the top cards of pile1 and pile2 on `stat` in `turn`'s round and moves the
// cards, exactly as the same-screen match does; turn becomes the next chooser. When a pile
// runs out it is left empty and the winner's pile holds every card.
RoundPlayed playRound(std::vector<Wrestler>& pile1, std::vector<Wrestler>& pile2, Player& turn, StatKind stat);

// Deals a match from the roster in memory as the same-screen match does; both piles empty
// when the roster cannot give each player a card.
void dealPiles(std::vector<Wrestler>& pile1, std::vector<Wrestler>& pile2);

// Who begins a match: one or two, by chance.
Player drawFirstPlayer();

}  // namespace kb::online
