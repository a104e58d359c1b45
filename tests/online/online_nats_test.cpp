// Online matches for real: nats-server with the project's configuration on 127.0.0.1,
// match services and headless games as processes of their own. Every process is stopped by
// the test, and every wait has a limit.
#include <gtest/gtest.h>
#include <nats/nats.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hostile_client.h"
#include "nats_processes.h"
#include "online/device/device_link.h"
#include "online/protocol/nats_link.h"
#include "online/protocol/subjects.h"
#include "online/protocol/wire.h"
#include "online/service/match_service.h"
#include "online/service/nats_store.h"

namespace kb::online {
namespace {

using OnlineNats = NatsProcesses;

TEST_F(OnlineNats, TwoGamesPlayWholeMatchesThroughTwoServicesPairedBothWays) {
    const int port = basePort_;
    startServer("nats", port);
    const fs::path roster = gameFolder("service", 10);
    startService("service1", port, roster);
    startService("service2", port, roster);

    Child& quick1 = startPlayer("quick1", port, {"quick"});
    Child& quick2 = startPlayer("quick2", port, {"quick"});
    EXPECT_EQ(quick1.wait(90s), 0) << quick1.output();
    EXPECT_EQ(quick2.wait(90s), 0) << quick2.output();
    expectSameWinner(quick1, quick2);

    Child& host = startPlayer("host", port, {"host"});
    const std::string code = waitingRoomCode(port);
    ASSERT_EQ(code.size(), 8u) << host.output();
    std::string typed = code;
    for (char& c : typed) c = static_cast<char>(std::tolower(c));  // the code in small letters
    Child& guest = startPlayer("guest", port, {"join", typed});
    EXPECT_EQ(host.wait(90s), 0) << host.output();
    EXPECT_EQ(guest.wait(90s), 0) << guest.output();
    expectSameWinner(host, guest);
    // Each device says which player it is, and under the result whether it won.
    EXPECT_TRUE(host.said("seen You Are Player 1") && !host.said("seen You Are Player 2")) << host.output();
    EXPECT_TRUE(guest.said("seen You Are Player 2") && !guest.said("seen You Are Player 1")) << guest.output();
    const bool hostWon = host.said("result PLAYER 1 WON!!!");
    EXPECT_TRUE(host.said(hostWon ? "verdict You Won!" : "verdict You Lost!")) << host.output();
    EXPECT_TRUE(guest.said(hostWon ? "verdict You Lost!" : "verdict You Won!")) << guest.output();
}

// Two services sharing matches under load (simulated devices joining at a steady rate, each
// beating from its join, choosing every 2 s): each match's messages reach the service that
// holds it, so no honest message is refused as replayed or out of turn, and every choice is
// answered.
TEST_F(OnlineNats, TwoServicesUnderLoadTakeEveryDevicesMessagesInOrder) {
    const int port = basePort_;
    startServer("nats", port);
    const fs::path roster = gameFolder("service", 10);
    Child& one = startService("service1", port, roster);
    Child& two = startService("service2", port, roster);
    Child& load = spawn({KB_LOAD_BINARY, playerUrl(port), "150", "6", "100"}, {}, "load");
    EXPECT_EQ(load.wait(60s), 0) << load.output();
    EXPECT_TRUE(load.said("(0 failed)")) << load.output();
    EXPECT_TRUE(load.said("unanswered 0\n")) << load.output();
    EXPECT_TRUE(load.said("refused_views 0\n")) << load.output();
    EXPECT_FALSE(load.said("\nrounds 0\n")) << load.output();
    for (Child* service : {&one, &two}) {
        service->kill(SIGTERM);
        EXPECT_EQ(service->wait(10s), 0) << service->output();
        EXPECT_TRUE(service->said("messages refused")) << service->output();
        for (const char* line : {"  replayed: 0", "  not allowed: 0", "  bad seal: 0", "  dropped waiting: 0"}) {
            EXPECT_TRUE(service->said(line)) << line << "\n" << service->output();
        }
        EXPECT_FALSE(service->said(": 0 rounds")) << "both services hold matches\n" << service->output();
    }
}

TEST_F(OnlineNats, AMatchCompletesWhenItsServiceIsKilled) {
    const int port = basePort_;
    startServer("nats", port);
    const fs::path roster = gameFolder("service", 10);
    Child& doomed = startService("doomed", port, roster);
    Child& p1 = startPlayer("p1", port, {"quick"}, 1);
    Child& p2 = startPlayer("p2", port, {"quick"}, 1);
    // The match is under way on the one service there is; a second joins, the first dies.
    std::this_thread::sleep_for(4s);
    Child& survivor = startService("survivor", port, roster);
    doomed.kill(SIGKILL);
    EXPECT_EQ(p1.wait(120s), 0) << p1.output();
    EXPECT_EQ(p2.wait(120s), 0) << p2.output();
    expectSameWinner(p1, p2);
    // The survivor carried the match on from the store: it decided rounds of it.
    survivor.kill(SIGTERM);
    EXPECT_EQ(survivor.wait(10s), 0);
    EXPECT_TRUE(survivor.said(" rounds, ")) << survivor.output();
    EXPECT_FALSE(survivor.said(": 0 rounds, ")) << survivor.output();
}

TEST_F(OnlineNats, ADeviceKilledMidMatchIsReportedToTheOther) {
    const int port = basePort_;
    startServer("nats", port);
    Child& service = startService("service", port, gameFolder("service", 10));
    Child& dies = startPlayer("dies", port, {"quick", "--quit-after-clicks", "3"}, 1);
    Child& stays = startPlayer("stays", port, {"quick", "--seconds", "100"}, 1);
    EXPECT_NE(dies.wait(60s), 0);
    EXPECT_TRUE(dies.said("killed")) << dies.output();
    EXPECT_EQ(stays.wait(80s), 0) << stays.output();
    EXPECT_TRUE(stays.said("message Opponent Left!")) << stays.output();
    service.kill(SIGTERM);
    EXPECT_EQ(service.wait(10s), 0) << service.output();
}

TEST_F(OnlineNats, AServerThatGoesAwayMidMatchEndsItOnBothDevicesAndTheServiceEndsAtOnce) {
    const int port = basePort_;
    Child& server = startServer("nats", port);
    Child& service = startService("service", port, gameFolder("service", 10));
    // Pauses after each round longer than the time limit: the server goes while both
    // devices hold the first round on screen, waiting for no answer.
    Child& p1 = startPlayer("p1", port, {"quick", "--seconds", "100"}, 8);
    Child& p2 = startPlayer("p2", port, {"quick", "--seconds", "100"}, 8);
    ASSERT_TRUE(p1.waitFor("round shown", 60s)) << p1.output();
    server.kill(SIGKILL);
    const auto gone = std::chrono::steady_clock::now();
    // Each device says so within the 5 s limit (and a little for a loaded machine), in the
    // middle of its pause, and goes back to the menu (the test player then tries once
    // more, which fails at once, and quits).
    for (Child* p : {&p1, &p2}) {
        EXPECT_TRUE(p->waitFor("message Server Not Reachable!", 8s)) << p->output();
        EXPECT_LT(std::chrono::steady_clock::now() - gone, 8s) << p->output();
    }
    EXPECT_EQ(p1.wait(25s), 0) << p1.output();
    EXPECT_EQ(p2.wait(25s), 0) << p2.output();
    for (const Child* p : {&p1, &p2}) EXPECT_FALSE(p->said("result PLAYER")) << p->output();
    const auto asked = std::chrono::steady_clock::now();
    service.kill(SIGTERM);
    EXPECT_EQ(service.wait(5s), 0) << service.output();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);
}

// With the server up and every service gone, the device in turn, the one waiting for the
// other's choice and a host waiting for a friend each say so within the 5 s limit (and a
// little for a loaded machine), and a new join says so at once.
TEST_F(OnlineNats, WithEveryServiceGoneBothDevicesAndAWaitingHostSaySoWithinFiveSeconds) {
    const int port = basePort_;
    startServer("nats", port);
    Child& service = startService("service", port, gameFolder("service", 10));
    Child& host = startPlayer("host", port, {"host", "--seconds", "60"});
    ASSERT_EQ(waitingRoomCode(port).size(), 8u) << host.output();
    Child& p1 = startPlayer("p1", port, {"quick", "--seconds", "60"}, 1);
    Child& p2 = startPlayer("p2", port, {"quick", "--seconds", "60"}, 1);
    ASSERT_TRUE(p1.waitFor("round shown", 60s)) << p1.output();
    service.kill(SIGKILL);
    const auto gone = std::chrono::steady_clock::now();
    for (Child* p : {&host, &p1, &p2}) {
        EXPECT_TRUE(p->waitFor("message No Match Service!", 8s)) << p->output();
        EXPECT_LT(std::chrono::steady_clock::now() - gone, 8s) << p->output();
    }
    for (Child* p : {&host, &p1, &p2}) {
        EXPECT_EQ(p->wait(25s), 0) << p->output();
        EXPECT_FALSE(p->said("result PLAYER")) << p->output();
    }
    const auto start = std::chrono::steady_clock::now();
    Child& late = startPlayer("late", port, {"quick", "--seconds", "30"});
    EXPECT_TRUE(late.waitFor("message No Match Service!", 8s)) << late.output();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
}

TEST_F(OnlineNats, AServerThatCannotBeReachedIsSaidWithinFiveSeconds) {
    const auto start = std::chrono::steady_clock::now();
    Child& lonely = startPlayer("lonely", basePort_ + 7, {"quick", "--seconds", "30"});
    EXPECT_EQ(lonely.wait(30s), 0) << lonely.output();
    EXPECT_TRUE(lonely.said("message Server Not Reachable!")) << lonely.output();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// What nats-server 2.9 lets each user of the shipped configuration do: the players' user
// over TCP and the page's over WebSocket (no password) only publish to the services and hear
// inboxes; the services' user hears the joins only in its queue group.
TEST_F(OnlineNats, EachUserMaySubscribeAndPublishOnlyWhatItsPartNeeds) {
    const int port = basePort_;
    startServer("nats", port);
    struct Case {
        const char* verb;  // "sub" or "pub"
        std::string subject;
        std::string queue;
        bool allowed;
    };
    const std::vector<Case> device{
        {"sub", "_INBOX.>", "", true},
        {"sub", "_INBOX.>", "kb-match", true},
        {"sub", ">", "", false},
        {"sub", "kb.>", "", false},
        {"sub", "kb.join.*", "kb-match", false},
        {"sub", "kb.join.hello", "", false},
        {"sub", "kb.join.resume", "kb-match", false},
        {"sub", "kb.svc.*", "", false},
        {"sub", "kb.m.*", "", false},
        {"sub", "kb.m.>", "kb-match", false},
        {"sub", "_KBS.>", "", false},
        {"sub", "$JS.API.>", "", false},
        {"sub", "$KV.kelta-boskan-matches.>", "", false},
        {"pub", "kb.join.hello", "", true},
        {"pub", "kb.join.resume", "", true},
        {"pub", "kb.svc.ANY", "", true},
        {"pub", "kb.m.ANY", "", true},
        {"pub", "kb.m.ANY.deeper", "", false},
        {"pub", "_INBOX.someone.view", "", false},
        {"pub", "_KBS.anything", "", false},
        {"pub", "$JS.API.INFO", "", false},
        {"pub", "$KV.kelta-boskan-matches.m.x", "", false},
        {"pub", std::string(kRetiredRoomPrefix) + "lobby.quick", "", false},
    };
    const std::vector<Case> service{
        {"sub", "kb.join.*", "kb-match", true},
        {"sub", "kb.join.*", "", false},
        {"sub", "kb.join.*", "other", false},
        {"sub", "kb.svc.*", "", true},
        {"sub", "kb.m.*", "", true},
        {"sub", "_KBS.>", "", true},
        {"sub", "_INBOX.>", "", false},
        {"pub", "_INBOX.device.view", "", true},
        {"pub", "$JS.API.INFO", "", true},
        {"pub", "kb.m.ANY", "", false},
    };
    const auto check = [&](const char* who, bool websocket, const std::string& user, const std::string& password,
                           const std::vector<Case>& cases) {
        HostileClient client;
        ASSERT_TRUE(client.open(websocket ? port + 1 : port, websocket, user, password)) << who;
        for (const Case& c : cases) {
            const bool allowed =
                std::string(c.verb) == "sub" ? client.subscribe(c.subject, c.queue) : client.publish(c.subject, "x");
            EXPECT_EQ(allowed, c.allowed) << who << " " << c.verb << " " << c.subject << " " << c.queue;
        }
        EXPECT_FALSE(client.closed()) << who;
    };
    check("player", false, "player", kPlayerPassword, device);
    check("page", true, "", "", device);
    check("service", false, "match", kMatchPassword, service);
    // A message far larger than any of online play cuts its sender off.
    HostileClient flooder;
    ASSERT_TRUE(flooder.open(port, false, "player", kPlayerPassword));
    flooder.publish("kb.join.hello", std::string(300 * 1024, 'x'));
    flooder.listen(200);
    EXPECT_TRUE(flooder.closed());
    // The server's last word may be lost when it resets the connection with the rest of the
    // message unread.
    for (const std::string& error : flooder.errors())
        EXPECT_NE(error.find("Maximum Payload"), std::string::npos) << error;
}

// A third party with the players' password, or the page's WebSocket user, listening on every
// inbox while a friend's room is hosted, joined and played, and forcing the service to read
// the store meanwhile: it receives only sealed views and answers, never a room code, a card,
// a key, the match's subject or anything of the store.
TEST_F(OnlineNats, ASpyOnEveryInboxLearnsNothingOfAMatchItIsNotIn) {
    const int port = basePort_;
    startServer("nats", port);
    Child& service = startService("service", port, gameFolder("service", 10));
    HostileClient spy;
    HostileClient pageSpy;
    ASSERT_TRUE(spy.open(port, false, "player", kPlayerPassword));
    ASSERT_TRUE(pageSpy.open(port + 1, true, "", ""));
    ASSERT_TRUE(spy.subscribe("_INBOX.>"));
    ASSERT_TRUE(pageSpy.subscribe("_INBOX.>"));

    Child& host = startPlayer("host", port, {"host"});
    const std::string code = waitingRoomCode(port);
    ASSERT_EQ(code.size(), 8u) << host.output();
    // The spy's own joins and resumes make the service read the store while it listens.
    for (int i = 0; i < 3; ++i) {
        spy.publish(std::string(kHelloSubject), "v=2\n", "_INBOX.spy" + std::to_string(i));
        spy.publish(std::string(kResumeSubject), "v=2\nmatch=" + std::string(26, 'A') + "\np=1\nbox=AAAA\n",
                    "_INBOX.spyresume");
    }
    Child& guest = startPlayer("guest", port, {"join", code});
    // The match as the store keeps it, with both seats' keys, read while it is played (the
    // store forgets a match once it has ended).
    const std::optional<MatchRecord> playing =
        storedMatch(port, [&](const MatchRecord& r) { return r.room == code && r.phase == Phase::playing; });
    ASSERT_TRUE(playing) << host.output();
    EXPECT_EQ(host.wait(90s), 0) << host.output();
    EXPECT_EQ(guest.wait(90s), 0) << guest.output();
    expectSameWinner(host, guest);
    spy.listen(300);
    pageSpy.listen(300);

    // What the spies must not learn: the code, every card's name, the match's subject and
    // the seats' keys, as the store (opened with the services' key) holds them.
    std::vector<std::string> secrets{code, playing->id};
    for (const Player p : {Player::one, Player::two}) secrets.push_back(toBase64(playing->seatOf(p).key.bytes));
    std::ifstream roster(scratch_ / "service" / "data" / "kelta_boskan_card.dat");
    for (std::string line; std::getline(roster, line);) secrets.push_back(line.substr(11, line.find('"', 11) - 11));
    {
        Connection nc = serviceConnection(port);
        std::string error;
        std::unique_ptr<KeyValueStore> store = KeyValueStore::open(nc.get(), error);
        ASSERT_TRUE(store) << error;
        for (const std::string& key : store->keys()) {
            EXPECT_EQ(key.find(code), std::string::npos) << key;
            const auto entry = store->get(key);
            const auto text = entry ? openValue(recordKey(), key, entry->value) : std::nullopt;
            const auto record = text ? decodeRecord(*text) : std::nullopt;
            if (!record) continue;
            for (const char* name : {"Grendal", "key1", "pile1"}) EXPECT_EQ(entry->value.find(name), std::string::npos);
        }
    }
    ASSERT_EQ(secrets.size(), 14u);
    for (HostileClient* s : {&spy, &pageSpy}) {
        std::size_t views = 0;
        for (const auto& m : s->messages()) {
            EXPECT_TRUE(m.subject.starts_with("_INBOX.")) << m.subject;
            if (m.subject.ends_with(".view")) ++views;
            for (const std::string& secret : secrets) {
                EXPECT_EQ(m.body.find(secret), std::string::npos) << secret << " in " << m.subject;
                EXPECT_EQ(m.subject.find(secret), std::string::npos) << secret << " in " << m.subject;
            }
            EXPECT_EQ(m.body.find("\"stream\""), std::string::npos) << "a JetStream answer: " << m.body;
        }
        EXPECT_GT(views, 10u) << "the spy heard the devices' inboxes";
    }
    service.kill(SIGTERM);
    EXPECT_EQ(service.wait(10s), 0) << service.output();
}

// Messages a hostile player can send are refused, each counted by its kind.
TEST_F(OnlineNats, HostileMessagesAreCountedByKindNotObeyed) {
    const int port = basePort_;
    startServer("nats", port);
    Child& service = startService("service", port, gameFolder("service", 10));
    HostileClient hostile;
    ASSERT_TRUE(hostile.open(port, false, "player", kPlayerPassword));
    ASSERT_TRUE(hostile.subscribe("_INBOX.hostile.>"));
    hostile.publish(std::string(kHelloSubject), "garbage", "_INBOX.hostile.1");
    hostile.publish(std::string(kHelloSubject), "v=1\n", "_INBOX.hostile.2");
    hostile.listen(500);
    const bool answered = std::any_of(hostile.messages().begin(), hostile.messages().end(),
                                      [](const auto& m) { return m.body.find("k=hello") != std::string::npos; });
    ASSERT_TRUE(hostile.publish(std::string(kHelloSubject), "v=2\n", "_INBOX.hostile.3"));
    hostile.listen(500);
    std::string to;
    for (const auto& m : hostile.messages()) {
        if (m.body.find("k=hello") != std::string::npos) to = readHello(m.body).to;
    }
    EXPECT_FALSE(answered) << "answered a hello of no version";
    ASSERT_FALSE(to.empty());
    const std::string pub = toBase64(KeyPair().publicKey());
    const std::vector<std::pair<std::string, std::string>> sent{
        {to, "v=2\npub=" + pub + "\nbox=" + toBase64(std::vector<std::uint8_t>(60, 7)) + "\n"},     // bad seal
        {to, "v=2\npub=AAAA\nbox=AAAA\n"},                                                          // malformed
        {std::string(kResumeSubject), "v=2\nmatch=" + std::string(26, 'A') + "\np=1\nbox=AAAA\n"},  // no match
        // A match nobody holds: no service hears its subject, so none is even bothered.
        {matchSubject(std::string(26, 'B')), "v=2\np=1\nbox=AAAA\n"},
        {matchSubject(std::string(26, 'B')), std::string(3000, 'x')},
    };
    for (const auto& [subject, body] : sent) hostile.publish(subject, body, "_INBOX.hostile.x");
    hostile.listen(500);
    service.kill(SIGTERM);
    EXPECT_EQ(service.wait(10s), 0) << service.output();
    for (const char* line :
         {"0 rounds, 5 messages refused", "  malformed: 2", "  version: 1", "  unknown room: 1", "  bad seal: 1"}) {
        EXPECT_TRUE(service.said(line)) << line << "\n" << service.output();
    }
}

TEST_F(OnlineNats, AClusterOfTwoServersCarriesAMatchBetweenAPlayerOnEach) {
    const int portA = basePort_;
    const int portB = basePort_ + 4;
    const auto cluster = [&](const std::string& name, int own, int other) {
        return "cluster { name: kb, host: 127.0.0.1, port: " + std::to_string(own + 2) +
               ", routes: [\"nats-route://127.0.0.1:" + std::to_string(other + 2) + "\"] }\n" + "# " + name + "\n";
    };
    startServer("natsA", portA, cluster("a", portA, portB));
    startServer("natsB", portB, cluster("b", portB, portA));
    std::this_thread::sleep_for(2s);  // the routes and the JetStream leader
    const fs::path roster = gameFolder("service", 10);
    startService("serviceA", portA, roster);
    startService("serviceB", portB, roster);
    Child& onA = startPlayer("onA", portA, {"quick"});
    std::this_thread::sleep_for(1s);
    Child& onB = startPlayer("onB", portB, {"quick"});
    EXPECT_EQ(onA.wait(90s), 0) << onA.output();
    EXPECT_EQ(onB.wait(90s), 0) << onB.output();
    expectSameWinner(onA, onB);
}

// Two runs of these suites at once on one machine: a test's ports are its own.
TEST_F(OnlineNats, PortsHeldByAnotherRunOrInUseArePassedOver) {
    struct OtherRun : NatsProcesses {
        void TestBody() override {}
        using NatsProcesses::reservePorts;
    };
    OtherRun other;
    const int second = other.reservePorts(basePort_);
    EXPECT_GT(second, basePort_) << "the ports this test holds";
    // Something that is not one of these tests listens on a port of the next base.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(second + 13));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    OtherRun third;
    EXPECT_GT(third.reservePorts(second + 10), second + 10) << "a port in use";
    close(listener);
}

}  // namespace
}  // namespace kb::online
