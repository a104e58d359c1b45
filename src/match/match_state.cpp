// The match state, the two piles and their start-up values.
#include "match/match_state.h"

#include <algorithm>

#include "match/opponents.h"
#include "match/rounding.h"

namespace kb {

// Keeps the program's running match and converts it to and from a Piles value. pilesInPlay copies
// the live cards and turn out, and changes to that copy reach the match only when keepPilesInPlay
// writes them back. Both first widen the rows through ensurePileRoom.
MatchState match;
std::array<std::vector<Wrestler>, 3> cardTable;

void makeCardTable(std::int32_t rosterSize) {
    // One extra for unused column 0: 52 gives 53 columns, a negative size gives 1.
    const auto columns = static_cast<std::size_t>(std::max(rosterSize, 0)) + 1;
    for (auto& row : cardTable) row.assign(columns, Wrestler{});
}

void ensurePileRoom(std::int32_t lastColumn) {
    const auto columns = static_cast<std::size_t>(std::max(lastColumn, 0)) + 1;
    for (auto& row : cardTable) {
        if (row.size() < columns) row.resize(columns);
    }
}

Piles pilesInPlay() {
    Piles piles;
    piles.turn = match.turn;
    const std::int32_t count1 = std::max(match.cardsLeft1, 0);
    const std::int32_t count2 = std::max(match.cardsLeft2, 0);
    // Must precede the iterators below, as growing a row can move its records. Straight after
    // resetMatchState the rows are empty but both counts are 20, so each pile comes out as 20
    // default records.
    ensurePileRoom(std::max(count1, count2));
    const std::vector<Wrestler>& row1 = cardTable[1];
    const std::vector<Wrestler>& row2 = cardTable[2];
    piles.pile1.assign(row1.begin() + 1, row1.begin() + 1 + count1);
    piles.pile2.assign(row2.begin() + 1, row2.begin() + 1 + count2);
    return piles;
}

void keepPilesInPlay(const Piles& piles) {
    // std::copy overwrites existing records and never grows a row, so the columns must exist
    // first.
    ensurePileRoom(static_cast<std::int32_t>(std::max(piles.pile1.size(), piles.pile2.size())));
    std::copy(piles.pile1.begin(), piles.pile1.end(), cardTable[1].begin() + 1);
    std::copy(piles.pile2.begin(), piles.pile2.end(), cardTable[2].begin() + 1);
    match.cardsLeft1 = static_cast<std::int32_t>(piles.pile1.size());
    match.cardsLeft2 = static_cast<std::int32_t>(piles.pile2.size());
    match.turn = piles.turn;
}

void resetMatchState() {
    match = MatchState{};
    for (auto& row : cardTable) row.clear();
    computerView() = FairView{};
}

std::int32_t cardsPerPlayer(std::int32_t rosterSize) {
    return static_cast<std::int32_t>(nearestQuotient(rosterSize, 2));
}

}  // namespace kb
