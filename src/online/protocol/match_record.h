// A match as the store keeps it, its phases, the keys it is kept under, and why a message
// about it is turned away: what the match services share through the store, and the phases
// the devices' views carry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/match_state.h"
#include "online/protocol/secure_box.h"
#include "roster/wrestler.h"

namespace kb::online {

// expired: a room nobody joined within kWaitingLimitMs.
enum class Phase : std::int32_t { waiting = 1, playing, over, left, notEnough, expired };

struct Seat {
    bool taken = false;
    SessionKey key;
    std::string inbox;
    std::int64_t lastSeq = 0;     // the newest message of this device taken
    std::int64_t deadlineMs = 0;  // silent past this, the device has left
};

// One match as the store keeps it.
struct MatchRecord {
    std::string id;      // the token of its subject and store key
    std::string room;    // the code a host reads out
    std::string holder;  // the service that wrote it last
    Phase phase = Phase::waiting;
    bool quick = false;
    std::int64_t openedMs = 0;  // when the room was opened
    std::int64_t version = 0;   // counts the changes a player sees
    Player turn = Player::one;
    Player firstPlayer = Player::one;
    std::vector<Wrestler> pile1, pile2;
    std::int64_t rounds = 0;  // rounds played
    std::int32_t lastStat = 0;
    RoundOutcome lastOutcome = RoundOutcome::none;
    Player lastChooser = Player::none;
    Wrestler last1, last2;  // the two cards of the last round
    Player winner = Player::none;
    Player leaver = Player::none;
    std::array<Seat, 3> seats;  // by numberOf(player): 1 and 2

    Seat& seatOf(Player player) { return seats[static_cast<std::size_t>(numberOf(player))]; }
    const Seat& seatOf(Player player) const { return seats[static_cast<std::size_t>(numberOf(player))]; }
};

std::string encodeRecord(const MatchRecord& record);
std::optional<MatchRecord> decodeRecord(std::string_view text);
// The store's keys: a match by its token, a hosted room's token by its code, and the quick
// match waiting for its second player. Neither token nor code shows in a key: each is a
// name made from it with the services' key.
std::string matchKey(const SessionKey& recordKey, std::string_view token);
std::string codeKey(const SessionKey& recordKey, std::string_view code);
inline constexpr char kLobbyKey[] = "lobby.quick";
// What the services' secret is made into the store's key for (keyFromSecret).
inline constexpr char kRecordKeyPurpose[] = "kelta-boskan match records";
// What the store keeps under `key`: `text` sealed with the services' key, bound to the key
// (a value cannot be moved to another key); nothing when it does not open.
std::string sealValue(const SessionKey& recordKey, std::string_view key, std::string_view text);
std::optional<std::string> openValue(const SessionKey& recordKey, std::string_view key, std::string_view value);

// Why a message was turned away, counted by the service.
enum class Refusal {
    malformed,    // not a message of ours at all
    version,      // another protocol version
    unknownRoom,  // no such match
    badSeal,      // not sealed with the player's key
    replayed,     // not newer than the last one taken from that device
    notAllowed,   // out of turn, a stat outside 1 to 6, the wrong round, a match not in play
    count
};

}  // namespace kb::online
