// The add form's picture step on the real SDL window inside Xvfb: a path typed with xdotool
// (slashes, a tilde, a hyphen and an underscore included) and a file dropped on the window
// (SDL's own drop event, put on its queue as a drop from the desktop arrives), each fitted,
// shown at (500, 230) and kept with the record.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/picture_import.h"
#include "platform/platform.h"
#include "roster/pictures.h"
#include "roster/records.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "screens/add_wrestler.h"
#include "screens/picture_step.h"
#include "shell/game_state.h"
#include "shell/startup.h"
#include "test_support.h"
#include "ui/images.h"
#include "x11_shots.h"

namespace kb {
namespace {

const char* kTitle = "KB own picture test";

using test::pictureFile;
using test::sh;

// The last record of the roster file.
Wrestler lastRecord(const test::GameFolder& folder) {
    const std::string text = folder.read("data/kelta_boskan_card.dat");
    const std::vector<std::string_view> lines = recordLines(text);
    ItemReader reader(lines.back());
    return readRosterRecord(reader);
}

class RealWindowPicture : public ::testing::Test {
  protected:
    // One window for the suite, as a player's game has one.
    static void SetUpTestSuite() {
        resetPlatformState();
        installBackend(makeSdlBackend(kTitle));
    }

    void SetUp() override {
        folder_.copyShipped();
        std::filesystem::create_directories(folder_.path() / "my_pics");
        folder_.write("my_pics/tall-one.png", pictureFile("tall.png"));
        folder_.write("my_pics/wide.jpg", pictureFile("wide.jpg"));
        resetGameState();
        ASSERT_TRUE(loadGame(LoadFor::tools));
        window_ = test::windowOf(getpid(), kTitle);
        ASSERT_FALSE(window_.empty());
        sh("xdotool windowactivate --sync " + window_ + " >/dev/null 2>&1");
    }

    // Runs the form on this thread (the window's) while `drive` plays the player on another.
    void runForm(const std::function<void()>& drive) {
        std::thread player(drive);
        addWrestler();
        player.join();
    }

    void type(const std::string& text) const {
        sh("xdotool type --delay 20 -- \"" + text + "\"");
        pauseMs(150);
    }
    void key(const std::string& name) const {
        sh("xdotool key " + name);
        pauseMs(150);
    }
    static void pauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void values(const std::string& name, const std::string& rank) const {
        for (const std::string& v : {name, rank, std::string("30"), std::string("20"), std::string("250"),
                                     std::string("6'10"), std::string("22")}) {
            type(v);
            key("Return");
        }
    }
    // Waits up to a few seconds for the window to show the fitted picture of `file`.
    bool showsFitted(const std::filesystem::path& file) const {
        std::vector<std::uint32_t> expected;
        if (fitPictureFile(file.string(), kCardPictureWidth, kCardPictureHeight, expected) != PictureRead::ok)
            return false;
        for (int tries = 0; tries < 40; ++tries) {
            const test::Shot shot = test::screenshot(window_);
            bool same = shot.width == kPageWidth;
            for (int y = 0; same && y < kCardPictureHeight; y += 7)
                for (int x = 0; same && x < kCardPictureWidth; x += 5)
                    same = (shot.at(kPicturePreviewX + x, kPicturePreviewY + y) | 0xFF000000u) ==
                           expected[static_cast<std::size_t>(y) * kCardPictureWidth + x];
            if (same) return true;
            pauseMs(100);
        }
        return false;
    }

    test::GameFolder folder_;
    std::string window_;
};

TEST_F(RealWindowPicture, APathTypedInTheWindowIsFittedShownAndKept) {
    const test::ScopedEnv home("HOME", folder_.path().c_str());
    bool shown = false;
    runForm([&] {
        pauseMs(300);
        values("Typed Path", "77");
        type("~/my_pics/tall-one.png");
        key("Return");
        shown = showsFitted(folder_.path() / "my_pics" / "tall-one.png");
        key("Return");
    });
    EXPECT_TRUE(shown) << "the fitted picture at (500, 230)";
    const Wrestler record = lastRecord(folder_);
    EXPECT_EQ(record.name, "Typed Path");
    EXPECT_TRUE(isOwnPictureName(record.pictureFile)) << record.pictureFile;
    EXPECT_TRUE(folder_.exists("sprites/" + record.pictureFile));
}

TEST_F(RealWindowPicture, AFileDroppedOnTheWindowIsTakenAsEnterTakesATypedOne) {
    const std::string dropped = (folder_.path() / "my_pics" / "wide.jpg").string();
    bool shown = false;
    runForm([&] {
        pauseMs(300);
        values("Dropped File", "78");
        // What SDL makes of a file dropped from a file manager (XDND): a drop event with the
        // file's path, freed by whoever takes it.
        SDL_Event drop{};
        drop.type = SDL_DROPFILE;
        drop.drop.file = SDL_strdup(dropped.c_str());
        SDL_PushEvent(&drop);
        shown = showsFitted(dropped);
        key("Return");
    });
    EXPECT_TRUE(shown) << "the fitted picture at (500, 230)";
    const Wrestler record = lastRecord(folder_);
    EXPECT_EQ(record.name, "Dropped File");
    EXPECT_TRUE(isOwnPictureName(record.pictureFile)) << record.pictureFile;
    std::vector<std::uint32_t> expected;
    ASSERT_EQ(fitPictureFile(dropped, kCardPictureWidth, kCardPictureHeight, expected), PictureRead::ok);
    const auto card = imagePixels(roster[static_cast<std::size_t>(settings.rosterSize)].picture);
    EXPECT_EQ(std::vector<std::uint32_t>(card.begin(), card.end()), expected);
}

}  // namespace
}  // namespace kb
