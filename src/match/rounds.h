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

// What a round did: its outcome, and the player whose opponent's pile ran out (none while
// the match goes on, and when no round was decided).
struct RoundPlayed {
    RoundOutcome outcome = RoundOutcome::none;
    Player matchWinner = Player::none;
};

// The player whose pile takes a decided round's cards: player 1 for pile1Wins and
// drawInPlayer1sTurn, player 2 for pile2Wins and drawInPlayer2sTurn; none for no round.
Player takerOf(RoundOutcome outcome);

// Carries out a decided round on a match's value: the taker (pile 1 for pile1Wins and
// drawInPlayer1sTurn, pile 2 otherwise) puts the other's card in play, then its own card of
// the round, at the bottom of its pile; the other pile loses its card in play; turn goes to
// the round's winner, or after a draw to the player who did not choose. When that empties
// the other pile the match is over: the taker's pile holds every card (its own, then the
// other's), turn stays, and the taker is returned. Otherwise Player::none. RoundOutcome::none
// (no round decided), or a pile without a card, changes nothing and returns Player::none.
Player moveCards(Piles& piles, RoundOutcome outcome);

// A whole round on a match's value: roundOutcomeOf the two cards in play on `stat` in
// piles.turn, then moveCards. A stat outside the six statistics, or a pile without a card,
// plays nothing.
RoundPlayed playRound(Piles& piles, StatKind stat);

// roundOutcomeOf for the game's two cards in play (column 1 of each pile) in match.turn.
RoundOutcome compareCardsInPlay(StatKind stat);

// moveCards on the game's match (pilesInPlay, then keepPilesInPlay), without any screen.
// When the match ends, the winner's count is every card and the other's 0; the loser's
// columns and the winner's first columns still hold the cards of before the last round, so
// the cells are as the last round left them. Returns what moveCards does.
Player moveRoundCards(RoundOutcome outcome);

}  // namespace kb
