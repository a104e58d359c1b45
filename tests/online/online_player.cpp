// A device for the online tests: the whole game on a backend of real time whose "player"
// looks at each page shown and clicks as a person would: "Online Match", then the chosen way
// of pairing, stat lines of its own card in its turn, the result screen, and Escape in the
// main menu once the match is over.
//
//   online_player GAME_FOLDER quick|host|join [CODE] [--quit-after-clicks N] [--seconds S]
//
// Runs with KELTA_BOSKAN_SERVER set. Prints what it saw, one line each ("result PLAYER 1
// WON!!!", "message Opponent Left!", "round shown at 8.2 s", "clicks 12"), and ends as the game
// ends. --quit-after-clicks kills the process after N stat-line clicks, as a device that
// dies mid-match.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "look.h"
#include "online/device/online_screens.h"
#include "platform/backend.h"
#include "shell/game_state.h"
#include "shell/startup.h"

namespace {

using kb::InputState;
using kb::test::Look;

struct Options {
    std::string mode;
    std::string code;
    int quitAfterClicks = -1;
    double seconds = 120;
};

struct Looks {
    Look onlineItem{200, 268, "Online Match"};
    Look onlineItemLit{200, 268, "ONLINE MATCH"};
    Look onlineTitle{210, 190, "ONLINE MATCH"};
    Look roomPrompt{200, 216, "Room Code :"};
    Look cardsLeft{20, 390, "Cards Left : "};
    Look resultLine{40, 400, "Left Click to go to Menu.."};
    std::vector<Look> results;
    std::vector<Look> messages;
    std::vector<Look> rounds;    // the outcome of a round, held for the pause after it
    std::vector<Look> whoAmI;    // which player this device is
    std::vector<Look> verdicts;  // under the result: won or lost
};

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class PlayerBackend : public kb::Backend {
  public:
    PlayerBackend(Options options) : options_(std::move(options)), start_(nowSeconds()) {}
    void setLooks(std::unique_ptr<Looks> looks) { looks_ = std::move(looks); }

    kb::Display open(bool) override { return kb::Display::window; }
    bool present(const std::uint32_t* pixels) override {
        const bool changed = page_.empty() || !std::equal(page_.begin(), page_.end(), pixels);
        page_.assign(pixels, pixels + kb::kPageWidth * kb::kPageHeight);
        return changed;
    }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void setPointer(int, int, bool) override {}
    [[noreturn]] void exitProgram(int status) override {
        std::printf("clicks %d\nexit %d\n", clicks_, status);
        std::fflush(stdout);
        std::_Exit(status);
    }

    void pumpEvents(InputState& input) override {
        if (nowSeconds() - start_ > options_.seconds) {
            std::printf("timeout\n");
            std::fflush(stdout);
            std::_Exit(3);
        }
        if (!looks_ || page_.empty() || nowSeconds() < nextActionAt_) return;
        if (releasePending_) {
            input.setButtons(0);
            input.x = 630;
            input.y = 10;
            releasePending_ = false;
            nextActionAt_ = nowSeconds() + 0.05;
            return;
        }
        act(input);
    }

  private:
    // With KB_PLAYER_SHOTS set to a folder, the first page of each kind is kept there as a
    // PPM picture, for a person to look at.
    void keepShot(const std::string& name) {
        const char* folder = std::getenv("KB_PLAYER_SHOTS");
        if (folder == nullptr || shots_.count(name) != 0) return;
        shots_.insert(name);
        std::FILE* out = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
        if (out == nullptr) return;
        std::fprintf(out, "P6 %d %d 255\n", kb::kPageWidth, kb::kPageHeight);
        for (const std::uint32_t c : page_) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                          static_cast<unsigned char>(c)};
            std::fwrite(rgb, 1, 3, out);
        }
        std::fclose(out);
    }

    bool shown(const Look& look) const { return look.inkShownIn(page_.data(), mouseX_ - 1, mouseY_ - 1, 24); }

    void click(InputState& input, int x, int y) {
        input.x = mouseX_ = x;
        input.y = mouseY_ = y;
        input.setButtons(1);
        releasePending_ = true;
        nextActionAt_ = nowSeconds() + 0.04;
    }

    void say(const std::string& line) {
        if (line == lastSaid_) return;
        lastSaid_ = line;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    void act(InputState& input) {
        const Looks& l = *looks_;
        // A key pressed at the last action comes up now, whatever is on the screen.
        if (escapeHeld_ || enterHeld_) {
            input.releaseKey(escapeHeld_ ? kb::kScanEscape : kb::kScanEnter);
            escapeHeld_ = enterHeld_ = false;
            nextActionAt_ = nowSeconds() + 0.1;
            return;
        }
        if (!typing_.empty()) {
            // One key an action, as fingers type, into the field that is open by now.
            const char c = typing_.front();
            typing_.erase(0, 1);
            if (c == '\r') {
                input.pressKey(kb::kScanEnter);
                enterHeld_ = true;
            } else {
                input.pushKey(std::string(1, c));
                input.keyTyped = true;
            }
            nextActionAt_ = nowSeconds() + 0.05;
            return;
        }
        // What it sees, each time that changes, for a person reading a failed test.
        const char* screen = shown(l.cardsLeft)                              ? "match"
                             : shown(l.onlineTitle)                          ? "online match menu"
                             : shown(l.onlineItem) || shown(l.onlineItemLit) ? "main menu"
                             : shown(l.resultLine)                           ? "result"
                                                                             : nullptr;
        if (screen != nullptr && screen != lastScreen_) {
            lastScreen_ = screen;
            std::printf("screen %s at %.1f s\n", screen, nowSeconds() - start_);
            std::fflush(stdout);
        }
        const bool roundShown =
            std::any_of(l.rounds.begin(), l.rounds.end(), [this](const Look& r) { return shown(r); });
        if (roundShown && !roundShown_) {
            std::printf("round shown at %.1f s\n", nowSeconds() - start_);
            std::fflush(stdout);
        }
        roundShown_ = roundShown;
        for (const Look& result : l.results) {
            if (shown(result)) say("result " + result.text);
        }
        for (const Look& who : l.whoAmI) {
            if (shown(who) && saidOnce_.insert(who.text).second) say("seen " + who.text);
        }
        for (const Look& verdict : l.verdicts) {
            if (shown(verdict) && saidOnce_.insert(verdict.text).second) say("verdict " + verdict.text);
        }
        for (const Look& message : l.messages) {
            if (shown(message)) {
                say("message " + message.text);
                finished_ = true;
            }
        }
        if (shown(l.resultLine)) keepShot("result");
        if (shown(l.onlineTitle)) keepShot("online");
        if (shown(l.cardsLeft)) keepShot(clicks_ < 4 ? "match" : "match-later");
        if (shown(l.resultLine)) {
            finished_ = true;
            click(input, 320, 240);
            return;
        }
        if (shown(l.onlineItem) || shown(l.onlineItemLit)) {
            if (finished_) {
                input.pressKey(kb::kScanEscape);
                input.pushKey("\x1B");
                escapeHeld_ = true;
                nextActionAt_ = nowSeconds() + 0.1;
                return;
            }
            click(input, 250, 272);
            return;
        }
        if (shown(l.onlineTitle)) {
            const int y = options_.mode == "quick" ? 220 : options_.mode == "host" ? 246 : 272;
            click(input, 250, y);
            return;
        }
        if (shown(l.roomPrompt) && !typed_) {
            typing_ = options_.code + "\r";
            typed_ = true;
            nextActionAt_ = nowSeconds() + 0.2;
            return;
        }
        if (shown(l.cardsLeft)) {
            if (options_.quitAfterClicks >= 0 && clicks_ >= options_.quitAfterClicks) {
                say("killed");
                std::raise(SIGKILL);
            }
            // Both cards' columns in turn: only a line of this player's own card, in its turn,
            // counts; the others must do nothing.
            const int line = (clicks_ / 2) % 6;
            const int x = clicks_ % 2 == 0 ? 200 : 400;
            ++clicks_;
            click(input, x, 233 + 30 * line);
            nextActionAt_ = nowSeconds() + 0.03;
        }
    }

    Options options_;
    double start_;
    std::unique_ptr<Looks> looks_;
    std::vector<std::uint32_t> page_;
    double nextActionAt_ = 0;
    bool releasePending_ = false;
    bool finished_ = false;
    bool roundShown_ = false;
    bool typed_ = false;
    bool enterHeld_ = false;
    bool escapeHeld_ = false;
    std::string typing_;
    int clicks_ = 0;
    int mouseX_ = -1;
    int mouseY_ = -1;
    std::string lastSaid_;
    const char* lastScreen_ = nullptr;
    std::set<std::string> shots_;
    std::set<std::string> saidOnce_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: online_player GAME_FOLDER quick|host|join [CODE] [options]\n");
        return 2;
    }
    Options options;
    options.mode = argv[2];
    int next = 3;
    if (options.mode == "join" && argc > 3) options.code = argv[next++];
    for (; next + 1 < argc; next += 2) {
        const std::string name = argv[next];
        if (name == "--quit-after-clicks") options.quitAfterClicks = std::atoi(argv[next + 1]);
        if (name == "--seconds") options.seconds = std::atof(argv[next + 1]);
    }
    if (chdir(argv[1]) != 0) return 2;
    auto owned = std::make_unique<PlayerBackend>(options);
    PlayerBackend& player = *owned;
    kb::installBackend(std::move(owned));
    kb::resetGameState();
    kb::loadGame(kb::LoadFor::tools);
    auto looks = std::make_unique<Looks>();
    for (const char* text : {"PLAYER 1 WON!!!", "PLAYER 2 WON!!!"})
        looks->results.emplace_back(40, 100, text, kb::fontB1);
    for (const char* text :
         {"Opponent Left!", "Server Not Reachable!", "No Match Service!", "No Such Room!", "Not Enough Wrestlers!",
          "Game And Server Versions Differ!", "Server Busy!", "Nobody Came!"}) {
        const int x = std::max(0, (kb::kPageWidth - kb::textWidth(text, kb::fontB1)) / 2);
        looks->messages.emplace_back(x, 200, text, kb::fontB1);
    }
    for (const char* text : {"P 1 WON~!", "P 2 WON~!", "DRAW~!"}) looks->rounds.emplace_back(200, 20, text, kb::fontB1);
    for (const char* text : {"You Are Player 1", "You Are Player 2"}) looks->whoAmI.emplace_back(250, 110, text);
    for (const char* text : {"You Won!", "You Lost!"}) looks->verdicts.emplace_back(40, 160, text);
    player.setLooks(std::move(looks));
    kb::startGame();
}
