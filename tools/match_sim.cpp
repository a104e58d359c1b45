// Plays many headless matches of a roster with the game's own rules and prints how they go.
//
// Usage: match_sim [data folder] [matches]   (defaults: game/data, 20000)
//        match_sim --versus A B [data folder] [matches]   (defaults: game/data, 4000)
//
// --versus plays A (player 1) against B (player 2), each one of easy, normal, hard, expert
// (the computer's levels), random, percentile (the statistic its card stands highest on in
// the roster, as a sensible player picks) or oracle (peeks at the other's card: the unfair
// ceiling). Who begins is drawn by lot; the last line is "A won W of N against B", N the
// matches that ended within the round limit.
//
// Deals with dealPiles, compares with roundOutcomeOf and moves the cards with moveCards, the
// rules every match is played by, each match on its own value and the program's generator
// (seeded per match), without any screen. Three pairings are played: the computer's
// threshold rules on both sides, a random chooser on both sides, and the rules against a
// random chooser. Reports match lengths, each wrestler's share of the rounds it played,
// and how often each statistic is chosen and wins.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "match/computer.h"
#include "match/deal.h"
#include "match/match_state.h"
#include "match/opponents.h"
#include "match/rounds.h"
#include "platform/platform.h"
#include "platform/random_source.h"
#include "roster/records.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "roster/wrestler.h"

namespace {

using kb::Wrestler;

// A match that still has no winner after this many rounds counts as unfinished, so two piles that
// keep passing cards back and forth cannot hold up the run. A win in the last allowed round still
// counts as a finished match.
constexpr int kRoundLimit = 10000;
using kb::kStatCount;
// Indexed by the statistic's own number, which starts at 1, so entry 0 is an empty filler.
const char* const kStatNames[kStatCount + 1] = {"",       "Rank",   "Fights Fought", "Fights Won",
                                                "Weight", "Height", "Biceps"};

// Reads the roster file into roster entries 1 to n as the game does, one record a line;
// returns n, or -1 when the file cannot be read.
int loadRoster(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    // The views in lines own no text, so bytes has to live until the loop below is done.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string_view> lines = kb::recordLines(bytes);
    // Lines past kMaxRosterSize are ignored, which keeps i + 1 inside the kMaxRosterSize + 1
    // entries that main sets up before calling this.
    const int count = static_cast<int>(std::min<std::size_t>(lines.size(), kb::kMaxRosterSize));
    for (int i = 0; i < count; ++i) {
        kb::ItemReader reader(lines[static_cast<std::size_t>(i)]);
        kb::roster[static_cast<std::size_t>(i + 1)] = kb::readRosterRecord(reader);
    }
    return count;
}

using Chooser = std::function<kb::StatKind(const Wrestler& card)>;

// One wrestler's rounds in one pairing. Losses are what remains: 100 played, 55 won and 10 drawn
// leave 35 lost.
struct WrestlerTally {
    long played = 0;
    long won = 0;
    long drawn = 0;
};

struct StatTally {
    long chosen = 0;
    long won = 0;  // the chooser took the round outright
    long drawn = 0;
};

// The results of one pairing. Entry 0 of wrestlers and of stats stays unused, so roster indices
// and statistic numbers index them directly.
struct Report {
    std::vector<int> lengths;  // rounds of every match that ended
    int unfinished = 0;
    long player1Matches = 0;
    std::vector<WrestlerTally> wrestlers;
    StatTally stats[kStatCount + 1];
};

// Dealt cards never share a rank, so the rank finds the roster entry of a card in play.
std::map<std::int32_t, int> rosterIndexByRank(int rosterSize) {
    std::map<std::int32_t, int> byRank;
    // When two entries share a rank, emplace keeps the first, so the lower roster index stands for
    // both.
    for (int i = 1; i <= rosterSize; ++i) byRank.emplace(kb::roster[static_cast<std::size_t>(i)].rank, i);
    return byRank;
}

Report play(int rosterSize, int matches, std::uint64_t seedBase, const Chooser& chooser1, const Chooser& chooser2) {
    Report report;
    report.wrestlers.resize(static_cast<std::size_t>(rosterSize) + 1);
    const std::map<std::int32_t, int> byRank = rosterIndexByRank(rosterSize);
    for (int m = 0; m < matches; ++m) {
        kb::seedRandom(static_cast<double>(seedBase + static_cast<std::uint64_t>(m)));
        kb::Piles piles = kb::dealPiles(kb::rosterInPlay(), kb::programRandom());
        if (piles.pile1.empty() || piles.pile2.empty()) continue;
        piles.turn = kb::randomUpTo(2) == 1 ? kb::Player::one : kb::Player::two;
        int rounds = 0;
        kb::Player winner = kb::Player::none;
        while (winner == kb::Player::none && rounds < kRoundLimit) {
            ++rounds;
            const Wrestler& card1 = piles.pile1.front();
            const Wrestler& card2 = piles.pile2.front();
            const kb::Player chooser = piles.turn;
            const kb::StatKind stat = chooser == kb::Player::one ? chooser1(card1) : chooser2(card2);
            const kb::RoundOutcome outcome = kb::roundOutcomeOf(stat, card1, card2, chooser);
            const bool draw =
                outcome == kb::RoundOutcome::drawInPlayer1sTurn || outcome == kb::RoundOutcome::drawInPlayer2sTurn;

            WrestlerTally& w1 = report.wrestlers[static_cast<std::size_t>(byRank.at(card1.rank))];
            WrestlerTally& w2 = report.wrestlers[static_cast<std::size_t>(byRank.at(card2.rank))];
            ++w1.played;
            ++w2.played;
            if (draw) {
                ++w1.drawn;
                ++w2.drawn;
            } else {
                ++(outcome == kb::RoundOutcome::pile1Wins ? w1 : w2).won;
            }
            StatTally& s = report.stats[stat];
            ++s.chosen;
            if (draw) ++s.drawn;
            if (static_cast<int>(outcome) == kb::numberOf(chooser)) ++s.won;  // pile n wins is code n

            winner = kb::moveCards(piles, outcome);
        }
        if (winner == kb::Player::none) {
            ++report.unfinished;
        } else {
            report.lengths.push_back(rounds);
            if (winner == kb::Player::one) ++report.player1Matches;
        }
    }
    return report;
}

// An empty whole gives 0 instead of dividing by zero, as for a wrestler who was never dealt or a
// statistic nobody chose.
double percent(long part, long whole) {
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// Sorts r.lengths in place to read off the median and percentile, which is why the report is not
// const.
void printLengths(const char* title, Report& r) {
    std::sort(r.lengths.begin(), r.lengths.end());
    const auto n = r.lengths.size();
    std::printf("%s\n", title);
    if (n == 0) {
        std::printf("  no match ended (%d unfinished)\n", r.unfinished);
        return;
    }
    // For an even count this is the upper of the two middle values: with 4 matches, index 2, the
    // third shortest.
    const int median = r.lengths[n / 2];
    // With 20000 finished matches this is index 19000.
    const int p95 = r.lengths[std::min(n - 1, (n * 95) / 100)];
    std::printf("  rounds per match: median %d, 95th percentile %d, longest %d\n", median, p95, r.lengths.back());
    std::printf("  matches not ended within %d rounds: %d\n", kRoundLimit, r.unfinished);
    // The share is taken of finished matches only.
    std::printf("  matches won by player 1: %.1f%%\n", percent(r.player1Matches, static_cast<long>(n)));
    std::printf("  %-14s %8s %8s %8s %8s\n", "statistic", "chosen", "share", "won", "drawn");
    // Rounds of unfinished matches are included here. Share is a part of this total, while won and
    // drawn are parts of the statistic's own chosen count.
    long allChosen = 0;
    for (int s = 1; s <= kStatCount; ++s) allChosen += r.stats[s].chosen;
    for (int s = 1; s <= kStatCount; ++s) {
        const StatTally& t = r.stats[s];
        std::printf("  %-14s %8ld %7.1f%% %7.1f%% %7.1f%%\n", kStatNames[s], t.chosen, percent(t.chosen, allChosen),
                    percent(t.won, t.chosen), percent(t.drawn, t.chosen));
    }
}

// The seat choosers --versus knows by name; false for a name it does not.
bool chooserNamed(const std::string& name, kb::SeatChooser& chooser) {
    using kb::ComputerLevel;
    const std::map<std::string, ComputerLevel> levels = {{"easy", ComputerLevel::easy},
                                                         {"normal", ComputerLevel::normal},
                                                         {"hard", ComputerLevel::hard},
                                                         {"expert", ComputerLevel::expert}};
    if (const auto found = levels.find(name); found != levels.end()) {
        const ComputerLevel level = found->second;
        chooser = [level](const kb::FairView& view, const kb::Piles&) {
            return kb::levelChoice(level, view, kb::programRandom());
        };
        return true;
    }
    if (name == "random") {
        chooser = [](const kb::FairView&, const kb::Piles&) {
            return static_cast<kb::StatKind>(kb::randomUpTo(kStatCount));
        };
        return true;
    }
    if (name == "percentile") {
        chooser = [](const kb::FairView& view, const kb::Piles&) {
            return kb::percentileChoice(view.ownCard(), view.rosterCards());
        };
        return true;
    }
    if (name == "oracle") {
        // Looks at both cards in play: a statistic that wins, else one that draws.
        chooser = [](const kb::FairView& view, const kb::Piles& piles) {
            const Wrestler& card1 = piles.pile1.front();
            const Wrestler& card2 = piles.pile2.front();
            const kb::Player seat = view.seat();
            const kb::RoundOutcome win =
                seat == kb::Player::one ? kb::RoundOutcome::pile1Wins : kb::RoundOutcome::pile2Wins;
            kb::StatKind drawing = kb::Rank;
            bool drawFound = false;
            for (int s = 1; s <= kStatCount; ++s) {
                const auto stat = static_cast<kb::StatKind>(s);
                const kb::RoundOutcome outcome = kb::roundOutcomeOf(stat, card1, card2, seat);
                if (outcome == win) return stat;
                const bool draw =
                    outcome == kb::RoundOutcome::drawInPlayer1sTurn || outcome == kb::RoundOutcome::drawInPlayer2sTurn;
                if (draw && !drawFound) {
                    drawFound = true;
                    drawing = stat;
                }
            }
            return drawing;
        };
        return true;
    }
    return false;
}

// The roster of the data folder as the game's, its size; -1, said, when it cannot be read.
int useRosterOf(const std::string& folder) {
    kb::roster.assign(kb::kMaxRosterSize + 1, Wrestler{});
    const int rosterSize = loadRoster(folder + "/kelta_boskan_card.dat");
    if (rosterSize < 0) {
        std::fprintf(stderr, "match_sim: cannot read %s/kelta_boskan_card.dat\n", folder.c_str());
        return -1;
    }
    kb::settings.rosterSize = rosterSize;
    return rosterSize;
}

int versus(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: match_sim --versus A B [data folder] [matches]\n");
        return 2;
    }
    const std::string nameA = argv[2];
    const std::string nameB = argv[3];
    kb::SeatChooser chooserA;
    kb::SeatChooser chooserB;
    if (!chooserNamed(nameA, chooserA) || !chooserNamed(nameB, chooserB)) {
        std::fprintf(stderr, "match_sim: A and B are each easy, normal, hard, expert, random, percentile or oracle\n");
        return 2;
    }
    const std::string folder = argc > 4 ? argv[4] : "game/data";
    const int matches = argc > 5 ? std::max(1, std::atoi(argv[5])) : 4000;
    const int rosterSize = useRosterOf(folder);
    if (rosterSize < 0) return 1;
    std::printf("roster: %d wrestlers from %s, %d cards each, %d matches\n", rosterSize, folder.c_str(),
                kb::cardsPerPlayer(rosterSize), matches);
    int won = 0;
    int ended = 0;
    int unfinished = 0;
    std::vector<int> lengths;
    for (int m = 0; m < matches; ++m) {
        // Each match from a seed of its own, so that a pairing's figures are the same every run.
        kb::seedRandom(static_cast<double>(3'000'000 + m));
        const kb::VersusPlayed played =
            kb::playVersus(kb::rosterInPlay(), kb::programRandom(), chooserA, chooserB, kRoundLimit);
        if (played.winner == kb::Player::none) {
            ++unfinished;
            continue;
        }
        ++ended;
        lengths.push_back(played.rounds);
        if (played.winner == kb::Player::one) ++won;
    }
    std::sort(lengths.begin(), lengths.end());
    if (!lengths.empty()) {
        std::printf("rounds per match: median %d, longest %d\n", lengths[lengths.size() / 2], lengths.back());
    }
    std::printf("matches not ended within %d rounds (not counted): %d\n", kRoundLimit, unfinished);
    std::printf("%s won %.1f%%\n", nameA.c_str(), percent(won, ended));
    std::printf("%s won %d of %d against %s\n", nameA.c_str(), won, ended, nameB.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--versus") return versus(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : "game/data";
    const int matches = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;
    const int rosterSize = useRosterOf(folder);
    if (rosterSize < 0) return 1;
    std::printf("roster: %d wrestlers from %s, %d cards each, %d matches per pairing\n\n", rosterSize, folder.c_str(),
                kb::cardsPerPlayer(rosterSize), matches);

    const Chooser rules = [](const Wrestler& card) { return kb::computerChoiceFor(card); };
    const Chooser random = [](const Wrestler&) { return static_cast<kb::StatKind>(kb::randomUpTo(kStatCount)); };

    Report bothRules = play(rosterSize, matches, 1, rules, rules);
    Report bothRandom = play(rosterSize, matches, 1'000'000, random, random);
    Report rulesAgainstRandom = play(rosterSize, matches, 2'000'000, random, rules);

    printLengths("computer rules on both sides:", bothRules);
    std::printf("\n");
    printLengths("random chooser on both sides:", bothRandom);
    std::printf("\n");
    printLengths("random chooser (player 1) against the computer rules (player 2):", rulesAgainstRandom);

    std::printf("\nrounds each wrestler played and won (draws apart), by pairing:\n");
    std::printf("  %-24s %5s | %8s %6s %6s | %8s %6s %6s\n", "wrestler", "rank", "rules:pl", "won", "drawn", "rand:pl",
                "won", "drawn");
    std::vector<int> order;
    for (int i = 1; i <= rosterSize; ++i) order.push_back(i);
    auto winShare = [&](int i) {
        const auto& t = bothRules.wrestlers[static_cast<std::size_t>(i)];
        return percent(t.won, t.played);
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return winShare(a) > winShare(b); });
    for (int i : order) {
        const Wrestler& w = kb::roster[static_cast<std::size_t>(i)];
        const auto& a = bothRules.wrestlers[static_cast<std::size_t>(i)];
        const auto& b = bothRandom.wrestlers[static_cast<std::size_t>(i)];
        std::printf("  %-24s %5d | %8ld %5.1f%% %5.1f%% | %8ld %5.1f%% %5.1f%%\n", w.name.c_str(), w.rank, a.played,
                    percent(a.won, a.played), percent(a.drawn, a.played), b.played, percent(b.won, b.played),
                    percent(b.drawn, b.played));
    }
    return 0;
}
