// Whole-file writes: what the player set up around a data file (its permission bits, a link
// to it, the folder it lives in) survives a save, and nothing planted beside it is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace kb {
namespace {

namespace fs = std::filesystem;
using test::GameFolder;

bool writeText(const std::string& gamePath, const std::string& text) {
    return writeWholeFile(gamePath, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

fs::perms permsOf(const fs::path& path) {
    return fs::status(path).permissions();
}

TEST(SafeWrite, KeepsTheFilesPermissionBits) {
    GameFolder folder;
    for (const fs::perms bits : {fs::perms(0600), fs::perms(0640), fs::perms(0664), fs::perms(0444)}) {
        folder.write("data/options.ini", std::string("old"));
        fs::permissions("data/options.ini", bits);
        ASSERT_TRUE(writeText("data\\options.ini", "new")) << static_cast<int>(bits);
        EXPECT_EQ(folder.read("data/options.ini"), "new");
        EXPECT_EQ(permsOf("data/options.ini"), bits) << std::oct << static_cast<int>(bits);
    }
}

// A data file that is a link (say, to a roster kept in another folder) stays a link: its
// target gets the new bytes, written through a temporary file beside the target.
TEST(SafeWrite, LinkStaysALinkAndItsTargetIsWritten) {
    GameFolder folder;
    fs::create_directories("elsewhere/deeper");
    folder.write("elsewhere/deeper/roster.dat", std::string("old"));
    fs::permissions("elsewhere/deeper/roster.dat", fs::perms(0640));
    struct Case {
        const char* name;
        fs::path linkTarget;
    };
    const std::vector<Case> cases = {
        {"relative", "../elsewhere/deeper/roster.dat"},
        {"absolute", folder.path() / "elsewhere/deeper/roster.dat"},
        {"a link to a link", "chain"},
    };
    fs::create_symlink("../elsewhere/deeper/roster.dat", "data/chain");
    for (const Case& c : cases) {
        fs::remove("data/kelta_boskan_card.dat");
        fs::create_symlink(c.linkTarget, "data/kelta_boskan_card.dat");
        const std::string text = std::string("new through ") + c.name;
        ASSERT_TRUE(writeText("data\\kelta_boskan_card.dat", text)) << c.name;
        EXPECT_TRUE(fs::is_symlink("data/kelta_boskan_card.dat")) << c.name;
        EXPECT_EQ(fs::read_symlink("data/kelta_boskan_card.dat"), c.linkTarget) << c.name;
        EXPECT_EQ(folder.read("elsewhere/deeper/roster.dat"), text) << c.name;
        EXPECT_EQ(permsOf("elsewhere/deeper/roster.dat"), fs::perms(0640)) << c.name;
        EXPECT_FALSE(fs::exists("elsewhere/deeper/roster.dat.new")) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status("data/kelta_boskan_card.dat.new"))) << c.name;
    }
    // A loop of links is no file to write.
    fs::remove("data/kelta_boskan_card.dat");
    fs::create_symlink("loop", "data/kelta_boskan_card.dat");
    fs::create_symlink("kelta_boskan_card.dat", "data/loop");
    EXPECT_FALSE(writeText("data\\kelta_boskan_card.dat", "x"));
    EXPECT_TRUE(fs::is_symlink("data/kelta_boskan_card.dat"));
}

// Whatever stands under the temporary file's name is never written through: a link planted
// there (it once made the game overwrite a file outside its folder), a file left by a save
// that was cut short. A folder there stops the write and leaves the file as it was.
TEST(SafeWrite, TemporaryFileIsAlwaysANewOne) {
    GameFolder folder;
    const std::string ours = "data/options.ini." + std::to_string(::getpid()) + ".new";
    fs::create_directories("outside");
    folder.write("outside/victim", std::string("keep me"));
    folder.write("data/options.ini", std::string("old"));

    fs::create_symlink(folder.path() / "outside/victim", ours);
    ASSERT_TRUE(writeText("data\\options.ini", "new 1"));
    EXPECT_EQ(folder.read("outside/victim"), "keep me");
    EXPECT_EQ(folder.read("data/options.ini"), "new 1");
    EXPECT_FALSE(fs::exists(fs::symlink_status(ours)));

    folder.write(ours, std::string("half a save"));
    ASSERT_TRUE(writeText("data\\options.ini", "new 2"));
    EXPECT_EQ(folder.read("data/options.ini"), "new 2");
    EXPECT_FALSE(fs::exists(ours));

    fs::create_directory(ours);
    EXPECT_FALSE(writeText("data\\options.ini", "new 3"));
    EXPECT_EQ(folder.read("data/options.ini"), "new 2");
    EXPECT_TRUE(fs::is_directory(ours));
}

TEST(SafeWrite, InterruptedWriteIsCleanedUpBesideTheRealFile) {
    GameFolder folder;
    fs::create_directories("elsewhere");
    folder.write("elsewhere/roster.dat", std::string("roster"));
    fs::create_symlink("../elsewhere/roster.dat", "data/kelta_boskan_card.dat");
    folder.write("elsewhere/roster.dat.new", std::string("half a save"));
    folder.write("outside", std::string("keep me"));
    fs::create_symlink(folder.path() / "outside", "data/options.ini.new");

    removeInterruptedWrite("data\\kelta_boskan_card.dat");
    removeInterruptedWrite("data\\options.ini");
    EXPECT_FALSE(fs::exists("elsewhere/roster.dat.new"));
    EXPECT_FALSE(fs::exists(fs::symlink_status("data/options.ini.new")));
    EXPECT_EQ(folder.read("outside"), "keep me");
    EXPECT_EQ(folder.read("elsewhere/roster.dat"), "roster");

    fs::create_directory("data/options.ini.new");  // not ours to remove
    removeInterruptedWrite("data\\options.ini");
    EXPECT_TRUE(fs::is_directory("data/options.ini.new"));
}

// Start-up removes what a killed save left beside the data files.
TEST(SafeWrite, StartUpRemovesLeftoverTemporaryFiles) {
    GameFolder folder;
    folder.copyShipped();
    folder.write("data/kelta_boskan_card.dat.new", std::string("\"x.bmp\",\"Half\",1"));
    folder.write("data/options.ini.new", std::string("0,0,1"));
    test::startHeadlessGame();
    EXPECT_FALSE(folder.exists("data/kelta_boskan_card.dat.new"));
    EXPECT_FALSE(folder.exists("data/options.ini.new"));
}

}  // namespace
}  // namespace kb
