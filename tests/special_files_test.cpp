// Paths that are not readable regular files: folders, named pipes, devices, empty files,
// files far too big, files that change while read and files the player may not read. Each is
// a file that does not load, and the whole game behaves exactly as when the file is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "program_run.h"
#include "roster/roster.h"
#include "test_support.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

void makeSparse(const fs::path& path, std::int64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

// What can stand where the game expects a file.
struct Kind {
    const char* name;
    std::function<void(const fs::path&)> make;
    // Whether a save replaces it: only a regular file is ever replaced, never a folder or a
    // pipe (nor a device or a socket), and a settings file only once it could be read.
    bool takesWrites;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all{
        {"Folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"NamedPipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
        {"EmptyFile", [](const fs::path& p) { std::ofstream{p}; }, true},
        // Sparse: it takes no room on the disk, but reading it would take 4 GiB of memory.
        {"HugeSparseFile", [](const fs::path& p) { makeSparse(p, std::int64_t{4} << 30); }, false},
    };
    return all;
}

// ---------------------------------------------------------------- the reader itself

struct ReadCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool loads;
    std::size_t size;  // when it loads
};

std::vector<ReadCase> readCases() {
    std::vector<ReadCase> cases{
        {"RegularFile", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(5000, 'x'); }, true,
         5000},
        {"EmptyRegularFile", [](const fs::path& p) { std::ofstream{p}; }, true, 0},
        {"WellBelowTheLimit", [](const fs::path& p) { makeSparse(p, std::int64_t{16} << 20); }, true,
         std::size_t{16} << 20},
        {"OneByteOverTheLimit", [](const fs::path& p) { makeSparse(p, kMaxReadableFileSize + 1); }, false, 0},
        // A length of zero that gives bytes all the same: what a file that grows while it is
        // read looks like to the reader.
        {"LengthChangesWhileRead", [](const fs::path& p) { fs::create_symlink("/proc/self/status", p); }, false, 0},
        {"CharacterDevice", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false, 0},
        {"Nothing", [](const fs::path&) {}, false, 0},
    };
    for (const Kind& k : kinds())
        if (std::string(k.name) != "EmptyFile") cases.push_back({k.name, k.make, false, 0});
    return cases;
}

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadWholeFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadWholeFile, TakesOnlyWholeRegularFilesOfASaneSize) {
    const ReadCase& c = GetParam();
    test::GameFolder folder;
    c.make(folder.path() / "data" / "file.dat");
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(readWholeFile("data\\file.dat", bytes), c.loads);
    EXPECT_EQ(bytes.size(), c.loads ? c.size : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadWholeFile, ::testing::ValuesIn(readCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_P(ReadWholeFile, AsAPictureDrawsNothingAndFails) {
    const ReadCase& c = GetParam();
    if (c.loads) GTEST_SKIP() << "a file that loads is the decoder's business";
    test::GameFolder folder;
    c.make(folder.path() / "sprites" / "picture.bmp");
    test::freshScreen();
    drawBox(0, 0, 639, 479, 0xFF102030u, BoxKind::filled);
    EXPECT_NE(loadBitmap("sprites\\picture.bmp"), 0);
    EXPECT_EQ(test::countColour(pagePixels(workPage()), 0, 0, 639, 479, 0xFF102030u), 640 * 480);
}

// A file the player may not read. Root reads every file, so the reader runs in a child that
// has given up root for the "nobody" user; the test means the same under any user.
TEST(ReadWholeFileUnreadable, AFileThePlayerMayNotReadDoesNotLoad) {
    test::GameFolder folder;
    const fs::path file = folder.path() / "data" / "secret.dat";
    std::ofstream(file) << "0,0,53,0,3";
    fs::permissions(file, fs::perms::none);
    test::asUnprivileged(folder, [] {
        std::vector<std::uint8_t> bytes;
        EXPECT_FALSE(readWholeFile("data\\secret.dat", bytes));
        EXPECT_TRUE(bytes.empty());
    });
}

// ---------------------------------------------------------------- the whole game

struct PathCase {
    const char* name;
    const char* relative;
    bool clickRestore;  // the shipped roster copy is read only when restoring
    bool written;       // the walk writes it (leaving the options saves the settings)
};

const std::vector<PathCase>& paths() {
    static const std::vector<PathCase> all{
        {"Settings", "data/options.ini", false, true},
        {"Roster", "data/kelta_boskan_card.dat", false, false},
        {"ShippedRosterCopy", "data/kelta_boskan_card_2.dat", true, false},
        {"CardPicture", "sprites/w01.bmp", false, false},
        {"MissingImagePicture", "sprites/missingimage.bmp", false, false},
        {"Logo", "sprites/ulo.bmp", false, false},
        {"PointerSheet", "sprites/cursor.bmp", false, false},
        {"TextFontSheet", "sprites/24bitFNT1.bmp", false, false},
        {"TitleFontSheet", "sprites/24bitBFNT1.bmp", false, false},
    };
    return all;
}

const char* const kPages[] = {"menu", "gallery", "restore", "add form", "credits", "match start", "round"};

// What one walk through every screen left: exit status, the pages kept, the roster file (when
// it is not the path swapped), and whether the thing at the path is still what was put there.
struct Outcome {
    int status = -1;
    std::map<std::string, std::vector<std::uint32_t>> pages;
    std::string roster;
    bool replacedUntouched = false;
};

// Starts the game in a copy of the shipped folder whose file at `path` has been swapped by
// `replace` (or removed, when it is null), walks every screen, plays a round of a match and
// ends. With `writesFail` every whole-file write fails, as at a path that takes none.
Outcome walk(const PathCase& path, const Kind* replace, bool writesFail) {
    test::GameFolder folder;
    folder.copyShipped();
    const std::vector<test::Look> closing = test::closingLineLooks();
    const fs::path target = folder.path() / path.relative;
    fs::remove(target);
    if (replace) replace->make(target);
    std::error_code e;
    const fs::file_type typeBefore = fs::symlink_status(target, e).type();
    const std::uintmax_t sizeBefore = typeBefore == fs::file_type::regular ? fs::file_size(target, e) : 0;

    Outcome outcome;
    {
        test::ProgramRun run;
        if (writesFail) failNextWrites(1000);
        test::visitEveryScreen(run, path.clickRestore);
        outcome.status = run.run();
        test::expectOrderlyEnd(run, closing);
        for (const char* name : kPages) outcome.pages[name] = run.page(name);
    }
    failNextWrites(0);
    if (std::string(path.relative) != "data/kelta_boskan_card.dat")
        outcome.roster = folder.read("data/kelta_boskan_card.dat");
    outcome.replacedUntouched = fs::symlink_status(target, e).type() == typeBefore &&
                                (typeBefore != fs::file_type::regular || fs::file_size(target, e) == sizeBefore);
    return outcome;
}

// The same walk with the file missing, once per path and way of writing.
const Outcome& withFileMissing(const PathCase& path, bool writesFail) {
    static std::map<std::pair<std::string, bool>, Outcome> done;
    const auto key = std::make_pair(std::string(path.name), writesFail);
    auto found = done.find(key);
    if (found == done.end()) found = done.emplace(key, walk(path, nullptr, writesFail)).first;
    return found->second;
}

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.relative;
}
void PrintTo(const Kind& k, std::ostream* out) {
    *out << k.name;
}

class NotARegularFile : public ::testing::TestWithParam<std::tuple<PathCase, Kind>> {};

TEST_P(NotARegularFile, GameStartsPlaysAndEndsAsWhenTheFileIsMissing) {
    const auto& [path, kind] = GetParam();
    // Reading it is as reading no file at all; a folder also takes no write, so leaving the
    // options says "Could Not Save Settings!", as with a full disk.
    const bool writesFail = path.written && !kind.takesWrites;
    const Outcome& missing = withFileMissing(path, writesFail);
    ASSERT_EQ(missing.status, 0);
    const Outcome outcome = walk(path, &kind, false);
    EXPECT_EQ(outcome.status, 0);
    for (const char* name : kPages) {
        const auto& got = outcome.pages.at(name);
        const auto& want = missing.pages.at(name);
        ASSERT_FALSE(got.empty()) << "no page was on the screen at \"" << name << "\"";
        int differing = 0;
        for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) differing += got[i] != want[i] ? 1 : 0;
        EXPECT_EQ(differing, 0) << "the page \"" << name << "\" is not the one shown when " << path.relative
                                << " is missing";
    }
    EXPECT_EQ(outcome.roster, missing.roster);
    if (!path.written) {
        EXPECT_TRUE(outcome.replacedUntouched) << "the game changed what stands at the path";
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<PathCase, Kind>>& info) {
    return std::string(std::get<0>(info.param).name) + "As" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryPathTheGameReads, NotARegularFile,
                         ::testing::Combine(::testing::ValuesIn(paths()), ::testing::ValuesIn(kinds())), caseName);

// A roster line can name a folder in "sprites\" (the add form takes any name): that wrestler
// wears the missing-image picture, start after start.
TEST(NotARegularFileInTheRoster, APictureNameThatIsAFolderGetsTheMissingImage) {
    test::GameFolder folder;
    folder.copyShipped();
    fs::create_directory(folder.path() / "sprites" / "album");
    std::string file = folder.read("data/kelta_boskan_card.dat");
    file.replace(file.find("w01.bmp"), 7, "album");
    folder.write("data/kelta_boskan_card.dat", file);
    for (int start = 0; start < 2; ++start) {
        test::startHeadlessGame();
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(readWholeFile("sprites\\missingimage.bmp", bytes));
        std::vector<std::uint32_t> page(static_cast<std::size_t>(kPageWidth) * kPageHeight, kBlack);
        ASSERT_EQ(decodeBitmap(bytes, page.data(), kPageWidth, kPageHeight), 0);
        ASSERT_EQ(roster[1].pictureFile, "album");
        const auto picture = imagePixels(roster[1].picture);
        ASSERT_EQ(picture.size(), std::size_t{120} * 180);
        int differing = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 120; ++x)
                differing += picture[static_cast<std::size_t>(y) * 120 + x] != test::pixelAt(page, x, y);
        EXPECT_EQ(differing, 0) << "start " << start + 1;
    }
}

}  // namespace
}  // namespace kb
