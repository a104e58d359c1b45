// The match service on a store in memory, with devices simulated message by message: whole
// matches, two services sharing the store, silence, the deal's limits, hostile messages, and
// the service's threads (each match's messages in order, writes of a match racing another
// service's).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hostile_client.h"
#include "match/match_state.h"
#include "match/rounds.h"
#include "online/device/device_link.h"
#include "online/protocol/room_code.h"
#include "online/protocol/secure_box.h"
#include "online/protocol/subjects.h"
#include "online/protocol/wire.h"
#include "online/service/match_service.h"
#include "online/service/match_workers.h"
#include "online/service/round_rule.h"
#include "online_roster.h"
#include "platform/platform.h"
#include "platform/random_source.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "shell/game_state.h"

namespace kb::online {
namespace {

// Safe for several threads; `inFlight`, when set, runs as an update is on its way to the
// store, before it is compared with the revision there (outside the store's lock, as the
// server's answer is awaited).
class MemoryStore : public MatchStore {
  public:
    std::optional<Entry> get(const std::string& key) override {
        std::lock_guard lock(mutex);
        if (key.starts_with("m.")) ++roomReads;
        const auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    // As get, for the test's own look: not counted.
    std::optional<Entry> peek(const std::string& key) {
        std::lock_guard lock(mutex);
        const auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    std::uint64_t create(const std::string& key, const std::string& value) override {
        std::lock_guard lock(mutex);
        if (values.contains(key)) return 0;
        values[key] = {value, ++revision};
        written.emplace_back(key, value);
        return revision;
    }
    std::uint64_t update(const std::string& key, const std::string& value, std::uint64_t last) override {
        if (inFlight) inFlight(key);
        std::lock_guard lock(mutex);
        if (interfereOnce && key.starts_with("m.") && values.contains(key)) {
            // Another service wrote the match a moment ago.
            interfereOnce = false;
            values[key].revision = ++revision;
        }
        const auto found = values.find(key);
        if (found == values.end() || found->second.revision != last) return 0;
        found->second = {value, ++revision};
        written.emplace_back(key, value);
        return revision;
    }
    void remove(const std::string& key) override {
        std::lock_guard lock(mutex);
        values.erase(key);
        removed.push_back(key);
    }
    // The last value written under `key`, removed since or not.
    std::optional<std::string> lastWritten(const std::string& key) {
        std::lock_guard lock(mutex);
        for (auto at = written.rbegin(); at != written.rend(); ++at) {
            if (at->first == key) return at->second;
        }
        return std::nullopt;
    }
    std::mutex mutex;
    std::map<std::string, Entry> values;
    std::vector<std::string> removed;
    std::vector<std::pair<std::string, std::string>> written;  // every write that took, in order
    std::uint64_t revision = 0;
    bool interfereOnce = false;
    std::int64_t roomReads = 0;  // reads of a match
    std::function<void(const std::string& key)> inFlight;
};

struct Network {
    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> sent;  // subject -> bodies
};

// A device as the service sees it: a key pair, an inbox, sealed messages out, views in.
struct Device {
    explicit Device(std::string box) : inbox("_INBOX." + std::move(box)) {}
    // Joins through `service` as the game does: a hello, then the join sealed to it. The
    // reply as the service gave it; `result` says what the device made of it.
    std::string join(MatchService& service, const std::string& kind, const std::string& code = {}) {
        const Hello hello = readHello(service.handle(kHelloSubject, helloRequest()));
        if (hello.result != JoinResult::joined) return {};
        const std::optional<std::string> body = joinRequest(keys, hello.servicePub, kind, code, inbox);
        if (!body) return {};
        const std::string reply = service.handle(hello.to, *body);
        const JoinReply answer = readJoinReply(reply, keys, hello.servicePub);
        result = answer.result;
        if (answer.result == JoinResult::joined) {
            room = answer.room;
            token = answer.token;
            player = answer.player;
            key = answer.key;
        }
        return reply;
    }
    bool joined(MatchService& service, const std::string& kind, const std::string& code = {}) {
        join(service, kind, code);
        return result == JoinResult::joined;
    }
    std::string play(const std::string& act, std::initializer_list<std::pair<const char*, std::int64_t>> numbers,
                     std::int64_t atSeq = 0) {
        return sealedAct(key, room, player, atSeq != 0 ? atSeq : ++seq, act, numbers);
    }
    std::string resume() { return resumeRequest(key, room, token, player, ++seq); }
    std::string subject() const { return matchSubject(token); }
    // The newest view sent to this device, opened with its key.
    std::optional<View> view(Network& net) const {
        std::unique_lock lock(net.mutex);
        const auto found = net.sent.find(inbox + ".view");
        if (found == net.sent.end() || found->second.empty()) return std::nullopt;
        const std::string body = found->second.back();
        lock.unlock();
        return openView(body, key, room, player);
    }
    KeyPair keys;
    std::string inbox;
    std::string room;
    std::string token;
    Player player = Player::none;
    SessionKey key;
    std::int64_t seq = 0;
    JoinResult result = JoinResult::refused;
};

class OnlineService : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGameState();
        useRoster(10);
    }
    void useRoster(std::int32_t size) { test::useOnlineRoster(size); }
    // A service sharing the store and the services' key with every other of the test; what
    // it hears is kept in `hearing`, by its id.
    MatchService makeService(std::size_t mostMatches = 20000, double roomsPerSecond = 500) {
        ServiceSetup setup;
        setup.mostMatches = mostMatches;
        setup.newRoomsPerSecond = roomsPerSecond;
        setup.recordKey = recordKey;
        setup.serviceId = newToken();
        const std::string id = setup.serviceId;
        setup.hold = [this, id](const std::string& token) {
            std::lock_guard lock(net.mutex);
            hearing[id].insert(token);
        };
        setup.drop = [this, id](const std::string& token) {
            std::lock_guard lock(net.mutex);
            hearing[id].erase(token);
        };
        return MatchService(
            store,
            [this](const std::string& s, const std::string& b) {
                std::lock_guard lock(net.mutex);
                net.sent[s].push_back(b);
            },
            [this] { return clockMs; }, std::move(setup));
    }
    bool hears(const MatchService& service, const std::string& token) {
        std::lock_guard lock(net.mutex);
        return hearing[service.serviceId()].contains(token);
    }
    // A device's message as the server hands it out: to every one of `services` that hears
    // the match (a service no longer hearing it gets nothing).
    void deliver(std::vector<MatchService*> services, const Device& device, const std::string& body) {
        for (MatchService* service : services) {
            if (hears(*service, device.token)) service->handle(device.subject(), body);
        }
    }
    // The match as the store keeps it, opened with the services' key; or, once the store has
    // forgotten it, as it was last written.
    std::optional<MatchRecord> stored(const Device& device) {
        const std::string key = matchKey(recordKey, device.token);
        const auto value = store.lastWritten(key);
        const auto text = value ? openValue(recordKey, key, *value) : std::nullopt;
        return text ? decodeRecord(*text) : std::nullopt;
    }
    // Of a match's two devices, the one whose turn the view says it is, and the other.
    static Device& inTurn(const View& v, Device& host, Device& guest) { return v.turn == Player::one ? host : guest; }
    static Device& notInTurn(const View& v, Device& host, Device& guest) {
        return v.turn == Player::one ? guest : host;
    }
    // Host and join: the two devices of one match, dealt.
    void startHostedMatch(MatchService& service, Device& host, Device& guest) {
        ASSERT_TRUE(host.joined(service, "host"));
        ASSERT_EQ(host.player, Player::one);
        std::string code = host.room;
        for (char& c : code) c = static_cast<char>(std::tolower(c));  // typed in small letters
        ASSERT_TRUE(guest.joined(service, "join", code));
        ASSERT_EQ(guest.player, Player::two);
        ASSERT_EQ(guest.room, host.room);
        ASSERT_EQ(guest.token, host.token);
    }
    // Plays the match to its end, the chooser taking statistics in turn; each message goes to
    // the services that hear the match.
    void playToTheEnd(std::vector<MatchService*> services, Device& d1, Device& d2, int& rounds) {
        for (rounds = 0; rounds < 2000; ++rounds) {
            const View v1 = *d1.view(net);
            const View v2 = *d2.view(net);
            ASSERT_EQ(v1.seq, v2.seq);
            if (v1.phase == Phase::over) return;
            ASSERT_EQ(v1.phase, Phase::playing);
            ASSERT_EQ(v1.cards1 + v1.cards2, 10);
            Device& chooser = v1.turn == Player::one ? d1 : d2;
            deliver(services, chooser, chooser.play("choose", {{"stat", 1 + rounds % 6}, {"round", v1.rounds}}));
            ASSERT_EQ(d1.view(net)->rounds, v1.rounds + 1);
        }
        FAIL() << "the match never ended";
    }

    MemoryStore store;
    Network net;
    std::map<std::string, std::set<std::string>> hearing;  // service id -> tokens
    SessionKey recordKey = keyFromSecret("the services' secret", kRecordKeyPurpose);
    std::int64_t clockMs = 1'000'000;
};

TEST_F(OnlineService, AHostedMatchIsPlayedToTheEndAndNoViewHoldsTheOpponentsPile) {
    MatchService service = makeService();
    Device host("host1");
    Device guest("guest1");
    startHostedMatch(service, host, guest);
    const View first = *host.view(net);
    EXPECT_EQ(first.phase, Phase::playing);
    EXPECT_EQ(first.cards1, 5);
    EXPECT_EQ(first.turn, first.firstPlayer);
    // Each player's view holds that player's own top card only.
    const MatchRecord record = *stored(host);
    EXPECT_EQ(host.view(net)->card->name, record.pile1.front().name);
    EXPECT_EQ(guest.view(net)->card->name, record.pile2.front().name);
    for (const auto& body : net.sent[host.inbox + ".view"]) {
        for (const Wrestler& card : record.pile2) EXPECT_EQ(body.find(card.name), std::string::npos);
    }
    int rounds = 0;
    playToTheEnd({&service}, host, guest, rounds);
    const View last = *host.view(net);
    EXPECT_EQ(last.phase, Phase::over);
    EXPECT_EQ(last.winner == Player::one ? last.cards1 : last.cards2, 10);
    EXPECT_EQ(guest.view(net)->winner, last.winner);
    EXPECT_EQ(service.roundsPlayed(), rounds);
    EXPECT_EQ(service.refusedTotal(), 0);
}

TEST_F(OnlineService, OneServiceKeepsItsMatchesInMemoryNeverReadsThemBackAndWritesNoHeartbeat) {
    MatchService service = makeService();
    Device host("h");
    Device guest("g");
    startHostedMatch(service, host, guest);
    EXPECT_EQ(service.held(), 1u);
    EXPECT_TRUE(hears(service, host.token));
    const std::size_t writes = store.written.size();
    for (int beat = 0; beat < 3; ++beat) {
        clockMs += 3000;
        service.handle(host.subject(), host.play("beat", {{"seen", 0}}));
        service.handle(guest.subject(), guest.play("beat", {{"seen", 0}}));
    }
    EXPECT_EQ(store.written.size(), writes) << "a heartbeat rewrote the match";
    int rounds = 0;
    playToTheEnd({&service}, host, guest, rounds);
    EXPECT_EQ(store.roomReads, 0);
    // Every change was written: the store's match is the one the devices saw last.
    const MatchRecord last = *stored(host);
    EXPECT_EQ(last.phase, Phase::over);
    EXPECT_EQ(last.rounds, host.view(net)->rounds);
    // Heartbeats were not written, but what they changed went with the next write.
    EXPECT_EQ(last.seatOf(Player::one).deadlineMs, clockMs + kSilenceLimitMs);
    EXPECT_EQ(service.held(), 0u);  // an ended match is let go, and the store forgets it
    EXPECT_FALSE(hears(service, host.token));
    EXPECT_FALSE(store.peek(matchKey(recordKey, host.token)));
    EXPECT_FALSE(store.peek(codeKey(recordKey, host.room)));
}

TEST_F(OnlineService, ADeviceResumesOnAnotherServiceWhichClaimsTheMatchAndTheOldOneGivesItUp) {
    MatchService one = makeService();
    MatchService two = makeService();
    Device host("h");
    Device guest("g");
    startHostedMatch(one, host, guest);
    EXPECT_TRUE(hears(one, host.token));
    EXPECT_FALSE(hears(two, host.token));
    const auto choose = [&](std::vector<MatchService*> services) {
        const View v = *host.view(net);
        Device& chooser = inTurn(v, host, guest);
        deliver(services, chooser, chooser.play("choose", {{"stat", 1 + v.rounds % 6}, {"round", v.rounds}}));
        return host.view(net)->rounds == v.rounds + 1;
    };
    ASSERT_TRUE(choose({&one, &two}));
    // One seems gone to the guest: two takes the match over from the store and hears it.
    store.roomReads = 0;
    EXPECT_TRUE(readResumeReply(two.handle(kResumeSubject, guest.resume())));
    EXPECT_EQ(store.roomReads, 1);
    EXPECT_EQ(stored(host)->holder, two.serviceId());
    EXPECT_TRUE(hears(two, host.token));
    EXPECT_EQ(host.view(net)->rounds, 1);  // both devices have the view again
    EXPECT_TRUE(choose({&two}));
    EXPECT_EQ(store.roomReads, 1);
    // One was only slow: its copy is a round old, its write fails, it reads the store, finds
    // the match two's and stops hearing it without deciding the round; two decides it.
    EXPECT_TRUE(choose({&one, &two}));
    EXPECT_FALSE(hears(one, host.token));
    EXPECT_EQ(one.givenUp(), 1);
    EXPECT_EQ(one.roundsPlayed(), 1);
    EXPECT_EQ(two.roundsPlayed(), 2);
    EXPECT_EQ(one.refusedTotal() + two.refusedTotal(), 0);
    // A resume that is not the seat's own is refused and changes nothing.
    Device stranger("s");
    stranger.room = guest.room;
    stranger.token = guest.token;
    stranger.player = guest.player;
    stranger.key = *stranger.keys.agree(KeyPair().publicKey(), "k");
    EXPECT_FALSE(readResumeReply(one.handle(kResumeSubject, stranger.resume())));
    EXPECT_EQ(one.refused(Refusal::badSeal), 1);
    EXPECT_EQ(stored(host)->holder, two.serviceId());
    const std::string replayed = guest.resume();
    EXPECT_TRUE(readResumeReply(two.handle(kResumeSubject, replayed)));
    EXPECT_FALSE(readResumeReply(one.handle(kResumeSubject, replayed)));
    EXPECT_EQ(one.refused(Refusal::replayed), 1);
}

TEST_F(OnlineService, QuickMatchPairsTheNextTwoPlayersAndTwoServicesShareEveryMatch) {
    MatchService one = makeService();
    MatchService two = makeService();
    Device a("a");
    Device b("b");
    Device c("c");
    ASSERT_TRUE(a.joined(one, "quick"));
    EXPECT_EQ(a.view(net)->phase, Phase::waiting);
    ASSERT_TRUE(b.joined(two, "quick"));  // the other service pairs them
    EXPECT_EQ(b.room, a.room);
    EXPECT_EQ(b.token, a.token);
    EXPECT_EQ(b.player, Player::two);
    ASSERT_TRUE(c.joined(one, "quick"));  // the next one waits anew
    EXPECT_NE(c.room, a.room);
    EXPECT_EQ(c.player, Player::one);
    // The match is two's now, which wrote it last; one stops hearing it at its first message.
    EXPECT_TRUE(hears(two, a.token));
    int rounds = 0;
    playToTheEnd({&one, &two}, a, b, rounds);
    EXPECT_EQ(two.roundsPlayed(), rounds);
    EXPECT_FALSE(hears(one, a.token));
    EXPECT_EQ(one.refusedTotal() + two.refusedTotal(), 0);
}

TEST_F(OnlineService, AMatchIsClaimedByRevisionSoAChoiceCountsOnceWhenAnotherServiceWroteMeanwhile) {
    MatchService service = makeService();
    Device host("h");
    Device guest("g");
    startHostedMatch(service, host, guest);
    const View v = *host.view(net);
    Device& chooser = inTurn(v, host, guest);
    store.interfereOnce = true;
    const std::uint64_t before = store.revision;
    service.handle(chooser.subject(), chooser.play("choose", {{"stat", 1}, {"round", 0}}));
    EXPECT_FALSE(store.interfereOnce);
    EXPECT_EQ(store.revision, before + 2);  // the interfering write, then the service's one
    EXPECT_EQ(host.view(net)->rounds, 1);
    EXPECT_EQ(service.roundsPlayed(), 1);
    const auto entry = *store.get(matchKey(recordKey, host.token));
    EXPECT_EQ(stored(host)->rounds, 1);
    EXPECT_EQ(store.update(matchKey(recordKey, host.token), entry.value, entry.revision - 1), 0u);
}

TEST_F(OnlineService, ASilentDeviceLeavesAfterThirtySecondsAndOneBackInTimeCarriesOn) {
    MatchService service = makeService();
    Device host("h");
    Device guest("g");
    startHostedMatch(service, host, guest);
    clockMs += 20000;
    service.handle(host.subject(), host.play("beat", {{"seen", 0}}));
    service.handle(guest.subject(), guest.play("beat", {{"seen", 0}}));
    clockMs += 29000;  // 49 s after the start, each silent for 29 s
    service.sweep();
    EXPECT_EQ(host.view(net)->phase, Phase::playing);
    service.handle(host.subject(), host.play("beat", {{"seen", 0}}));
    clockMs += 2000;  // the guest has been silent for 31 s
    service.sweep();
    EXPECT_EQ(host.view(net)->phase, Phase::left);
    EXPECT_EQ(host.view(net)->leaver, Player::two);
    EXPECT_EQ(service.watched(), 0u);
}

TEST_F(OnlineService, EscapeTellsTheOtherDeviceAtOnce) {
    MatchService service = makeService();
    Device host("h");
    Device guest("g");
    startHostedMatch(service, host, guest);
    service.handle(guest.subject(), guest.play("leave", {}));
    EXPECT_EQ(host.view(net)->phase, Phase::left);
    EXPECT_EQ(host.view(net)->leaver, Player::two);
}

TEST_F(OnlineService, ARosterThatCannotBeDealtSaysNotEnoughWrestlers) {
    useRoster(1);
    MatchService service = makeService();
    Device host("h");
    Device guest("g");
    startHostedMatch(service, host, guest);
    EXPECT_EQ(host.view(net)->phase, Phase::notEnough);
    EXPECT_EQ(guest.view(net)->phase, Phase::notEnough);
}

TEST_F(OnlineService, RoomsThatDoNotExistOrAreFullAreRefused) {
    MatchService service = makeService();
    Device host("h");
    Device guest("g");
    Device third("t");
    startHostedMatch(service, host, guest);
    EXPECT_FALSE(third.joined(service, "join", host.room));
    EXPECT_EQ(third.result, JoinResult::noRoom);
    EXPECT_FALSE(third.joined(service, "join", "ZZZZZZZZ"));
    EXPECT_EQ(third.result, JoinResult::noRoom);
    // A key that is no point of the curve is refused before any room is opened.
    const Hello hello = readHello(service.handle(kHelloSubject, helloRequest()));
    Fields offCurve = *Fields::decode(*joinRequest(third.keys, hello.servicePub, "host", {}, third.inbox), 4096);
    std::vector<std::uint8_t> point = third.keys.publicKey();
    point[64] ^= 1;
    offCurve.set("pub", toBase64(point));
    EXPECT_EQ(Fields::decode(service.handle(hello.to, offCurve.encode()), 4096)->text("why"), "malformed");
    EXPECT_EQ(service.refused(Refusal::malformed), 1);
    Fields old;
    old.set("v", 1);
    EXPECT_EQ(Fields::decode(service.handle(kHelloSubject, old.encode()), 4096)->text("why"), "version");
    EXPECT_EQ(Fields::decode(service.handle(hello.to, old.encode()), 4096)->text("why"), "version");
}

// What a third party sees of a match it is not in, with every message of it in hand: the
// join's request and reply, every view, the store's records; none holds the room code, a
// card, a key or the match's subject in clear.
TEST_F(OnlineService, NothingAMatchSendsOrStoresHoldsItsCodeCardsKeysOrSubjectInClear) {
    MatchService service = makeService();
    Device host("h");
    Device guest("g");
    const std::string hostReply = host.join(service, "host");
    ASSERT_EQ(host.result, JoinResult::joined);
    const std::string guestReply = guest.join(service, "join", host.room);
    ASSERT_EQ(guest.result, JoinResult::joined);
    const MatchRecord record = *stored(host);
    std::vector<std::string> secrets{host.room, host.token};
    for (const Wrestler& card : record.pile1) secrets.push_back(card.name);
    for (const Wrestler& card : record.pile2) secrets.push_back(card.name);
    for (const Player p : {Player::one, Player::two}) secrets.push_back(toBase64(record.seatOf(p).key.bytes));
    std::vector<std::string> seen{hostReply, guestReply};
    for (const auto& [subject, bodies] : net.sent) {
        seen.push_back(subject);
        seen.insert(seen.end(), bodies.begin(), bodies.end());
    }
    for (const auto& [key, entry] : store.values) {
        seen.push_back(key);
        seen.push_back(entry.value);
    }
    for (const std::string& text : seen) {
        for (const std::string& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    // The store's records open only with the services' key.
    const auto entry = store.get(matchKey(recordKey, host.token));
    EXPECT_FALSE(
        openValue(keyFromSecret("another secret", kRecordKeyPurpose), matchKey(recordKey, host.token), entry->value));
    EXPECT_FALSE(openValue(recordKey, codeKey(recordKey, host.room), entry->value)) << "a record moved to another key";
}

TEST_F(OnlineService, HostileMessagesNeverChangeAMatchAndAreCounted) {
    MatchService service = makeService();
    Device host("h");
    Device guest("g");
    startHostedMatch(service, host, guest);
    const View v = *host.view(net);
    Device& chooser = inTurn(v, host, guest);
    Device& waiter = notInTurn(v, host, guest);
    Device stranger("s");
    stranger.room = host.room;
    stranger.token = host.token;
    stranger.player = chooser.player;
    stranger.key = *stranger.keys.agree(KeyPair().publicKey(), "k");
    Device swapped("w");  // the other player's key, claiming the chooser's seat
    swapped.room = host.room;
    swapped.token = host.token;
    swapped.player = chooser.player;
    swapped.key = waiter.key;
    const std::string good = chooser.play("choose", {{"stat", 2}, {"round", 0}});
    std::string bigBox = "v=2\np=1\nbox=" + std::string(4000, 'A') + "\n";

    const struct {
        std::string subject;
        std::string body;
        Refusal why;
        const char* what;
    } cases[] = {
        {chooser.subject(), "garbage", Refusal::malformed, "not a message"},
        {chooser.subject(), std::string(5000, 'a'), Refusal::malformed, "too long"},
        {chooser.subject(), bigBox, Refusal::malformed, "a box too big"},
        {std::string(kRetiredRoomPrefix) + host.room + ".play", good, Refusal::malformed, "an unknown subject"},
        {chooser.subject() + ".x", good, Refusal::malformed, "a subject too deep"},
        {matchSubject(newToken()), good, Refusal::unknownRoom, "an unknown match"},
        {"kb.m.zz", good, Refusal::malformed, "not a match's token"},
        {chooser.subject(), stranger.play("choose", {{"stat", 1}, {"round", 0}}), Refusal::badSeal, "a stranger's key"},
        {chooser.subject(), swapped.play("choose", {{"stat", 1}, {"round", 0}}), Refusal::badSeal,
         "the other player's key"},
        {chooser.subject(), waiter.play("choose", {{"stat", 1}, {"round", 0}}), Refusal::notAllowed, "out of turn"},
        {chooser.subject(), chooser.play("choose", {{"stat", 0}, {"round", 0}}), Refusal::notAllowed, "stat 0"},
        {chooser.subject(), chooser.play("choose", {{"stat", 7}, {"round", 0}}), Refusal::notAllowed, "stat 7"},
        {chooser.subject(), chooser.play("choose", {{"stat", 1}, {"round", 5}}), Refusal::notAllowed, "another round"},
        {chooser.subject(), chooser.play("choose", {{"round", 0}}), Refusal::notAllowed, "no stat"},
        {chooser.subject(), chooser.play("dance", {}), Refusal::malformed, "an unknown act"},
        {chooser.subject(), chooser.play("choose", {{"stat", 1}, {"round", 0}}, -1), Refusal::malformed, "seq -1"},
    };
    for (const auto& c : cases) {
        const std::string before = store.get(matchKey(recordKey, host.token))->value;
        const std::int64_t refusedBefore = service.refused(c.why);
        const std::size_t viewsBefore = net.sent[host.inbox + ".view"].size();
        service.handle(c.subject, c.body);
        EXPECT_EQ(store.get(matchKey(recordKey, host.token))->value, before) << c.what;
        EXPECT_EQ(service.refused(c.why), refusedBefore + 1) << c.what;
        EXPECT_EQ(net.sent[host.inbox + ".view"].size(), viewsBefore) << c.what;
    }
    // The good choice counts once; the same message again is a replay.
    service.handle(chooser.subject(), good);
    EXPECT_EQ(host.view(net)->rounds, 1);
    const std::string after = store.get(matchKey(recordKey, host.token))->value;
    service.handle(chooser.subject(), good);
    EXPECT_EQ(service.refused(Refusal::replayed), 1);
    EXPECT_EQ(store.get(matchKey(recordKey, host.token))->value, after);
}

// What each match's record in the store went through: (version, seq of player 1, seq of
// player 2) of every write that took, in order.
std::map<std::string, std::vector<std::array<std::int64_t, 3>>> historyByRoom(MemoryStore& store,
                                                                              const SessionKey& recordKey) {
    std::lock_guard lock(store.mutex);
    std::map<std::string, std::vector<std::array<std::int64_t, 3>>> history;
    for (const auto& [key, value] : store.written) {
        const auto text = key.starts_with("m.") ? openValue(recordKey, key, value) : std::nullopt;
        const auto r = text ? decodeRecord(*text) : std::nullopt;
        if (r) history[r->room].push_back({r->version, r->seatOf(Player::one).lastSeq, r->seatOf(Player::two).lastSeq});
    }
    return history;
}

TEST_F(OnlineService, TheThreadsTakeEachMatchsMessagesInOrderAndWriteDifferentMatchesTogether) {
    MatchService service = makeService();
    constexpr int kMatches = 12;
    constexpr int kBeats = 10;
    std::vector<std::unique_ptr<Device>> devices;
    for (int m = 0; m < kMatches; ++m) {
        devices.push_back(std::make_unique<Device>("h" + std::to_string(m)));
        devices.push_back(std::make_unique<Device>("g" + std::to_string(m)));
        startHostedMatch(service, *devices[2 * m], *devices[2 * m + 1]);
    }
    // The first write waits (at most a few seconds) until a write of another match is in
    // flight too: one thread taking every message would never have two.
    std::mutex gate;
    std::condition_variable changed;
    int inFlight = 0;
    int mostInFlight = 0;
    bool first = true;
    store.inFlight = [&](const std::string&) {
        std::unique_lock lock(gate);
        mostInFlight = std::max(mostInFlight, ++inFlight);
        changed.notify_all();
        if (first) {
            first = false;
            changed.wait_for(lock, std::chrono::seconds(3), [&] { return inFlight > 1; });
        }
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        lock.lock();
        --inFlight;
    };
    // Each match: the chooser's choice, heartbeats of both devices in turn, and the host
    // leaving; the matches' messages interleaved as they would reach the service.
    std::vector<std::vector<std::pair<std::string, std::string>>> messages(kMatches);
    for (int m = 0; m < kMatches; ++m) {
        Device& host = *devices[2 * m];
        Device& guest = *devices[2 * m + 1];
        const View v = *host.view(net);
        Device& chooser = inTurn(v, host, guest);
        messages[m].emplace_back(chooser.subject(), chooser.play("choose", {{"stat", 1}, {"round", 0}}));
        for (int beat = 0; beat < kBeats; ++beat) {
            Device& d = beat % 2 == 0 ? host : guest;
            messages[m].emplace_back(d.subject(), d.play("beat", {{"seen", 0}}));
        }
        messages[m].emplace_back(host.subject(), host.play("leave", {}));
    }
    {
        MatchWorkers workers(service, 8, [](const std::string&, const std::string&) {});
        for (int i = 0; i <= kBeats + 1; ++i) {
            for (int m = 0; m < kMatches; ++m) {
                workers.post(messages[m][i].first, messages[m][i].second, "");
            }
        }
        workers.drain();
        EXPECT_EQ(workers.dropped(), 0);
    }
    EXPECT_EQ(service.refusedTotal(), 0) << "a message of a match was taken after a later one of the same device";
    EXPECT_EQ(service.roundsPlayed(), kMatches);
    EXPECT_GE(mostInFlight, 2) << "the matches' writes never overlapped";
    const auto history = historyByRoom(store, recordKey);
    ASSERT_EQ(history.size(), static_cast<std::size_t>(kMatches));
    for (const auto& [room, writes] : history) {
        // Created, seated and dealt, the choice and the leaving: heartbeats are not written,
        // but the leaving carries what they changed.
        ASSERT_EQ(writes.size(), 4u) << room;
        for (std::size_t i = 1; i < writes.size(); ++i) EXPECT_GT(writes[i][0], writes[i - 1][0]) << room;
        EXPECT_EQ(writes[2][1] + writes[2][2], 1) << room;
        EXPECT_EQ(writes[3][1] + writes[3][2], 1 + kBeats + 1) << room;
    }
}

TEST_F(OnlineService, AServiceWhoseWriteIsInFlightWhileAnotherTakesTheMatchOverNeverOverwritesTheNewerState) {
    MatchService one = makeService();
    MatchService two = makeService();
    Device host("h");
    Device guest("g");
    startHostedMatch(one, host, guest);
    const View v = *host.view(net);
    Device& chooser = inTurn(v, host, guest);
    Device& waiter = notInTurn(v, host, guest);
    // Service one's write of the choice is held on its way until service two has taken the
    // match over (the waiter, finding nobody hearing the match, asked two to resume it).
    std::mutex gate;
    std::condition_variable changed;
    bool oneInFlight = false;
    bool twoWrote = false;
    store.inFlight = [&](const std::string& key) {
        if (!key.starts_with("m.")) return;
        std::unique_lock lock(gate);
        if (!oneInFlight) {
            oneInFlight = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(5), [&] { return twoWrote; });
        }
    };
    const std::uint64_t revisionBefore = store.get(matchKey(recordKey, host.token))->revision;
    store.roomReads = 0;
    std::thread choosing([&] { one.handle(chooser.subject(), chooser.play("choose", {{"stat", 3}, {"round", 0}})); });
    {
        std::unique_lock lock(gate);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return oneInFlight; }));
    }
    clockMs += 4000;
    EXPECT_TRUE(readResumeReply(two.handle(kResumeSubject, waiter.resume())));
    {
        std::lock_guard lock(gate);
        twoWrote = true;
    }
    changed.notify_all();
    choosing.join();
    const std::int64_t reads = store.roomReads;
    // One found the match two's and let it go; the chooser's device sends its choice again,
    // and two, which hears the match now, decides it.
    EXPECT_EQ(one.givenUp(), 1);
    EXPECT_FALSE(hears(one, host.token));
    deliver({&one, &two}, chooser, chooser.play("choose", {{"stat", 3}, {"round", 0}}));

    const auto entry = *store.get(matchKey(recordKey, host.token));
    const MatchRecord last = *stored(host);
    // Two's claim, then the choice on top of it: nothing of two's is lost.
    EXPECT_EQ(entry.revision, revisionBefore + 2);
    EXPECT_EQ(last.rounds, 1);
    EXPECT_EQ(last.holder, two.serviceId());
    EXPECT_EQ(last.seatOf(waiter.player).lastSeq, 1);
    EXPECT_EQ(last.seatOf(waiter.player).deadlineMs, clockMs + kSilenceLimitMs);
    EXPECT_EQ(last.seatOf(chooser.player).lastSeq, 2);
    EXPECT_EQ(one.roundsPlayed(), 0);
    EXPECT_EQ(two.roundsPlayed(), 1);
    EXPECT_EQ(one.refusedTotal() + two.refusedTotal(), 0);
    EXPECT_EQ(host.view(net)->rounds, 1);
    EXPECT_EQ(guest.view(net)->rounds, 1);
    // One read the match once, when its claim failed; two once, to take it over.
    EXPECT_EQ(reads, 2);
}

// Limits no player can get around: a cap on the matches a service holds, a rate of new
// rooms, and rooms nobody joins closing after five minutes, each with the store forgetting them.
TEST_F(OnlineService, NewRoomsPastTheCapOrTheRateAreBusyAndARoomNobodyJoinsExpires) {
    {
        MatchService capped = makeService(2);
        Device a("a"), b("b"), c("c");
        EXPECT_TRUE(a.joined(capped, "host"));
        EXPECT_TRUE(b.joined(capped, "quick"));
        EXPECT_FALSE(c.joined(capped, "host"));
        EXPECT_EQ(c.result, JoinResult::busy);
        EXPECT_TRUE(c.joined(capped, "quick")) << "joining the waiting quick room opens none";
        Device d("d"), e("e");
        EXPECT_TRUE(d.joined(capped, "join", a.room)) << "joining a room opens none";
        EXPECT_FALSE(e.joined(capped, "quick"));
        EXPECT_EQ(e.result, JoinResult::busy);
        EXPECT_EQ(capped.busyRefusals(), 2);
    }
    {
        MatchService paced = makeService(20000, 3);
        std::vector<std::unique_ptr<Device>> hosts;
        for (int i = 0; i < 5; ++i) {
            hosts.push_back(std::make_unique<Device>("h" + std::to_string(i)));
            hosts.back()->join(paced, "host");
        }
        for (int i = 0; i < 5; ++i) EXPECT_EQ(hosts[i]->result, i < 3 ? JoinResult::joined : JoinResult::busy) << i;
        clockMs += 1000;  // three more a second
        Device later("l");
        EXPECT_TRUE(later.joined(paced, "host"));
    }
    MatchService service = makeService();
    Device host("host");
    ASSERT_TRUE(host.joined(service, "host"));
    // The host stays, beating, but nobody comes: the room closes after five minutes.
    for (std::int64_t waited = 0; waited < kWaitingLimitMs - 20000; waited += 20000) {
        clockMs += 20000;
        service.handle(host.subject(), host.play("beat", {{"seen", 1}}));
        service.sweep();
        ASSERT_EQ(host.view(net)->phase, Phase::waiting) << waited;
    }
    clockMs += 21000;
    service.sweep();
    EXPECT_EQ(host.view(net)->phase, Phase::expired);
    EXPECT_EQ(service.held(), 0u);
    EXPECT_FALSE(store.peek(matchKey(recordKey, host.token)));
    EXPECT_FALSE(store.peek(codeKey(recordKey, host.room)));
    Device late("late");
    EXPECT_FALSE(late.joined(service, "join", host.room));
    EXPECT_EQ(late.result, JoinResult::noRoom);
}

// What waits for the service's threads is bounded in bytes, and a message longer than any a
// device sends is dropped unread.
TEST_F(OnlineService, WhatWaitsForTheThreadsIsBoundedInBytes) {
    MatchService service = makeService();
    Device host("h");
    Device guest("g");
    startHostedMatch(service, host, guest);
    const View v = *host.view(net);
    Device& chooser = inTurn(v, host, guest);
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    store.inFlight = [&](const std::string&) {
        std::unique_lock lock(gate);
        opened.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
    };
    MatchWorkers workers(service, 1, [](const std::string&, const std::string&) {});
    // The one thread is held in the store's write of this choice.
    workers.post(chooser.subject(), chooser.play("choose", {{"stat", 1}, {"round", 0}}), "");
    const std::string junk(4000, 'j');
    std::size_t mostWaiting = 0;
    for (int i = 0; i < 6000; ++i) {
        workers.post(host.subject(), junk, "");
        mostWaiting = std::max(mostWaiting, workers.waitingBytes());
    }
    workers.post(host.subject(), std::string(kMaxClientMessage + 1, 'x'), "");
    EXPECT_LE(mostWaiting, MatchWorkers::kMostWaitingBytes);
    EXPECT_GT(mostWaiting, MatchWorkers::kMostWaitingBytes - 8000);
    EXPECT_GT(workers.dropped(), 1000);
    EXPECT_EQ(workers.tooLong(), 1);
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    workers.drain();
    EXPECT_EQ(workers.waitingBytes(), 0u);
    EXPECT_EQ(service.roundsPlayed(), 1);
}

TEST(OnlineRoundRule, TheServiceMovesTheCardsExactlyAsTheSameScreenMatch) {
    resetGameState();
    const auto card = [](std::int32_t rank, std::int32_t weight) {
        Wrestler w;
        w.name = "r" + std::to_string(rank);
        w.rank = rank;
        w.weight = weight;
        return w;
    };
    // Pile 1 holds A, B, C and pile 2 X, Y; each outcome as the rule of a round gives it.
    const struct {
        StatKind stat;
        Player turn;
        std::vector<std::string> pile1, pile2;
        Player turnAfter;
    } cases[] = {
        {Rank, Player::one, {"r5", "r9", "r4", "r1"}, {"r8"}, Player::one},  // A (rank 1) beats X (rank 4)
        {Weight,
         Player::one,
         {"r5", "r9", "r4", "r1"},
         {"r8"},
         Player::two},  // equal weight: a draw in player 1's turn
        {Weight, Player::two, {"r5", "r9"}, {"r8", "r1", "r4"}, Player::one},  // a draw in player 2's turn
    };
    for (const auto& c : cases) {
        std::vector<Wrestler> pile1{card(1, 300), card(5, 1), card(9, 1)};
        std::vector<Wrestler> pile2{card(4, 300), card(8, 1)};
        Player turn = c.turn;
        const RoundPlayed played = playRound(pile1, pile2, turn, c.stat);
        std::vector<std::string> names1, names2;
        for (const auto& w : pile1) names1.push_back(w.name);
        for (const auto& w : pile2) names2.push_back(w.name);
        EXPECT_EQ(names1, c.pile1);
        EXPECT_EQ(names2, c.pile2);
        EXPECT_EQ(turn, c.turnAfter);
        EXPECT_EQ(played.matchWinner, Player::none);
    }
    std::vector<Wrestler> last1{card(1, 1)};
    std::vector<Wrestler> last2{card(2, 1)};
    Player turn = Player::one;
    EXPECT_EQ(playRound(last1, last2, turn, Rank).matchWinner, Player::one);
    EXPECT_EQ(last1.size(), 2u);
    EXPECT_TRUE(last2.empty());
}

// What one match of the service comes to: its deal, who began, and every round's outcome and
// piles, both sides choosing at random on the match's own generator.
std::string wholeServiceMatch(std::uint64_t seed) {
    SmallRandom random(seed);
    std::vector<Wrestler> pile1, pile2;
    dealPiles(pile1, pile2, random);
    Player turn = drawFirstPlayer(random);
    std::string story = std::to_string(numberOf(turn)) + ";";
    for (int round = 0; round < 3000 && !pile1.empty() && !pile2.empty(); ++round) {
        const auto stat = static_cast<StatKind>(random.upTo(kStatCount));
        story += std::to_string(static_cast<int>(playRound(pile1, pile2, turn, stat).outcome));
        for (const Wrestler& w : pile1) story += w.name;
        story += "/";
        for (const Wrestler& w : pile2) story += w.name;
        story += ";";
    }
    return story;
}

TEST(OnlineRoundRule, MatchesOnManyThreadsAtOnceEachGoAsAlone) {
    resetGameState();
    roster.assign(kMaxRosterSize + 1, Wrestler{});
    for (int i = 1; i <= 20; ++i) {
        Wrestler& w = roster[static_cast<std::size_t>(i)];
        w.name = std::to_string(i) + ",";
        w.rank = i;
        w.weight = 200 + (i * 37) % 90;
        w.heightFeet = 5 + i % 2;
        w.biceps = 20 + i % 5;
    }
    settings.rosterSize = 20;
    constexpr int kThreads = 4;
    constexpr int kMatchesEach = 30;
    std::vector<std::string> alone;
    for (int m = 0; m < kThreads * kMatchesEach; ++m) alone.push_back(wholeServiceMatch(static_cast<std::uint64_t>(m)));
    EXPECT_NE(alone[0], alone[1]);

    std::vector<std::string> together(alone.size());
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &together] {
                for (int k = 0; k < kMatchesEach; ++k) {
                    const int m = k * kThreads + t;
                    together[static_cast<std::size_t>(m)] = wholeServiceMatch(static_cast<std::uint64_t>(m));
                }
            });
        }
    }
    EXPECT_EQ(together, alone);
    // Two matches' generators come from the system's random source, not from one seed.
    EXPECT_NE(matchRandom().next(), matchRandom().next());
    resetGameState();
}

}  // namespace
}  // namespace kb::online
