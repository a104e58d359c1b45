// The device's link and the online screens against the real match service in the test's own
// process (loopback_link.h): what a device refuses, and what the game says when the server,
// the service or the opponent goes, in virtual time on the headless double.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loopback_link.h"
#include "match/match_state.h"
#include "online/device/device_link.h"
#include "online/protocol/subjects.h"
#include "online_roster.h"
#include "program_run.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "shell/game_state.h"
#include "test_support.h"

namespace kb::online {
namespace {

using test::Font;
using test::Look;
using test::ProgramRun;

// The roster the service deals from is the game's own: the shipped one as the game loads it
// at start-up, or for the link's own cases ten made here.
class OnlineLoopback : public ::testing::Test {
  protected:
    void SetUp() override { folder.copyShipped(); }
    void useRoster() {
        resetGameState();
        test::useOnlineRoster(10);
        makeCardTable(10);
    }
    test::GameFolder folder;
};

// Two devices in a quick match on the loopback, each with the first view in play taken.
struct Pair {
    LoopbackServer server;
    DeviceLink host{server.connect()};
    DeviceLink guest{server.connect()};
    View hostView, guestView;

    bool start() {
        if (host.join("quick") != JoinResult::joined || guest.join("quick") != JoinResult::joined) return false;
        const std::optional<View> h = host.takeView();
        const std::optional<View> g = guest.takeView();
        if (!h || !g || h->phase != Phase::playing || g->phase != Phase::playing) return false;
        hostView = *h;
        guestView = *g;
        return true;
    }
    std::string hostInbox() { return server.inboxes()[0]; }
    std::string guestInbox() { return server.inboxes()[1]; }
};

TEST_F(OnlineLoopback, ADeviceTakesOnlyNewerViewsSealedForItsOwnSeatAndCountsTheRestRefused) {
    useRoster();
    const struct {
        const char* what;
        // The body put into the host's inbox, made from what the service sent so far.
        std::function<std::string(Pair&)> body;
        std::int64_t refused;  // the host's refusals it adds
    } cases[] = {
        {"the guest's newest view, sealed for the other seat",
         [](Pair& p) { return p.server.viewsSentTo(p.guestInbox()).back(); }, 1},
        {"a view of the host's with one byte of its seal changed",
         [](Pair& p) {
             std::string body = p.server.viewsSentTo(p.hostInbox()).back();
             body[body.size() - 3] = body[body.size() - 3] == 'A' ? 'B' : 'A';
             return body;
         },
         1},
        {"not a message at all", [](Pair&) { return std::string("hello\nthere"); }, 1},
        {"the host's first view again, older than the one taken",
         [](Pair& p) { return p.server.viewsSentTo(p.hostInbox()).front(); }, 0},
        {"the host's newest view again", [](Pair& p) { return p.server.viewsSentTo(p.hostInbox()).back(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p;
        ASSERT_TRUE(p.start());
        ASSERT_GE(p.server.viewsSentTo(p.hostInbox()).size(), 2U);
        const std::int64_t before = p.host.refusedViews();
        p.server.deliver(p.hostInbox(), c.body(p));
        EXPECT_FALSE(p.host.takeView().has_value());
        EXPECT_EQ(p.host.refusedViews() - before, c.refused);
        // The match goes on: the next view the service sends is taken.
        p.guest.leave();
        const std::optional<View> next = p.host.takeView();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->phase, Phase::left);
        EXPECT_EQ(next->leaver, Player::two);
        EXPECT_FALSE(p.host.serverLost());
    }
}

TEST_F(OnlineLoopback, AServiceGoneMidMatchIsFoundOnTheNextMessageAndSaidAsNoService) {
    useRoster();
    Pair p;
    ASSERT_TRUE(p.start());
    EXPECT_FALSE(p.host.serverLost());
    p.server.setServiceGone(true);
    p.host.beat();
    EXPECT_TRUE(p.host.serverLost());
    EXPECT_TRUE(p.host.noService());
}

// What KELTA_BOSKAN_SERVER holds while a test runs the game; the loopback stands in for the
// server it names.
constexpr const char* kLoopbackServer = "nats://loopback.invalid:4222";

// The game on the headless double joins a quick match through the loopback; a guest of the
// test's own joins at 1200 ms; at 4000 ms, in the match, `act` runs; at 5000 ms the guest
// leaves unless `act` ended the match otherwise. Quit is clicked once the menu is back.
struct GameRun {
    LoopbackServer server;
    test::ScopedEnv setting{"KELTA_BOSKAN_SERVER", kLoopbackServer};
    std::unique_ptr<DeviceLink> guest;
    ProgramRun run;

    explicit GameRun(const std::function<void(GameRun&)>& act, bool guestLeaves) {
        server.serveTheGame();
        run.click(300, {250, 272});  // Online Match
        run.click(700, {250, 220});  // Quick Match
        run.script().at(1200, [this](InputState&) {
            guest = std::make_unique<DeviceLink>(server.connect());
            ASSERT_EQ(guest->join("quick"), JoinResult::joined);
        });
        run.keep(3900, "before");
        run.script().at(4000, [this, act](InputState&) { act(*this); });
        run.keep(4800, "after");
        if (guestLeaves) run.script().at(5000, [this](InputState&) { guest->leave(); });
        run.keep(19000, "menu");
        run.click(19500, {250, 350});  // Quit
    }
    std::string gameInbox() { return server.inboxes()[0]; }
};

TEST_F(OnlineLoopback, TheGameSaysWhatTheReadmeSaysWhenTheOpponentTheServerOrTheServiceGoes) {
    const auto says = [](const std::string& text) {
        return Look(test::looksOf({{test::centredX(text), 200, text, Font::title}})[0]);
    };
    const std::vector<Look> shown = test::looksOf({{200, 268, "Online Match"}, {250, 110, "You Are Player 1"}});
    const Look& online = shown[0];
    const Look& inTheMatch = shown[1];
    const struct {
        const char* what;
        std::function<void(GameRun&)> act;
        bool guestLeaves;
        const char* said;
        bool unchanged;  // the match's page stays as it was after `act`
    } cases[] = {
        {"a view sealed for the other seat",
         [](GameRun& g) { g.server.deliver(g.gameInbox(), g.server.viewsSentTo(g.server.inboxes()[1]).back()); }, true,
         "Opponent Left!", true},
        {"the game's first view replayed, the room still waiting",
         [](GameRun& g) { g.server.deliver(g.gameInbox(), g.server.viewsSentTo(g.gameInbox()).front()); }, true,
         "Opponent Left!", true},
        {"the opponent leaving", [](GameRun&) {}, true, "Opponent Left!", true},
        // The game's own heartbeats go from a thread on the real clock, which a run in virtual
        // time never reaches: both seats are silent, and the service names the later seat,
        // the guest's, as the one gone.
        {"the opponent silent past the limit",
         [](GameRun& g) {
             g.server.advanceMs(kSilenceLimitMs + 1000);
             g.server.sweep();
         },
         false, "Opponent Left!", false},
        {"the server gone", [](GameRun& g) { g.server.setDown(true); }, false, "Server Not Reachable!", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Look message = says(c.said);
        GameRun g(c.act, c.guestLeaves);
        const int said = g.run.watch(message);
        EXPECT_EQ(g.run.run(), 0);
        EXPECT_GT(g.run.seen(said), 0);
        // The game waited first: player 1, its match on the page.
        EXPECT_TRUE(inTheMatch.on(g.run.page("before")));
        if (c.unchanged) {
            EXPECT_TRUE(g.run.page("before") == g.run.page("after"));
        }
        EXPECT_TRUE(online.on(g.run.page("menu")));
    }
}

TEST_F(OnlineLoopback, WithTheServiceGoneTheGameSaysNoMatchService) {
    const std::string text = "No Match Service!";
    const Look message = test::looksOf({{test::centredX(text), 200, text, Font::title}})[0];
    LoopbackServer server;
    test::ScopedEnv setting{"KELTA_BOSKAN_SERVER", kLoopbackServer};
    ProgramRun run;  // puts the program's state back, the game's transport among it
    server.serveTheGame();
    server.setServiceGone(true);
    const int said = run.watch(message);
    run.click(300, {250, 272});
    run.click(700, {250, 220});
    run.keep(6000, "menu");
    run.click(6500, {250, 350});
    EXPECT_EQ(run.run(), 0);
    EXPECT_GT(run.seen(said), 0);
}

}  // namespace
}  // namespace kb::online
