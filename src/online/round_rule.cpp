// The match service borrows the game's match state for the length of one rule.
#include "online/round_rule.h"

#include <algorithm>

#include "match/deal.h"
#include "match/rounds.h"

namespace kb::online {

namespace {

std::vector<Wrestler> pileOf(std::int32_t row, std::int32_t count) {
    return {cardTable[row].begin() + 1, cardTable[row].begin() + 1 + std::max(count, 0)};
}

}  // namespace

RoundPlayed playRound(std::vector<Wrestler>& pile1, std::vector<Wrestler>& pile2, std::int32_t& turn, StatKind stat) {
    if (pile1.empty() || pile2.empty()) return {};
    const auto total = static_cast<std::int32_t>(pile1.size() + pile2.size());
    ensurePileRoom(total + 2);
    std::copy(pile1.begin(), pile1.end(), cardTable[1].begin() + 1);
    std::copy(pile2.begin(), pile2.end(), cardTable[2].begin() + 1);
    match.cardsLeft1 = static_cast<std::int32_t>(pile1.size());
    match.cardsLeft2 = static_cast<std::int32_t>(pile2.size());
    match.turn = turn;
    match.roundOutcome = RoundOutcome::none;

    compareStat(stat);
    RoundPlayed played{match.roundOutcome, 0};
    played.matchWinner = moveRoundCards(played.outcome);
    match.roundOutcome = RoundOutcome::none;

    if (played.matchWinner != 0) {
        // The rule moves no card when the match ends: the winner simply holds them all.
        std::vector<Wrestler>& winner = played.matchWinner == 1 ? pile1 : pile2;
        std::vector<Wrestler>& loser = played.matchWinner == 1 ? pile2 : pile1;
        winner.insert(winner.end(), loser.begin(), loser.end());
        loser.clear();
        return played;
    }
    pile1 = pileOf(1, match.cardsLeft1);
    pile2 = pileOf(2, match.cardsLeft2);
    turn = match.turn;
    return played;
}

void dealPiles(std::vector<Wrestler>& pile1, std::vector<Wrestler>& pile2) {
    dealCards();
    if (!matchCanStart()) {
        pile1.clear();
        pile2.clear();
        return;
    }
    pile1 = pileOf(1, match.cardsLeft1);
    pile2 = pileOf(2, match.cardsLeft2);
}

}  // namespace kb::online
