// A device's side of an online match, on whichever transport carries it (link.h): the join,
// the player's sealed views coming in, and choices, heartbeats and leaving going out.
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

#include "online/device/link.h"
#include "online/protocol/device_messages.h"
#include "online/protocol/secure_box.h"
#include "roster/wrestler.h"

namespace kb::online {

// How long a server may take to answer before the game says it cannot be reached.
constexpr int kReachWithinMs = 5000;
// A device says it is still there this often, also while nothing else happens.
constexpr int kHeartbeatEveryMs = 3000;

class DeviceLink {
  public:
    // Connects within kReachWithinMs through the transport useLinks names; nothing when the
    // server cannot be reached.
    static std::unique_ptr<DeviceLink> connect(const std::string& url);
    explicit DeviceLink(std::unique_ptr<Link> link);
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
    // A view's body that came: opened, counted when refused, and kept in `newest` when it is
    // newer than `newest` and than every view taken.
    void consider(std::string_view body, std::optional<View>& newest);
    // `newest` is taken: only newer views count from now on, and the heartbeats say it was seen.
    void take(const std::optional<View>& newest);
    // Seals an act with the next number and sends it on the match's subject.
    void sendSealed(const std::string& act, std::initializer_list<std::pair<const char*, std::int64_t>> numbers);
    void send(const std::string& act, std::initializer_list<std::pair<const char*, std::int64_t>> numbers);
    // Asks any service to carry the match on; false when none did within kReachWithinMs.
    bool resume();
    // A transport with beats of its own (BeatsAhead) is kept supplied with beats sealed ahead;
    // any other gets one from a thread every kHeartbeatEveryMs.
    void supplyBeats();
    // The beats sealed ahead, if any, sealed again above the acts sent since.
    void sealBeatsAgain();
    void heartbeats();

    std::unique_ptr<Link> link_;
    std::int64_t beatsSealedSeen_ = -1;
    KeyPair keys_;
    SessionKey key_;
    std::string room_;
    std::string token_;
    Player player_ = Player::none;
    std::mutex mutex_;
    std::int64_t seq_ = 0;
    std::int64_t newestTaken_ = 0;
    std::atomic<std::int64_t> newestSeen_{0};
    std::atomic<std::int64_t> refusedViews_{0};
    std::atomic<bool> joined_{false};
    double downSince_ = -1;  // seconds, while the connection is down
    bool lost_ = false;
    bool noService_ = false;
    std::atomic<bool> finished_{false};  // a view said the match is over
    double endedAtSeconds_ = -1;         // a service said the match is not in play
    bool stopping_ = false;
    std::condition_variable wakeHeartbeat_;
    std::thread heartbeat_;
};

}  // namespace kb::online
