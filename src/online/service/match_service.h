// The match service: the only one that deals, decides rounds and knows both piles. It keeps
// every match it holds in memory with the store's revision of it, hears the match's own
// subject, and writes it to a store shared by all services (JetStream key-value in the real
// program) after every change a player sees, claimed by that revision and sealed with a key
// only the services have. Heartbeats change only what is in memory. A service that finds a
// match written by another since gives it up; one asked to resume a match whose service is
// gone claims it in the store and hears it from then on: so a match's messages all reach the
// one service that holds it, in the order they were sent.
//
// Several threads may call it at once. The matches are kept in shards, each with a lock held
// for the whole of one message's work on one of its matches, store write included: the
// messages of one match are taken one at a time, those of matches in different shards
// side by side (MatchWorkers hands each match's messages to one thread, in order).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "match/match_state.h"
#include "online/protocol/match_record.h"
#include "online/protocol/secure_box.h"
#include "online/protocol/subjects.h"
#include "online/protocol/wire.h"
#include "roster/wrestler.h"

namespace kb::online {

// How long a device may be silent before it counts as gone.
constexpr std::int64_t kSilenceLimitMs = 30000;
// How long a hosted or quick room waits for its second player before it closes.
constexpr std::int64_t kWaitingLimitMs = 5 * 60 * 1000;

// Where the matches live. get gives the value and its revision; create and update give the
// new revision, or 0 when the key exists (create) or changed since `revision` (update), or
// the store failed. Several threads may call it at once.
class MatchStore {
  public:
    struct Entry {
        std::string value;
        std::uint64_t revision = 0;
    };
    virtual ~MatchStore() = default;
    virtual std::optional<Entry> get(const std::string& key) = 0;
    virtual std::uint64_t create(const std::string& key, const std::string& value) = 0;
    virtual std::uint64_t update(const std::string& key, const std::string& value, std::uint64_t revision) = 0;
    // Forgets `key`: a match that has ended, a code no longer in use.
    virtual void remove(const std::string& key) = 0;
};

// Who a service is and what it may do beyond answering.
struct ServiceSetup {
    // Seals everything the store keeps; the same for every service sharing the store. A
    // fresh random key when absent (a service alone, a test).
    std::optional<SessionKey> recordKey;
    // A token; a fresh one when empty.
    std::string serviceId;
    // Start and stop hearing one match's subject (kb.m.<token>). Hearing must have begun
    // when hold returns, before the join's answer goes out.
    std::function<void(const std::string& token)> hold;
    std::function<void(const std::string& token)> drop;
    // Past this many matches held, new rooms are refused ("busy"): the service's memory and
    // the store stay bounded whatever players do.
    std::size_t mostMatches = 20000;
    // New rooms a second, at most (a burst of as many is allowed): nobody can fill the store
    // or the service faster than the silence and waiting limits empty them.
    double newRoomsPerSecond = 500;
};

class MatchService {
  public:
    using Send = std::function<void(const std::string& subject, const std::string& body)>;
    using Clock = std::function<std::int64_t()>;  // milliseconds

    // The shards the matches are kept in, by token.
    static constexpr std::size_t kShards = 64;
    static std::size_t shardOf(std::string_view token);

    // `send`, `nowMs` and the setup's hold and drop may be called from several threads at once.
    MatchService(MatchStore& store, Send send, Clock nowMs, ServiceSetup setup = {});

    const std::string& serviceId() const { return id_; }
    // The answer to a hello: this service's subject and public key.
    std::string handleHello(std::string_view body);
    // A join sealed to this service (on kb.svc.<id>): quick, host or a room by its code. The reply.
    std::string handleJoin(std::string_view body);
    // A device whose match's service is gone asks this one to carry it on. The reply.
    std::string handleResume(std::string_view body);
    // A message on a match's subject: choices, heartbeats, leaving. Ignored and counted
    // unless it is sealed by the player, newer than the last one, and allowed now.
    void handlePlay(std::string_view subject, std::string_view body);
    // Every message the service receives, by subject; the reply, or empty for none.
    std::string handle(std::string_view subject, std::string_view body);
    // Ends the matches, among those this service wrote, whose device has been silent too long.
    void sweep();

    std::int64_t refused(Refusal why) const;
    std::int64_t refusedTotal() const;
    std::int64_t roundsPlayed() const { return rounds_; }
    std::size_t watched() const;
    // Matches held in memory now.
    std::size_t held() const { return heldCount_; }
    // New rooms refused for the limits (mostMatches, newRoomsPerSecond).
    std::int64_t busyRefusals() const { return busy_; }
    // Matches this service gave up because another had written them since.
    std::int64_t givenUp() const { return givenUp_; }

  private:
    // A match as this service last wrote or read it, with the store's revision of it.
    struct Held {
        MatchRecord record;
        std::uint64_t revision = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::map<std::string, std::int64_t> watched;  // token -> earliest deadline
        std::unordered_map<std::string, Held> held;   // token -> the match
    };
    Shard& shardFor(const std::string& token) { return shards_[shardOf(token)]; }

    // Every function below that takes a Shard is called with its lock held, and only for
    // matches of that shard.

    // The match of `token`: the one in memory, or with `fresh` (or none in memory) the one in
    // the store, which is then in memory. Nothing when the store has no such match; `read`
    // tells whether the store was read.
    Held* hold(Shard& shard, const std::string& token, bool fresh, bool& read);
    // Writes `next` over the held match as this service's, claimed by its revision, and
    // hears its subject; false when another wrote it since (the copy in memory is then
    // dropped) or the store failed.
    bool write(Shard& shard, Held& held, MatchRecord next);
    // A new match: created in the store, held and heard. False when its key exists.
    bool create(Shard& shard, MatchRecord record);
    // A match no longer in play, or another service's, is neither kept nor heard.
    void release(Shard& shard, const std::string& token);
    // The match in memory is kept or dropped; the count of held matches follows.
    Held& keep(Shard& shard, const std::string& token);
    void forget(Shard& shard, const std::string& token);
    // Whether a new room may open now (the cap and the rate); counts a refusal.
    bool roomAllowed();
    void giveUp(Shard& shard, const std::string& token);
    static void watch(Shard& shard, const MatchRecord& record);

    std::string join(const std::string& kind, const std::string& code, std::span<const std::uint8_t> pub,
                     const std::string& inbox, const SessionKey& joinKey);
    bool seat(MatchRecord& record, Player player, std::span<const std::uint8_t> pub, const std::string& inbox);
    void deal(MatchRecord& record);
    void sendViews(const MatchRecord& record);
    void sendView(const MatchRecord& record, Player player);
    void refuse(Refusal why);
    // A device's request as fields; or nothing, the refusal counted and the reply it gets in
    // `refused`: a message that does not decode, or one of another protocol version.
    std::optional<Fields> readRequest(std::string_view body, std::string& refused);

    MatchStore& store_;
    Send send_;
    Clock now_;
    SessionKey recordKey_;
    std::string id_;
    std::function<void(const std::string&)> hear_;
    std::function<void(const std::string&)> stopHearing_;
    KeyPair keys_;  // what joins are sealed to and session keys agreed with
    std::atomic<std::int64_t> givenUp_ = 0;
    std::atomic<std::size_t> heldCount_ = 0;
    std::atomic<std::int64_t> busy_ = 0;
    std::size_t mostMatches_;
    double newRoomsPerSecond_;
    std::mutex rateMutex_;
    double roomTokens_ = 0;
    std::int64_t tokensAtMs_ = -1;
    std::array<std::atomic<std::int64_t>, static_cast<std::size_t>(Refusal::count)> refused_{};
    std::atomic<std::int64_t> rounds_ = 0;
    mutable std::array<Shard, kShards> shards_;
};

}  // namespace kb::online
