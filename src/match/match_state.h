// The program-wide state of a card match: counts, turn, pending outcome and the two piles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "roster/wrestler.h"

namespace kb {

// The six comparable statistics, numbered as the stat lines of a card from the top.
// A stat line of pile 2's card is named by 6 + its StatKind.
enum StatKind : std::int32_t {
    Rank = 1,
    FightsFought = 2,
    FightsWon = 3,
    Weight = 4,
    Height = 5,
    Biceps = 6,
};

constexpr std::int32_t kStatCount = 6;

struct MatchState {
    std::int32_t cardsLeft1 = 20;   // cards in pile 1
    std::int32_t cardsLeft2 = 20;   // cards in pile 2
    std::int32_t turn = 1;          // the player who chooses the statistic: 1 or 2
    std::int32_t hoveredStat = 1;   // stat line under the pointer: 0 none, 1-6 pile 1, 7-12 pile 2
    std::int32_t roundOutcome = 0;  // 0 none, 1/2 pile 1/2 wins, 3/4 draw in player 1/2's turn
    std::int32_t matchOver = 0;     // 1 once the result screen has been left
    std::int32_t matchMode = 0;     // 1 against the computer, 2 two players, 0 before any match
    std::int32_t firstPlayer = 0;   // the player drawn by lot to begin
    std::int32_t clickedStat = 0;   // stat line clicked this frame, numbered as hoveredStat
    std::int32_t computerStat = 0;  // the StatKind the computer chose
};
extern MatchState match;

// Rows 1 and 2 are the piles of player 1 and player 2; row 0 and column 0 are unused.
// A pile of n cards holds them in columns 1 to n, column 1 the card in play. Columns
// above n hold stale copies and are not cards.
extern std::array<std::vector<Wrestler>, 3> cardTable;

// Start-up: every row gets columns 0 to rosterSize, every record new.
void makeCardTable(std::int32_t rosterSize);
// Grows every row so that column `lastColumn` exists; never shrinks and never changes a
// record that is already there.
void ensurePileRoom(std::int32_t lastColumn);

// Puts the match state back to its start-up values (turn 1, hoveredStat 1, both counts
// 20, all else 0), forgets the piles (rows empty until makeCardTable or setUpMatch) and
// the saved height-bar position, and sets colourBrightness to 200.
void resetMatchState();

// Cards dealt to each player from a roster of rosterSize wrestlers: half of it, an exact
// half going to the even neighbour (52 -> 26, 53 -> 26, 54 -> 27, 51 -> 26, 49 -> 24).
std::int32_t cardsPerPlayer(std::int32_t rosterSize);

}  // namespace kb
