// Whole-file writes: what the player set up around a data file (its permission bits, a link
// to it, the folder it lives in) survives a save, and nothing planted beside it is written.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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

// Only a regular file is ever replaced: a device, a named pipe or a socket under the name, or
// at the end of its links, makes the save fail and stays what it was (as root, renaming over
// a link to /dev/null would have replaced /dev/null itself).
TEST(SafeWrite, OnlyARegularFileIsEverReplaced) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;
        fs::file_type type;
    };
    const std::vector<Case> cases{
        {"NamedPipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, fs::file_type::fifo},
        {"Socket",
         [](const fs::path& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         fs::file_type::socket},
        // A device of our own making (the null device's numbers), never the system's.
        {"CharacterDevice", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         fs::file_type::character},
    };
    for (const Case& c : cases) {
        for (const bool throughLink : {false, true}) {
            if (c.type == fs::file_type::character && ::geteuid() != 0) continue;  // only root makes devices
            GameFolder folder;
            const fs::path special = throughLink ? folder.path() / "special" : folder.path() / "data" / "options.ini";
            if (!c.make(special)) {
                ADD_FAILURE() << c.name << " could not be made here (" << std::strerror(errno) << ")";
                continue;
            }
            if (throughLink) fs::create_symlink(special, "data/options.ini");
            EXPECT_FALSE(writeText("data\\options.ini", "0,0,53,0,3\r\n")) << c.name << (throughLink ? " linked" : "");
            EXPECT_EQ(fs::symlink_status(special).type(), c.type) << c.name;
            if (throughLink) {
                EXPECT_TRUE(fs::is_symlink("data/options.ini")) << c.name;
            }
            for (const auto& entry : fs::directory_iterator("data")) EXPECT_NE(entry.path().extension(), ".new");
        }
    }
}

}  // namespace
}  // namespace kb
