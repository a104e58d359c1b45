// The outcome of a round from the two cards, and moving the cards when a round is decided.
#include "match/rounds.h"

#include <utility>
#include <vector>

#include "match/match_state.h"
#include "match/opponents.h"

namespace kb {

namespace {

// The pile whose value is higher; none when they are equal.
RoundOutcome higherWins(std::int32_t value1, std::int32_t value2) {
    // Here none only means equal: roundOutcomeOf goes on to the inches or turns it into a draw, so
    // it never leaves there as the result of a valid statistic.
    if (value1 > value2) return RoundOutcome::pile1Wins;
    if (value1 < value2) return RoundOutcome::pile2Wins;
    return RoundOutcome::none;
}

}  // namespace

Player takerOf(RoundOutcome outcome) {
    switch (outcome) {
        case RoundOutcome::pile1Wins:
        case RoundOutcome::drawInPlayer1sTurn:
            return Player::one;
        case RoundOutcome::pile2Wins:
        case RoundOutcome::drawInPlayer2sTurn:
            return Player::two;
        case RoundOutcome::none:
            break;
    }
    return Player::none;
}

RoundOutcome roundOutcomeOf(StatKind stat, const Wrestler& card1, const Wrestler& card2, Player turn) {
    RoundOutcome winner = RoundOutcome::none;
    switch (stat) {
        case Rank:
            return card1.rank < card2.rank ? RoundOutcome::pile1Wins : RoundOutcome::pile2Wins;
        case FightsFought:
            winner = higherWins(card1.fightsFought, card2.fightsFought);
            break;
        case FightsWon:
            winner = higherWins(card1.fightsWon, card2.fightsWon);
            break;
        case Weight:
            winner = higherWins(card1.weight, card2.weight);
            break;
        case Height:
            winner = higherWins(card1.heightFeet, card2.heightFeet);
            // Inches count only when the feet are equal, so 6 feet 1 beats 5 feet 11.
            if (winner == RoundOutcome::none) winner = higherWins(card1.heightInches, card2.heightInches);
            break;
        case Biceps:
            winner = higherWins(card1.biceps, card2.biceps);
            break;
        default:
            return RoundOutcome::none;
    }
    if (winner != RoundOutcome::none) return winner;
    return turn == Player::one ? RoundOutcome::drawInPlayer1sTurn : RoundOutcome::drawInPlayer2sTurn;
}

Player moveCards(Piles& piles, RoundOutcome outcome) {
    const Player taker = takerOf(outcome);
    if (taker == Player::none || piles.pile1.empty() || piles.pile2.empty()) return Player::none;
    std::vector<Wrestler>& takerPile = piles.of(taker);
    std::vector<Wrestler>& otherPile = piles.of(opponentOf(taker));
    if (otherPile.size() == 1) {
        takerPile.push_back(std::move(otherPile.front()));
        otherPile.clear();
        return taker;
    }
    // The card it took, then its own card of the round, go under the taker's pile.
    Wrestler own = std::move(takerPile.front());
    takerPile.erase(takerPile.begin());
    takerPile.push_back(std::move(otherPile.front()));
    takerPile.push_back(std::move(own));
    otherPile.erase(otherPile.begin());
    // The round's winner chooses again; after a draw the player who did not choose does.
    const bool player1Next = outcome == RoundOutcome::pile1Wins || outcome == RoundOutcome::drawInPlayer2sTurn;
    piles.turn = player1Next ? Player::one : Player::two;
    return Player::none;
}

RoundPlayed playRound(Piles& piles, StatKind stat) {
    if (piles.pile1.empty() || piles.pile2.empty()) return {};
    const RoundOutcome outcome = roundOutcomeOf(stat, piles.pile1.front(), piles.pile2.front(), piles.turn);
    return {outcome, moveCards(piles, outcome)};
}

RoundOutcome compareCardsInPlay(StatKind stat) {
    // After resetMatchState the rows are empty, so column 1 must exist before it is read.
    ensurePileRoom(1);
    return roundOutcomeOf(stat, pileOf(Player::one)[1], pileOf(Player::two)[1], match.turn);
}

Player moveRoundCards(RoundOutcome outcome) {
    Piles piles = pilesInPlay();
    // Both cards of a decided round are face up: the computer sees them, as the player does.
    if (takerOf(outcome) != Player::none && !piles.pile1.empty() && !piles.pile2.empty()) {
        computerView().seeRound(piles.pile1.front(), piles.pile2.front(), outcome);
    }
    const Player winner = moveCards(piles, outcome);
    keepPilesInPlay(piles);
    return winner;
}

}  // namespace kb
