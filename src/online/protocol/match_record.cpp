// A match as the store keeps it: the record's text, and its keys and seal made with the
// services' key.
#include "online/protocol/match_record.h"

#include <algorithm>
#include <limits>

#include "online/protocol/room_code.h"
#include "online/protocol/subjects.h"
#include "online/protocol/wire.h"

namespace kb::online {

namespace {

// Flattens a MatchRecord to named text fields and back, and seals that text for a store that sees
// neither tokens nor codes in its keys. On the way in, encodeRecord makes the text, matchKey or
// codeKey makes the entry's name, and sealValue seals the text to that name; openValue and
// decodeRecord undo this in reverse. Both ways need the same recordKey and the same protocol
// version. The field names and number ranges are a contract between encodeRecord and decodeRecord,
// so a change to one needs the other.
constexpr std::size_t kMaxRecordBytes = 1 << 20;

std::string keyText(const SessionKey& key) {
    return toBase64(key.bytes);
}

std::optional<SessionKey> keyFromText(std::string_view text) {
    const std::optional<std::vector<std::uint8_t>> bytes = fromBase64(text, 32);
    // Exactly 32 bytes: more would make the copy run past the key's array, fewer would leave part
    // of the key unset.
    if (!bytes || bytes->size() != 32) return std::nullopt;
    SessionKey key;
    std::copy(bytes->begin(), bytes->end(), key.bytes.begin());
    return key;
}

// For the key "lobby.quick" this gives "kb", the version number, then " store lobby.quick". With
// the version inside, a value sealed under one protocol version does not open under another.
std::string valueBinding(std::string_view key) {
    return "kb" + std::to_string(kProtocolVersion) + " store " + std::string(key);
}

// 128 bits of HKDF-SHA-256 of the services' key, as hexadecimal digits.
std::string hiddenName(const SessionKey& recordKey, std::string_view what) {
    // The same recordKey and `what` give the same name each time, so a service can find an entry
    // again from the token or code alone.
    const SessionKey name = keyFromSecret(
        std::string_view(reinterpret_cast<const char*>(recordKey.bytes.data()), recordKey.bytes.size()), what);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // Half of the 32 derived bytes make 32 digits, high four bits first: the byte 0xa7 becomes
    // "a7".
    for (std::size_t i = 0; i < 16; ++i) {
        text += kDigits[name.bytes[i] >> 4];
        text += kDigits[name.bytes[i] & 15];
    }
    return text;
}

}  // namespace

std::string matchKey(const SessionKey& recordKey, std::string_view token) {
    return "m." + hiddenName(recordKey, "match " + std::string(token));
}

// The code is taken as given, so it must already be in normalRoomCode's form: "abcd2345" and
// "ABCD2345" would lead to different entries.
std::string codeKey(const SessionKey& recordKey, std::string_view code) {
    return "code." + hiddenName(recordKey, "code " + std::string(code));
}

// Each call draws a new nonce, so the same text sealed twice gives different bytes; comparing
// stored values does not tell whether a record changed. Throws when sealing fails.
std::string sealValue(const SessionKey& recordKey, std::string_view key, std::string_view text) {
    const std::vector<std::uint8_t> box = seal(recordKey, valueBinding(key), text);
    return std::string(box.begin(), box.end());
}

// An empty text that was sealed comes back as an empty string, which is not the same as nothing.
std::optional<std::string> openValue(const SessionKey& recordKey, std::string_view key, std::string_view value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
    return openBox(recordKey, valueBinding(key), std::span(bytes, value.size()));
}

// Ranges are not checked here: a lastStat of 7 would be written, and decodeRecord would then
// refuse the whole record.
std::string encodeRecord(const MatchRecord& r) {
    Fields f;
    f.set("v", kProtocolVersion);
    f.set("id", r.id);
    f.set("room", r.room);
    f.set("holder", r.holder);
    // Enumerators are stored as their numbers, so reordering Phase or RoundOutcome changes what
    // existing records mean.
    f.set("phase", static_cast<std::int64_t>(r.phase));
    f.set("quick", r.quick ? 1 : 0);
    f.set("opened", r.openedMs);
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
    // Seats are indexed by player number, so seats[0] is not stored. A seat nobody has taken is
    // written in full too, because decodeRecord demands all five fields of both.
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

std::optional<MatchRecord> decodeRecord(std::string_view text) {
    const std::optional<Fields> f = Fields::decode(text, kMaxRecordBytes);
    // Lowest and highest allowed are the same number, so just this protocol version is read.
    if (!f || f->number("v", kProtocolVersion, kProtocolVersion) == std::nullopt) return std::nullopt;
    MatchRecord r;
    const auto id = f->text("id");
    const auto holder = f->text("holder");
    const auto room = f->text("room");
    const auto phase = f->number("phase", 1, 6);
    const auto quick = f->number("quick", 0, 1);
    const auto opened = f->number("opened", 0, kMaxTime);
    const auto version = f->number("version", 0, kMaxSeq);
    const auto turn = f->number("turn", 1, 2);
    const auto first = f->number("first", 1, 2);
    const auto pile1 = pileFromText(f->text("pile1").value_or("x"), kMaxRosterSize);
    const auto pile2 = pileFromText(f->text("pile2").value_or("x"), kMaxRosterSize);
    const auto rounds = f->number("rounds", 0, kMaxSeq);
    // 0 is let in for a record without a round yet, whose lastStat still has its starting value.
    const auto rs = f->number("rs", 0, 6);
    const auto ro = f->number("ro", 0, 4);
    const auto rc = f->number("rc", 0, 2);
    const auto r1 = cardFromText(f->text("r1").value_or(""));
    const auto r2 = cardFromText(f->text("r2").value_or(""));
    const auto winner = f->number("winner", 0, 2);
    const auto leaver = f->number("leaver", 0, 2);
    // This must come before the values are used below. The holder only has to be present, while
    // the id must be a token of the right length and alphabet. The room's code is tested but kept
    // as it was read.
    if (!id || !plainToken(*id) || !holder || !room || !normalRoomCode(*room) || !opened || !phase || !quick ||
        !version || !turn || !first || !pile1 || !pile2 || !rounds || !rs || !ro || !rc || !r1 || !r2 || !winner ||
        !leaver) {
        return std::nullopt;
    }
    r.id = *id;
    r.holder = *holder;
    r.room = *room;
    // The range 1 to 6 above matches Phase from waiting to expired; a new phase needs a wider
    // range there, or its records are refused.
    r.phase = static_cast<Phase>(*phase);
    r.quick = *quick == 1;
    r.openedMs = *opened;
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
    // One bad field in either seat drops the whole record, even though the rest is already filled
    // in.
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

}  // namespace kb::online
