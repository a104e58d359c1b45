// The match state, the two piles and their start-up values.
#include "match/match_state.h"

#include <algorithm>

#include "match/rounding.h"

namespace kb {

MatchState match;
std::array<std::vector<Wrestler>, 3> cardTable;

// Whatever the rows held is replaced. The extra column is the unused column 0, so a roster of 52
// gives 53 columns, and a negative size counts as 0.
void makeCardTable(std::int32_t rosterSize) {
    const auto columns = static_cast<std::size_t>(std::max(rosterSize, 0)) + 1;
    for (auto& row : cardTable) row.assign(columns, Wrestler{});
}

void ensurePileRoom(std::int32_t lastColumn) {
    const auto columns = static_cast<std::size_t>(std::max(lastColumn, 0)) + 1;
    for (auto& row : cardTable) {
        // Without this check, resize would cut a longer row and lose its cards.
        if (row.size() < columns) row.resize(columns);
    }
}

void resetMatchState() {
    match = MatchState{};
    for (auto& row : cardTable) row.clear();
}

std::int32_t cardsPerPlayer(std::int32_t rosterSize) {
    return static_cast<std::int32_t>(nearestQuotient(rosterSize, 2));
}

}  // namespace kb
