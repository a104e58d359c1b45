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

#include "online/protocol/device_messages.h"
#include "online/protocol/secure_box.h"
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
