// The outcome of a round from the two cards, and moving the cards when a round is decided.
#include "match/rounds.h"

#include <algorithm>

#include "match/match_state.h"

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

bool decided(RoundOutcome outcome) {
    // Relies on the four decided outcomes being numbered 1 to 4 without a gap.
    const auto code = static_cast<std::int32_t>(outcome);
    return code >= static_cast<std::int32_t>(RoundOutcome::pile1Wins) &&
           code <= static_cast<std::int32_t>(RoundOutcome::drawInPlayer2sTurn);
}

// A taker and the other are always one of the two players.
std::int32_t& countOf(Player player) {
    return player == Player::one ? match.cardsLeft1 : match.cardsLeft2;
}

}  // namespace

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

RoundOutcome compareCardsInPlay(StatKind stat) {
    // After resetMatchState the rows are empty, so column 1 must exist before it is read.
    ensurePileRoom(1);
    return roundOutcomeOf(stat, pileOf(Player::one)[1], pileOf(Player::two)[1], match.turn);
}

Player moveRoundCards(RoundOutcome outcome) {
    if (!decided(outcome)) return Player::none;
    // In a draw the player who chose takes the card, though the turn then passes to the other.
    const bool pile1Takes = outcome == RoundOutcome::pile1Wins || outcome == RoundOutcome::drawInPlayer1sTurn;
    const Player taker = pile1Takes ? Player::one : Player::two;
    const Player other = opponentOf(taker);
    // Both counts as they were before the round; the columns below are worked out from these,
    // while the shifts use the new counts.
    const std::int32_t w = countOf(taker);
    const std::int32_t l = countOf(other);
    countOf(taker) = w + 1;
    countOf(other) -= 1;
    if (countOf(other) <= 0) return taker;

    // The taker's shift reads up to column w + 2, the other's up to column l.
    ensurePileRoom(std::max(w + 2, l));
    std::vector<Wrestler>& takerPile = pileOf(taker);
    // Both played cards are copied before the shifts overwrite column 1. With w = 3, a taker's A B
    // C against X Y becomes A B C X A, then B C X A after the shift; the other pile keeps Y.
    takerPile[w + 2] = takerPile[1];
    takerPile[w + 1] = pileOf(other)[1];
    // Going upwards, each column is read before it is overwritten.
    for (std::int32_t i = 1; i <= match.cardsLeft1; ++i) cardTable[1][i] = cardTable[1][i + 1];
    for (std::int32_t i = 1; i <= match.cardsLeft2; ++i) cardTable[2][i] = cardTable[2][i + 1];
    // The round's winner chooses again; after a draw the player who did not choose does.
    const bool player1Next = outcome == RoundOutcome::pile1Wins || outcome == RoundOutcome::drawInPlayer2sTurn;
    match.turn = player1Next ? Player::one : Player::two;
    return Player::none;
}

}  // namespace kb
