// The rules of a round: comparing the cards in play and moving the cards afterwards.
#pragma once

#include <cstdint>

namespace kb {

// Compares column 1 of pile 1 with column 1 of pile 2 on `stat` (a StatKind) and sets
// match.roundOutcome: 1 pile 1 wins, 2 pile 2 wins, on a draw 3 in player 1's turn and 4
// in player 2's. A lower rank wins (Rank never draws); a higher value wins otherwise,
// Height by the feet and then the inches. A stat outside 1 to 6 changes nothing.
void compareStat(std::int32_t stat);

// Carries out a round outcome 1 to 4 on the piles, without any screen: the pile that takes
// the other's card gains one, the other loses one. When the losing pile is then empty no
// card moves, turn stays, and the winner of the match (1 or 2) is returned. Otherwise the
// taker's pile becomes its cards 2 to w, then the card it took, then its own card of the
// round at the bottom; the other pile moves up by one; turn goes to the round's winner,
// or after a draw to the player who did not choose; 0 is returned. Any other outcome
// changes nothing and returns 0. roundOutcome itself is not touched.
std::int32_t moveRoundCards(std::int32_t outcome);

// Applies the pending match.roundOutcome 1 to 4 (see moveRoundCards). While the match goes
// on, roundOutcome goes back to 0 and 0 is returned. When a pile has run out the winner of
// the match (1 or 2) is returned and roundOutcome stays pending until the match screen has
// shown the result. Any other value changes nothing and returns 0.
std::int32_t applyRoundOutcome();

}  // namespace kb
