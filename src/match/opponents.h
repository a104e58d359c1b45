// The computer at four levels, each choosing from what a fair player may know, and that view.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "match/match_state.h"
#include "platform/random_source.h"
#include "roster/wrestler.h"

namespace kb {

// The levels, numbered as the settings file stores them. Normal is the threshold rules of
// kComputerRules and the default.
enum class ComputerLevel : std::int32_t {
    easy = 1,
    normal = 2,
    hard = 3,
    expert = 4,
};

// The level a stored number names: 1 to 4; anything else is Normal.
ComputerLevel computerLevelOf(std::int32_t stored);
// The level settings.computerLevel names.
ComputerLevel currentComputerLevel();
// "Easy", "Normal", "Hard", "Expert".
const char* computerLevelName(ComputerLevel level);
// Easy, Normal, Hard, Expert, Easy.
ComputerLevel nextComputerLevel(ComputerLevel level);

// A card as a shown card tells it: the rank and the six statistics, no name, no picture.
struct ShownCard {
    std::int32_t rank = 0;
    std::int32_t fightsFought = 0;
    std::int32_t fightsWon = 0;
    std::int32_t weight = 0;
    std::int32_t heightFeet = 0;
    std::int32_t heightInches = 0;
    std::int32_t biceps = 0;

    static ShownCard of(const Wrestler& card);
    bool operator==(const ShownCard&) const = default;
};

// Everything one seat of a match may know when it chooses, and nothing more: its own card in
// play, every round shown so far (both cards of a round are turned over, and the rule says
// where each goes), the counts, and the roster, which the gallery shows anyone. From that it
// keeps what the rules of play make known: the cards not yet seen, and of each pile how many
// of the cards dealt to it have not come up yet and, below them, the cards that went under it
// since, in order. It is told nothing else: not the other's card, not a card it was not shown.
class FairView {
  public:
    FairView() = default;
    // A fresh match dealt `perPlayer` cards each from `entries`, seen from `seat`.
    FairView(std::span<const Wrestler> entries, Player seat, std::int32_t perPlayer);

    // Its own card in play, turned over for it before it chooses.
    void seeOwnCard(const Wrestler& card);
    // A round both players saw: the two cards in play (pile 1's, pile 2's) and its outcome.
    void seeRound(const Wrestler& card1, const Wrestler& card2, RoundOutcome outcome);

    Player seat() const { return seat_; }
    const ShownCard& ownCard() const { return own_; }
    // Cards dealt to the pile that have not come up yet: they lie on top, in an order nobody saw.
    std::int32_t unseenDealt(Player player) const;
    // The cards below those, from the top down: the cards that went under the pile since the deal.
    const std::deque<ShownCard>& knownBottom(Player player) const;
    // The roster entries no round and no own card has shown yet (a rank once seen rules out
    // every entry of that rank: no two cards in play share one).
    const std::vector<ShownCard>& unseen() const { return unseen_; }
    // The roster, as the gallery shows it.
    const std::vector<ShownCard>& rosterCards() const { return roster_; }
    // The other's card in play when play has shown it (its dealt cards have all come up), else
    // nullptr.
    const ShownCard* knownOpponentCard() const;

  private:
    void markSeen(const ShownCard& card);
    Player seat_ = Player::two;
    ShownCard own_;
    std::vector<ShownCard> roster_;
    std::vector<ShownCard> unseen_;
    std::int32_t unseenDealt_[2] = {0, 0};
    std::deque<ShownCard> knownBottom_[2];
};

// The statistic `level` picks for the view's own card.
//  Easy: a statistic at random, but never the one its card stands highest on among the roster
//        while another is left (a beginner who has not yet learnt which values are good).
//  Normal: computerChoiceFor its own card (the threshold rules, random when none fires).
//  Hard: the statistic with the best chance against a card of the roster (a win, a draw
//        counted as half), as a player who knows the roster by heart.
//  Expert: the other's card when play has shown it (a statistic that wins, else one that
//        draws); otherwise the best chance against the cards not seen yet, a draw weighed by
//        what it is worth (the card, but not the next choice).
// Each reads nothing but its arguments; only Easy, and Normal's fallback, draw from `random`.
StatKind levelChoice(ComputerLevel level, const FairView& view, RandomSource& random);

// The statistic on which `card` stands highest among the roster's values of it: the most
// roster cards it beats outright on that statistic (for Rank, a lower rank beats), ties to the
// first statistic. A sensible player's pick.
StatKind percentileChoice(const ShownCard& card, const std::vector<ShownCard>& rosterCards);

// A seat's way of choosing, from its view; `piles` is there only for a chooser that peeks (the
// unfair ceiling the simulator measures against), never for the game's levels.
using SeatChooser = std::function<StatKind(const FairView& view, const Piles& piles)>;

struct VersusPlayed {
    Player winner = Player::none;  // none: not over within the round limit (or nothing dealt)
    int rounds = 0;
};

// One match between two choosers on the rules of the game: dealPiles from `entries` and the
// beginner by lot, both on `random`; each round the seat in turn is shown its own card and
// chooses, and both seats see the round.
VersusPlayed playVersus(std::span<const Wrestler> entries, RandomSource& random, const SeatChooser& player1,
                        const SeatChooser& player2, int roundLimit);

// The game's single-player computer: the view of pile 2 for the game's match, renewed by
// dealCards and shown every round by moveRoundCards.
FairView& computerView();

}  // namespace kb
