// The messages between a device and the match services, built and read here for both
// sides: the service seals what the device opens and the other way round, so that only the
// transport differs between the NATS C client, the page's client and the loopback of the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "online/protocol/match_record.h"
#include "online/protocol/secure_box.h"
#include "roster/wrestler.h"

namespace kb::online {

// What the service told this player about the match, newest first by seq.
struct View {
    std::int64_t seq = 0;
    Player you = Player::one;
    Phase phase = Phase::waiting;
    Player turn = Player::one;
    Player firstPlayer = Player::one;
    std::int32_t cards1 = 0;
    std::int32_t cards2 = 0;
    std::optional<Wrestler> card;  // this player's card in play
    std::int64_t rounds = 0;
    std::int32_t lastStat = 0;
    RoundOutcome lastOutcome = RoundOutcome::none;
    Player lastChooser = Player::none;
    Wrestler last1, last2;
    Player winner = Player::none;
    Player leaver = Player::none;
};

// Reads a view strictly: nothing unless every field is there and in range.
std::optional<View> viewFromText(std::string_view text);

// noService: the server is there, but no match service answers it.
enum class JoinResult { joined, unreachable, noService, versionMismatch, noRoom, busy, refused };

// A join begins with a hello to any service (kHelloSubject), which names its own subject and
// the key the join is sealed to, so that not even a room code goes out in clear.
std::string helloRequest();
struct Hello {
    JoinResult result = JoinResult::refused;  // joined: the service answered
    std::string to;
    std::vector<std::uint8_t> servicePub;
};
Hello readHello(std::string_view text);
// The join sealed to that service: kind "quick", "host" or "join" (with the code as typed),
// the inbox for views. Nothing for a code that cannot be one.
std::optional<std::string> joinRequest(const KeyPair& keys, std::span<const std::uint8_t> servicePub,
                                       const std::string& kind, const std::string& code, const std::string& inbox);
struct JoinReply {
    JoinResult result = JoinResult::refused;
    std::string room;
    Player player = Player::none;
    std::string token;  // of the match's subject
    SessionKey key;
};
// Reads the service's answer to a join strictly, and agrees the player's key with it.
JoinReply readJoinReply(std::string_view text, const KeyPair& keys, std::span<const std::uint8_t> servicePub);
// Asks any service to carry on a match whose service is gone (kResumeSubject).
std::string resumeRequest(const SessionKey& key, const std::string& room, const std::string& token, Player player,
                          std::int64_t seq);
bool readResumeReply(std::string_view text);
// The view sealed in `body` for this player of this room; nothing for anything else.
std::optional<View> openView(std::string_view body, const SessionKey& key, const std::string& room, Player player);
// A device's act sealed for the service: its subject's room part is `room`.
std::string sealedAct(const SessionKey& key, const std::string& room, Player player, std::int64_t seq,
                      const std::string& act, std::initializer_list<std::pair<const char*, std::int64_t>> numbers);

// The view one player gets: never the opponent's pile, only the cards of the last round.
std::string viewText(const MatchRecord& record, Player player);
// What binds a sealed message to its room, player and direction ("up" to the service).
std::string boundTo(std::string_view room, Player player, std::string_view direction);
// The error answer to a join: `why` is "version", "noroom", "busy" or "malformed".
std::string errorReply(const std::string& why);

}  // namespace kb::online
