// Every way into and out of the real program: no display, a display that goes away, no game
// folder, SIGTERM and SIGINT on the screens that do not take the close button, and a key held
// while the pointer leaves the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "look.h"
#include "page_points.h"
#include "platform/platform.h"
#include "program_run.h"
#include "real_process.h"
#include "roster/settings.h"
#include "soak_driver.h"
#include "test_support.h"
#include "x11_shots.h"

namespace kb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Look;
using test::run;
using test::sh;
using test::Shot;
using namespace test::points;
using test::Environment;

// A display number nobody uses, in the range kept for test servers.
int freeDisplay() {
    for (int i = 0; i < 200; ++i) {
        const int n = 200 + static_cast<int>((static_cast<unsigned>(getpid()) * 7919u + i * 131u) % 800);
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return n;
    }
    return -1;
}

// The messages of AddressSanitizer and the X libraries are not the game's; only its own line
// is counted.
std::vector<std::string> gameLines(const std::string& errors) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < errors.size()) {
        const std::size_t end = errors.find('\n', start);
        const std::string line = errors.substr(start, end == std::string::npos ? end : end - start);
        if (line.rfind("KELTA BOSKAN", 0) == 0) lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Which screen a screenshot shows, told apart as the soak driver tells pages apart; the
// pointer's square at (pointerX, pointerY) is left out.
soak::Screen screenIn(const Shot& s, int pointerX, int pointerY) {
    if (s.width != kPageWidth || s.height != kPageHeight) return soak::Screen::other;
    std::vector<std::uint32_t> page(static_cast<std::size_t>(kPageWidth) * kPageHeight);
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x) page[static_cast<std::size_t>(y) * kPageWidth + x] = s.at(x, y);
    return soak::classifyPage(page.data(), pointerX, pointerY, MatchMode::againstComputer);
}

class RealProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.copyShipped();
        soak::makeScreenLooks();
    }

    // Polls screenshots until the window shows the screen (10 s at most), with the pointer
    // where the last click or move left it.
    bool waitForScreen(const std::string& window, soak::Screen screen) const {
        for (int i = 0; i < 100; ++i) {
            if (screenIn(test::screenshot(window), pointerX_, pointerY_) == screen) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // The game's window, active, with the title screen on it; "" when it does not come.
    std::string onTheMainMenu(const test::RealProcess& game, const char* display) {
        const std::string window = test::windowOf(game.pid(), "KELTA BOSKAN", display);
        if (window.empty()) return "";
        sh("xdotool windowactivate --sync " + window + " >/dev/null 2>&1");
        move(window, kRest.x, kRest.y);
        return waitForScreen(window, soak::Screen::mainMenu) ? window : "";
    }
    void move(const std::string& window, int x, int y) {
        sh("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
        pointerX_ = x;
        pointerY_ = y;
        std::this_thread::sleep_for(80ms);
    }
    void click(const std::string& window, PagePoint at) {
        move(window, at.x, at.y);
        sh("xdotool mousedown 1");
        std::this_thread::sleep_for(60ms);
        sh("xdotool mouseup 1");
        std::this_thread::sleep_for(150ms);
    }

    test::GameFolder folder_;
    int pointerX_ = 0;
    int pointerY_ = 0;
};

// ---------------------------------------------------------------- no window to be had

TEST_F(RealProgram, NoDisplayOrABogusOneIsSaidOnOneLineAndEndsWithAFailure) {
    const std::vector<std::pair<std::string, Environment>> cases{
        {"no DISPLAY", {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}},
        {"a DISPLAY with no server",
         {{"DISPLAY", ":" + std::to_string(freeDisplay())}, {"WAYLAND_DISPLAY", std::nullopt}}},
    };
    for (const auto& [name, environment] : cases) {
        test::RealProcess game({KB_GAME_BINARY, {}, folder_.path(), environment});
        const auto status = game.waitForEnd(30s);
        ASSERT_TRUE(status.has_value()) << name << ": the game runs on without a window";
        ASSERT_TRUE(WIFEXITED(*status)) << name;
        EXPECT_NE(WEXITSTATUS(*status), 0) << name;
        const auto lines = gameLines(game.errors());
        ASSERT_EQ(lines.size(), 1u) << name << ": " << game.errors();
        EXPECT_NE(lines[0].find("cannot open its window"), std::string::npos) << lines[0];
    }
}

TEST_F(RealProgram, NoGameFolderIsSaidOnOneLineAndEndsWithAFailure) {
    // The program alone, as an install that lost its shipped folder.
    const fs::path alone = folder_.path() / "bin" / "kelta-boskan";
    fs::create_directories(alone.parent_path());
    fs::copy_file(KB_GAME_BINARY, alone);
    fs::create_directories(folder_.path() / "home");
    fs::create_directories(folder_.path() / "elsewhere");
    test::RealProcess game({alone.string(),
                            {},
                            folder_.path() / "elsewhere",
                            {{"HOME", (folder_.path() / "home").string()}, {"XDG_DATA_HOME", std::nullopt}}});
    const auto status = game.waitForEnd(30s);
    ASSERT_TRUE(status.has_value()) << "the game runs on without its folder";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    const auto lines = gameLines(game.errors());
    ASSERT_EQ(lines.size(), 1u) << game.errors();
    EXPECT_NE(lines[0].find("no game folder"), std::string::npos) << lines[0];
    EXPECT_EQ(run("xdotool search --onlyvisible --name '^KELTA BOSKAN$' 2>/dev/null"), "")
        << "a window was opened all the same";
}

// ---------------------------------------------------------------- the display goes away

TEST_F(RealProgram, AnXServerThatGoesAwayEndsTheGamePromptly) {
    const int number = freeDisplay();
    ASSERT_GT(number, 0);
    const std::string display = ":" + std::to_string(number);
    test::RealProcess server(
        {"Xvfb", {display, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {}, {}, test::ErrorOutput::discarded});
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        up = std::system(("DISPLAY=" + display + " xdpyinfo >/dev/null 2>&1").c_str()) == 0;
        if (!up) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(up) << "no Xvfb on " << display;
    const std::string rosterBefore = folder_.read("data/kelta_boskan_card.dat");
    {
        test::RealProcess game({KB_GAME_BINARY, {}, folder_.path(), {{"DISPLAY", display}}});
        EXPECT_NE(test::windowOf(game.pid(), "KELTA BOSKAN", display), "");
        std::this_thread::sleep_for(500ms);
        kill(server.pid(), SIGKILL);
        server.waitForEnd(5s);
        const auto status = game.waitForEnd(5s);
        EXPECT_TRUE(status.has_value()) << "the game runs on with no X server";
    }
    EXPECT_EQ(folder_.read("data/kelta_boskan_card.dat"), rosterBefore);
}

// ---------------------------------------------------------------- asked to end

TEST_F(RealProgram, SigtermAndSigintEndTheScreensWithoutACloseButtonWithStatusZero) {
    struct Case {
        const char* name;
        int signal;
        std::vector<PagePoint> clicks;  // from the title screen
        soak::Screen reached;
    };
    const std::vector<Case> cases{
        {"gallery", SIGTERM, {kMenuOptions, kOptionsGallery}, soak::Screen::gallery},
        {"add form", SIGINT, {kMenuOptions, kOptionsAddWrestler}, soak::Screen::addForm},
        {"options", SIGTERM, {kMenuOptions}, soak::Screen::options},
        // Screens that sleep until input comes, woken by the signal alone.
        {"main menu", SIGTERM, {}, soak::Screen::mainMenu},
        {"credits", SIGINT, {kMenuCredits}, soak::Screen::credits},
        // A closed terminal ends the game as SIGTERM does.
        {"credits", SIGHUP, {kMenuCredits}, soak::Screen::credits},
    };
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    for (const Case& c : cases) {
        test::RealProcess game({KB_GAME_BINARY, {}, folder_.path(), {}});
        const std::string window = test::windowOf(game.pid(), "KELTA BOSKAN", display);
        ASSERT_NE(window, "") << c.name;
        sh("xdotool windowactivate --sync " + window + " >/dev/null 2>&1");
        move(window, kRest.x, kRest.y);
        ASSERT_TRUE(waitForScreen(window, soak::Screen::mainMenu)) << c.name;
        for (const PagePoint at : c.clicks) click(window, at);
        move(window, kRest.x, kRest.y);
        ASSERT_TRUE(waitForScreen(window, c.reached)) << c.name << " not reached";
        ASSERT_EQ(kill(game.pid(), c.signal), 0);
        const auto status = game.waitForEnd(5s);
        ASSERT_TRUE(status.has_value()) << c.name << ": the game did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << c.name << ": ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(*status), 0) << c.name;
    }
}

// ---------------------------------------------------------------- the roster file changed under
// the window

// A wrestler added to the roster file by someone else while the game runs (by hand, or by a
// second copy) is in the gallery the player opens, and a delete there keeps him.
TEST_F(RealProgram, ARecordAddedToTheFileWhileTheGameRunsIsShownAndKept) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    const std::string zed = "\"w01.bmp\",\"Zed\",54,1,1,1,\"6'0\",1\r\n";
    test::RealProcess game({KB_GAME_BINARY, {}, folder_.path(), {}});
    const std::string window = onTheMainMenu(game, display);
    ASSERT_NE(window, "");
    const std::string shipped = folder_.read("data/kelta_boskan_card.dat");
    folder_.write("data/kelta_boskan_card.dat", shipped + zed);

    click(window, kMenuOptions);
    click(window, kOptionsGallery);
    move(window, kRest.x, kRest.y);
    ASSERT_TRUE(waitForScreen(window, soak::Screen::gallery));
    const Look count = test::looksOf({{80, 170, "No of wrestlers : 54"}}).front();
    bool shown = false;
    for (int i = 0; i < 50 && !shown; ++i) {
        const Shot s = test::screenshot(window);
        std::vector<std::uint32_t> page(static_cast<std::size_t>(kPageWidth) * kPageHeight);
        for (int y = 0; y < kPageHeight && s.width == kPageWidth; ++y)
            for (int x = 0; x < kPageWidth; ++x) page[static_cast<std::size_t>(y) * kPageWidth + x] = s.at(x, y);
        shown = count.on(page);
        if (!shown) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(shown) << "the gallery does not count the added wrestler";
    click(window, kGalleryDelete);  // the first wrestler
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(kill(game.pid(), SIGTERM), 0);
    const auto status = game.waitForEnd(10s);
    ASSERT_TRUE(status.has_value());
    const std::string after = folder_.read("data/kelta_boskan_card.dat");
    EXPECT_EQ(after, shipped.substr(shipped.find('\n') + 1) + zed);
    EXPECT_EQ(decodeSettings(folder_.read("data/options.ini")).rosterSize, 53);
}

// True when `signal` is in the process's mask `field` of /proc: "SigCgt", the signals it
// catches (their handlers installed), or "SigIgn", the ones it ignores.
bool inSignalMask(pid_t pid, const std::string& field, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = field + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(key.size()), nullptr, 16);
        return (mask >> (signal - 1)) & 1ULL;
    }
    return false;
}

// Waits, while the game runs and for 10 s at most, until it catches `signal`; true once it does.
bool waitUntilCaught(test::RealProcess& game, int signal) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!inSignalMask(game.pid(), "SigCgt", signal) && game.running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(100us);
    return inSignalMask(game.pid(), "SigCgt", signal);
}

// Asked to end at the first moment it can hear it, long before the window or the roster is
// there: the start-up runs to its end, and the game ends in order, never by the signal.
TEST_F(RealProgram, EndRequestsDuringStartUpEndTheGameInOrder) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        test::RealProcess game({KB_GAME_BINARY, {}, folder_.path(), {}});
        ASSERT_TRUE(waitUntilCaught(game, signal)) << strsignal(signal) << " is never caught";
        ASSERT_EQ(kill(game.pid(), signal), 0);
        const auto status = game.waitForEnd(20s);
        ASSERT_TRUE(status.has_value()) << strsignal(signal) << ": the game did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << strsignal(signal) << ": ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(*status), 0) << strsignal(signal);
    }
}

// Another copy holds the data lock, so start-up waits for it (up to 5 s): a request to end
// ends that wait within half a second, and the game ends in order long before the wait
// would have.
TEST_F(RealProgram, EndRequestsEndAWaitForTheDataLockAtOnce) {
    const fs::path lockFile = folder_.path() / "data" / "kelta_boskan.lock";
    const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        test::RealProcess game({KB_GAME_BINARY, {}, folder_.path(), {}});
        ASSERT_TRUE(waitUntilCaught(game, signal)) << strsignal(signal) << " is never caught";
        // Well inside the wait, which the lock held here keeps going for 5 s.
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(game.running());
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(game.pid(), signal), 0);
        const auto status = game.waitForEnd(20s);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        ASSERT_TRUE(status.has_value()) << strsignal(signal) << ": the game did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << strsignal(signal) << ": ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(*status), 0) << strsignal(signal) << game.errors();
        // The wait would have gone on for 4 s more; the window's opening and the shutdown
        // lines take the rest.
        EXPECT_LT(took, 3s) << strsignal(signal) << " took " << took.count() << " ms";
        std::printf("%s ended the game %lld ms after it was sent\n", strsignal(signal),
                    static_cast<long long>(took.count()));
    }
    ::close(lock);
}

// Online play writes to sockets whose other end may be gone: SIGPIPE never ends the game.
TEST_F(RealProgram, ABrokenPipeNeverEndsTheGame) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    test::RealProcess game({KB_GAME_BINARY, {}, folder_.path(), {}});
    const std::string window = onTheMainMenu(game, display);
    ASSERT_FALSE(window.empty()) << game.errors();
    EXPECT_TRUE(inSignalMask(game.pid(), "SigIgn", SIGPIPE));
    ASSERT_EQ(kill(game.pid(), SIGPIPE), 0);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(game.running()) << "SIGPIPE ended the game";
    ASSERT_EQ(kill(game.pid(), SIGTERM), 0);
    EXPECT_EQ(game.exitStatus(20s), 0) << game.errors();
}

// Too few file descriptors is said as such, not as a display that does not answer.
TEST_F(RealProgram, OutOfFileDescriptorsIsSaidAsSuch) {
    test::RealProcess game(
        {"/bin/bash",  // Descriptors the shell was handed (by ctest, say) closed first, so that the
                       // game has the standard three and one more, as in a terminal.
         {"-c", std::string("for fd in $(ls /proc/$$/fd); do [ \"$fd\" -gt 2 ] && eval \"exec $fd>&-\"; "
                            "done; ulimit -n 4 && exec '") +
                    KB_GAME_BINARY + "'"},
         folder_.path(),
         {}});
    const auto status = game.waitForEnd(30s);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << game.errors();
    EXPECT_EQ(WEXITSTATUS(*status), 1) << game.errors();
    EXPECT_NE(game.errors().find("out of file descriptors"), std::string::npos) << game.errors();
    EXPECT_EQ(game.errors().find("display"), std::string::npos) << game.errors();
}

// ---------------------------------------------------------------- a key held while the pointer
// leaves

TEST_F(RealProgram, EscapeHeldInTheCreditsWhileThePointerLeavesLeavesOnlyTheCredits) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    test::RealProcess game({KB_GAME_BINARY, {}, folder_.path(), {}});
    const std::string window = onTheMainMenu(game, display);
    ASSERT_NE(window, "");
    click(window, kMenuCredits);
    ASSERT_TRUE(waitForScreen(window, soak::Screen::credits));
    sh("xdotool keydown Escape");
    std::this_thread::sleep_for(300ms);
    sh("xdotool mousemove 1590 1190");  // off the window, which keeps the keyboard
    std::this_thread::sleep_for(1500ms);
    sh("xdotool keyup Escape");
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(game.running()) << "the whole game ended";
    move(window, kRest.x, kRest.y);
    EXPECT_TRUE(waitForScreen(window, soak::Screen::mainMenu)) << "the title screen is not back";
    sh("xdotool key Escape");
    const auto status = game.waitForEnd(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace kb
