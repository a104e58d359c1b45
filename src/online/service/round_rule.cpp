// The match service plays each match with the game's own rules on the match's own value.
#include "online/service/round_rule.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "match/deal.h"
#include "online/protocol/secure_box.h"

namespace kb::online {

RoundPlayed playRound(std::vector<Wrestler>& pile1, std::vector<Wrestler>& pile2, Player& turn, StatKind stat) {
    // The piles are moved rather than copied, so the caller's vectors hold nothing dependable
    // until both are moved back below.
    Piles piles{std::move(pile1), std::move(pile2), turn};
    const RoundPlayed played = kb::playRound(piles, stat);
    pile1 = std::move(piles.pile1);
    pile2 = std::move(piles.pile2);
    turn = piles.turn;
    return played;
}

// The first 8 of the 16 random bytes become the seed and the last 8 the stream.
SmallRandom matchRandom() {
    std::array<std::uint8_t, 16> bytes{};
    randomBytes(bytes);
    std::uint64_t seed = 0;
    std::uint64_t stream = 0;
    std::memcpy(&seed, bytes.data(), sizeof seed);
    std::memcpy(&stream, bytes.data() + sizeof seed, sizeof stream);
    return SmallRandom(seed, stream);
}

void dealPiles(std::vector<Wrestler>& pile1, std::vector<Wrestler>& pile2, RandomSource& random) {
    Piles dealt = kb::dealPiles(rosterInPlay(), random);
    // One empty pile is enough to reject the deal. Both of the caller's piles are then cleared, so
    // no cards from before the call remain.
    if (dealt.pile1.empty() || dealt.pile2.empty()) {
        pile1.clear();
        pile2.clear();
        return;
    }
    pile1 = std::move(dealt.pile1);
    pile2 = std::move(dealt.pile2);
}

Player drawFirstPlayer(RandomSource& random) {
    // A draw of 1 gives player one, any other player two.
    return random.upTo(2) == 1 ? Player::one : Player::two;
}

}  // namespace kb::online
