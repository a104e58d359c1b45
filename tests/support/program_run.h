// The whole program started on the headless double in a scratch game folder, for the suites
// that start the game as a player does: a scripted run, the texts a player sees on its pages,
// the walk through every screen and the checks of an orderly end.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "look.h"
#include "page_points.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "scratch_game.h"
#include "shell/game_state.h"
#include "shell/startup.h"

namespace kb::test {

enum class Font { text, title, builtin };

struct TextPlace {
    int x;  // for the built-in text: the column
    int y;  // for the built-in text: the row
    std::string text;
    Font font = Font::text;
};

// Looks of each text as the game draws it, with the font sheets of the current folder (a
// facility of their own: made before a run, which owns the facility). Each is found on a page
// by Look::on: font texts by their ink, built-in text by its whole cells (black included).
std::vector<Look> looksOf(const std::vector<TextPlace>& places);

// Where drawText at spacing 1 ends up for a text of fontB1: the match's messages are centred.
int centredX(const std::string& text);

// The whole program started on the headless double with a script, keeping the pages that
// were on the screen at chosen moments and looking out for texts on every page.
class ProgramRun {
  public:
    ProgramRun() : headless_(installHeadless()) {
        resetGameState();
        headless_.setTimeLimitMs(120000);
        headless_.onPresent = [this](const std::uint32_t* page, double ms) { presented(page, ms); };
    }
    ~ProgramRun() { headless_.onPresent = nullptr; }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    HeadlessBackend& script() { return headless_; }
    // A left click, after which the pointer goes where it covers nothing and lights nothing.
    void click(double ms, points::PagePoint at) {
        headless_.click(ms, at.x, at.y);
        headless_.moveTo(ms + 60, points::kRest.x, points::kRest.y);
    }
    void tap(double ms, int scanCode, const std::string& key) { headless_.tapKey(ms, scanCode, key, 40); }
    void escape(double ms) { tap(ms, kScanEscape, "\x1B"); }
    // Types a value into a field of the add form and presses Enter.
    double enter(double ms, const std::string& value) {
        headless_.type(ms, value, 30);
        ms += 30.0 * static_cast<double>(value.size()) + 60;
        tap(ms, kScanEnter, "\r");
        return ms + 200;
    }

    // The page on the screen at ms (the last one presented before it).
    void keep(double ms, const std::string& name) {
        headless_.at(ms, [this, name](InputState&) { kept_[name] = headless_.lastPresented(); });
    }
    const std::vector<std::uint32_t>& page(const std::string& name) const {
        static const std::vector<std::uint32_t> none;
        const auto found = kept_.find(name);
        return found == kept_.end() ? none : found->second;
    }
    const std::vector<std::uint32_t>& lastPage() const { return headless_.lastPresented(); }
    // Runs `look` at the first page presented at or after ms, to read the game's state then.
    void atFrame(double ms, std::function<void()> look) { lookers_.push_back({ms, std::move(look)}); }
    // Counts the pages on which the text is seen.
    int watch(const Look& look) {
        watched_.push_back({look, 0});
        return static_cast<int>(watched_.size()) - 1;
    }
    int seen(int watcher) const { return watched_[static_cast<std::size_t>(watcher)].second; }

    // Starts the program; returns its exit status, or -1 when it did not end in time.
    int run() {
        try {
            return exitStatusOf(startGame).value_or(-1);
        } catch (const ScriptTimeout& timeout) {
            ADD_FAILURE() << "the program did not end: " << timeout.what();
        }
        return -1;
    }

  private:
    void presented(const std::uint32_t* page, double ms) {
        for (auto& [when, look] : lookers_) {
            if (look && when <= ms) {
                look();
                look = nullptr;
            }
        }
        for (auto& [look, count] : watched_) count += look.on(page) ? 1 : 0;
    }

    HeadlessBackend& headless_;
    std::map<std::string, std::vector<std::uint32_t>> kept_;
    std::vector<std::pair<double, std::function<void()>>> lookers_;
    std::vector<std::pair<Look, int>> watched_;
};

// Every way out ends the same: the three closing lines (alone on a black screen when the
// roster holds a wrestler; over the last frame when it is empty), every picture but the
// glyphs released.
void expectOrderlyEnd(const ProgramRun& run, const std::vector<Look>& closingLines);

// The three closing lines of the shutdown as they look on the page.
std::vector<Look> closingLineLooks();

// One walk through every screen: the menu, options, gallery (restore when asked), the add
// form, credits, then a single-player match, in which one round is played and the close
// button ends the program. Keeps the pages "menu", "gallery", "restore", "add form",
// "credits", "match start" and "round".
void visitEveryScreen(ProgramRun& run, bool clickRestore);

}  // namespace kb::test
