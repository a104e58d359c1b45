// The program-wide state of a card match: counts, turn and the two piles.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "roster/wrestler.h"

namespace kb {

// The six comparable statistics, numbered as the stat lines of a card from the top.
enum StatKind : std::int32_t {
    Rank = 1,
    FightsFought = 2,
    FightsWon = 3,
    Weight = 4,
    Height = 5,
    Biceps = 6,
};

constexpr std::int32_t kStatCount = 6;

// One stat line of the two cards on the table: the pile whose card it is on, and the
// statistic. Pile 0 names no line.
struct StatLine {
    std::int32_t pile = 0;
    StatKind stat = Rank;

    // A line a player can point at: pile 1 or 2, a statistic 1 to 6.
    bool isLine() const { return (pile == 1 || pile == 2) && stat >= Rank && stat <= Biceps; }
    bool operator==(const StatLine&) const = default;
};

constexpr StatLine kNoStatLine{};

// The outcome of a round's comparison, handed from the rules to the match screen and back.
// A draw is told apart by whose turn it was, because the turn afterwards goes to the other
// player.
enum class RoundOutcome : std::int32_t {
    none = 0,
    pile1Wins = 1,
    pile2Wins = 2,
    drawInPlayer1sTurn = 3,
    drawInPlayer2sTurn = 4,
};

enum class MatchMode : std::int32_t {
    none = 0,             // before the first match
    againstComputer = 1,  // player 1 against the computer on pile 2
    twoPlayers = 2,       // two people sharing the mouse
};

struct MatchState {
    std::int32_t cardsLeft1 = 20;           // cards in pile 1
    std::int32_t cardsLeft2 = 20;           // cards in pile 2
    std::int32_t turn = 1;                  // the player who chooses the statistic: 1 or 2
    StatLine hoveredStat{1, Rank};          // the stat line under the pointer
    bool matchOver = false;                 // once the result screen has been left
    MatchMode matchMode = MatchMode::none;  // the match being played, or the last
    std::int32_t firstPlayer = 0;           // the player drawn by lot to begin
    StatLine clickedStat;                   // the stat line clicked this frame
    StatKind computerStat{};                // the statistic the computer chose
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
