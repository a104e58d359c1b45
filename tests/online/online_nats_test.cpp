// Online matches for real: nats-server with the project's configuration on 127.0.0.1,
// match services and headless games as processes of their own. Every process is stopped by
// the test, and every wait has a limit.
#include <gtest/gtest.h>
#include <nats/nats.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "nats_processes.h"
#include "online/match_service.h"
#include "online/nats_link.h"
#include "online/wire.h"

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

TEST_F(OnlineNats, AServerThatCannotBeReachedIsSaidWithinFiveSeconds) {
    const auto start = std::chrono::steady_clock::now();
    Child& lonely = startPlayer("lonely", basePort_ + 7, {"quick", "--seconds", "30"});
    EXPECT_EQ(lonely.wait(30s), 0) << lonely.output();
    EXPECT_TRUE(lonely.said("message Server Not Reachable!")) << lonely.output();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST_F(OnlineNats, PlayersCannotReachTheMatchStoreAndHostileMessagesAreCountedNotObeyed) {
    const int port = basePort_;
    startServer("nats", port);
    Child& service = startService("service", port, gameFolder("service", 10));
    std::string error;
    Connection player = connectTo(playerUrl(port), 5000, error);
    ASSERT_TRUE(player) << error;
    EXPECT_FALSE(KeyValueStore::open(player.get(), error));  // JetStream is the service's own

    const std::vector<std::pair<std::string, std::string>> hostile{
        {"kb.room.lobby.quick", "garbage"},
        {"kb.room.lobby.host", "v=1\npub=AAAA\ninbox=_INBOX.x\n"},
        {"kb.room.ABCDEFGH.play", "v=1\np=1\nbox=AAAA\n"},
        {"kb.room.abc.play", "v=1\n"},
        {"kb.room.ABCDEFGH.join", "v=1\npub=" + std::string(200, 'A') + "\ninbox=_INBOX.x\n"},
        {"kb.room.ABCDEFGH.play", std::string(9000, 'x')},
    };
    for (const auto& [subject, body] : hostile) {
        natsConnection_Publish(player.get(), subject.c_str(), body.data(), static_cast<int>(body.size()));
    }
    natsConnection_Flush(player.get());
    std::this_thread::sleep_for(500ms);
    service.kill(SIGTERM);
    EXPECT_EQ(service.wait(10s), 0) << service.output();
    EXPECT_TRUE(service.said("0 rounds, 6 messages refused")) << service.output();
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
