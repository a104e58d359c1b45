// An online match between two real game windows on one X server: nats-server with the
// shipped configuration, a match service, and the game itself twice (each with a game folder
// and a home of its own), driven only with real pointer moves, clicks and keys (xdotool) and
// checked by screenshots of each window, as a person at each screen would play and see it.
// Runs under tests/xvfb_run.sh. With KB_WINDOW_SHOTS set to a folder, a screenshot of each
// window mid-match and on the result screen is kept there as PNG.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "match/card_face.h"
#include "nats_processes.h"
#include "page_points.h"
#include "program_run.h"
#include "ui/images.h"
#include "x11_shots.h"

namespace kb::online {
namespace {

using test::Look;
using test::Shot;

// The points the online screens are hit at (as the headless test player clicks them).
constexpr test::points::PagePoint kOnlineMatchItem{250, 272};
constexpr test::points::PagePoint kHostARoom{250, 246};
constexpr test::points::PagePoint kJoinARoom{250, 272};
// A stat line of player 1's card (left) and of player 2's (right): the first line is 233.
constexpr int kStatLineY = 233;
constexpr int kStatLineStep = 30;
constexpr int kPlayer1CardX = 200;
constexpr int kPlayer2CardX = 400;
// Where the pointer rests while a screenshot is judged: off every text looked for.
constexpr test::points::PagePoint kRest{630, 470};

// The page a screenshot of a 640 x 480 window shows; empty for any other size.
std::vector<std::uint32_t> pageOf(const Shot& s) {
    std::vector<std::uint32_t> page;
    if (s.width != kPageWidth || s.height != kPageHeight) return page;
    page.resize(static_cast<std::size_t>(kPageWidth) * kPageHeight);
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x) page[static_cast<std::size_t>(y) * kPageWidth + x] = s.at(x, y);
    return page;
}

struct Looks {
    Look onlineItem;
    Look onlineTitle;
    Look roomPrompt;
    Look cardsLeft;
    Look resultLine;
    std::vector<Look> winners;  // "PLAYER 1 WON!!!", "PLAYER 2 WON!!!"
};

// Made from the shipped game folder's fonts, as the game draws them.
Looks makeLooks() {
    const fs::path here = fs::current_path();
    fs::current_path(KB_GAME_DIR);
    const std::vector<Look> l = test::looksOf({{200, 268, "Online Match"},
                                               {210, 190, "ONLINE MATCH"},
                                               {200, 216, "Room Code :"},
                                               {20, 390, "Cards Left : "},
                                               {40, 400, "Left Click to go to Menu.."},
                                               {40, 100, "PLAYER 1 WON!!!", test::Font::title},
                                               {40, 100, "PLAYER 2 WON!!!", test::Font::title}});
    fs::current_path(here);
    return {l[0], l[1], l[2], l[3], l[4], {l[5], l[6]}};
}

// One game window: found by its process and moved to `left`, so that the two windows lie
// side by side and neither hides the other from a screenshot; activated before every click
// or key (the two share the one pointer and keyboard).
class Window {
  public:
    Window(const Child& game, std::string name, int left) : name_(std::move(name)) {
        id_ = test::windowOf(game.pid(), "KELTA BOSKAN");
        if (!id_.empty()) test::sh("xdotool windowmove --sync " + id_ + " " + std::to_string(left) + " 0");
    }
    const std::string& id() const { return id_; }

    std::vector<std::uint32_t> page() const { return pageOf(test::screenshot(id_)); }
    bool shows(const Look& look) const {
        const auto p = page();
        return !p.empty() && look.inkShownIn(p.data(), pointerX_ - 1, pointerY_ - 1, 24);
    }
    // Polls screenshots until `look` is shown (`limit` at most).
    bool waitFor(const Look& look, std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            if (shows(look)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    void activate() const { test::sh("xdotool windowactivate --sync " + id_ + " >/dev/null 2>&1"); }
    void move(test::points::PagePoint at) {
        activate();
        test::sh("xdotool mousemove --window " + id_ + " " + std::to_string(at.x) + " " + std::to_string(at.y));
        pointerX_ = at.x;
        pointerY_ = at.y;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    void click(test::points::PagePoint at) {
        move(at);
        test::sh("xdotool mousedown 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        test::sh("xdotool mouseup 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        move(kRest);
    }
    void type(const std::string& text) {
        activate();
        test::sh("xdotool type --delay 60 '" + text + "'");
        test::sh("xdotool key Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    // Keeps a PNG of the window in KB_WINDOW_SHOTS, when set.
    void keep(const std::string& what) const {
        const char* folder = std::getenv("KB_WINDOW_SHOTS");
        if (folder == nullptr) return;
        test::run("xwd -silent -id " + id_ + " | /usr/bin/convert xwd:- " + folder + "/" + name_ + "-" + what + ".png");
    }

  private:
    std::string name_;
    std::string id_;
    int pointerX_ = kRest.x;
    int pointerY_ = kRest.y;
};

class OnlineWindows : public NatsProcesses {
  protected:
    // The real game in its own game folder, with a home of its own, pointed at the server.
    Child& startGame(const std::string& name, int port) {
        const fs::path folder = gameFolder(name, kRosterSize);
        const fs::path home = scratch_ / (name + "-home");
        fs::create_directories(home);
        return spawn({KB_GAME_BINARY}, {{"KELTA_BOSKAN_SERVER", playerUrl(port)}, {"HOME", home.string()}}, name,
                     folder);
    }
    static constexpr int kRosterSize = 3;
};

TEST_F(OnlineWindows, TwoRealWindowsPlayAHostedMatchToTheResultOnBoth) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "runs inside tests/xvfb_run.sh";
    const Looks looks = makeLooks();
    const int port = basePort_;
    startServer("nats", port);
    startService("service", port, gameFolder("service", kRosterSize));

    Child& hostGame = startGame("host", port);
    Window host(hostGame, "host", 0);
    ASSERT_NE(host.id(), "") << hostGame.output();
    ASSERT_TRUE(host.waitFor(looks.onlineItem, std::chrono::seconds(20))) << "no Online Match on the main menu";
    host.click(kOnlineMatchItem);
    ASSERT_TRUE(host.waitFor(looks.onlineTitle, std::chrono::seconds(10)));
    host.click(kHostARoom);
    const std::string code = waitingRoomCode(port);
    ASSERT_EQ(code.size(), 8u) << hostGame.output();

    Child& guestGame = startGame("guest", port);
    Window guest(guestGame, "guest", 800);
    ASSERT_NE(guest.id(), "") << guestGame.output();
    ASSERT_TRUE(guest.waitFor(looks.onlineItem, std::chrono::seconds(20)));
    guest.click(kOnlineMatchItem);
    ASSERT_TRUE(guest.waitFor(looks.onlineTitle, std::chrono::seconds(10)));
    guest.click(kJoinARoom);
    ASSERT_TRUE(guest.waitFor(looks.roomPrompt, std::chrono::seconds(10)));
    std::string typed = code;
    for (char& c : typed) c = static_cast<char>(std::tolower(c));  // typed in small letters
    guest.type(typed);

    // Both windows show the match: each its own card ("Cards Left" under the piles).
    ASSERT_TRUE(host.waitFor(looks.cardsLeft, std::chrono::seconds(15))) << "the host never saw the match";
    ASSERT_TRUE(guest.waitFor(looks.cardsLeft, std::chrono::seconds(15))) << "the guest never saw the match";
    host.keep("match");
    guest.keep("match");
    // Each shows its own card where its player's card stands, the opponent's picture not yet.
    const auto picture = [](const Shot& shot, int left) {
        return shot.lit(left, kCardPictureY, left + kCardPictureWidth - 1, kCardPictureY + kCardPictureHeight - 1);
    };
    const Shot hostShot = test::screenshot(host.id());
    const Shot guestShot = test::screenshot(guest.id());
    EXPECT_GT(picture(hostShot, kPile1PictureX), 5000);
    EXPECT_EQ(picture(hostShot, kPile2PictureX), 0) << "the host sees the guest's card";
    EXPECT_EQ(picture(guestShot, kPile1PictureX), 0) << "the guest sees the host's card";
    EXPECT_GT(picture(guestShot, kPile2PictureX), 5000);

    // Each player clicks a stat line of their own card in turn (one out of turn does nothing),
    // and a click ends each round's message, until both windows show the result. A window is
    // looked at before each click, so that the result is never clicked away unseen.
    const auto won = [&](const Window& w) {
        for (std::size_t i = 0; i < looks.winners.size(); ++i)
            if (w.shows(looks.winners[i])) return static_cast<int>(i) + 1;
        return 0;
    };
    int hostSaw = 0;
    int guestSaw = 0;
    for (int click = 0; click < 40 && (hostSaw == 0 || guestSaw == 0); ++click) {
        const int y = kStatLineY + kStatLineStep * (click / 2 % 6);
        for (auto [w, saw, x] :
             {std::tuple{&host, &hostSaw, kPlayer1CardX}, std::tuple{&guest, &guestSaw, kPlayer2CardX}}) {
            if (*saw != 0) continue;
            if ((*saw = won(*w)) != 0) {
                w->keep("result");
                continue;
            }
            w->click({x, y});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (click == 0) {
            host.keep("first-choice");
            guest.keep("first-choice");
        }
    }
    if (hostSaw == 0) host.keep("last");
    if (guestSaw == 0) guest.keep("last");
    ASSERT_NE(hostSaw, 0) << "the host's window never showed the result";
    ASSERT_NE(guestSaw, 0) << "the guest's window never showed the result";
    EXPECT_EQ(hostSaw, guestSaw) << "the two windows name different winners";
    EXPECT_TRUE(host.shows(looks.resultLine));
    EXPECT_TRUE(guest.shows(looks.resultLine));
}

}  // namespace
}  // namespace kb::online
