// Comparing the two cards in play and moving the cards when a round is decided.
#include "match/rounds.h"

#include <algorithm>

#include "match/match_state.h"

namespace kb {

namespace {

// The pile whose value is higher; none when they are equal.
RoundOutcome higherWins(std::int32_t value1, std::int32_t value2) {
    if (value1 > value2) return RoundOutcome::pile1Wins;
    if (value1 < value2) return RoundOutcome::pile2Wins;
    return RoundOutcome::none;
}

bool decided(RoundOutcome outcome) {
    const auto code = static_cast<std::int32_t>(outcome);
    return code >= static_cast<std::int32_t>(RoundOutcome::pile1Wins) &&
           code <= static_cast<std::int32_t>(RoundOutcome::drawInPlayer2sTurn);
}

std::int32_t& countOf(std::int32_t pile) {
    return pile == 1 ? match.cardsLeft1 : match.cardsLeft2;
}

}  // namespace

void compareStat(StatKind stat) {
    if (stat < Rank || stat > Biceps) return;
    ensurePileRoom(1);
    const Wrestler& p = cardTable[1][1];
    const Wrestler& q = cardTable[2][1];
    RoundOutcome winner = RoundOutcome::none;
    switch (stat) {
        case Rank:
            winner = p.rank < q.rank ? RoundOutcome::pile1Wins : RoundOutcome::pile2Wins;
            break;
        case FightsFought:
            winner = higherWins(p.fightsFought, q.fightsFought);
            break;
        case FightsWon:
            winner = higherWins(p.fightsWon, q.fightsWon);
            break;
        case Weight:
            winner = higherWins(p.weight, q.weight);
            break;
        case Height:
            winner = higherWins(p.heightFeet, q.heightFeet);
            if (winner == RoundOutcome::none) winner = higherWins(p.heightInches, q.heightInches);
            break;
        default:
            winner = higherWins(p.biceps, q.biceps);
            break;
    }
    if (winner == RoundOutcome::none) {
        winner = match.turn == 1 ? RoundOutcome::drawInPlayer1sTurn : RoundOutcome::drawInPlayer2sTurn;
    }
    match.roundOutcome = winner;
}

std::int32_t moveRoundCards(RoundOutcome outcome) {
    if (!decided(outcome)) return 0;
    const bool pile1Takes = outcome == RoundOutcome::pile1Wins || outcome == RoundOutcome::drawInPlayer1sTurn;
    const std::int32_t taker = pile1Takes ? 1 : 2;
    const std::int32_t other = 3 - taker;
    const std::int32_t w = countOf(taker);
    const std::int32_t l = countOf(other);
    countOf(taker) = w + 1;
    countOf(other) -= 1;
    if (countOf(other) <= 0) return taker;

    ensurePileRoom(std::max(w + 2, l));
    std::vector<Wrestler>& takerPile = cardTable[taker];
    takerPile[w + 2] = takerPile[1];
    takerPile[w + 1] = cardTable[other][1];
    for (std::int32_t i = 1; i <= match.cardsLeft1; ++i) cardTable[1][i] = cardTable[1][i + 1];
    for (std::int32_t i = 1; i <= match.cardsLeft2; ++i) cardTable[2][i] = cardTable[2][i + 1];
    // The round's winner chooses again; after a draw the player who did not choose does.
    const bool player1Next = outcome == RoundOutcome::pile1Wins || outcome == RoundOutcome::drawInPlayer2sTurn;
    match.turn = player1Next ? 1 : 2;
    return 0;
}

std::int32_t applyRoundOutcome() {
    const RoundOutcome outcome = match.roundOutcome;
    if (!decided(outcome)) return 0;
    const std::int32_t winner = moveRoundCards(outcome);
    if (winner == 0) match.roundOutcome = RoundOutcome::none;
    return winner;
}

}  // namespace kb
