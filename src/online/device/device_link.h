// A device's side of an online match: the connection, the join, the player's sealed views
// coming in, and choices, heartbeats and leaving going out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "online/protocol/secure_box.h"
#include "online/service/match_service.h"
#include "roster/wrestler.h"
#ifndef __EMSCRIPTEN__
#include "online/protocol/nats_link.h"

struct __natsConnection;
struct __natsSubscription;
struct __natsMsg;
#endif

namespace kb::online {

// How long a server may take to answer before the game says it cannot be reached.
constexpr int kReachWithinMs = 5000;
// A device says it is still there this often, also while nothing else happens.
constexpr int kHeartbeatEveryMs = 3000;
// Views that came and were not taken yet; the oldest go first beyond this.
constexpr std::size_t kMaxWaitingViews = 64;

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

// The messages of a device, built and read here for both links (NATS's C client on the
// desktop, its browser client in the page), so that only the transport differs.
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

class DeviceLink {
  public:
    // Connects within kReachWithinMs; nothing when the server cannot be reached.
    static std::unique_ptr<DeviceLink> connect(const std::string& url);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // kind "quick", "host" or "join" (then `code`, as typed). On joined, room() and
    // player() are known and heartbeats start.
    JoinResult join(const std::string& kind, const std::string& code = {});
    const std::string& room() const { return room_; }
    Player player() const { return player_; }

    // The newest view not yet taken, if a newer one than the last taken has come.
    std::optional<View> takeView();
    // Chooses `stat` in round `round` (the rounds played so far).
    void choose(std::int32_t stat, std::int64_t round);
    // Asks for the view again at once (after a choice that got no answer).
    void beat();
    // Tells the service this player leaves; waits for that to go out only while the server
    // is there.
    void leave();
    // True once the connection to the server has been down for more than kReachWithinMs
    // (the client keeps trying meanwhile), or the server said nobody hears the match any
    // more and no service would carry it on. Asked every frame by the game; asking another
    // service to carry the match on waits for its answer here.
    bool serverLost();
    // After serverLost: true when the server was there but no service answered it.
    bool noService() const { return noService_; }

    // Sealed messages that came and could not be opened, or held no view (for tests).
    std::int64_t refusedViews() const { return refusedViews_; }

  private:
    DeviceLink() = default;
    // A view's body that came: opened, counted when refused, and kept in `newest` when it is
    // newer than `newest` and than every view taken.
    void consider(std::string_view body, std::optional<View>& newest);
    // `newest` is taken: only newer views count from now on, and the heartbeats say it was seen.
    void take(const std::optional<View>& newest);
    void send(const std::string& act, std::initializer_list<std::pair<const char*, std::int64_t>> numbers);
    // Asks any service to carry the match on; false when none did within kReachWithinMs.
    bool resume();
#ifdef __EMSCRIPTEN__
    // The page sends heartbeats on a timer of its own, also while the game's loop sleeps in a
    // hidden tab: the link keeps it supplied with beats sealed ahead.
    void supplyBeats();
    std::int64_t beatsSealedSeen_ = -1;
#else
    void heartbeats();
    static void onView(__natsConnection*, __natsSubscription*, __natsMsg* msg, void* closure);
    static void onGone(__natsConnection*, __natsSubscription*, __natsMsg* msg, void* closure);

    Connection nc_;
    __natsSubscription* sub_ = nullptr;
    __natsSubscription* goneSub_ = nullptr;
#endif
    std::string inbox_;
    KeyPair keys_;
    SessionKey key_;
    std::string room_;
    std::string token_;
    Player player_ = Player::none;
    std::mutex mutex_;
    std::deque<std::string> arrived_;
    std::int64_t seq_ = 0;
    std::int64_t newestTaken_ = 0;
    std::atomic<std::int64_t> newestSeen_{0};
    std::atomic<std::int64_t> refusedViews_{0};
    std::atomic<bool> joined_{false};
    double downSince_ = -1;          // seconds, while the connection is down
    std::atomic<bool> gone_{false};  // the server found nobody hearing the match
    bool lost_ = false;
    bool noService_ = false;
    std::atomic<bool> finished_{false};  // a view said the match is over
    double endedAtSeconds_ = -1;         // a service said the match is not in play
#ifndef __EMSCRIPTEN__
    bool stopping_ = false;
    std::condition_variable wakeHeartbeat_;
    std::thread heartbeat_;
#endif
};

}  // namespace kb::online
