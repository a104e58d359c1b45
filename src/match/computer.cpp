// The computer opponent: threshold rules on its own card in play, then a random pick.
#include "match/computer.h"

#include "match/match_state.h"
#include "platform/platform.h"

namespace kb {

std::int32_t computerChoiceFor(const Wrestler& card) {
    // Three passes with falling thresholds; the first pass looks at the feet alone.
    if (card.weight > 500) return Weight;
    if (card.heightFeet > 6) return Height;
    if (card.rank < 10) return Rank;
    if (card.biceps > 42) return Biceps;
    if (card.fightsFought > 140) return FightsFought;
    if (card.fightsWon > 111) return FightsWon;

    if (card.rank < 15) return Rank;
    if (card.weight > 380) return Weight;
    if (card.heightFeet > 5 && card.heightInches > 1) return Height;
    if (card.fightsFought > 130) return FightsFought;
    if (card.fightsWon > 86) return FightsWon;
    if (card.biceps > 32) return Biceps;

    if (card.rank < 20) return Rank;
    if (card.weight > 300) return Weight;
    if (card.heightFeet > 4 && card.heightInches > 7) return Height;
    if (card.fightsFought > 90) return FightsFought;
    if (card.fightsWon > 65) return FightsWon;
    if (card.biceps > 30) return Biceps;

    return randomUpTo(kStatCount);
}

void chooseComputerStat() {
    ensurePileRoom(1);
    match.computerStat = computerChoiceFor(cardTable[2][1]);
}

}  // namespace kb
