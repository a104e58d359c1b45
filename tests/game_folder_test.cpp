// Finding the game folder: the current folder, the folder of the program, or the player's own
// copy of an installed game, made whole or not at all and completed when files go missing.
#include "shell/game_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "scratch_game.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under `folder`, by its path relative to it, with its bytes; printed by name only.
struct Files {
    std::map<std::string, std::string> bytes;
    friend bool operator==(const Files&, const Files&) = default;
};
void PrintTo(const Files& files, std::ostream* out) {
    for (const auto& [name, bytes] : files.bytes) *out << name << " (" << bytes.size() << ") ";
}
Files filesUnder(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.bytes[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    return files;
}

// An installed game in a scratch folder: <root>/usr/bin holds the program, the shipped
// folder is <root>/usr/share/kelta-boskan, HOME is <root>/home and XDG_DATA_HOME
// <root>/xdg. The working folder is <root>/elsewhere, which is no game folder. Everything
// comes back as it was afterwards.
class InstalledGame : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = scratch_.path() / "installed";
        bin_ = root_ / "usr" / "bin";
        shipped_ = root_ / "usr" / "share" / "kelta-boskan";
        fs::create_directories(bin_);
        fs::create_directories(shipped_);
        for (const char* folder : {"data", "sprites"})
            fs::copy(fs::path(KB_GAME_DIR) / folder, shipped_ / folder, fs::copy_options::recursive);
        // An install is read only.
        for (const auto& entry : fs::recursive_directory_iterator(shipped_))
            if (entry.is_regular_file())
                fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "elsewhere");
        remember("HOME");
        remember("XDG_DATA_HOME");
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
        fs::current_path(root_ / "elsewhere");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    std::string enter() {
        problem_ = "(not set)";
        return enterGameFolderFor(bin_.string(), problem_);
    }
    fs::path own() const { return root_ / "xdg" / "kelta-boskan"; }
    // Folders a copy in progress stands in, beside the player's folder.
    int unfinishedCopies() const {
        int n = 0;
        std::error_code e;
        for (const auto& entry : fs::directory_iterator(own().parent_path(), e))
            n += entry.path().filename().string().rfind(".kelta-boskan-copy-", 0) == 0;
        return n;
    }

    test::GameFolder scratch_;
    fs::path root_, bin_, shipped_;
    std::string problem_;

  private:
    void remember(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(InstalledGame, FirstStartMakesAWholeWritableCopyAndPlaysInIt) {
    EXPECT_EQ(enter(), own().string());
    EXPECT_EQ(problem_, "");
    EXPECT_EQ(fs::current_path(), own());
    EXPECT_EQ(filesUnder(own()), filesUnder(shipped_));
    const auto perms = fs::status(own() / "data" / "kelta_boskan_card.dat").permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(unfinishedCopies(), 0);
}

TEST_F(InstalledGame, ACopyThatCannotBeFinishedLeavesNoGameFolderBehind) {
    // A named pipe in the install cannot be copied: the copy stops halfway.
    ASSERT_EQ(::mkfifo((shipped_ / "sprites" / "zz_pipe").c_str(), 0644), 0);
    EXPECT_EQ(enter(), "");
    EXPECT_NE(problem_.find(own().string()), std::string::npos) << problem_;
    EXPECT_FALSE(fs::exists(own()));
    EXPECT_EQ(unfinishedCopies(), 0);
    EXPECT_EQ(fs::current_path(), root_ / "elsewhere");

    // Once the install is sound again, the next start makes the whole copy.
    fs::remove(shipped_ / "sprites" / "zz_pipe");
    EXPECT_EQ(enter(), own().string());
    EXPECT_EQ(filesUnder(own()), filesUnder(shipped_));
}

TEST_F(InstalledGame, AFolderLeftByACopyThatWasKilledIsRemovedAndNeverPlayedIn) {
    const fs::path left = root_ / "xdg" / ".kelta-boskan-copy-AbC123";
    fs::create_directories(left / "data");
    fs::create_directories(left / "sprites");
    std::ofstream(left / "data" / "options.ini") << "0,0,53,0,3";
    EXPECT_EQ(enter(), own().string());
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(filesUnder(own()), filesUnder(shipped_));
}

TEST_F(InstalledGame, MissingFilesComeBackAndThePlayersRosterAndSettingsStay) {
    ASSERT_EQ(enter(), own().string());
    const std::string roster = "\"w02.bmp\",\"Only One\",7,1,1,100,\"5'5\",10\r\n";
    const std::string settings = "1,1,1,1,9\r\n";
    std::ofstream(own() / "data" / "kelta_boskan_card.dat", std::ios::binary) << roster;
    std::ofstream(own() / "data" / "options.ini", std::ios::binary) << settings;
    for (const char* gone :
         {"sprites/w01.bmp", "sprites/ulo.bmp", "sprites/24bitFNT1.bmp", "data/kelta_boskan_card_2.dat"})
        fs::remove(own() / gone);
    fs::remove_all(own() / "sprites");
    fs::current_path(root_ / "elsewhere");

    EXPECT_EQ(enter(), own().string());
    EXPECT_EQ(problem_, "");
    auto expected = filesUnder(shipped_);
    expected.bytes["data/kelta_boskan_card.dat"] = roster;
    expected.bytes["data/options.ini"] = settings;
    EXPECT_EQ(filesUnder(own()), expected);
    const auto perms = fs::status(own() / "data" / "kelta_boskan_card_2.dat").permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
}

TEST_F(InstalledGame, ARelativeXdgDataHomeIsPassedOver) {
    setenv("XDG_DATA_HOME", "relative/xdg", 1);
    const fs::path home = root_ / "home" / ".local" / "share" / "kelta-boskan";
    EXPECT_EQ(enter(), home.string());
    EXPECT_EQ(filesUnder(home), filesUnder(shipped_));
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "relative"));
    EXPECT_FALSE(fs::exists(own()));
}

TEST_F(InstalledGame, ARelativeHomeIsNoHome) {
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "relative-home", 1);
    EXPECT_EQ(enter(), "");
    EXPECT_NE(problem_.find("HOME"), std::string::npos) << problem_;
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "relative-home"));
    EXPECT_EQ(fs::current_path(), root_ / "elsewhere");
}

// A double click on the menu entry: two first starts at once. Both start, in the same
// player's copy, made once and whole; neither removes the other's copy under way. Forked
// copies, several rounds, each round from no copy at all.
TEST_F(InstalledGame, TwoFirstStartsAtOnceBothStartInOneWholeCopy) {
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(root_ / "xdg");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        std::vector<pid_t> copies;
        for (int copy = 0; copy < 2; ++copy) {
            std::fflush(nullptr);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Both set off at the same moment, when the pipe is closed.
                char c = 0;
                ::close(ready[1]);
                (void)!::read(ready[0], &c, 1);
                std::string problem;
                const std::string entered = enterGameFolderFor(bin_.string(), problem);
                ::_exit(entered == own().string() && fs::current_path() == own() ? 0 : 3);
            }
            copies.push_back(child);
        }
        ::close(ready[0]);
        ::close(ready[1]);
        for (const pid_t child : copies) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_EQ(filesUnder(own()), filesUnder(shipped_));
        EXPECT_EQ(unfinishedCopies(), 0);
    }
}

TEST_F(InstalledGame, NoGameFolderAnywhereIsSaidAndNothingIsMade) {
    fs::remove_all(root_ / "usr" / "share");
    EXPECT_EQ(enter(), "");
    EXPECT_NE(problem_.find("no game folder"), std::string::npos) << problem_;
    EXPECT_EQ(problem_.find('\n'), std::string::npos) << "one line";
    EXPECT_FALSE(fs::exists(own()));
    EXPECT_EQ(fs::current_path(), root_ / "elsewhere");
}

// Any folder may hold data/ and sprites/: an installed game started there (or finding them
// beside itself) still plays in the player's copy and never writes a file of the stranger's.
TEST_F(InstalledGame, NeverPlaysInAFolderItDidNotMake) {
    for (const fs::path& foreign : {root_ / "elsewhere", bin_}) {
        for (const char* folder : {"data", "sprites"}) fs::create_directories(foreign / folder);
        std::ofstream(foreign / "data" / "options.ini", std::ios::binary) << "someone else's";
    }
    EXPECT_EQ(enter(), own().string()) << problem_;
    EXPECT_EQ(fs::current_path(), own());
    for (const fs::path& foreign : {root_ / "elsewhere", bin_}) {
        std::ifstream in(foreign / "data" / "options.ini", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's") << foreign;
    }
}

// Not installed (the play script's copy, a build folder): the working folder, then the
// program's own folder.
TEST_F(InstalledGame, WithoutAnInstallTheWorkingFolderThenTheProgramsFolder) {
    fs::remove_all(shipped_);
    EXPECT_EQ(enter(), "");
    EXPECT_NE(problem_.find("no game folder"), std::string::npos) << problem_;
    for (const char* folder : {"data", "sprites"}) fs::create_directories(bin_ / folder);
    EXPECT_EQ(enter(), bin_.string()) << problem_;
    EXPECT_EQ(fs::current_path(), bin_);
    fs::current_path(root_ / "elsewhere");
    for (const char* folder : {"data", "sprites"}) fs::create_directories(root_ / "elsewhere" / folder);
    EXPECT_EQ(enter(), (root_ / "elsewhere").string()) << problem_;
    EXPECT_FALSE(fs::exists(own()));
}

}  // namespace
}  // namespace kb
