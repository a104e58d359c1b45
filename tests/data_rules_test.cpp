// What every file the game writes obeys, on real files in a scratch game folder: nothing
// outside the folder is written, renamed or removed; the data lock never fails open; a
// settings file that cannot be read changes nothing; a settings save keeps the other copy's
// items; a roster change writes every line it does not touch back as it was, and never a
// file the game could not read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/facility_state.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "roster/computer_record.h"
#include "roster/records.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "test_support.h"

namespace kb {
namespace {

namespace fs = std::filesystem;
using test::GameFolder;

const std::string kRoster = "data/kelta_boskan_card.dat";
const std::string kSettings = "data/options.ini";
const std::string kLock = "data/kelta_boskan.lock";
const std::string kRecord = "data/record.ini";

std::string record(int n) {
    return "\"w01.bmp\",\"Wrestler " + std::to_string(n) + "\"," + std::to_string(n) + ",10,5,200,\"6'1\",15\r\n";
}

std::string records(int from, int to) {
    std::string out;
    for (int n = from; n <= to; ++n) out += record(n);
    return out;
}

// Files outside the game folder (the game folder's own are read and written through GameFolder).
std::string readFile(const fs::path& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A folder beside the game folder, outside it, with the player's own files.
class Outside {
  public:
    Outside() {
        std::string pattern = (fs::temp_directory_path() / "kb-outside-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~Outside() {
        std::error_code e;
        fs::remove_all(path_, e);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

class DataRules : public ::testing::Test {
  protected:
    void SetUp() override {
        headless_ = &test::freshScreen();
        resetRosterState();
        folder_.write(kRoster, records(1, 5));
        folder_.write(kSettings, std::string("1,0,5,1,4\r\n"));
        folder_.write("data/kelta_boskan_card_2.dat", records(1, 53));
        folder_.write(kRecord, std::string("0,0,0,0,1,0,1,1,0,0,0,0,0,0,0,0\r\n"));
    }
    void TearDown() override { resetRosterState(); }

    void startUp() {
        removeInterruptedSaves();
        readRoster();
        readSettings();
    }

    // Every change the game makes to its files, each said to have failed, or each done.
    void expectEveryChange(bool done) {
        const std::string why = done ? "a change was refused" : "a change was made";
        EXPECT_EQ(writeSettings(), done) << why;
        EXPECT_EQ(deleteWrestler(1) == RosterChange::done, done) << why;
        EXPECT_EQ(appendWrestler({"null", "Added", 700, 1, 1, 1, "6'0", 1}) == RosterChange::done, done) << why;
        EXPECT_EQ(restoreDefaults() == RosterChange::done, done) << why;
        EXPECT_EQ(recordComputerMatch(4, true), done) << why;
    }

    GameFolder folder_;
    HeadlessBackend* headless_ = nullptr;
};

// ---------------------------------------------------------------- nothing outside the folder

TEST_F(DataRules, ALinkLeadingOutOfTheGameFolderIsNeverWrittenThroughNorCleanedBeside) {
    struct Case {
        const char* name;
        std::string dataFile;
        bool absolute;
    };
    const std::vector<Case> cases{
        {"settings, absolute link", kSettings, true}, {"settings, relative link", kSettings, false},
        {"roster, absolute link", kRoster, true},     {"roster, relative link", kRoster, false},
        {"record, absolute link", kRecord, true},     {"record, relative link", kRecord, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outside outside;
        const fs::path notes = outside.path() / "notes.txt";
        writeFile(notes, "the player's notes\n");
        // What looks like a save's leftover beside the link's target is the player's too.
        writeFile(outside.path() / ("notes.txt." + std::to_string(::getpid()) + ".new"), "keep\n");
        writeFile(outside.path() / "notes.txt.new", "keep too\n");
        const fs::path own = folder_.path() / c.dataFile;
        const std::string before = folder_.read(c.dataFile);
        fs::remove(own);
        fs::create_symlink(c.absolute ? notes : fs::relative(notes, own.parent_path()), own);
        // The settings file is read through the link (to the notes), so its count is wrong:
        // start-up would write it, and every change would.
        startUp();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(writeSettings(), c.dataFile != kSettings);
            (void)deleteWrestler(1);
            (void)appendWrestler({"null", "Added", 700, 1, 1, 1, "6'0", 1});
            (void)restoreDefaults();
            EXPECT_FALSE(recordComputerMatch(2, true) && c.dataFile == kRecord);
        }
        EXPECT_EQ(readFile(notes), "the player's notes\n");
        EXPECT_EQ(readFile(outside.path() / ("notes.txt." + std::to_string(::getpid()) + ".new")), "keep\n");
        EXPECT_EQ(readFile(outside.path() / "notes.txt.new"), "keep too\n");
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(outside.path())) ++entries;
        EXPECT_EQ(entries, 3u);
        EXPECT_TRUE(fs::is_symlink(own));
        fs::remove(own);
        folder_.write(c.dataFile, before);
        resetRosterState();
    }
}

TEST_F(DataRules, TheDeletesMessageIsTheGamesWhenTheRosterLinksOutside) {
    Outside outside;
    writeFile(outside.path() / "roster.dat", records(1, 5));
    fs::remove(folder_.path() / kRoster);
    fs::create_symlink(outside.path() / "roster.dat", folder_.path() / kRoster);
    startUp();
    ASSERT_EQ(settings.rosterSize, 5);  // read through the link: the roster plays
    EXPECT_EQ(deleteWrestler(1), RosterChange::writeFailed);
    EXPECT_EQ(readFile(outside.path() / "roster.dat"), records(1, 5));
    EXPECT_EQ(settings.rosterSize, 5);
}

// A link whose target lies in the game folder is written through, and so is a game folder,
// or a data folder, that is itself reached through a link (the real path decides).
TEST_F(DataRules, LinksThatStayInsideTheRealGameFolderAreWrittenThrough) {
    fs::create_directories(folder_.path() / "keep");
    fs::rename(folder_.path() / kSettings, folder_.path() / "keep/options.ini");
    fs::create_symlink("../keep/options.ini", folder_.path() / kSettings);
    startUp();
    settings.turnDelay = 9;
    EXPECT_TRUE(writeSettings());
    EXPECT_EQ(folder_.read("keep/options.ini"), "1,0,5,1,9,2\r\n");
    EXPECT_TRUE(fs::is_symlink(folder_.path() / kSettings));

    // data/ a link to another folder inside the game folder.
    fs::rename(folder_.path() / "data", folder_.path() / "real-data");
    fs::create_symlink("real-data", folder_.path() / "data");
    EXPECT_EQ(deleteWrestler(1), RosterChange::done);
    EXPECT_EQ(folder_.read("real-data/kelta_boskan_card.dat"), records(2, 5));

    // The game folder entered through a link to it.
    Outside outside;
    fs::create_symlink(folder_.path(), outside.path() / "game");
    fs::current_path(outside.path() / "game");
    EXPECT_EQ(deleteWrestler(1), RosterChange::done);
    EXPECT_EQ(folder_.read("real-data/kelta_boskan_card.dat"), records(3, 5));
    fs::current_path(folder_.path());
}

// ---------------------------------------------------------------- the lock never fails open

// Another copy of the game holding the lock, on a descriptor of its own.
class OtherCopysLock {
  public:
    explicit OtherCopysLock(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    ~OtherCopysLock() { ::close(fd_); }

  private:
    int fd_ = -1;
};

TEST_F(DataRules, ALockFileThatCannotBeWrittenStillLocks) {
    folder_.write(kLock, std::string());
    ::chmod((folder_.path() / kLock).c_str(), 0444);
    test::asUnprivileged(folder_, [&] {
        startUp();
        {
            // The other copy's lock holds this one off (a request to end cuts the wait short).
            const OtherCopysLock other(folder_.path() / kLock);
            headless_->terminationRequest(headless_->nowMs());
            EXPECT_EQ(deleteWrestler(1), RosterChange::writeFailed);
            detail::facility().input.terminationAsked = false;
            EXPECT_EQ(folder_.read(kRoster), records(1, 5));
        }
        EXPECT_EQ(deleteWrestler(1), RosterChange::done);
        EXPECT_EQ(folder_.read(kRoster), records(2, 5));
        settings.cheaterMode = 0;
        EXPECT_TRUE(writeSettings());
    });
}

TEST_F(DataRules, NoLockToBeHadRefusesEveryChange) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& lock)> make;
    };
    Outside outside;
    const std::vector<Case> cases{
        {"a link to a file in the folder", [](const fs::path& lock) { fs::create_symlink("options.ini", lock); }},
        {"a link to a file outside",
         [&outside](const fs::path& lock) {
             writeFile(outside.path() / "lock", "");
             fs::create_symlink(outside.path() / "lock", lock);
         }},
        {"a dangling link", [](const fs::path& lock) { fs::create_symlink("nowhere", lock); }},
        {"a link to itself", [](const fs::path& lock) { fs::create_symlink("kelta_boskan.lock", lock); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetRosterState();
        folder_.write(kRoster, records(1, 5));
        folder_.write(kSettings, std::string("1,0,5,1,4\r\n"));
        const fs::path lock = folder_.path() / kLock;
        fs::remove(lock);
        c.make(lock);
        startUp();
        expectEveryChange(false);
        EXPECT_EQ(folder_.read(kRoster), records(1, 5));
        EXPECT_EQ(folder_.read(kSettings), "1,0,5,1,4\r\n");
        EXPECT_EQ(folder_.read(kRecord), "0,0,0,0,1,0,1,1,0,0,0,0,0,0,0,0\r\n");
        EXPECT_TRUE(fs::is_symlink(lock));
        EXPECT_EQ(settings.rosterSize, 5);
        fs::remove(lock);
    }
    EXPECT_EQ(readFile(outside.path() / "lock"), "");
    // With a lock file to be had, the same changes are made.
    resetRosterState();
    startUp();
    expectEveryChange(true);
}

// A read-only folder without a lock file plays on, its saves refused.
TEST_F(DataRules, AReadOnlyFolderWithoutALockFilePlaysAndChangesNothing) {
    ::chmod((folder_.path() / "data").c_str(), 0555);
    test::asUnprivileged(folder_, [&] {
        startUp();
        EXPECT_EQ(settings.rosterSize, 5);
        EXPECT_EQ(settings.turnDelay, 4);
        expectEveryChange(false);
        EXPECT_FALSE(fs::exists(folder_.path() / kLock));
        EXPECT_EQ(folder_.read(kRoster), records(1, 5));
    });
    ::chmod((folder_.path() / "data").c_str(), 0755);
}

// ---------------------------------------------------------------- settings

TEST_F(DataRules, AnUnreadableSettingsFileChangesNothingAndIsNeverWrittenOver) {
    // The count is wrong, so a read would repair it; the file cannot be read for a moment.
    folder_.write(kSettings, std::string("1,0,9,1,4\r\n"));
    ::chmod((folder_.path() / kSettings).c_str(), 0000);
    test::asUnprivileged(folder_, [&] {
        startUp();
        // The start's zeros, but the count, which is the roster's.
        EXPECT_EQ(settings, (Settings{0, 0, 5, 0, 0}));
        EXPECT_FALSE(writeSettings());
        EXPECT_EQ(deleteWrestler(1), RosterChange::done);  // the roster is its own file
        ::chmod(kSettings.c_str(), 0644);
        EXPECT_EQ(folder_.read(kSettings), "1,0,9,1,4\r\n");

        // Read again, the player's settings come back; then unreadable again, they stay.
        readSettings();
        EXPECT_EQ(settings, (Settings{1, 0, 4, 1, 4}));
        EXPECT_EQ(folder_.read(kSettings), "1,0,4,1,4,2\r\n");
        ::chmod(kSettings.c_str(), 0000);
        readSettings();
        EXPECT_EQ(settings, (Settings{1, 0, 4, 1, 4}));
        settings.turnDelay = 7;
        EXPECT_FALSE(writeSettings());
        ::chmod(kSettings.c_str(), 0644);
        EXPECT_EQ(folder_.read(kSettings), "1,0,4,1,4,2\r\n");
    });
}

TEST_F(DataRules, AMissingSettingsFileReadsEmptyAndIsMadeNew) {
    fs::remove(folder_.path() / kSettings);
    startUp();
    EXPECT_EQ(settings, (Settings{0, 0, 5, 0, 0}));
    EXPECT_EQ(folder_.read(kSettings), "0,0,5,0,0,2\r\n");
}

// Two copies on the options screen: each save writes only what its own copy changed.
TEST_F(DataRules, ASettingsSaveKeepsTheOtherCopysChanges) {
    startUp();
    ASSERT_EQ(settings, (Settings{1, 0, 5, 1, 4}));
    // The other copy sets the pause to 6 and turns full screen on, and leaves.
    folder_.write(kSettings, std::string("1,1,5,1,6\r\n"));
    // This one toggles Always Start First and leaves.
    settings.alwaysStartFirst = 0;
    ASSERT_TRUE(writeSettings());
    EXPECT_EQ(folder_.read(kSettings), "0,1,5,1,6,2\r\n");
    // Memory is the file's again, so a second save changes nothing of the other copy's.
    EXPECT_EQ(settings, (Settings{0, 1, 5, 1, 6}));
    folder_.write(kSettings, std::string("0,1,5,0,6\r\n"));
    ASSERT_TRUE(writeSettings());
    EXPECT_EQ(folder_.read(kSettings), "0,1,5,0,6,2\r\n");
    // A count written after a delete keeps every item of the file, and this copy's choices
    // not saved yet stay in memory.
    settings.turnDelay = 2;
    folder_.write(kSettings, std::string("1,0,5,1,3\r\n"));
    ASSERT_EQ(deleteWrestler(1), RosterChange::done);
    EXPECT_EQ(folder_.read(kSettings), "1,0,4,1,3,2\r\n");
    EXPECT_EQ(settings.turnDelay, 2);
}

// ---------------------------------------------------------------- the roster file's bytes

// The computer's level is one more item a save writes only when this copy changed it.
TEST_F(DataRules, TheLevelIsKeptOrTakenAsTheOtherItems) {
    startUp();
    ASSERT_EQ(settings.computerLevel, 2);  // a file of five items
    // The other copy sets Expert; this one changes the pause only.
    folder_.write(kSettings, std::string("1,0,5,1,4,4\r\n"));
    settings.turnDelay = 8;
    ASSERT_TRUE(writeSettings());
    EXPECT_EQ(folder_.read(kSettings), "1,0,5,1,8,4\r\n");
    // This one steps the level; the other meanwhile turned full screen on.
    folder_.write(kSettings, std::string("1,1,5,1,8,4\r\n"));
    settings.computerLevel = 1;
    ASSERT_TRUE(writeSettings());
    EXPECT_EQ(folder_.read(kSettings), "1,1,5,1,8,1\r\n");
}

TEST_F(DataRules, LinesAChangeDoesNotTouchAreWrittenBackByteForByte) {
    const std::string longItem(100000, 'x');
    const std::string handMade = std::string("\xEF\xBB\xBF") + record(1) +
                                 "\"w02.bmp\",\"Tall\",2,10,5,200,\"10'2\",15\n" +    // re-encodes as 1'0
                                 "\r\n  \r\n" +                                       // blank lines
                                 "w03.bmp , \"Spaced\", 3 ,1e3,5,200,\"6'1\",15\r" +  // 1e3, blanks, CR alone
                                 "\"" + longItem + "\",\"Long\",4,10,5,200,\"6'1\",15\r\n" + record(5) +
                                 "\"w06.bmp\",\"Last\",6,10,5,200,\"6'1\",15";  // no line end
    struct Case {
        const char* name;
        std::function<RosterChange()> change;
        std::string expected;
    };
    const std::string ended = handMade + "\r\n";
    std::string withoutFifth = ended;
    withoutFifth.erase(withoutFifth.find(record(5)), record(5).size());
    const std::vector<Case> cases{
        {"a delete", [] { return test::deleteWrestlerNamed("Wrestler 5", 5); }, withoutFifth},
        {"an addition",
         [] {
             return appendWrestler({"null", "New", 77, 1, 1, 1, "6'10", 1});
         },
         ended + "\"null\",\"New\",77,1,1,1,\"6'10\",1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetRosterState();
        folder_.write(kRoster, handMade);
        startUp();
        ASSERT_EQ(settings.rosterSize, 6);
        ASSERT_EQ(c.change(), RosterChange::done);
        EXPECT_EQ(folder_.read(kRoster), c.expected);
    }
    // Restore writes the shipped file's own bytes.
    const std::string shipped = "\"w01.bmp\" , \"One\",1,1,1,1,\"10'2\",1\n" + records(2, 53);
    folder_.write("data/kelta_boskan_card_2.dat", shipped);
    ASSERT_EQ(restoreDefaults(), RosterChange::done);
    EXPECT_EQ(folder_.read(kRoster), shipped);
}

// A change whose file would pass the size cap is refused: the next start could not read it.
TEST_F(DataRules, AChangeThatWouldPassTheSizeCapIsRefused) {
    // 50 bytes under the cap, in lines the game reads but never writes so long.
    auto line = [](int n, const std::string& filler) {
        return "\"w01.bmp\",\"" + filler + std::to_string(n) + "\"," + std::to_string(n) + ",1,1,1,\"6'0\",1\r\n";
    };
    std::string big;
    int n = 1;
    while (static_cast<std::int64_t>(big.size() + 2 * line(n, std::string(3000, 'f')).size()) < kMaxDataFileSize)
        big += line(n++, std::string(3000, 'f'));
    const auto room = static_cast<std::size_t>(kMaxDataFileSize - 50) - big.size() - line(n, "").size();
    big += line(n++, std::string(room, 'g'));
    ASSERT_EQ(static_cast<std::int64_t>(big.size()), kMaxDataFileSize - 50);
    folder_.write(kRoster, big);
    startUp();
    ASSERT_EQ(settings.rosterSize, n - 1);
    const std::string longName(100, 'n');
    EXPECT_EQ(appendWrestler({std::string(100, 'p'), longName, 5000, 1, 1, 1, std::string(100, 'h'), 1}),
              RosterChange::writeFailed);
    EXPECT_EQ(folder_.read(kRoster), big);
    EXPECT_EQ(settings.rosterSize, n - 1);
    // A delete makes it smaller, and is made.
    EXPECT_EQ(deleteWrestler(1), RosterChange::done);
    EXPECT_LT(folder_.read(kRoster).size(), big.size());
}

}  // namespace
}  // namespace kb
