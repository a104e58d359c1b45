// The match service: joins, the deal, rounds, heartbeats and leaving, with every message
// checked before it can change a match.
#include "online/match_service.h"

#include <algorithm>
#include <limits>

#include "online/room_code.h"
#include "online/round_rule.h"
#include "online/wire.h"
#include "platform/platform.h"

namespace kb::online {

namespace {

constexpr std::string_view kRoomPrefix = "kb.room.";
// Store entry shared by the services that names the quick room waiting for an opponent. An empty
// value means nobody waits, which join writes back once the room is filled.
constexpr char kLobbyKey[] = "lobby.quick";
constexpr std::size_t kMaxRecordBytes = 1 << 20;
constexpr std::size_t kMaxInbox = 100;
constexpr std::size_t kMaxBoxBytes = 1024;
// Bounds the loops that start over after losing a race for a store entry. When the tries run out,
// join answers "busy", while handlePlay gives the message up without a word.
constexpr int kStoreTries = 5;
// This is 9007199254740992, the highest version, round count or sequence number accepted when a
// stored record or a device's message is read.
constexpr std::int64_t kMaxSeq = std::int64_t{1} << 53;
constexpr std::int64_t kMaxTime = std::numeric_limits<std::int64_t>::max() / 2;

std::string roomKey(const std::string& room) {
    return "room." + room;
}

// An inbox a device may name: "_INBOX." and one token of letters, digits, '_' or '-'.
bool plainInbox(std::string_view inbox) {
    // Views are sent to this name with ".view" added, so the name must stay one token without dots
    // or the wildcards '*' and '>'. "_INBOX.a-1" passes; "_INBOX." and "_INBOX.a.b" do not.
    constexpr std::string_view prefix = "_INBOX.";
    if (inbox.size() > kMaxInbox || !inbox.starts_with(prefix) || inbox.size() == prefix.size()) return false;
    for (const char c : inbox.substr(prefix.size())) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string keyText(const SessionKey& key) {
    return toBase64(key.bytes);
}

// decodeRecord asks this for both seats, taken or not, so a key text of any length but 32 bytes
// makes the whole record unreadable.
std::optional<SessionKey> keyFromText(std::string_view text) {
    const std::optional<std::vector<std::uint8_t>> bytes = fromBase64(text, 32);
    if (!bytes || bytes->size() != 32) return std::nullopt;
    SessionKey key;
    std::copy(bytes->begin(), bytes->end(), key.bytes.begin());
    return key;
}

// Splits kb.room.<room>.<what>; nothing for any other subject.
std::optional<std::pair<std::string, std::string>> roomSubject(std::string_view subject) {
    if (!subject.starts_with(kRoomPrefix)) return std::nullopt;
    const std::string_view rest = subject.substr(kRoomPrefix.size());
    const std::size_t dot = rest.find('.');
    // Exactly one dot may remain after the prefix: "kb.room.ABCD.play" gives "ABCD" and "play",
    // while "kb.room.ABCD" and "kb.room.ABCD.play.x" give nothing.
    if (dot == std::string_view::npos || rest.find('.', dot + 1) != std::string_view::npos) return std::nullopt;
    return std::pair{std::string(rest.substr(0, dot)), std::string(rest.substr(dot + 1))};
}

std::string errorReply(const std::string& why) {
    Fields reply;
    reply.set("v", kProtocolVersion);
    reply.set("k", std::string("error"));
    reply.set("why", why);
    return reply.encode();
}

// The phases in which a match can still change. In any other phase the room is no longer watched
// for silence and need not stay in memory.
bool inPlay(Phase phase) {
    return phase == Phase::waiting || phase == Phase::playing;
}

}  // namespace

// Names what a key or a sealed box belongs to, such as "up", room and player 2. The text differs
// for each seat and direction, and the device must build exactly the same one, so a change here
// has to be made on both sides.
std::string boundTo(std::string_view room, Player player, std::string_view direction) {
    return "kb" + std::to_string(kProtocolVersion) + " " + std::string(direction) + " " + std::string(room) + " " +
           std::to_string(playerNumber(player));
}

// Writes the whole match, keys and sequence numbers included, so that another service can carry it
// on from the store alone. decodeRecord requires each of these fields, so a field added, renamed
// or given a wider range must be changed in both.
std::string encodeRecord(const MatchRecord& r) {
    Fields f;
    f.set("v", kProtocolVersion);
    f.set("room", r.room);
    f.set("phase", static_cast<std::int64_t>(r.phase));
    f.set("quick", r.quick ? 1 : 0);
    f.set("version", r.version);
    f.set("turn", playerNumber(r.turn));
    f.set("first", playerNumber(r.firstPlayer));
    f.set("pile1", pileText(r.pile1));
    f.set("pile2", pileText(r.pile2));
    f.set("rounds", r.rounds);
    f.set("rs", r.lastStat);
    f.set("ro", static_cast<std::int64_t>(r.lastOutcome));
    f.set("rc", playerNumber(r.lastChooser));
    f.set("r1", cardText(r.last1));
    f.set("r2", cardText(r.last2));
    f.set("winner", playerNumber(r.winner));
    f.set("leaver", playerNumber(r.leaver));
    for (std::int32_t p = 1; p <= 2; ++p) {
        const Seat& s = r.seats[p];
        const std::string n = std::to_string(p);
        f.set("taken" + n, s.taken ? 1 : 0);
        f.set("key" + n, keyText(s.key));
        f.set("inbox" + n, s.inbox);
        f.set("seq" + n, s.lastSeq);
        f.set("deadline" + n, s.deadlineMs);
    }
    return f.encode();
}

// Takes all or nothing: one field that is missing or out of range rejects the record, and hold
// then treats the room as if it did not exist.
std::optional<MatchRecord> decodeRecord(std::string_view text) {
    const std::optional<Fields> f = Fields::decode(text, kMaxRecordBytes);
    if (!f || f->number("v", kProtocolVersion, kProtocolVersion) == std::nullopt) return std::nullopt;
    MatchRecord r;
    const auto room = f->text("room");
    const auto phase = f->number("phase", 1, 5);
    const auto quick = f->number("quick", 0, 1);
    const auto version = f->number("version", 0, kMaxSeq);
    const auto turn = f->number("turn", 1, 2);
    const auto first = f->number("first", 1, 2);
    const auto pile1 = pileFromText(f->text("pile1").value_or("x"), kMaxRosterSize);
    const auto pile2 = pileFromText(f->text("pile2").value_or("x"), kMaxRosterSize);
    const auto rounds = f->number("rounds", 0, kMaxSeq);
    // Zero is allowed here and for winner and leaver, because a record is also stored before there
    // is a round, a winner or a leaver. The turn and the first player have no such zero and must
    // be 1 or 2.
    const auto rs = f->number("rs", 0, 6);
    const auto ro = f->number("ro", 0, 4);
    const auto rc = f->number("rc", 0, 2);
    const auto r1 = cardFromText(f->text("r1").value_or(""));
    const auto r2 = cardFromText(f->text("r2").value_or(""));
    const auto winner = f->number("winner", 0, 2);
    const auto leaver = f->number("leaver", 0, 2);
    if (!room || !normalRoomCode(*room) || !phase || !quick || !version || !turn || !first || !pile1 || !pile2 ||
        !rounds || !rs || !ro || !rc || !r1 || !r2 || !winner || !leaver) {
        return std::nullopt;
    }
    r.room = *room;
    r.phase = static_cast<Phase>(*phase);
    r.quick = *quick == 1;
    r.version = *version;
    r.turn = playerNumbered(*turn);
    r.firstPlayer = playerNumbered(*first);
    r.pile1 = *pile1;
    r.pile2 = *pile2;
    r.rounds = *rounds;
    r.lastStat = static_cast<std::int32_t>(*rs);
    r.lastOutcome = static_cast<RoundOutcome>(*ro);
    r.lastChooser = playerNumbered(*rc);
    r.last1 = *r1;
    r.last2 = *r2;
    r.winner = playerNumbered(*winner);
    r.leaver = playerNumbered(*leaver);
    for (std::int32_t p = 1; p <= 2; ++p) {
        const std::string n = std::to_string(p);
        const auto taken = f->number("taken" + n, 0, 1);
        const auto key = keyFromText(f->text("key" + n).value_or(""));
        const auto inbox = f->text("inbox" + n);
        const auto seq = f->number("seq" + n, 0, kMaxSeq);
        const auto deadline = f->number("deadline" + n, 0, kMaxTime);
        if (!taken || !key || !inbox || !seq || !deadline) return std::nullopt;
        Seat& s = r.seats[p];
        s.taken = *taken == 1;
        s.key = *key;
        s.inbox = *inbox;
        s.lastSeq = *seq;
        s.deadlineMs = *deadline;
    }
    return r;
}

// Builds what one player may know: both pile sizes, but of the cards in play just the top one of
// the player's own pile. The opponent's card appears only as part of a round already decided.
std::string viewText(const MatchRecord& r, Player player) {
    Fields f;
    f.set("v", kProtocolVersion);
    // The record's version numbers the view. A device names the newest one it has as "seen" in its
    // beats, and handlePlay compares the two to find out whether a view was lost.
    f.set("seq", r.version);
    f.set("you", playerNumber(player));
    f.set("phase", static_cast<std::int64_t>(r.phase));
    f.set("turn", playerNumber(r.turn));
    f.set("first", playerNumber(r.firstPlayer));
    f.set("c1", static_cast<std::int64_t>(r.pile1.size()));
    f.set("c2", static_cast<std::int64_t>(r.pile2.size()));
    const std::vector<Wrestler>& own = player == Player::one ? r.pile1 : r.pile2;
    if (r.phase == Phase::playing && !own.empty()) f.set("card", cardText(own.front()));
    f.set("rounds", r.rounds);
    // Before the first round there is no last round to tell about, so these fields are left out
    // instead of being sent with empty cards.
    if (r.rounds > 0) {
        f.set("rs", r.lastStat);
        f.set("ro", static_cast<std::int64_t>(r.lastOutcome));
        f.set("rc", playerNumber(r.lastChooser));
        f.set("r1", cardText(r.last1));
        f.set("r2", cardText(r.last2));
    }
    f.set("winner", playerNumber(r.winner));
    f.set("leaver", playerNumber(r.leaver));
    return f.encode();
}

MatchService::MatchService(MatchStore& store, Send send, Clock nowMs)
    : store_(store), send_(std::move(send)), now_(std::move(nowMs)) {}

// A room falls on the same shard each time within one process, so that shard's mutex guards both
// the room's held record and its watched deadline.
std::size_t MatchService::shardOf(std::string_view room) {
    return std::hash<std::string_view>{}(room) % kShards;
}

void MatchService::refuse(Refusal why) {
    ++refused_[static_cast<std::size_t>(why)];
}

std::int64_t MatchService::refused(Refusal why) const {
    return refused_[static_cast<std::size_t>(why)];
}

std::int64_t MatchService::refusedTotal() const {
    std::int64_t total = 0;
    for (const auto& n : refused_) total += n;
    return total;
}

// The shards are locked one after another, so the sum may mix slightly different moments when
// matches change meanwhile.
std::size_t MatchService::watched() const {
    std::size_t total = 0;
    for (Shard& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        total += shard.watched.size();
    }
    return total;
}

// The returned text is the reply to send. Play messages have none and give an empty text; their
// effect reaches the devices as views. Everything addressed to "lobby" goes to handleJoin, which
// turns away what is neither "quick" nor "host".
std::string MatchService::handle(std::string_view subject, std::string_view body) {
    const auto parts = roomSubject(subject);
    if (parts && (parts->second == "join" || parts->first == "lobby")) return handleJoin(subject, body);
    handlePlay(subject, body);
    return {};
}

// The version is tested before the other fields, so a device with another protocol is told
// "version" and not "malformed". The key agreement, the costliest check, comes last.
std::string MatchService::handleJoin(std::string_view subject, std::string_view body) {
    const std::optional<Fields> f = Fields::decode(body, kMaxClientMessage, 8);
    const auto parts = roomSubject(subject);
    if (!f || !parts) {
        refuse(Refusal::malformed);
        return errorReply("malformed");
    }
    if (f->number("v", kProtocolVersion, kProtocolVersion) == std::nullopt) {
        refuse(Refusal::version);
        Fields reply;
        reply.set("v", kProtocolVersion);
        reply.set("k", std::string("error"));
        reply.set("why", std::string("version"));
        return reply.encode();
    }
    std::string kind;
    std::string code;
    if (parts->first == "lobby" && (parts->second == "quick" || parts->second == "host")) {
        kind = parts->second;
    } else if (parts->second == "join") {
        // A typed code is brought to its normal form here, and the reply carries that form back.
        // Play messages must then use it exactly, since handlePlay does not normalise for them.
        const std::optional<std::string> normal = normalRoomCode(parts->first);
        if (!normal) {
            refuse(Refusal::unknownRoom);
            return errorReply("noroom");
        }
        kind = "join";
        code = *normal;
    } else {
        refuse(Refusal::malformed);
        return errorReply("malformed");
    }
    const std::string pub = f->text("pub").value_or("");
    const std::string inbox = f->text("inbox").value_or("");
    const auto point = fromBase64(pub, kPublicKeyBytes);
    // A point must be on the curve, or no key can be agreed with it.
    if (!plainInbox(inbox) || !point || point->size() != kPublicKeyBytes || !KeyPair().agree(*point, "check")) {
        refuse(Refusal::malformed);
        return errorReply("malformed");
    }
    return join(kind, code, pub, inbox);
}

// Makes a fresh key pair for this seat and derives the session key from it and the device's public
// key. The room code must be set before the call, because it is part of the key's binding text. On
// false the record is unchanged. With lastSeq at 0, the first message may carry number 1.
bool MatchService::seat(MatchRecord& record, Player player, std::span<const std::uint8_t> pub, const std::string& inbox,
                        std::vector<std::uint8_t>& servicePublic) {
    const KeyPair ours;
    const std::optional<SessionKey> key = ours.agree(pub, boundTo(record.room, player, "key"));
    if (!key) return false;
    Seat& s = record.seatOf(player);
    s.taken = true;
    s.key = *key;
    s.inbox = inbox;
    s.lastSeq = 0;
    s.deadlineMs = now_() + kSilenceLimitMs;
    servicePublic = ours.publicKey();
    return true;
}

// Works on the caller's copy, which still has to be written. The version rises even when the
// roster gives no piles, so both devices get a newer view that says notEnough.
void MatchService::deal(MatchRecord& record) {
    // Each match draws from a generator of its own, so matches on other threads share nothing.
    SmallRandom random = matchRandom();
    dealPiles(record.pile1, record.pile2, random);
    ++record.version;
    if (record.pile1.empty()) {
        record.phase = Phase::notEnough;
        return;
    }
    record.phase = Phase::playing;
    // Who begins is the service's lot; the devices' own settings do not count online.
    record.firstPlayer = drawFirstPlayer(random);
    record.turn = record.firstPlayer;
}

// Finds the match in memory, or in the store when `fresh` is set or memory has none. `read` tells
// the caller that the store was asked, so a refusal is final and not due to an old copy. The shard
// must be locked, and the pointer is good only until the room's entry is erased.
MatchService::Held* MatchService::hold(Shard& shard, const std::string& room, bool fresh, bool& read) {
    read = false;
    if (!fresh) {
        const auto found = shard.held.find(room);
        if (found != shard.held.end()) return &found->second;
    }
    read = true;
    const std::optional<MatchStore::Entry> entry = store_.get(roomKey(room));
    std::optional<MatchRecord> record = entry ? decodeRecord(entry->value) : std::nullopt;
    // A record that cannot be read, or that names another room than its key, counts as no match,
    // and what memory held for the room goes too.
    if (!record || record->room != room) {
        shard.held.erase(room);
        return nullptr;
    }
    Held& held = shard.held[room];
    held.record = std::move(*record);
    held.revision = entry->revision;
    return &held;
}

// The store accepts the record only if its revision is still the one held, so of two services
// writing at once one loses. On false the entry behind `held` is gone and the caller must call
// hold again. Pass a changed copy as `next`, not held.record itself, which the erase would
// destroy.
bool MatchService::write(Shard& shard, Held& held, const MatchRecord& next) {
    const std::uint64_t revision = store_.update(roomKey(next.room), encodeRecord(next), held.revision);
    if (revision == 0) {
        // Another service has the match now, or the store failed: read it again next time.
        shard.held.erase(next.room);
        return false;
    }
    held.record = next;
    held.revision = revision;
    return true;
}

bool MatchService::create(Shard& shard, const MatchRecord& record) {
    const std::uint64_t revision = store_.create(roomKey(record.room), encodeRecord(record));
    if (revision == 0) return false;
    shard.held[record.room] = Held{record, revision};
    return true;
}

// Frees the memory of a finished match and does nothing for one that waits or plays. Call it last,
// because it may destroy the Held entry the caller still points to. The record itself stays in the
// store.
void MatchService::release(Shard& shard, const std::string& room) {
    const auto found = shard.held.find(room);
    if (found != shard.held.end() && !inPlay(found->second.record.phase)) shard.held.erase(found);
}

std::size_t MatchService::held() const {
    std::size_t total = 0;
    for (Shard& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        total += shard.held.size();
    }
    return total;
}

std::string MatchService::join(const std::string& kind, const std::string& code, const std::string& pubText,
                               const std::string& inbox) {
    // handleJoin has already decoded this text and checked its length, so the value is there.
    // Another caller would have to do the same first.
    const std::vector<std::uint8_t> pub = *fromBase64(pubText, kPublicKeyBytes);
    const auto joined = [&](const MatchRecord& r, Player player, const std::vector<std::uint8_t>& servicePub) {
        Fields reply;
        reply.set("v", kProtocolVersion);
        reply.set("k", std::string("joined"));
        reply.set("room", r.room);
        reply.set("p", playerNumber(player));
        reply.set("pub", toBase64(servicePub));
        return reply.encode();
    };
    // A room that waits for its second player, and still may.
    const auto open = [&](const MatchRecord& r, bool quick) {
        // The kind must match, so a quick room cannot be entered by its code, nor a friend's room
        // through the lobby. A host whose deadline has passed is taken as gone, even if sweep has
        // not closed the room yet.
        return r.quick == quick && r.phase == Phase::waiting && r.seatOf(Player::one).deadlineMs >= now_();
    };
    // Takes seat 2 of a waiting room (its shard locked); false when the room changed meanwhile.
    const auto takeSecondSeat = [&](Shard& shard, Held& held, std::string& reply) {
        // Seating and dealing change a copy, so a failure leaves the held match as it was.
        MatchRecord r = held.record;
        std::vector<std::uint8_t> servicePub;
        if (!seat(r, Player::two, pub, inbox, servicePub)) {
            reply = errorReply("malformed");
            // True means that the reply is ready, here an error: another try with the same public
            // key would end the same way.
            return true;
        }
        deal(r);
        // The views go out only after the store has taken the deal. Sent earlier, they could show
        // cards of a deal that lost to another service's.
        if (!write(shard, held, r)) return false;
        watch(shard, r);
        sendViews(r);
        release(shard, r.room);
        reply = joined(r, Player::two, servicePub);
        return true;
    };
    // A new room with the joining player in seat 1, created in the store, held and watched.
    const auto openRoom = [&](bool quick, MatchRecord& r, std::vector<std::uint8_t>& servicePub) {
        // Each try draws a new code, because create fails when the code is already in the store.
        // The shard is locked in here and freed on return, so the caller must not hold a shard
        // lock, and may lock this room's shard afterwards.
        for (int attempt = 0; attempt < kStoreTries; ++attempt) {
            r = MatchRecord{};
            r.room = newRoomCode();
            r.quick = quick;
            // Starting at 1 makes a beat with "seen" 0, from a device that has no view yet, count
            // as behind and bring it one.
            r.version = 1;
            if (!seat(r, Player::one, pub, inbox, servicePub)) return false;
            Shard& shard = shardFor(r.room);
            std::lock_guard lock(shard.mutex);
            if (create(shard, r)) {
                watch(shard, r);
                return true;
            }
        }
        return false;
    };

    // A pass either answers or has lost a race. From the second pass on, a join by code reads the
    // room from the store.
    for (int attempt = 0; attempt < kStoreTries; ++attempt) {
        if (kind == "join") {
            Shard& shard = shardFor(code);
            std::lock_guard lock(shard.mutex);
            bool read = false;
            Held* held = hold(shard, code, attempt > 0, read);
            if (!held || !open(held->record, false)) {
                // What this service remembers of the room may be old: look in the store once.
                if (!read) continue;
                refuse(Refusal::unknownRoom);
                return errorReply("noroom");
            }
            std::string reply;
            if (takeSecondSeat(shard, *held, reply)) return reply;
            continue;
        }
        MatchRecord r;
        std::vector<std::uint8_t> servicePub;
        if (kind == "host") {
            if (!openRoom(false, r, servicePub)) return errorReply("busy");
            sendViews(r);
            return joined(r, Player::one, servicePub);
        }
        // Quick: join the room waiting in the lobby, or open one and wait in it. The lobby is
        // every service's, so it is always read from the store.
        const std::optional<MatchStore::Entry> lobby = store_.get(kLobbyKey);
        if (lobby && !lobby->value.empty()) {
            Shard& shard = shardFor(lobby->value);
            std::unique_lock lock(shard.mutex);
            bool read = false;
            Held* waiting = hold(shard, lobby->value, true, read);
            if (waiting && open(waiting->record, true)) {
                std::string reply;
                if (!takeSecondSeat(shard, *waiting, reply)) continue;
                // The room is settled in the store by now, so the shard need not stay locked while
                // the lobby is cleared.
                lock.unlock();
                // The result may be ignored. If the lobby changed meanwhile, the newer entry has
                // to stay; if the old code remains, the next quick player finds that room no
                // longer open and puts a new one in its place.
                store_.update(kLobbyKey, "", lobby->revision);
                return reply;
            }
        }
        if (!openRoom(true, r, servicePub)) return errorReply("busy");
        // Both calls give 0 when the lobby is no longer as it was read, so of two players opening
        // rooms at the same moment only one gets listed.
        const std::uint64_t put =
            lobby ? store_.update(kLobbyKey, r.room, lobby->revision) : store_.create(kLobbyKey, r.room);
        Shard& shard = shardFor(r.room);
        std::lock_guard lock(shard.mutex);
        if (put == 0) {
            // Another player opened a room at the same moment: close ours and join theirs.
            bool read = false;
            if (Held* ours = hold(shard, r.room, false, read)) {
                MatchRecord closed = ours->record;
                // The room is closed by its phase, so a later look at it finds it not open. No
                // view is sent: the device has had no reply about this room, and the next pass
                // finds it another.
                closed.phase = Phase::left;
                write(shard, *ours, closed);
            }
            release(shard, r.room);
            shard.watched.erase(r.room);
            continue;
        }
        sendViews(r);
        return joined(r, Player::one, servicePub);
    }
    return errorReply("busy");
}

// Nothing is answered to the sender; a refusal is just counted. The shard stays locked from
// reading the match to sending the views, so messages for one room are handled one at a time
// within this service.
void MatchService::handlePlay(std::string_view subject, std::string_view body) {
    const auto parts = roomSubject(subject);
    const std::optional<Fields> f = Fields::decode(body, kMaxClientMessage, 8);
    if (!parts || parts->second != "play" || !f) return refuse(Refusal::malformed);
    if (f->number("v", kProtocolVersion, kProtocolVersion) == std::nullopt) return refuse(Refusal::version);
    const std::optional<std::string> room = normalRoomCode(parts->first);
    const auto player = f->number("p", 1, 2);
    const auto box = fromBase64(f->text("box").value_or(""), kMaxBoxBytes);
    // The code must already be in normal form, as the join reply gave it.
    if (!room || *room != parts->first) return refuse(Refusal::unknownRoom);
    if (!player || !box) return refuse(Refusal::malformed);
    const Player p = playerNumbered(*player);
    Shard& shard = shardFor(*room);
    std::lock_guard lock(shard.mutex);

    for (int attempt = 0; attempt < kStoreTries; ++attempt) {
        bool read = false;
        Held* held = hold(shard, *room, attempt > 0, read);
        // A refusal judged by the match in memory is judged again by the store's: another
        // service may have moved the match on (a new round, the second seat taken).
        const auto refuseOrRetry = [&](Refusal why) {
            if (read) refuse(why);
            return read;
        };
        if (!held || !held->record.seatOf(p).taken) {
            if (refuseOrRetry(Refusal::unknownRoom)) return;
            continue;
        }
        // All changes go to this copy, and memory takes them over in write once the store has
        // accepted them.
        MatchRecord r = held->record;
        Seat& s = r.seatOf(p);
        const std::optional<std::string> text = openBox(s.key, boundTo(*room, p, "up"), *box);
        const std::optional<Fields> inner = text ? Fields::decode(*text, kMaxClientMessage, 8) : std::nullopt;
        // A seat's key and its newest message only ever come from the store's match, so the
        // match in memory judges these as well as the store's would.
        if (!inner) return refuse(Refusal::badSeal);
        const auto seq = inner->number("seq", 1, kMaxSeq);
        const std::string act = inner->text("act").value_or("");
        if (!seq) return refuse(Refusal::malformed);
        // Numbers must rise but may skip: after 7, both 6 and 7 are refused, while 8 or 12 is
        // taken. A message that arrives twice therefore counts once.
        if (*seq <= s.lastSeq) return refuse(Refusal::replayed);

        bool sendBoth = false;
        bool sendOwn = false;
        if (act == "choose") {
            const auto stat = inner->number("stat", 1, 6);
            const auto round = inner->number("round", 0, kMaxSeq);
            // The round number ties a choice to the card it was made for. If a choice for round 3
            // is sent again after that round was counted, r.rounds is 4 and the repeat is refused,
            // not played with the next card.
            if (!stat || !round || r.phase != Phase::playing || r.turn != p || *round != r.rounds) {
                if (refuseOrRetry(Refusal::notAllowed)) return;
                continue;
            }
            // Both top cards are copied before playRound changes the piles, since the views show
            // them afterwards. This relies on both piles having a card whenever the phase is
            // playing.
            r.last1 = r.pile1.front();
            r.last2 = r.pile2.front();
            r.lastChooser = p;
            r.lastStat = static_cast<std::int32_t>(*stat);
            const RoundPlayed played = playRound(r.pile1, r.pile2, r.turn, static_cast<StatKind>(*stat));
            r.lastOutcome = played.outcome;
            ++r.rounds;
            ++r.version;
            if (played.matchWinner != Player::none) {
                r.phase = Phase::over;
                r.winner = played.matchWinner;
            }
            sendBoth = true;
        } else if (act == "beat") {
            // A beat also mends a lost view: with "seen" 4 and version 5 the sender gets its view
            // again, with 5 it gets none. The phase is not asked, so a device that missed the end
            // of the match still learns of it.
            const auto seen = inner->number("seen", 0, kMaxSeq);
            if (!seen) return refuse(Refusal::malformed);
            sendOwn = *seen < r.version;
        } else if (act == "leave") {
            // Leaving is allowed while waiting too, which closes a room before anyone has come.
            if (!inPlay(r.phase)) {
                if (refuseOrRetry(Refusal::notAllowed)) return;
                continue;
            }
            r.phase = Phase::left;
            r.leaver = p;
            ++r.version;
            sendBoth = true;
        } else {
            return refuse(Refusal::malformed);
        }
        // Every accepted message, a beat included, renews the seat's deadline and is written to
        // the store, so another service taking over knows both the newest number and the deadline.
        // Refused messages have returned or retried before this and prolong nothing.
        s.lastSeq = *seq;
        s.deadlineMs = now_() + kSilenceLimitMs;
        // After a failed write `held` points to nothing, so the next pass fetches the match again
        // and judges the same message anew. If another service has already handled it, it is then
        // refused as replayed.
        if (!write(shard, *held, r)) continue;
        // Counted after the write, so a choice that needs several passes adds one round.
        if (act == "choose") ++rounds_;
        watch(shard, r);
        if (sendBoth) sendViews(r);
        if (sendOwn) sendView(r, p);
        release(shard, r.room);
        return;
    }
}

// Call this after each successful write, with the shard locked, so the watched deadline follows
// the record. The earlier deadline of the taken seats counts: 5000 and 8000 give 5000. A finished
// match is taken off the list.
void MatchService::watch(Shard& shard, const MatchRecord& r) {
    if (!inPlay(r.phase)) {
        shard.watched.erase(r.room);
        return;
    }
    std::int64_t earliest = kMaxTime;
    for (const Player p : {Player::one, Player::two}) {
        if (r.seatOf(p).taken) earliest = std::min(earliest, r.seatOf(p).deadlineMs);
    }
    shard.watched[r.room] = earliest;
}

void MatchService::sweep() {
    const std::int64_t now = now_();
    for (Shard& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        // The rooms due are collected first, because handling them erases and adds entries in the
        // very map this loop walks.
        std::vector<std::string> due;
        for (const auto& [room, deadline] : shard.watched) {
            if (deadline < now) due.push_back(room);
        }
        for (const std::string& room : due) {
            // Taken off the list before it is judged; watch puts the room back with its new
            // deadline if nobody proves silent.
            shard.watched.erase(room);
            // Judged by the match in memory first; when another service wrote it since, by the store's.
            for (int attempt = 0; attempt < 2; ++attempt) {
                bool read = false;
                Held* held = hold(shard, room, attempt > 0, read);
                if (!held) break;
                if (!inPlay(held->record.phase)) {
                    release(shard, room);
                    break;
                }
                MatchRecord r = held->record;
                Player silent = Player::none;
                for (const Player p : {Player::one, Player::two}) {
                    // When both players are silent, the later one in the loop, player 2, is named
                    // as the leaver.
                    if (r.seatOf(p).taken && r.seatOf(p).deadlineMs < now) silent = p;
                }
                if (silent == Player::none) {
                    // Reached when the store's record, read after a failed write, has later
                    // deadlines because another service heard from the players.
                    watch(shard, r);
                    break;
                }
                r.phase = Phase::left;
                r.leaver = silent;
                // The higher version lets a device that misses this view get it again with its
                // next beat.
                ++r.version;
                if (write(shard, *held, r)) {
                    sendViews(r);
                    release(shard, room);
                    break;
                }
            }
        }
    }
}

void MatchService::sendViews(const MatchRecord& r) {
    for (const Player p : {Player::one, Player::two}) sendView(r, p);
}

void MatchService::sendView(const MatchRecord& r, Player player) {
    const Seat& s = r.seatOf(player);
    // In a waiting room seat 2 has no inbox or key yet, so sendViews reaches just the first
    // player.
    if (!s.taken) return;
    Fields f;
    f.set("v", kProtocolVersion);
    // Sealed with the seat's own key and bound to "down", the counterpart of the "up" that
    // handlePlay opens with, so each player needs a separately sealed view.
    f.set("box", toBase64(seal(s.key, boundTo(r.room, player, "down"), viewText(r, player))));
    send_(s.inbox + ".view", f.encode());
}

}  // namespace kb::online
