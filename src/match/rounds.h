// The rules of a round: comparing the cards in play and moving the cards afterwards.
#pragma once

#include <cstdint>

#include "match/match_state.h"

namespace kb {

// Compares column 1 of pile 1 with column 1 of pile 2 on `stat` and sets
// match.roundOutcome, a draw by whose turn it is. A lower rank wins (Rank never draws); a
// higher value wins otherwise, Height by the feet and then the inches. A value outside the
// six statistics changes nothing.
void compareStat(StatKind stat);

// Carries out a decided round on the piles, without any screen: the pile that takes
// the other's card gains one, the other loses one. When the losing pile is then empty no
// card moves, turn stays, and the winner of the match (1 or 2) is returned. Otherwise the
// taker's pile becomes its cards 2 to w, then the card it took, then its own card of the
// round at the bottom; the other pile moves up by one; turn goes to the round's winner,
// or after a draw to the player who did not choose; 0 is returned. RoundOutcome::none
// changes nothing and returns 0. match.roundOutcome itself is not touched.
std::int32_t moveRoundCards(RoundOutcome outcome);

// Applies the pending match.roundOutcome (see moveRoundCards). While the match goes on,
// roundOutcome goes back to none and 0 is returned. When a pile has run out the winner of
// the match (1 or 2) is returned and roundOutcome stays pending until the match screen has
// shown the result. With nothing pending nothing changes and 0 is returned.
std::int32_t applyRoundOutcome();

}  // namespace kb
