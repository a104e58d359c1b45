// The computer's levels: what a fair player may know of a match, and the choice made from it.
#include "match/opponents.h"

#include <algorithm>
#include <array>
#include <span>

#include "match/computer.h"
#include "match/deal.h"
#include "match/rounds.h"
#include "roster/settings.h"

namespace kb {

namespace {

constexpr std::array<StatKind, kStatCount> kStats = {Rank, FightsFought, FightsWon, Weight, Height, Biceps};

// What a draw is worth to the chooser against a win: it takes the card all the same, but the
// other chooses next.
constexpr double kDrawWorth = 0.75;

std::size_t indexOf(Player player) {
    return player == Player::one ? 0 : 1;
}

Wrestler asWrestler(const ShownCard& card) {
    Wrestler w;
    w.rank = card.rank;
    w.fightsFought = card.fightsFought;
    w.fightsWon = card.fightsWon;
    w.weight = card.weight;
    w.heightFeet = card.heightFeet;
    w.heightInches = card.heightInches;
    w.biceps = card.biceps;
    return w;
}

// roundOutcomeOf on shown cards.
RoundOutcome shownOutcomeOf(StatKind stat, const ShownCard& card1, const ShownCard& card2, Player turn) {
    return roundOutcomeOf(stat, asWrestler(card1), asWrestler(card2), turn);
}

// How `mine` on `stat` fares against `theirs` when `seat` chooses: 1 won, 0 lost, the draw's worth.
double worthOf(StatKind stat, const ShownCard& mine, const ShownCard& theirs, Player seat, double drawWorth) {
    const bool first = seat == Player::one;
    const RoundOutcome outcome =
        first ? shownOutcomeOf(stat, mine, theirs, seat) : shownOutcomeOf(stat, theirs, mine, seat);
    switch (outcome) {
        case RoundOutcome::pile1Wins:
            return first ? 1.0 : 0.0;
        case RoundOutcome::pile2Wins:
            return first ? 0.0 : 1.0;
        case RoundOutcome::drawInPlayer1sTurn:
        case RoundOutcome::drawInPlayer2sTurn:
            return drawWorth;
        case RoundOutcome::none:
            break;
    }
    return 0.0;
}

// The statistic on which `mine` has the best total worth against `cards` when `seat`
// chooses, ties to the first statistic. A card of its own rank counts only when
// `ownRankCounts`: the one card play has shown the other to hold.
StatKind bestStat(const ShownCard& mine, std::span<const ShownCard> cards, Player seat, double drawWorth,
                  bool ownRankCounts = false) {
    StatKind best = Rank;
    double bestWorth = -1.0;
    for (const StatKind stat : kStats) {
        double worth = 0.0;
        for (const ShownCard& theirs : cards) {
            if (ownRankCounts || theirs.rank != mine.rank) worth += worthOf(stat, mine, theirs, seat, drawWorth);
        }
        if (worth > bestWorth) {
            bestWorth = worth;
            best = stat;
        }
    }
    return best;
}

StatKind easyChoice(const FairView& view, RandomSource& random) {
    const StatKind best = percentileChoice(view.ownCard(), view.rosterCards());
    const auto pick = static_cast<StatKind>(random.upTo(kStatCount - 1));
    return pick >= best ? static_cast<StatKind>(pick + 1) : pick;
}

StatKind expertChoice(const FairView& view) {
    // Play has shown the other's card: the best outcome is certain.
    if (const ShownCard* theirs = view.knownOpponentCard()) {
        return bestStat(view.ownCard(), {theirs, 1}, view.seat(), kDrawWorth, true);
    }
    return bestStat(view.ownCard(), view.unseen(), view.seat(), kDrawWorth);
}

}  // namespace

// The settings file's numbers are the levels' own.
static_assert(static_cast<std::int32_t>(ComputerLevel::easy) == kEasyComputerLevel);
static_assert(static_cast<std::int32_t>(ComputerLevel::normal) == kNormalComputerLevel);
static_assert(static_cast<std::int32_t>(ComputerLevel::expert) == kExpertComputerLevel);

ComputerLevel computerLevelOf(std::int32_t stored) {
    return static_cast<ComputerLevel>(knownComputerLevel(stored));
}

ComputerLevel currentComputerLevel() {
    return computerLevelOf(settings.computerLevel);
}

const char* computerLevelName(ComputerLevel level) {
    switch (level) {
        case ComputerLevel::easy:
            return "Easy";
        case ComputerLevel::hard:
            return "Hard";
        case ComputerLevel::expert:
            return "Expert";
        case ComputerLevel::normal:
            break;
    }
    return "Normal";
}

ComputerLevel nextComputerLevel(ComputerLevel level) {
    const auto code = static_cast<std::int32_t>(computerLevelOf(static_cast<std::int32_t>(level)));
    return code == static_cast<std::int32_t>(ComputerLevel::expert) ? ComputerLevel::easy
                                                                    : static_cast<ComputerLevel>(code + 1);
}

ShownCard ShownCard::of(const Wrestler& card) {
    return {card.rank, card.fightsFought, card.fightsWon, card.weight, card.heightFeet, card.heightInches, card.biceps};
}

FairView::FairView(std::span<const Wrestler> entries, Player seat, std::int32_t perPlayer) : seat_(seat) {
    roster_.reserve(entries.size());
    for (const Wrestler& w : entries) {
        if (w.rank != 0) roster_.push_back(ShownCard::of(w));
    }
    unseen_ = roster_;
    unseenDealt_[0] = unseenDealt_[1] = std::max(perPlayer, 0);
}

void FairView::markSeen(const ShownCard& card) {
    std::erase_if(unseen_, [&card](const ShownCard& c) { return c.rank == card.rank; });
}

void FairView::seeOwnCard(const Wrestler& card) {
    own_ = ShownCard::of(card);
    markSeen(own_);
}

void FairView::seeRound(const Wrestler& card1, const Wrestler& card2, RoundOutcome outcome) {
    const std::array<ShownCard, 2> shown = {ShownCard::of(card1), ShownCard::of(card2)};
    for (std::size_t p = 0; p < 2; ++p) {
        markSeen(shown[p]);
        // The card in play came off the top: one of the dealt cards not yet seen, or else the
        // first of those that went under the pile.
        if (unseenDealt_[p] > 0) {
            --unseenDealt_[p];
        } else if (!knownBottom_[p].empty()) {
            knownBottom_[p].pop_front();
        }
    }
    const Player takes = takerOf(outcome);
    if (takes == Player::none) return;
    const std::size_t taker = indexOf(takes);
    const std::size_t other = 1 - taker;
    // The card taken, then the taker's own, go under the taker's pile.
    knownBottom_[taker].push_back(shown[other]);
    knownBottom_[taker].push_back(shown[taker]);
}

std::int32_t FairView::unseenDealt(Player player) const {
    return unseenDealt_[indexOf(player)];
}

const std::deque<ShownCard>& FairView::knownBottom(Player player) const {
    return knownBottom_[indexOf(player)];
}

const ShownCard* FairView::knownOpponentCard() const {
    const std::size_t other = indexOf(opponentOf(seat_));
    if (unseenDealt_[other] > 0 || knownBottom_[other].empty()) return nullptr;
    return &knownBottom_[other].front();
}

StatKind percentileChoice(const ShownCard& card, const std::vector<ShownCard>& rosterCards) {
    // The most cards of the roster beaten outright, its own left out.
    return bestStat(card, rosterCards, Player::one, 0.0);
}

StatKind levelChoice(ComputerLevel level, const FairView& view, RandomSource& random) {
    switch (computerLevelOf(static_cast<std::int32_t>(level))) {
        case ComputerLevel::easy:
            return easyChoice(view, random);
        case ComputerLevel::hard:
            return bestStat(view.ownCard(), view.rosterCards(), view.seat(), 0.5);
        case ComputerLevel::expert:
            return expertChoice(view);
        case ComputerLevel::normal:
            break;
    }
    return computerChoiceFor(asWrestler(view.ownCard()), random);
}

VersusPlayed playVersus(std::span<const Wrestler> entries, RandomSource& random, const SeatChooser& player1,
                        const SeatChooser& player2, int roundLimit) {
    Piles piles = dealPiles(entries, random);
    if (piles.pile1.empty() || piles.pile2.empty()) return {};
    const auto perPlayer = static_cast<std::int32_t>(piles.pile1.size());
    std::array<FairView, 2> views = {FairView(entries, Player::one, perPlayer),
                                     FairView(entries, Player::two, perPlayer)};
    piles.turn = random.upTo(2) == 1 ? Player::one : Player::two;
    VersusPlayed played;
    while (played.rounds < roundLimit) {
        ++played.rounds;
        const Player seat = piles.turn;
        FairView& view = views[indexOf(seat)];
        view.seeOwnCard(piles.of(seat).front());
        const StatKind stat = seat == Player::one ? player1(view, piles) : player2(view, piles);
        const RoundOutcome outcome = roundOutcomeOf(stat, piles.pile1.front(), piles.pile2.front(), seat);
        for (FairView& v : views) v.seeRound(piles.pile1.front(), piles.pile2.front(), outcome);
        played.winner = moveCards(piles, outcome);
        if (played.winner != Player::none) break;
    }
    return played;
}

FairView& computerView() {
    static FairView view;
    return view;
}

}  // namespace kb
