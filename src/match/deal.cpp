// Setting up a match and dealing the two piles so that no two cards in play share a rank.
#include "match/deal.h"

#include <algorithm>
#include <set>
#include <vector>

#include "match/match_state.h"
#include "match/opponents.h"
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

std::int32_t distinctDealableRanks(std::span<const Wrestler> entries) {
    std::set<std::int32_t> ranks;
    for (const Wrestler& w : entries) {
        if (w.rank != 0) ranks.insert(w.rank);
    }
    return static_cast<std::int32_t>(ranks.size());
}

bool holdsRank(const std::vector<Wrestler>& pile, std::int32_t rank) {
    return std::any_of(pile.begin(), pile.end(), [rank](const Wrestler& w) { return w.rank == rank; });
}

// The deal as the game has always drawn it: every draw is one upTo(entries), and a card
// whose rank is 0 or already dealt (to the same pile or, for pile 2, to pile 1) is drawn
// again. Only called when enough different ranks exist, so every pile is filled in the end.
void dealByRejection(std::span<const Wrestler> entries, std::int32_t perPlayer, RandomSource& random, Piles& piles) {
    const auto count = static_cast<std::int32_t>(entries.size());
    auto draw = [&] { return entries[static_cast<std::size_t>(random.upTo(count) - 1)]; };
    while (static_cast<std::int32_t>(piles.pile1.size()) < perPlayer) {
        const Wrestler& drawn = draw();
        if (drawn.rank != 0 && !holdsRank(piles.pile1, drawn.rank)) piles.pile1.push_back(drawn);
    }
    while (static_cast<std::int32_t>(piles.pile2.size()) < perPlayer) {
        const Wrestler& drawn = draw();
        if (drawn.rank != 0 && !holdsRank(piles.pile2, drawn.rank) && !holdsRank(piles.pile1, drawn.rank)) {
            piles.pile2.push_back(drawn);
        }
    }
}

// A short roster: every draw picks uniformly among the entries still allowed (rank not 0
// and not yet dealt), which gives each of them the same chance the rejecting draw would
// and never draws in vain.
void dealFromAllowed(std::span<const Wrestler> entries, std::int32_t perPlayer, RandomSource& random, Piles& piles) {
    std::set<std::int32_t> usedRanks;
    std::vector<std::size_t> allowed;
    for (std::vector<Wrestler>* pile : {&piles.pile1, &piles.pile2}) {
        for (std::int32_t c = 1; c <= perPlayer; ++c) {
            allowed.clear();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const std::int32_t rank = entries[i].rank;
                if (rank != 0 && !usedRanks.contains(rank)) allowed.push_back(i);
            }
            const auto pick = static_cast<std::size_t>(random.upTo(static_cast<std::int32_t>(allowed.size())) - 1);
            const Wrestler& drawn = entries[allowed[pick]];
            pile->push_back(drawn);
            usedRanks.insert(drawn.rank);
        }
    }
}

}  // namespace

Piles dealPiles(std::span<const Wrestler> entries, RandomSource& random) {
    const auto count = static_cast<std::int32_t>(entries.size());
    const std::int32_t perPlayer = std::max(cardsPerPlayer(count), 0);
    const std::int32_t distinctRanks = distinctDealableRanks(entries);
    Piles piles;
    piles.pile1.reserve(2 * static_cast<std::size_t>(perPlayer));
    piles.pile2.reserve(2 * static_cast<std::size_t>(perPlayer));
    if (2 * perPlayer <= distinctRanks) {
        dealByRejection(entries, perPlayer, random, piles);
    } else {
        // Drawing for a card that does not exist would never end.
        dealFromAllowed(entries, distinctRanks / 2, random, piles);
    }
    return piles;
}

std::span<const Wrestler> rosterInPlay() {
    // Entry 0 is not a wrestler.
    if (roster.empty()) return {};
    const auto count = std::min(static_cast<std::size_t>(std::max(settings.rosterSize, 0)), roster.size() - 1);
    return std::span<const Wrestler>(roster).subspan(1, count);
}

void dealCards() {
    const std::span<const Wrestler> entries = rosterInPlay();
    const auto rosterCount = static_cast<std::int32_t>(entries.size());
    // A pile needs room for every card in play, however much the roster grew since start-up.
    ensurePileRoom(std::max(rosterCount, 2 * std::max(cardsPerPlayer(rosterCount), 0)));
    emptyPile(pileOf(Player::one), rosterCount);
    emptyPile(pileOf(Player::two), rosterCount);
    Piles dealt = dealPiles(entries, programRandom());
    dealt.turn = match.turn;
    keepPilesInPlay(dealt);
    computerView() = FairView(entries, Player::two, static_cast<std::int32_t>(dealt.pile2.size()));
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
