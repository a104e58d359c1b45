// The match service: joins, the deal, rounds, heartbeats and leaving, with every message
// checked before it can change a match.
#include "online/service/match_service.h"

#include <algorithm>
#include <limits>

#include "online/protocol/device_messages.h"
#include "online/protocol/room_code.h"
#include "online/protocol/subjects.h"
#include "online/protocol/wire.h"
#include "online/service/round_rule.h"
#include "platform/platform.h"

namespace kb::online {

namespace {

// Counts the whole name, prefix included.
constexpr std::size_t kMaxInbox = 100;
// Measured after base64 is undone: 1024 bytes are 1368 letters, which leaves room in
// kMaxClientMessage for the other fields.
constexpr std::size_t kMaxBoxBytes = 1024;
// How often a request starts over when the store refuses a write because the match, code or lobby
// changed in between.
constexpr int kStoreTries = 5;

// An inbox a device may name: "_INBOX." and one token of letters, digits, '_' or '-'.
bool plainInbox(std::string_view inbox) {
    constexpr std::string_view prefix = kDeviceInboxPrefix;
    if (inbox.size() > kMaxInbox || !inbox.starts_with(prefix) || inbox.size() == prefix.size()) return false;
    // The service publishes to this name with ".view" added. A dot would move that to a deeper
    // subject, and '*' and '>' are wildcards in NATS, so none of them may pass.
    for (const char c : inbox.substr(prefix.size())) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The token of kb.m.<token>; nothing for any other subject.
std::optional<std::string> matchToken(std::string_view subject) {
    if (!subject.starts_with(kMatchSubjectPrefix)) return std::nullopt;
    const std::string_view token = subject.substr(kMatchSubjectPrefix.size());
    if (!plainToken(token)) return std::nullopt;
    return std::string(token);
}

// The phases in which a match can still change. The others are final: watch drops such a match and
// release removes it.
bool inPlay(Phase phase) {
    return phase == Phase::waiting || phase == Phase::playing;
}

}  // namespace

// Without a serviceId the service names itself with a random token, which is also its join subject
// and the holder it writes into records.
MatchService::MatchService(MatchStore& store, Send send, Clock nowMs, ServiceSetup setup)
    : store_(store),
      send_(std::move(send)),
      now_(std::move(nowMs)),
      id_(setup.serviceId.empty() ? newToken() : std::move(setup.serviceId)),
      hear_(std::move(setup.hold)),
      stopHearing_(std::move(setup.drop)),
      mostMatches_(setup.mostMatches),
      newRoomsPerSecond_(setup.newRoomsPerSecond) {
    // Services that share a store need the same recordKey, since record names and contents both
    // depend on it. With the random key made here, no other service, nor this one after a restart,
    // can read what was stored.
    if (setup.recordKey) {
        recordKey_ = *setup.recordKey;
    } else {
        randomBytes(recordKey_.bytes);
    }
}

// A token falls into the same shard throughout the life of the process, so that shard's mutex
// guards both its held record and its watched deadline.
std::size_t MatchService::shardOf(std::string_view token) {
    return std::hash<std::string_view>{}(token) % kShards;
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

// Locks one shard at a time, so the sum may mix moments when other threads are opening or ending
// matches.
std::size_t MatchService::watched() const {
    std::size_t total = 0;
    for (Shard& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        total += shard.watched.size();
    }
    return total;
}

// heldCount_ moves only when an entry is really added here or erased in forget. Changing
// shard.held directly would make roomAllowed judge by a wrong count. The shard must be locked.
MatchService::Held& MatchService::keep(Shard& shard, const std::string& token) {
    const auto [at, added] = shard.held.try_emplace(token);
    if (added) ++heldCount_;
    return at->second;
}

void MatchService::forget(Shard& shard, const std::string& token) {
    if (shard.held.erase(token) != 0) --heldCount_;
}

// Two limits: the number of matches held, then a bucket that refills with time. The count comes
// first, so a full service spends nothing from the bucket. Either refusal adds to busy_.
bool MatchService::roomAllowed() {
    bool allowed = heldCount_ < mostMatches_;
    if (allowed) {
        std::lock_guard lock(rateMutex_);
        const std::int64_t now = now_();
        // A negative time means no room was asked for yet, and the bucket starts full.
        if (tokensAtMs_ < 0) {
            roomTokens_ = newRoomsPerSecond_;
        } else {
            // The bucket holds at most one second's worth. At 5 rooms per second, 200 ms add one
            // token, and after a long quiet time five rooms can open at once, not more.
            roomTokens_ = std::min(newRoomsPerSecond_,
                                   roomTokens_ + newRoomsPerSecond_ * static_cast<double>(now - tokensAtMs_) / 1000.0);
        }
        tokensAtMs_ = now;
        allowed = roomTokens_ >= 1;
        if (allowed) roomTokens_ -= 1;
    }
    if (!allowed) ++busy_;
    return allowed;
}

// The text returned is the answer to the request. Play messages give an empty one: their effect
// reaches the devices as views, and refusals there are merely counted.
std::string MatchService::handle(std::string_view subject, std::string_view body) {
    if (subject == kHelloSubject) return handleHello(body);
    if (subject == serviceSubject(id_)) return handleJoin(body);
    if (subject == kResumeSubject) return handleResume(body);
    handlePlay(subject, body);
    return {};
}

// Gives the fields, or nothing with the ready answer in `refused`. At most 8 fields are read, and
// the version is checked before any other field is used.
std::optional<Fields> MatchService::readRequest(std::string_view body, std::string& refused) {
    std::optional<Fields> f = Fields::decode(body, kMaxClientMessage, 8);
    if (!f) {
        refuse(Refusal::malformed);
        refused = errorReply("malformed");
        return std::nullopt;
    }
    if (f->number("v", kProtocolVersion, kProtocolVersion) == std::nullopt) {
        refuse(Refusal::version);
        refused = errorReply("version");
        return std::nullopt;
    }
    return f;
}

std::string MatchService::handleHello(std::string_view body) {
    std::string refused;
    const std::optional<Fields> f = readRequest(body, refused);
    if (!f) return refused;
    Fields reply;
    reply.set("v", kProtocolVersion);
    reply.set("k", std::string("hello"));
    // The join has to go to this service's own subject, because its box is sealed to the key in
    // "pub" and another service of the queue could not open it.
    reply.set("to", serviceSubject(id_));
    reply.set("pub", toBase64(keys_.publicKey()));
    return reply.encode();
}

std::string MatchService::handleJoin(std::string_view body) {
    std::string refused;
    const std::optional<Fields> f = readRequest(body, refused);
    if (!f) return refused;
    // A missing field reads as empty text, which decodes to no bytes. The size check below then
    // refuses it before agree is called.
    const auto point = fromBase64(f->text("pub").value_or(""), kPublicKeyBytes);
    const auto box = fromBase64(f->text("box").value_or(""), kMaxBoxBytes);
    // A point must be on the curve, or no key can be agreed with it.
    const std::optional<SessionKey> joinKey =
        point && point->size() == kPublicKeyBytes ? keys_.agree(*point, kJoinContext) : std::nullopt;
    if (!joinKey || !box) {
        refuse(Refusal::malformed);
        return errorReply("malformed");
    }
    // A box that does not open and one that opens to something other than fields count alike as
    // badSeal.
    const std::optional<std::string> text = openBox(*joinKey, kJoinContext, *box);
    const std::optional<Fields> inner = text ? Fields::decode(*text, kMaxClientMessage, 8) : std::nullopt;
    if (!inner) {
        refuse(Refusal::badSeal);
        return errorReply("malformed");
    }
    const std::string kind = inner->text("kind").value_or("");
    const std::string inbox = inner->text("inbox").value_or("");
    std::string code;
    if (kind == "join") {
        // Brings the typed code to the form newRoomCode makes, since codeKey has to name the same
        // store entry the host created. A code that cannot be one is answered like a room that
        // does not exist.
        const std::optional<std::string> normal = normalRoomCode(inner->text("code").value_or(""));
        if (!normal) {
            refuse(Refusal::unknownRoom);
            return errorReply("noroom");
        }
        code = *normal;
    }
    if ((kind != "quick" && kind != "host" && kind != "join") || !plainInbox(inbox)) {
        refuse(Refusal::malformed);
        return errorReply("malformed");
    }
    return join(kind, code, *point, inbox, *joinKey);
}

// Fills a seat from the device's public key. The key is bound to room and player, so the two
// seats, and the same device in another room, get different ones. On failure the record is
// untouched.
bool MatchService::seat(MatchRecord& record, Player player, std::span<const std::uint8_t> pub,
                        const std::string& inbox) {
    const std::optional<SessionKey> key = keys_.agree(pub, boundTo(record.room, player, "key"));
    if (!key) return false;
    Seat& s = record.seatOf(player);
    s.taken = true;
    s.key = *key;
    s.inbox = inbox;
    // Sequence numbers are read from 1 up, so the first message of a new seat is above this.
    s.lastSeq = 0;
    s.deadlineMs = now_() + kSilenceLimitMs;
    return true;
}

void MatchService::deal(MatchRecord& record) {
    // Each match draws from a generator of its own, so matches on other threads share nothing.
    SmallRandom random = matchRandom();
    dealPiles(record.pile1, record.pile2, random);
    // Raised even when there are too few cards, so that the view telling so counts as newer than
    // the one before.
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

// Finds the match in memory or reads it from the store; `fresh` skips memory. `read` tells the
// caller whether the store was asked, and so whether a refusal is final or worth a second look.
// The pointer is good until forget erases the entry, which a failed write does. The shard must be
// locked.
MatchService::Held* MatchService::hold(Shard& shard, const std::string& token, bool fresh, bool& read) {
    read = false;
    if (!fresh) {
        const auto found = shard.held.find(token);
        if (found != shard.held.end()) return &found->second;
    }
    read = true;
    const std::string key = matchKey(recordKey_, token);
    const std::optional<MatchStore::Entry> entry = store_.get(key);
    const std::optional<std::string> text = entry ? openValue(recordKey_, key, entry->value) : std::nullopt;
    std::optional<MatchRecord> record = text ? decodeRecord(*text) : std::nullopt;
    // The record must also name the token it was asked for. If anything fails, the remembered copy
    // goes too, so that old state is not used again.
    if (!record || record->id != token) {
        forget(shard, token);
        return nullptr;
    }
    Held& held = keep(shard, token);
    held.record = std::move(*record);
    held.revision = entry->revision;
    return &held;
}

// Stores `next` only if the store still has the revision this service last saw, so two services
// cannot both move a match on from the same state. Memory changes after the store has accepted. On
// false the entry behind `held` is gone and must not be touched.
bool MatchService::write(Shard& shard, Held& held, MatchRecord next) {
    next.holder = id_;
    const std::string key = matchKey(recordKey_, next.id);
    const std::uint64_t revision = store_.update(key, sealValue(recordKey_, key, encodeRecord(next)), held.revision);
    if (revision == 0) {
        // Another service has the match now, or the store failed: read it again next time.
        forget(shard, next.id);
        return false;
    }
    // Taken before the record is replaced, which would hide the old holder. A match taken over
    // from another service has to be listened to from now on; one already ours is being heard.
    const bool heard = held.record.holder == id_;
    held.record = std::move(next);
    held.revision = revision;
    if (!heard && hear_) hear_(held.record.id);
    return true;
}

bool MatchService::create(Shard& shard, MatchRecord record) {
    record.holder = id_;
    const std::string key = matchKey(recordKey_, record.id);
    const std::uint64_t revision = store_.create(key, sealValue(recordKey_, key, encodeRecord(record)));
    if (revision == 0) return false;
    // Copied first, because the record is moved away in the next line.
    const std::string token = record.id;
    keep(shard, token) = Held{std::move(record), revision};
    if (hear_) hear_(token);
    return true;
}

// Does nothing for a match in play, so callers may call it after any change. It frees the record,
// so views and answers have to be made before it.
void MatchService::release(Shard& shard, const std::string& token) {
    const auto found = shard.held.find(token);
    if (found == shard.held.end() || inPlay(found->second.record.phase)) return;
    const bool heard = found->second.record.holder == id_;
    // A quick room was never stored under its code, so there is no code entry to remove.
    const std::string code = found->second.record.quick ? std::string() : found->second.record.room;
    forget(shard, token);
    shard.watched.erase(token);
    if (heard && stopHearing_) stopHearing_(token);
    // An ended match is nobody's business any more: the store keeps only matches in play.
    if (heard) {
        store_.remove(matchKey(recordKey_, token));
        if (!code.empty()) store_.remove(codeKey(recordKey_, code));
    }
}

// For a match another service has taken: this one stops hearing and watching it but leaves the
// store alone, since the record there is the new holder's.
void MatchService::giveUp(Shard& shard, const std::string& token) {
    forget(shard, token);
    shard.watched.erase(token);
    ++givenUp_;
    if (stopHearing_) stopHearing_(token);
}

std::string MatchService::join(const std::string& kind, const std::string& code, std::span<const std::uint8_t> pub,
                               const std::string& inbox, const SessionKey& joinKey) {
    // Sealed with the join's own key, not the seat's: the seat's key depends on room and player
    // number, which the device learns from this box.
    const auto joined = [&](const MatchRecord& r, Player player) {
        Fields inner;
        inner.set("room", r.room);
        inner.set("p", playerNumber(player));
        inner.set("match", r.id);
        Fields reply;
        reply.set("v", kProtocolVersion);
        reply.set("k", std::string("joined"));
        reply.set("box", toBase64(seal(joinKey, kJoinedBinding, inner.encode())));
        return reply.encode();
    };
    // A room that waits for its second player, and still may.
    const auto open = [&](const MatchRecord& r, bool quick) {
        return r.quick == quick && r.phase == Phase::waiting && r.seatOf(Player::one).deadlineMs >= now_();
    };
    // Takes seat 2 of a waiting room (its shard locked); false when the room changed meanwhile.
    const auto takeSecondSeat = [&](Shard& shard, Held& held, std::string& reply) {
        // Works on a copy, so a failed seat or write leaves the held match as it was.
        MatchRecord r = held.record;
        if (!seat(r, Player::two, pub, inbox)) {
            reply = errorReply("malformed");
            // True means that `reply` is final, even when it is an error; false asks the caller to
            // try again with the store's state.
            return true;
        }
        // The host's service may have gone quiet; the joining player's hears the match now.
        r.seatOf(Player::one).deadlineMs = std::max(r.seatOf(Player::one).deadlineMs, now_() + kSilenceLimitMs);
        deal(r);
        if (!write(shard, held, r)) return false;
        watch(shard, held.record);
        sendViews(held.record);
        reply = joined(held.record, Player::two);
        release(shard, r.id);
        return true;
    };
    // The token of the match stored under `key` (a hosted room's code, the lobby).
    const auto tokenAt = [&](const std::string& key, const MatchStore::Entry& entry) {
        const std::optional<std::string> token = openValue(recordKey_, key, entry.value);
        return token && plainToken(*token) ? *token : std::string();
    };
    // A new room with the joining player in seat 1, created in the store, held and watched;
    // a hosted one also under its code.
    const auto openRoom = [&](bool quick, MatchRecord& r) {
        if (!roomAllowed()) return false;
        for (int attempt = 0; attempt < kStoreTries; ++attempt) {
            r = MatchRecord{};
            r.id = newToken();
            r.room = newRoomCode();
            r.quick = quick;
            r.openedMs = now_();
            r.version = 1;
            if (!seat(r, Player::one, pub, inbox)) return false;
            const std::string codeName = quick ? std::string() : codeKey(recordKey_, r.room);
            // The code is claimed before the match is created. Zero means it was not stored, for
            // one because another room has that code, and the next attempt draws a new token and a
            // new code.
            if (!quick && store_.create(codeName, sealValue(recordKey_, codeName, r.id)) == 0) continue;
            Shard& shard = shardFor(r.id);
            std::lock_guard lock(shard.mutex);
            if (create(shard, r)) {
                watch(shard, r);
                return true;
            }
        }
        return false;
    };

    // A failed write ends one round of this loop, and the next starts from the store. No shard is
    // locked when a round begins, so openRoom can lock the shard of its new token.
    for (int attempt = 0; attempt < kStoreTries; ++attempt) {
        if (kind == "join") {
            const std::string key = codeKey(recordKey_, code);
            const std::optional<MatchStore::Entry> entry = store_.get(key);
            const std::string token = entry ? tokenAt(key, *entry) : std::string();
            // No such code, or an entry that cannot be read: leaves the loop for the "noroom"
            // answer below it.
            if (token.empty()) break;
            Shard& shard = shardFor(token);
            std::lock_guard lock(shard.mutex);
            bool read = false;
            // The first attempt may use the match in memory; later ones read the store, since what
            // memory said has failed once.
            Held* held = hold(shard, token, attempt > 0, read);
            if (!held || !open(held->record, false)) {
                // What this service remembers of the room may be old: look in the store once.
                if (!read) continue;
                break;
            }
            std::string reply;
            if (takeSecondSeat(shard, *held, reply)) return reply;
            continue;
        }
        MatchRecord r;
        if (kind == "host") {
            if (!openRoom(false, r)) return errorReply("busy");
            // Seat 2 is still empty and sendView skips it, so this reaches the host alone.
            sendViews(r);
            return joined(r, Player::one);
        }
        // Quick: join the room waiting in the lobby, or open one and wait in it. The lobby is
        // every service's, so it is always read from the store.
        const std::optional<MatchStore::Entry> lobby = store_.get(kLobbyKey);
        const std::string waitingToken = lobby ? tokenAt(kLobbyKey, *lobby) : std::string();
        if (!waitingToken.empty()) {
            Shard& shard = shardFor(waitingToken);
            std::unique_lock lock(shard.mutex);
            bool read = false;
            Held* waiting = hold(shard, waitingToken, true, read);
            if (waiting && open(waiting->record, true)) {
                std::string reply;
                if (!takeSecondSeat(shard, *waiting, reply)) continue;
                lock.unlock();
                // Empties the lobby if it still holds what was read above. If another player has
                // put a room there since, the revision differs and that room stays. Should the old
                // token remain, the next quick player finds that room no longer open and opens
                // one.
                store_.update(kLobbyKey, sealValue(recordKey_, kLobbyKey, ""), lobby->revision);
                return reply;
            }
        }
        if (!openRoom(true, r)) return errorReply("busy");
        const std::string lobbyValue = sealValue(recordKey_, kLobbyKey, r.id);
        // Replaces an entry that is empty or names a room no longer open. Of two players who saw
        // the same revision one succeeds, and the other gets 0.
        const std::uint64_t put =
            lobby ? store_.update(kLobbyKey, lobbyValue, lobby->revision) : store_.create(kLobbyKey, lobbyValue);
        Shard& shard = shardFor(r.id);
        std::lock_guard lock(shard.mutex);
        if (put == 0) {
            // Another player opened a room at the same moment: close ours and join theirs.
            bool read = false;
            if (Held* ours = hold(shard, r.id, false, read)) {
                MatchRecord closed = ours->record;
                // A waiting room counts as in play and release would leave it alone, so it is
                // ended first.
                closed.phase = Phase::left;
                write(shard, *ours, closed);
            }
            release(shard, r.id);
            continue;
        }
        sendViews(r);
        return joined(r, Player::one);
    }
    if (kind == "join") {
        refuse(Refusal::unknownRoom);
        return errorReply("noroom");
    }
    // Reached when a quick player lost the race in each of the attempts.
    return errorReply("busy");
}

// A device whose service is gone proves with its seat's key that it belongs to the match, and this
// service then takes the match over by writing itself in as holder.
std::string MatchService::handleResume(std::string_view body) {
    std::string refused;
    const std::optional<Fields> f = readRequest(body, refused);
    if (!f) return refused;
    const std::string token = f->text("match").value_or("");
    const auto player = f->number("p", 1, 2);
    const auto box = fromBase64(f->text("box").value_or(""), kMaxBoxBytes);
    if (!plainToken(token) || !player || !box) {
        refuse(Refusal::malformed);
        return errorReply("malformed");
    }
    const Player p = playerNumbered(*player);
    Shard& shard = shardFor(token);
    std::lock_guard lock(shard.mutex);
    for (int attempt = 0; attempt < kStoreTries; ++attempt) {
        bool read = false;
        // Always the store's: the device says its service is gone, and that may be us of old.
        Held* held = hold(shard, token, true, read);
        if (!held || !held->record.seatOf(p).taken || !inPlay(held->record.phase)) {
            refuse(Refusal::unknownRoom);
            return errorReply("noroom");
        }
        MatchRecord r = held->record;
        Seat& s = r.seatOf(p);
        const std::optional<std::string> text = openBox(s.key, boundTo(r.room, p, "up"), *box);
        const std::optional<Fields> inner = text ? Fields::decode(*text, kMaxClientMessage, 8) : std::nullopt;
        if (!inner) {
            refuse(Refusal::badSeal);
            // Answered like an unknown match; the two differ in the counts alone.
            return errorReply("noroom");
        }
        const auto seq = inner->number("seq", 1, kMaxSeq);
        if (!seq || inner->text("act") != "resume") {
            refuse(Refusal::malformed);
            return errorReply("malformed");
        }
        // The number is stored with the takeover, so the same resume message sent again is refused
        // here.
        if (*seq <= s.lastSeq) {
            refuse(Refusal::replayed);
            return errorReply("noroom");
        }
        s.lastSeq = *seq;
        // The silence of the devices was the old service's to judge; it starts again here.
        for (const Player q : {Player::one, Player::two}) {
            if (r.seatOf(q).taken) r.seatOf(q).deadlineMs = now_() + kSilenceLimitMs;
        }
        // This makes the service the holder and, if the match was another's, starts hearing its
        // subject. If it fails, the next attempt reads the match again and repeats the checks.
        if (!write(shard, *held, r)) continue;
        watch(shard, held->record);
        sendViews(held->record);
        Fields reply;
        reply.set("v", kProtocolVersion);
        reply.set("k", std::string("resumed"));
        return reply.encode();
    }
    return errorReply("busy");
}

void MatchService::handlePlay(std::string_view subject, std::string_view body) {
    const std::optional<std::string> token = matchToken(subject);
    const std::optional<Fields> f = Fields::decode(body, kMaxClientMessage, 8);
    if (!token || !f) return refuse(Refusal::malformed);
    if (f->number("v", kProtocolVersion, kProtocolVersion) == std::nullopt) return refuse(Refusal::version);
    const auto player = f->number("p", 1, 2);
    const auto box = fromBase64(f->text("box").value_or(""), kMaxBoxBytes);
    if (!player || !box) return refuse(Refusal::malformed);
    const Player p = playerNumbered(*player);
    Shard& shard = shardFor(*token);
    std::lock_guard lock(shard.mutex);

    for (int attempt = 0; attempt < kStoreTries; ++attempt) {
        bool read = false;
        // Memory serves the first attempt, so an ordinary message costs no read of the store.
        Held* held = hold(shard, *token, attempt > 0, read);
        // Another service holds the match now and hears this message too.
        if (held && read && held->record.holder != id_) return giveUp(shard, *token);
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
        MatchRecord& now = held->record;
        const Seat& seat = now.seatOf(p);
        const std::optional<std::string> text = openBox(seat.key, boundTo(now.room, p, "up"), *box);
        const std::optional<Fields> inner = text ? Fields::decode(*text, kMaxClientMessage, 8) : std::nullopt;
        // A seat's key only ever comes from the store's match, so the match in memory judges
        // the seal as well as the store's would.
        if (!inner) return refuse(Refusal::badSeal);
        const auto seq = inner->number("seq", 1, kMaxSeq);
        const std::string act = inner->text("act").value_or("");
        if (!seq) return refuse(Refusal::malformed);
        // Numbers must rise but may skip: after 7, another 7 is refused and 12 is taken.
        if (*seq <= seat.lastSeq) return refuse(Refusal::replayed);

        if (act == "beat") {
            const auto seen = inner->number("seen", 0, kMaxSeq);
            if (!seen) return refuse(Refusal::malformed);
            // Liveness is this service's alone: kept in memory, never written.
            Seat& s = now.seatOf(p);
            s.lastSeq = *seq;
            s.deadlineMs = now_() + kSilenceLimitMs;
            watch(shard, now);
            // Repairs a lost view: a device that has seen version 4 of a match at version 5 is
            // sent the current one again. An up-to-date device gets nothing.
            if (*seen < now.version) sendView(now, p);
            return;
        }
        MatchRecord r = now;
        if (act == "choose") {
            const auto stat = inner->number("stat", 1, 6);
            const auto round = inner->number("round", 0, kMaxSeq);
            // The round number ties the choice to what the player saw. With 4 rounds played it
            // must be 4, so a late choice for round 3 is not applied to the next cards, even if it
            // is the same player's turn.
            if (!stat || !round || r.phase != Phase::playing || r.turn != p || *round != r.rounds) {
                if (refuseOrRetry(Refusal::notAllowed)) return;
                continue;
            }
            // The two top cards are kept before playRound moves them, so that the views can still
            // show what was compared.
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
        } else if (act == "leave") {
            if (!inPlay(r.phase)) {
                if (refuseOrRetry(Refusal::notAllowed)) return;
                continue;
            }
            r.phase = Phase::left;
            r.leaver = p;
            ++r.version;
        } else {
            return refuse(Refusal::malformed);
        }
        Seat& s = r.seatOf(p);
        s.lastSeq = *seq;
        s.deadlineMs = now_() + kSilenceLimitMs;
        if (!write(shard, *held, r)) continue;
        // Counted after the write, so a round that was tried again counts once.
        if (act == "choose") ++rounds_;
        watch(shard, held->record);
        sendViews(held->record);
        // Last, because it frees the held record the views were made from. While the match is in
        // play it does nothing.
        release(shard, *token);
        return;
    }
}

// Notes the earliest time at which sweep must look at the match again. It has to follow any change
// of a deadline or phase, or sweep goes by the old time.
void MatchService::watch(Shard& shard, const MatchRecord& r) {
    if (!inPlay(r.phase)) {
        shard.watched.erase(r.id);
        return;
    }
    // A waiting room also ends by its age. If it may wait until 600 but its host falls silent at
    // 90, 90 is noted. In a match being played the silence of the players alone counts.
    std::int64_t earliest = r.phase == Phase::waiting ? r.openedMs + kWaitingLimitMs : kMaxTime;
    for (const Player p : {Player::one, Player::two}) {
        if (r.seatOf(p).taken) earliest = std::min(earliest, r.seatOf(p).deadlineMs);
    }
    shard.watched[r.id] = earliest;
}

// Ends matches whose players went silent and rooms that waited too long. The noted time merely
// picks candidates; the record itself decides.
void MatchService::sweep() {
    const std::int64_t now = now_();
    for (Shard& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        // Collected first, since the loop below erases from and adds to the map being walked here.
        std::vector<std::string> due;
        for (const auto& [token, deadline] : shard.watched) {
            if (deadline < now) due.push_back(token);
        }
        for (const std::string& token : due) {
            shard.watched.erase(token);
            // Judged by the match in memory first; when another service wrote it since, by the store's.
            for (int attempt = 0; attempt < 2; ++attempt) {
                bool read = false;
                Held* held = hold(shard, token, attempt > 0, read);
                if (!held) break;
                if (read && held->record.holder != id_) {
                    giveUp(shard, token);
                    break;
                }
                if (!inPlay(held->record.phase)) {
                    release(shard, token);
                    break;
                }
                MatchRecord r = held->record;
                Player silent = Player::none;
                for (const Player p : {Player::one, Player::two}) {
                    // When both players are past their deadline, the second is the one named as
                    // leaver.
                    if (r.seatOf(p).taken && r.seatOf(p).deadlineMs < now) silent = p;
                }
                const bool expired = r.phase == Phase::waiting && r.openedMs + kWaitingLimitMs < now;
                if (silent == Player::none && !expired) {
                    // Not due after all: the deadline goes back in, as it was erased above.
                    watch(shard, r);
                    break;
                }
                // Silence goes before age, so a room whose host has gone ends as left, not as
                // expired.
                if (silent != Player::none) {
                    r.phase = Phase::left;
                    r.leaver = silent;
                } else {
                    r.phase = Phase::expired;
                }
                ++r.version;
                if (write(shard, *held, r)) {
                    sendViews(held->record);
                    release(shard, token);
                    break;
                }
            }
        }
    }
}

void MatchService::sendViews(const MatchRecord& r) {
    for (const Player p : {Player::one, Player::two}) sendView(r, p);
}

// Tells a seated player how the match stands, sealed with that seat's key. The binding says "down"
// where the devices' messages say "up", so a box of one direction does not open as one of the
// other.
void MatchService::sendView(const MatchRecord& r, Player player) {
    const Seat& s = r.seatOf(player);
    if (!s.taken) return;
    Fields f;
    f.set("v", kProtocolVersion);
    f.set("box", toBase64(seal(s.key, boundTo(r.room, player, "down"), viewText(r, player))));
    send_(viewSubject(s.inbox), f.encode());
}

}  // namespace kb::online
