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

// One of the two players, and with him what is his: player one plays pile 1 (the left
// card), player two pile 2 (the right card, the computer's in a single-player match). The
// turn, the beginner, a round's taker and a match's winner are each a Player. none names
// nobody: no line hovered, no winner yet, no beginner drawn.
enum class Player : std::int32_t {
    none = 0,
    one = 1,
    two = 2,
};

// The other of the two players; none has no other and stays none.
constexpr Player opponentOf(Player player) {
    if (player == Player::none) return Player::none;
    return player == Player::one ? Player::two : Player::one;
}

// The number the game shows for a player and the row of his pile in cardTable: 1 or 2, 0
// for none.
constexpr std::int32_t numberOf(Player player) {
    return static_cast<std::int32_t>(player);
}

// One stat line of the two cards on the table: the player whose card it is on, and the
// statistic. Player::none names no line.
struct StatLine {
    Player pile = Player::none;
    StatKind stat = Rank;

    // A line a player can point at: a player's card, a statistic 1 to 6.
    bool isLine() const { return pile != Player::none && stat >= Rank && stat <= Biceps; }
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
    std::int32_t cardsLeft1 = 20;             // cards in pile 1
    std::int32_t cardsLeft2 = 20;             // cards in pile 2
    Player turn = Player::one;                // the player who chooses the statistic
    StatLine hoveredStat{Player::one, Rank};  // the stat line under the pointer
    bool matchOver = false;                   // once the result screen has been left
    MatchMode matchMode = MatchMode::none;    // the match being played, or the last
    Player firstPlayer = Player::none;        // the player drawn by lot to begin
    StatLine clickedStat;                     // the stat line clicked this frame
    StatKind computerStat{};                  // the statistic the computer chose
};
extern MatchState match;

// A match's cards as a value of its own: each pile from its card in play (front) to its
// bottom card, and the player who chooses the next statistic. The rules (dealPiles,
// moveCards, playRound, computerChoiceFor) work on such a value and a RandomSource they are
// handed, and on nothing program-wide, so that any number of matches can be played side by
// side, each alone. The game's own match is kept in cardTable and match instead; the
// wrappers that play it (dealCards, moveRoundCards, chooseComputerStat) apply the same rules.
struct Piles {
    std::vector<Wrestler> pile1;
    std::vector<Wrestler> pile2;
    Player turn = Player::one;

    // The pile of player one or two.
    std::vector<Wrestler>& of(Player player) { return player == Player::one ? pile1 : pile2; }
    const std::vector<Wrestler>& of(Player player) const { return player == Player::one ? pile1 : pile2; }
};

// The game's match as a value: the cards of columns 1 to cardsLeft1 and 1 to cardsLeft2 and
// match.turn. What the wrappers hand the rules.
Piles pilesInPlay();
// The other way: the piles' cards into columns 1 onwards (room is made), the counts and the
// turn from the value. Columns above each new count keep what they held.
void keepPilesInPlay(const Piles& piles);

// Rows 1 and 2 (numberOf the player) are the piles of player one and player two; row 0 and
// column 0 are unused.
// A pile of n cards holds them in columns 1 to n, column 1 the card in play. Columns
// above n hold stale copies and are not cards.
extern std::array<std::vector<Wrestler>, 3> cardTable;

// The pile of `player` (row 0, never a pile, for none).
inline std::vector<Wrestler>& pileOf(Player player) {
    return cardTable[static_cast<std::size_t>(numberOf(player))];
}
// Start-up: every row gets columns 0 to rosterSize, every record new.
void makeCardTable(std::int32_t rosterSize);
// Grows every row so that column `lastColumn` exists; never shrinks and never changes a
// record that is already there.
void ensurePileRoom(std::int32_t lastColumn);

// Puts the match state back to its start-up values (turn Player::one, hoveredStat his Rank line, both counts
// 20, all else 0) and forgets the piles (rows empty until makeCardTable or setUpMatch) and
// what the computer saw of them.
void resetMatchState();

// Cards dealt to each player from a roster of rosterSize wrestlers: half of it, an exact
// half going to the even neighbour (52 -> 26, 53 -> 26, 54 -> 27, 51 -> 26, 49 -> 24).
std::int32_t cardsPerPlayer(std::int32_t rosterSize);

}  // namespace kb
