// The match service: the only one that deals, decides rounds and knows both piles. It keeps
// every match it serves in memory with the store's revision of it, and writes it to a store
// shared by all services (JetStream key-value in the real program) after every change,
// claimed by that revision. It reads the store only for a match it does not hold, or holds
// an older revision of (another service wrote it since): so any service can carry on any
// match, and only one write of each change succeeds.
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
#include "online/secure_box.h"
#include "roster/wrestler.h"

namespace kb::online {

// How long a device may be silent before it counts as gone.
constexpr std::int64_t kSilenceLimitMs = 30000;

// The subjects: devices publish under kb.room.<room>.<what>; the service answers a join on
// the request's reply inbox and sends each player's view to <inbox>.view.
inline constexpr std::string_view kQuickSubject = "kb.room.lobby.quick";
inline constexpr std::string_view kHostSubject = "kb.room.lobby.host";
inline constexpr std::string_view kServiceQueue = "kb-match";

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
};

enum class Phase : std::int32_t { waiting = 1, playing, over, left, notEnough };

struct Seat {
    bool taken = false;
    SessionKey key;
    std::string inbox;
    std::int64_t lastSeq = 0;     // the newest message of this device taken
    std::int64_t deadlineMs = 0;  // silent past this, the device has left
};

// One match as the store keeps it.
struct MatchRecord {
    std::string room;
    Phase phase = Phase::waiting;
    bool quick = false;
    std::int64_t version = 0;  // counts the changes a player sees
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

class MatchService {
  public:
    using Send = std::function<void(const std::string& subject, const std::string& body)>;
    using Clock = std::function<std::int64_t()>;  // milliseconds

    // The shards the matches are kept in, by room.
    static constexpr std::size_t kShards = 64;
    static std::size_t shardOf(std::string_view room);

    // `send` and `nowMs` may be called from several threads at once.
    MatchService(MatchStore& store, Send send, Clock nowMs);

    // A join on kb.room.lobby.quick, kb.room.lobby.host or kb.room.<code>.join: the reply.
    std::string handleJoin(std::string_view subject, std::string_view body);
    // Any other message under kb.room.: choices, heartbeats, leaving. Ignored and counted
    // unless it is sealed by the player, newer than the last one, and allowed now.
    void handlePlay(std::string_view subject, std::string_view body);
    // Every message the service receives, by subject.
    std::string handle(std::string_view subject, std::string_view body);
    // Ends the matches, among those this service wrote, whose device has been silent too long.
    void sweep();

    std::int64_t refused(Refusal why) const;
    std::int64_t refusedTotal() const;
    std::int64_t roundsPlayed() const { return rounds_; }
    std::size_t watched() const;
    // Matches held in memory now.
    std::size_t held() const;

  private:
    // A match as this service last wrote or read it, with the store's revision of it.
    struct Held {
        MatchRecord record;
        std::uint64_t revision = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::map<std::string, std::int64_t> watched;  // room -> earliest deadline
        std::unordered_map<std::string, Held> held;   // room -> the match
    };
    Shard& shardFor(const std::string& room) { return shards_[shardOf(room)]; }

    // Every function below that takes a Shard is called with its lock held, and only for
    // rooms of that shard.

    // The match of `room`: the one in memory, or with `fresh` (or none in memory) the one in
    // the store, which is then held. Nothing when the store has no such match; `read` tells
    // whether the store was read.
    Held* hold(Shard& shard, const std::string& room, bool fresh, bool& read);
    // Writes `next` over the held match, claimed by its revision; false when another wrote
    // it since (the held copy is then dropped) or the store failed.
    bool write(Shard& shard, Held& held, const MatchRecord& next);
    // A new match: created in the store and held. False when its key exists.
    bool create(Shard& shard, const MatchRecord& record);
    // A match no longer in play needs no copy in memory.
    static void release(Shard& shard, const std::string& room);
    static void watch(Shard& shard, const MatchRecord& record);

    std::string join(const std::string& kind, const std::string& code, const std::string& pub,
                     const std::string& inbox);
    bool seat(MatchRecord& record, Player player, std::span<const std::uint8_t> pub, const std::string& inbox,
              std::vector<std::uint8_t>& servicePublic);
    void deal(MatchRecord& record);
    void sendViews(const MatchRecord& record);
    void sendView(const MatchRecord& record, Player player);
    void refuse(Refusal why);

    MatchStore& store_;
    Send send_;
    Clock now_;
    std::array<std::atomic<std::int64_t>, static_cast<std::size_t>(Refusal::count)> refused_{};
    std::atomic<std::int64_t> rounds_ = 0;
    mutable std::array<Shard, kShards> shards_;
};

// The view one player gets: never the opponent's pile, only the cards of the last round.
std::string viewText(const MatchRecord& record, Player player);
// What binds a sealed message to its room, player and direction ("up" to the service).
std::string boundTo(std::string_view room, Player player, std::string_view direction);

}  // namespace kb::online
