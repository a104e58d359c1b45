// The random-input soak, short: every screen under seeded random input, with its checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "font/font.h"
#include "look.h"
#include "match/match_state.h"
#include "page_points.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "program_run.h"
#include "roster/records.h"
#include "shell/startup.h"
#include "soak_driver.h"
#include "test_support.h"

namespace kb {
namespace {

using soak::Screen;
using namespace test::points;

// A walk through every screen by hand, with the screen the driver would name for each page.
TEST(SoakDriver, TellsEveryScreenApart) {
    test::GameFolder folder;
    folder.copyShipped();
    // Two wrestlers: one card each, so one round ends a match.
    folder.useSettings("1,0,2,0,1");
    soak::makeScreenLooks();
    HeadlessBackend& headless = installHeadless();
    headless.setTimeLimitMs(60000);
    std::vector<Screen> seen;
    headless.onPresent = [&](const std::uint32_t* page, double) {
        const Screen s = soak::classifyPage(page, mouse.mouseX, mouse.mouseY, match.matchMode);
        if (s != Screen::other && (seen.empty() || seen.back() != s)) seen.push_back(s);
    };
    double t = 500;
    auto click = [&](PagePoint at) {
        headless.click(t, at.x, at.y);
        t += 400;
    };
    click(kMenuOptions);
    click(kOptionsGallery);
    click(kGalleryBack);
    click(kOptionsAddWrestler);
    headless.tapKey(t, kScanEscape, "\x1B");
    t += 400;
    click(kOptionsBack);
    click(kMenuCredits);
    click(kAnywhere);  // leave the credits
    click(kMenuSinglePlayer);
    click(kRankLine);  // the round ends the match
    t += 2000;
    click(kAnywhere);  // back to the menu
    click(kMenuDoublePlayer);
    click(kRankLine);
    t += 2000;
    click(kAnywhere);
    click(kMenuQuit);
    EXPECT_EQ(test::exitStatusOf(startGame), 0);
    const std::vector<Screen> expected{
        Screen::mainMenu, Screen::options,  Screen::gallery,     Screen::options,  Screen::addForm,
        Screen::options,  Screen::mainMenu, Screen::credits,     Screen::mainMenu, Screen::singleMatch,
        Screen::result,   Screen::mainMenu, Screen::doubleMatch, Screen::result,   Screen::mainMenu,
    };
    std::string got;
    for (Screen s : seen) got += std::string(soak::screenName(s)) + ", ";
    EXPECT_EQ(seen, expected) << got;
}

// Pages holding a few of the screens' texts: the texts that name a screen, and those under
// which they name none (the closing lines over the add form; a match's counts or the title
// block under another screen's title).
TEST(SoakDriver, TellsScreensApartByTheirTexts) {
    using test::Font;
    using test::TextPlace;
    const TextPlace formTitle{8, 8, "Add New Wrestler :"};
    const TextPlace closingLine{1, 1, "Destroyed Images", Font::builtin};
    const TextPlace gallery{150, 100, "GALLERY:", Font::title};
    const TextPlace kelta{210, 40, "KELTA", Font::title};
    const TextPlace cardsLeft1{20, 390, "Cards Left : 3"};
    const TextPlace cardsLeft2{500, 390, "Cards Left : 4"};
    const TextPlace resultLine{40, 400, "Left Click to go to Menu.."};
    const TextPlace creditsTitle{250, 10, "CREDITS:"};
    const TextPlace creditsLine{100, 80, "For creating C++ and keeping it well updated, standard after standard."};
    const struct {
        std::vector<TextPlace> texts;
        Screen screen;
    } cases[] = {
        {{formTitle}, Screen::addForm},
        {{formTitle, closingLine}, Screen::other},
        {{gallery}, Screen::gallery},
        {{gallery, cardsLeft1}, Screen::other},
        {{gallery, kelta}, Screen::other},
        {{resultLine}, Screen::result},
        {{resultLine, cardsLeft2}, Screen::other},
        {{creditsTitle, creditsLine}, Screen::credits},
        {{creditsTitle, creditsLine, kelta}, Screen::other},
        {{cardsLeft1, cardsLeft2}, Screen::singleMatch},
    };
    test::GameFolder folder;
    folder.copyShipped();
    soak::makeScreenLooks();
    std::vector<std::vector<std::uint32_t>> pages;
    test::withGameFonts([&] {
        for (const auto& c : cases) {
            clearPage();
            for (const TextPlace& t : c.texts) {
                if (t.font == Font::builtin)
                    printAt(t.y, t.x, t.text);
                else
                    drawText(t.x, t.y, t.text, t.font == Font::title ? fontB1 : font1);
            }
            std::vector<std::uint32_t>& page = pages.emplace_back();
            for (int y = 0; y < kPageHeight; ++y)
                for (int x = 0; x < kPageWidth; ++x) page.push_back(readPixel(x, y));
        }
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string shown;
        for (const TextPlace& t : cases[i].texts) shown += "\"" + t.text + "\" ";
        EXPECT_EQ(soak::classifyPage(pages[i].data(), kRest.x, kRest.y, MatchMode::againstComputer), cases[i].screen)
            << shown;
    }
}

// A game folder made from the shipped one, outside the working folder (runSoak makes its
// own working copy of it).
class PreparedFolder {
  public:
    PreparedFolder() { folder_.copyShipped(); }
    const std::filesystem::path& path() const { return folder_.path(); }
    // Keeps only the first n wrestlers, in the roster file and in rosterSize.
    void keepFirst(int n) const {
        const std::string all = folder_.read("data/kelta_boskan_card.dat");
        std::size_t end = 0;
        for (int i = 0; i < n; ++i) end = all.find("\r\n", end) + 2;
        folder_.write("data/kelta_boskan_card.dat", all.substr(0, end));
        folder_.write("data/options.ini", "0,0," + std::to_string(n) + ",0,3\r\n");
    }

  private:
    test::GameFolder folder_;
};

soak::SoakOptions soakOf(const std::filesystem::path& game, double minutes, std::uint64_t seed) {
    soak::SoakOptions options;
    options.shippedFolder = game;
    options.virtualMinutes = minutes;
    options.seed = seed;
    return options;
}

// The short soak: the shipped game, and a small roster whose matches end quickly enough to
// reach the result screen often. Every check must hold and every screen be visited.
TEST(Soak, EveryScreenUnderRandomInputAndEveryCheckHolds) {
    PreparedFolder shipped;
    PreparedFolder small;
    small.keepFirst(6);
    const soak::SoakReport reports[] = {
        // The walk follows the frames the game shows; since the screens sleep while they
        // wait, seed 2 is one whose walk reaches the credits.
        soak::runSoak(soakOf(shipped.path(), 2, 2)),
        soak::runSoak(soakOf(small.path(), 1.5, 7)),
    };
    std::array<int, soak::kScreenKinds> visits{};
    for (const soak::SoakReport& report : reports) {
        EXPECT_TRUE(report.failures.empty()) << report.summary();
        EXPECT_GE(report.runs, 2) << report.summary();
        EXPECT_EQ(report.cleanExits, report.runs) << report.summary();
        EXPECT_GE(report.readBackChecks, 1) << report.summary();
        EXPECT_GE(report.rosterChanges, 1) << report.summary();
        EXPECT_LE(report.maxFrameGapMs, 15000) << report.summary();
        for (int k = 0; k < soak::kScreenKinds; ++k)
            visits[static_cast<std::size_t>(k)] += report.screenVisits[static_cast<std::size_t>(k)];
        std::printf("%s\n", report.summary().c_str());
    }
    for (int k = 1; k < soak::kScreenKinds; ++k) {
        EXPECT_GE(visits[static_cast<std::size_t>(k)], 1)
            << "never on the " << soak::screenName(static_cast<Screen>(k));
    }
}

bool anyFailureSays(const soak::SoakReport& report, const std::string& words) {
    for (const std::string& f : report.failures)
        if (f.find(words) != std::string::npos) return true;
    return false;
}

// The checks themselves must be able to fail: each of these breaks one thing behind the
// game's back and expects the soak to say so.
TEST(Soak, NoticesARosterFileChangedBehindTheGamesBack) {
    PreparedFolder shipped;
    soak::SoakOptions options = soakOf(shipped.path(), 0.25, 3);
    bool done = false;
    options.meddle = [&](int run, double) {
        if (done || run != 1) return;
        done = true;
        std::string text;
        readDataFile("data\\kelta_boskan_card.dat", text);
        const std::size_t quote = text.find('"', text.find(',') + 1);  // the first name
        text.insert(quote + 1, "X");
        writeDataFile("data\\kelta_boskan_card.dat", text);
    };
    const soak::SoakReport report = soak::runSoak(options);
    EXPECT_TRUE(anyFailureSays(report, "record 1 of the roster file")) << report.summary();
}

TEST(Soak, NoticesALeakedImage) {
    PreparedFolder shipped;
    soak::SoakOptions options = soakOf(shipped.path(), 0.25, 4);
    bool done = false;
    options.meddle = [&](int, double ms) {
        if (done || ms < 3000) return;
        done = true;
        createImage(2, 2);
    };
    const soak::SoakReport report = soak::runSoak(options);
    EXPECT_TRUE(anyFailureSays(report, "live images")) << report.summary();
}

TEST(Soak, NoticesLongPausesWithoutAFrame) {
    PreparedFolder shipped;
    soak::SoakOptions options = soakOf(shipped.path(), 0.5, 5);
    options.frameGapLimitMs = 500;  // far below the 2-second start message of a match
    const soak::SoakReport report = soak::runSoak(options);
    EXPECT_TRUE(anyFailureSays(report, "no frame for")) << report.summary();
}

}  // namespace
}  // namespace kb
