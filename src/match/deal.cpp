// Setting up a match and dealing the two piles so that no two cards in play share a rank.
#include "match/deal.h"

#include <algorithm>
#include <set>
#include <vector>

#include "match/match_state.h"
#include "platform/platform.h"
#include "roster/settings.h"
#include "roster/wrestler.h"

namespace kb {

namespace {

void emptyPile(std::vector<Wrestler>& pile, std::int32_t lastColumn) {
    for (std::int32_t c = 1; c <= lastColumn; ++c) {
        Wrestler& cell = pile[c];
        cell.name.clear();
        cell.rank = 0;
        cell.fightsFought = 0;
        cell.fightsWon = 0;
        cell.weight = 0;
        cell.heightFeet = 0;
        cell.heightInches = 0;
        cell.biceps = 0;
    }
}

std::int32_t distinctDealableRanks(std::int32_t rosterCount) {
    std::set<std::int32_t> ranks;
    for (std::int32_t i = 1; i <= rosterCount; ++i) {
        if (roster[i].rank != 0) ranks.insert(roster[i].rank);
    }
    return static_cast<std::int32_t>(ranks.size());
}

// True when `rank` stands in columns 1 to count of the pile, column `skip` left out.
bool pileHoldsRank(const std::vector<Wrestler>& pile, std::int32_t count, std::int32_t skip, std::int32_t rank) {
    for (std::int32_t j = 1; j <= count; ++j) {
        if (j != skip && pile[j].rank == rank) return true;
    }
    return false;
}

// The deal as the game has always drawn it: every draw is one randomUpTo(rosterCount), and a
// card whose rank is 0 or already dealt is drawn again. Only called when enough different
// ranks exist, so every column is filled in the end.
void dealByRejection(std::int32_t rosterCount, std::int32_t perPlayer) {
    std::vector<Wrestler>& pile1 = pileOf(Player::one);
    std::vector<Wrestler>& pile2 = pileOf(Player::two);
    for (std::int32_t c = 1; c <= perPlayer; ++c) {
        do {
            const Wrestler& drawn = roster[randomUpTo(rosterCount)];
            pile1[c] = drawn;
            if (pileHoldsRank(pile1, perPlayer, c, drawn.rank)) pile1[c].rank = 0;
        } while (pile1[c].rank == 0);
    }
    for (std::int32_t c = 1; c <= perPlayer; ++c) {
        do {
            const Wrestler& drawn = roster[randomUpTo(rosterCount)];
            pile2[c] = drawn;
            if (pileHoldsRank(pile2, perPlayer, c, drawn.rank)) pile2[c].rank = 0;
            if (pileHoldsRank(pile1, perPlayer, 0, drawn.rank)) pile2[c].rank = 0;
        } while (pile2[c].rank == 0);
    }
}

// A short roster: every draw picks uniformly among the entries still allowed (rank not 0
// and not yet dealt), which gives each of them the same chance the rejecting draw would
// and never draws in vain.
void dealFromAllowed(std::int32_t rosterCount, std::int32_t perPlayer) {
    std::set<std::int32_t> usedRanks;
    std::vector<std::int32_t> allowed;
    for (const Player player : {Player::one, Player::two}) {
        for (std::int32_t c = 1; c <= perPlayer; ++c) {
            allowed.clear();
            for (std::int32_t i = 1; i <= rosterCount; ++i) {
                const std::int32_t rank = roster[i].rank;
                if (rank != 0 && !usedRanks.contains(rank)) allowed.push_back(i);
            }
            const auto pick = static_cast<std::size_t>(randomUpTo(static_cast<std::int32_t>(allowed.size())) - 1);
            const Wrestler& drawn = roster[allowed[pick]];
            pileOf(player)[c] = drawn;
            usedRanks.insert(drawn.rank);
        }
    }
}

}  // namespace

void dealCards() {
    const std::int32_t rosterCount = std::clamp(settings.rosterSize, 0, static_cast<std::int32_t>(roster.size()) - 1);
    std::int32_t perPlayer = std::max(cardsPerPlayer(rosterCount), 0);
    // The movement of a round writes one column past the taker's new count, so a pile
    // needs room for every card in play, however much the roster grew since start-up.
    ensurePileRoom(std::max(rosterCount, 2 * perPlayer));
    emptyPile(pileOf(Player::one), rosterCount);
    emptyPile(pileOf(Player::two), rosterCount);

    const std::int32_t distinctRanks = distinctDealableRanks(rosterCount);
    if (2 * perPlayer <= distinctRanks) {
        dealByRejection(rosterCount, perPlayer);
    } else {
        // Drawing for a card that does not exist would never end.
        perPlayer = distinctRanks / 2;
        dealFromAllowed(rosterCount, perPlayer);
    }
    match.cardsLeft1 = perPlayer;
    match.cardsLeft2 = perPlayer;
}

bool matchCanStart() {
    return match.cardsLeft1 > 0 && match.cardsLeft2 > 0;
}

void setUpMatch() {
    seedRandom(secondsNow());
    match.matchOver = false;
    match.hoveredStat = {Player::one, Rank};
    match.turn = Player::one;
    match.cardsLeft1 = cardsPerPlayer(settings.rosterSize);
    match.cardsLeft2 = cardsPerPlayer(settings.rosterSize);
    readSettings();
    dealCards();
}

}  // namespace kb
