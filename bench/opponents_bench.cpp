// The time the computer takes to choose at each level, on the view of a match under way.
//
// The costliest moment for Expert is a choice before play has shown the other's card: it weighs
// every statistic against every card not seen yet, so the largest roster (1000 wrestlers) at
// the first round is its worst case. The match never waits for it beyond its pause as long
// as this stays far below 5 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "match/deal.h"
#include "match/opponents.h"
#include "match/rounds.h"
#include "platform/random_source.h"
#include "roster/wrestler.h"

namespace {

using namespace kb;

// `size` wrestlers of different ranks with statistics spread as the shipped ones are.
std::vector<Wrestler> madeUpRoster(int size) {
    std::vector<Wrestler> entries;
    SmallRandom random(17);
    for (int i = 1; i <= size; ++i) {
        Wrestler w;
        w.rank = i;
        w.fightsFought = 80 + random.upTo(100);
        w.fightsWon = 40 + random.upTo(100);
        w.weight = 200 + random.upTo(400);
        w.heightFeet = 5 + random.upTo(3) - 1;
        w.heightInches = random.upTo(12) - 1;
        w.biceps = 15 + random.upTo(35);
        entries.push_back(w);
    }
    return entries;
}

// A view of pile 2 after `rounds` rounds of a match on `entries`, both sides at Normal.
FairView viewAfter(const std::vector<Wrestler>& entries, int rounds, Piles& piles) {
    SmallRandom random(3);
    piles = dealPiles(entries, random);
    FairView view(entries, Player::two, static_cast<std::int32_t>(piles.pile2.size()));
    for (int r = 0; r < rounds; ++r) {
        const StatKind stat = levelChoice(ComputerLevel::normal, view, random);
        const RoundOutcome outcome = roundOutcomeOf(stat, piles.pile1.front(), piles.pile2.front(), piles.turn);
        view.seeRound(piles.pile1.front(), piles.pile2.front(), outcome);
        if (moveCards(piles, outcome) != Player::none) break;
    }
    view.seeOwnCard(piles.pile2.front());
    return view;
}

void choose(benchmark::State& state, ComputerLevel level) {
    const std::vector<Wrestler> entries = madeUpRoster(static_cast<int>(state.range(0)));
    Piles piles;
    const FairView view = viewAfter(entries, static_cast<int>(state.range(1)), piles);
    SmallRandom random(5);
    for (auto _ : state) benchmark::DoNotOptimize(levelChoice(level, view, random));
    state.counters["unseen"] = static_cast<double>(view.unseen().size());
}

void BM_ExpertChoice(benchmark::State& state) {
    choose(state, ComputerLevel::expert);
}
void BM_HardChoice(benchmark::State& state) {
    choose(state, ComputerLevel::hard);
}
void BM_NormalChoice(benchmark::State& state) {
    choose(state, ComputerLevel::normal);
}

// Arguments: wrestlers in the roster, rounds played before the choice.
BENCHMARK(BM_ExpertChoice)
    ->Args({53, 0})
    ->Args({53, 10})
    ->Args({1000, 0})
    ->Args({1000, 100})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HardChoice)->Args({53, 0})->Args({1000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NormalChoice)->Args({53, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
