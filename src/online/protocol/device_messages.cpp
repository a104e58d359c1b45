// The messages between a device and the match services: what a join sends and gets back, a
// view written and opened, an act sealed.
#include "online/protocol/device_messages.h"

#include <utility>

#include "online/protocol/room_code.h"
#include "online/protocol/subjects.h"
#include "online/protocol/wire.h"

namespace kb::online {

namespace {

// Builds and reads the text that devices and match services exchange, as named fields, with the
// private part sealed in a "box" field. A device reads a hello for the service's public key, seals
// a join with a key agreed from it, and gets room, player and token back. From those it derives
// the match key, which then seals its acts and resumes and opens its views. Both ends must build
// the same binding string for a box to open. Readers return a default or empty result on bad
// input.
constexpr std::size_t kMaxViewBytes = 8192;

// An answer of a service that speaks another version of the protocol, or says so.
bool otherVersion(const Fields& f) {
    // The range has equal ends, so only our own version number passes. The reason is tested as
    // well because errorReply puts a version number in each refusal, and that number alone may
    // look right.
    return f.text("why") == "version" || f.number("v", kProtocolVersion, kProtocolVersion) == std::nullopt;
}

}  // namespace

// Seal and open must pass the same three values. For player one, "up" ends in "up <room> 1" and
// "down" in "down <room> 1", so a box made for one direction, room or player does not open as
// another. The text is also the context for deriving the match key, so changing its format breaks
// every device not changed with it.
std::string boundTo(std::string_view room, Player player, std::string_view direction) {
    return "kb" + std::to_string(kProtocolVersion) + " " + std::string(direction) + " " + std::string(room) + " " +
           std::to_string(playerNumber(player));
}

std::string errorReply(const std::string& why) {
    Fields reply;
    reply.set("v", kProtocolVersion);
    reply.set("k", std::string("error"));
    reply.set("why", why);
    return reply.encode();
}

// Both pile sizes go out, but only the player's own top card. With piles of 12 and 18, player two
// gets you=2, c1=12, c2=18 and the front of pile2: c1 and c2 go by player number, not own and
// opponent.
std::string viewText(const MatchRecord& r, Player player) {
    Fields f;
    f.set("v", kProtocolVersion);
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
    // Before the first round there is no last round to tell, so these five fields are left out;
    // viewFromText asks for them by the same test.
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

// All or nothing: one missing or out-of-range field rejects the whole view, so the casts below
// only see checked numbers. A field added to viewText as required here makes views without it
// unreadable.
std::optional<View> viewFromText(std::string_view text) {
    const std::optional<Fields> f = Fields::decode(text, kMaxViewBytes, 32);
    if (!f || f->number("v", kProtocolVersion, kProtocolVersion) == std::nullopt) return std::nullopt;
    View v;
    const auto seq = f->number("seq", 0, kMaxSeq);
    const auto you = f->number("you", 1, 2);
    const auto phase = f->number("phase", 1, 6);
    const auto turn = f->number("turn", 1, 2);
    const auto first = f->number("first", 1, 2);
    const auto c1 = f->number("c1", 0, 2 * kMaxRosterSize);
    const auto c2 = f->number("c2", 0, 2 * kMaxRosterSize);
    const auto rounds = f->number("rounds", 0, kMaxSeq);
    // Winner and leaver may be 0, for nobody, while turn and first must name player 1 or 2.
    const auto winner = f->number("winner", 0, 2);
    const auto leaver = f->number("leaver", 0, 2);
    if (!seq || !you || !phase || !turn || !first || !c1 || !c2 || !rounds || !winner || !leaver) return std::nullopt;
    v.seq = *seq;
    v.you = playerNumbered(*you);
    v.phase = static_cast<Phase>(*phase);
    v.turn = playerNumbered(*turn);
    v.firstPlayer = playerNumbered(*first);
    v.cards1 = static_cast<std::int32_t>(*c1);
    v.cards2 = static_cast<std::int32_t>(*c2);
    v.rounds = *rounds;
    v.winner = playerNumbered(*winner);
    v.leaver = playerNumbered(*leaver);
    if (f->has("card")) {
        v.card = cardFromText(*f->text("card"));
        if (!v.card) return std::nullopt;
    }
    // A card is optional in other phases, but a player in play must have one to choose a stat
    // from.
    if (v.phase == Phase::playing && !v.card) return std::nullopt;
    if (v.rounds > 0) {
        const auto rs = f->number("rs", 1, 6);
        const auto ro = f->number("ro", 1, 4);
        const auto rc = f->number("rc", 1, 2);
        const auto r1 = cardFromText(f->text("r1").value_or(""));
        const auto r2 = cardFromText(f->text("r2").value_or(""));
        if (!rs || !ro || !rc || !r1 || !r2) return std::nullopt;
        v.lastStat = static_cast<std::int32_t>(*rs);
        v.lastOutcome = static_cast<RoundOutcome>(*ro);
        v.lastChooser = playerNumbered(*rc);
        v.last1 = *r1;
        v.last2 = *r2;
    }
    return v;
}

std::string helloRequest() {
    Fields request;
    request.set("v", kProtocolVersion);
    return request.encode();
}

Hello readHello(std::string_view text) {
    Hello hello;
    const std::optional<Fields> f = Fields::decode(text, kMaxClientMessage, 8);
    if (!f) return hello;
    // Tested before the other fields, so a service of another version is reported as a mismatch
    // even when the rest of its hello has a different shape.
    if (otherVersion(*f)) {
        hello.result = JoinResult::versionMismatch;
        return hello;
    }
    const std::string to = f->text("to").value_or("");
    const auto pub = fromBase64(f->text("pub").value_or(""), kPublicKeyBytes);
    // The size given to fromBase64 is only an upper bound, so a shorter key has to be turned away
    // by the exact comparison.
    if (f->text("k") != "hello" || !to.starts_with(kServiceSubjectPrefix) ||
        !plainToken(std::string_view(to).substr(kServiceSubjectPrefix.size())) || !pub ||
        pub->size() != kPublicKeyBytes) {
        return hello;
    }
    hello.result = JoinResult::joined;
    hello.to = to;
    hello.servicePub = *pub;
    return hello;
}

std::optional<std::string> joinRequest(const KeyPair& keys, std::span<const std::uint8_t> servicePub,
                                       const std::string& kind, const std::string& code, const std::string& inbox) {
    Fields inner;
    inner.set("kind", kind);
    inner.set("inbox", inbox);
    // Only this kind carries a code, in normal form; for other kinds the argument is ignored.
    if (kind == "join") {
        const std::optional<std::string> normal = normalRoomCode(code);
        if (!normal) return std::nullopt;
        inner.set("code", *normal);
    }
    const std::optional<SessionKey> joinKey = keys.agree(servicePub, kJoinContext);
    if (!joinKey) return std::nullopt;
    Fields request;
    request.set("v", kProtocolVersion);
    // The public key travels outside the box because the service needs it to agree the key that
    // opens the box.
    request.set("pub", toBase64(keys.publicKey()));
    request.set("box", toBase64(seal(*joinKey, kJoinContext, inner.encode())));
    return request.encode();
}

JoinReply readJoinReply(std::string_view text, const KeyPair& keys, std::span<const std::uint8_t> servicePub) {
    JoinReply answer;
    const std::optional<Fields> f = Fields::decode(text, kMaxClientMessage, 8);
    if (!f) return answer;
    if (otherVersion(*f)) {
        answer.result = JoinResult::versionMismatch;
        return answer;
    }
    if (f->text("k") != "joined") {
        if (f->text("why") == "noroom") answer.result = JoinResult::noRoom;
        if (f->text("why") == "busy") answer.result = JoinResult::busy;
        return answer;
    }
    // This must be the same key pair that made the join request, or the agreed key differs and the
    // box stays shut.
    const std::optional<SessionKey> joinKey = keys.agree(servicePub, kJoinContext);
    const auto box = fromBase64(f->text("box").value_or(""), kMaxClientMessage);
    const auto inner = joinKey && box ? openBox(*joinKey, kJoinedBinding, *box) : std::nullopt;
    const auto g = inner ? Fields::decode(*inner, kMaxClientMessage, 8) : std::nullopt;
    if (!g) return answer;
    const auto room = normalRoomCode(g->text("room").value_or(""));
    const auto player = g->number("p", 1, 2);
    const std::string token = g->text("match").value_or("");
    if (!room || !player || !plainToken(token)) return answer;
    // The match key is never sent: it is derived from the room and player just read, under a third
    // word, "key", beside "up" and "down".
    const auto key = keys.agree(servicePub, boundTo(*room, playerNumbered(*player), "key"));
    if (!key) return answer;
    // Set only after every check has passed, so a joined result always comes with room, player,
    // token and key.
    answer.result = JoinResult::joined;
    answer.room = *room;
    answer.player = playerNumbered(*player);
    answer.token = token;
    answer.key = *key;
    return answer;
}

std::string resumeRequest(const SessionKey& key, const std::string& room, const std::string& token, Player player,
                          std::int64_t seq) {
    Fields inner;
    inner.set("seq", seq);
    inner.set("act", std::string("resume"));
    Fields outer;
    outer.set("v", kProtocolVersion);
    // The token stays outside the box, so it can be read before the match key is known.
    outer.set("match", token);
    outer.set("p", playerNumber(player));
    outer.set("box", toBase64(seal(key, boundTo(room, player, "up"), inner.encode())));
    return outer.encode();
}

bool readResumeReply(std::string_view text) {
    const std::optional<Fields> f = Fields::decode(text, kMaxClientMessage, 8);
    return f && f->number("v", kProtocolVersion, kProtocolVersion) && f->text("k") == "resumed";
}

std::optional<View> openView(std::string_view body, const SessionKey& key, const std::string& room, Player player) {
    // The limit covers the whole body, base64 included. Four characters carry three bytes, so 8192
    // leaves less than 6144 bytes for the sealed view.
    const std::optional<Fields> f = Fields::decode(body, kMaxViewBytes, 4);
    const auto box = f ? fromBase64(f->text("box").value_or(""), kMaxViewBytes) : std::nullopt;
    const auto text = box ? openBox(key, boundTo(room, player, "down"), *box) : std::nullopt;
    std::optional<View> view = text ? viewFromText(*text) : std::nullopt;
    // The binding already names the player; this also demands that the view inside agrees. Its seq
    // is not compared with earlier views here.
    if (!view || view->you != player) return std::nullopt;
    return view;
}

std::string sealedAct(const SessionKey& key, const std::string& room, Player player, std::int64_t seq,
                      const std::string& act, std::initializer_list<std::pair<const char*, std::int64_t>> numbers) {
    Fields inner;
    inner.set("seq", seq);
    inner.set("act", act);
    for (const auto& [name, value] : numbers) inner.set(name, value);
    Fields outer;
    outer.set("v", kProtocolVersion);
    // The player number is readable outside because it is needed to rebuild the binding. Changing
    // 1 to 2 there gives a binding ending in 2, and the box no longer opens.
    outer.set("p", playerNumber(player));
    outer.set("box", toBase64(seal(key, boundTo(room, player, "up"), inner.encode())));
    return outer.encode();
}

}  // namespace kb::online
