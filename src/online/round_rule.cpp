// The match service decides a round with the game's own outcome rule, and borrows the game's
// card table for the length of the rule that moves the cards.
#include "online/round_rule.h"

#include <algorithm>
#include <mutex>

#include "match/deal.h"
#include "match/rounds.h"
#include "platform/platform.h"

namespace kb::online {

namespace {

std::mutex ruleInUse;

std::vector<Wrestler> cardsOf(Player player, std::int32_t count) {
    const std::vector<Wrestler>& pile = pileOf(player);
    return {pile.begin() + 1, pile.begin() + 1 + std::max(count, 0)};
}

}  // namespace

RoundPlayed playRound(std::vector<Wrestler>& pile1, std::vector<Wrestler>& pile2, Player& turn, StatKind stat) {
    const std::lock_guard lock(ruleInUse);
    if (pile1.empty() || pile2.empty()) return {};
    RoundPlayed played{roundOutcomeOf(stat, pile1.front(), pile2.front(), turn), Player::none};
    if (played.outcome == RoundOutcome::none) return played;

    const auto total = static_cast<std::int32_t>(pile1.size() + pile2.size());
    ensurePileRoom(total + 2);
    std::copy(pile1.begin(), pile1.end(), pileOf(Player::one).begin() + 1);
    std::copy(pile2.begin(), pile2.end(), pileOf(Player::two).begin() + 1);
    match.cardsLeft1 = static_cast<std::int32_t>(pile1.size());
    match.cardsLeft2 = static_cast<std::int32_t>(pile2.size());
    match.turn = turn;
    played.matchWinner = moveRoundCards(played.outcome);

    if (played.matchWinner != Player::none) {
        // The rule moves no card when the match ends: the winner simply holds them all.
        std::vector<Wrestler>& winner = played.matchWinner == Player::one ? pile1 : pile2;
        std::vector<Wrestler>& loser = played.matchWinner == Player::one ? pile2 : pile1;
        winner.insert(winner.end(), loser.begin(), loser.end());
        loser.clear();
        return played;
    }
    pile1 = cardsOf(Player::one, match.cardsLeft1);
    pile2 = cardsOf(Player::two, match.cardsLeft2);
    turn = match.turn;
    return played;
}

void dealPiles(std::vector<Wrestler>& pile1, std::vector<Wrestler>& pile2) {
    const std::lock_guard lock(ruleInUse);
    dealCards();
    if (!matchCanStart()) {
        pile1.clear();
        pile2.clear();
        return;
    }
    pile1 = cardsOf(Player::one, match.cardsLeft1);
    pile2 = cardsOf(Player::two, match.cardsLeft2);
}

Player drawFirstPlayer() {
    const std::lock_guard lock(ruleInUse);
    return randomUpTo(2) == 1 ? Player::one : Player::two;
}

}  // namespace kb::online
