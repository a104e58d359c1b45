// Comparing the two cards in play and moving the cards when a round is decided.
#include "match/rounds.h"

#include <algorithm>

#include "match/match_state.h"

namespace kb {

namespace {

// 1 when pile 1's value is higher, 2 when pile 2's is, 0 when they are equal.
std::int32_t higherWins(std::int32_t value1, std::int32_t value2) {
    if (value1 > value2) return 1;
    if (value1 < value2) return 2;
    return 0;
}

std::int32_t& countOf(std::int32_t pile) {
    return pile == 1 ? match.cardsLeft1 : match.cardsLeft2;
}

}  // namespace

void compareStat(std::int32_t stat) {
    if (stat < Rank || stat > Biceps) return;
    ensurePileRoom(1);
    const Wrestler& p = cardTable[1][1];
    const Wrestler& q = cardTable[2][1];
    std::int32_t winner = 0;
    switch (stat) {
        case Rank:
            winner = p.rank < q.rank ? 1 : 2;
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
            if (winner == 0) winner = higherWins(p.heightInches, q.heightInches);
            break;
        default:
            winner = higherWins(p.biceps, q.biceps);
            break;
    }
    if (winner == 0) winner = match.turn == 1 ? 3 : 4;
    match.roundOutcome = winner;
}

std::int32_t moveRoundCards(std::int32_t outcome) {
    if (outcome < 1 || outcome > 4) return 0;
    const std::int32_t taker = (outcome == 1 || outcome == 3) ? 1 : 2;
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
    match.turn = (outcome == 1 || outcome == 4) ? 1 : 2;
    return 0;
}

std::int32_t applyRoundOutcome() {
    const std::int32_t outcome = match.roundOutcome;
    if (outcome < 1 || outcome > 4) return 0;
    const std::int32_t winner = moveRoundCards(outcome);
    if (winner == 0) match.roundOutcome = 0;
    return winner;
}

}  // namespace kb
