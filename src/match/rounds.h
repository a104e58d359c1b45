// The rules of a round: the outcome of comparing two cards, and moving the cards afterwards.
#pragma once

#include <cstdint>

#include "match/match_state.h"
#include "roster/wrestler.h"

namespace kb {

// The outcome of a round on `stat` between card1 (pile 1's card in play) and card2 (pile
// 2's), chosen in `turn`'s turn; a draw is told by that turn. A lower rank wins (Rank never
// draws: equal ranks go to pile 2); a higher value wins otherwise, Height by the feet and
// then the inches. A value outside the six statistics gives RoundOutcome::none. Reads
// nothing but its arguments.
RoundOutcome roundOutcomeOf(StatKind stat, const Wrestler& card1, const Wrestler& card2, Player turn);

// roundOutcomeOf for the two cards in play (column 1 of each pile) in match.turn.
RoundOutcome compareCardsInPlay(StatKind stat);

// Carries out a decided round on the piles, without any screen: the pile that takes
// the other's card gains one, the other loses one. When the losing pile is then empty no
// card moves, turn stays, and the winner of the match is returned. Otherwise the
// taker's pile becomes its cards 2 to w, then the card it took, then its own card of the
// round at the bottom; the other pile moves up by one; turn goes to the round's winner,
// or after a draw to the player who did not choose; Player::none is returned.
// RoundOutcome::none (no round decided) changes nothing and returns Player::none.
Player moveRoundCards(RoundOutcome outcome);

}  // namespace kb
