// The roster file: record format, heights, reading, and deleting, restoring and adding wrestlers.
#include "roster/roster.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "roster/pictures.h"
#include "roster/settings.h"
#include "test_support.h"
#include "ui/images.h"

namespace kb {
namespace {

namespace fs = std::filesystem;
using test::GameFolder;

constexpr std::uint32_t kMissingColour = 0xFF20A040u;
const char* const kRosterFile = "data/kelta_boskan_card.dat";
const char* const kShippedFile = "data/kelta_boskan_card_2.dat";
const char* const kSettingsFile = "data/options.ini";

// Each test wrestler has a picture of its own colour, so a card shows whose it is.
std::uint32_t colourOf(std::int32_t number) {
    return 0xFF000000u | static_cast<std::uint32_t>(number) * 0x00030507u % 0x00FFFFFFu;
}

Wrestler wrestler(std::int32_t n) {
    Wrestler w;
    w.pictureFile = "p" + std::to_string(n) + ".bmp";
    w.name = "Wrestler " + std::to_string(n);
    w.rank = n;
    w.fightsFought = 100 + n;
    w.fightsWon = 50 + n;
    w.weight = 200 + n;
    w.heightFeet = 5 + n % 2;
    w.heightInches = n % 12;
    w.biceps = 15 + n % 20;
    return w;
}

std::vector<Wrestler> wrestlers(std::int32_t from, std::int32_t to) {
    std::vector<Wrestler> list;
    for (std::int32_t n = from; n <= to; ++n) list.push_back(wrestler(n));
    return list;
}

std::string line(const Wrestler& w) {
    std::string out;
    writeRosterRecord(out, w);
    return out;
}

std::string lines(const std::vector<Wrestler>& list) {
    std::string out;
    for (const Wrestler& w : list) out += line(w);
    return out;
}

std::string settingsLine(std::int32_t rosterSize) {
    return "0,0," + std::to_string(rosterSize) + ",0,3,2\r\n";
}

void expectSameRecord(const Wrestler& a, const Wrestler& b, const std::string& where) {
    EXPECT_EQ(a.pictureFile, b.pictureFile) << where;
    EXPECT_EQ(a.name, b.name) << where;
    EXPECT_EQ(a.rank, b.rank) << where;
    EXPECT_EQ(a.fightsFought, b.fightsFought) << where;
    EXPECT_EQ(a.fightsWon, b.fightsWon) << where;
    EXPECT_EQ(a.weight, b.weight) << where;
    EXPECT_EQ(a.heightFeet, b.heightFeet) << where;
    EXPECT_EQ(a.heightInches, b.heightInches) << where;
    EXPECT_EQ(a.biceps, b.biceps) << where;
}

// The colour a player sees in the middle of a card picture.
std::uint32_t shownColour(Image picture) {
    clearPage();
    drawImage(0, 0, picture, DrawMode::transparent);
    const std::uint32_t c = readPixel(60, 90);
    clearPage();
    return c;
}

// Everything a roster change may touch, to show that a refused change touched nothing.
struct Snapshot {
    std::vector<Wrestler> entries;
    std::int32_t rosterSize;
    std::string rosterFile;
    std::string settingsFile;
    int liveImages;
    Image logo;
};

Snapshot snapshot(const GameFolder& folder) {
    return {std::vector<Wrestler>(roster.begin(), roster.begin() + 1 + settings.rosterSize),
            settings.rosterSize,
            folder.read(kRosterFile),
            folder.read(kSettingsFile),
            liveImageCount(),
            logoImage};
}

void expectUnchanged(const Snapshot& before, const GameFolder& folder) {
    const Snapshot now = snapshot(folder);
    EXPECT_EQ(now.rosterSize, before.rosterSize);
    EXPECT_EQ(now.rosterFile, before.rosterFile);
    EXPECT_EQ(now.settingsFile, before.settingsFile);
    EXPECT_EQ(now.liveImages, before.liveImages);
    EXPECT_EQ(now.logo, before.logo);
    ASSERT_EQ(now.entries.size(), before.entries.size());
    for (std::size_t i = 1; i < now.entries.size(); ++i) {
        expectSameRecord(now.entries[i], before.entries[i], "entry " + std::to_string(i));
        EXPECT_EQ(now.entries[i].picture, before.entries[i].picture) << "entry " << i;
        EXPECT_EQ(imageAlive(now.entries[i].picture), imageAlive(before.entries[i].picture)) << "entry " << i;
    }
    for (const auto& entry : fs::directory_iterator("data")) EXPECT_NE(entry.path().extension(), ".new");
}

class RosterFile : public ::testing::Test {
  protected:
    void SetUp() override {
        resetRosterState();
        headless = &test::freshScreen();
        baseImages = liveImageCount();
        folder.write("sprites/missingimage.bmp", test::makeBmp(120, 180, 24, [](int, int) { return kMissingColour; }));
        for (std::int32_t n = 1; n <= 60; ++n) {
            const std::uint32_t c = colourOf(n);
            folder.write("sprites/p" + std::to_string(n) + ".bmp",
                         test::makeBmp(120, 180, 24, [c](int, int) { return c; }));
        }
    }
    void TearDown() override { resetRosterState(); }

    HeadlessBackend* headless = nullptr;

    // The game as start-up leaves it with these wrestlers in its files.
    void startWith(const std::vector<Wrestler>& list) {
        folder.write(kRosterFile, lines(list));
        folder.write(kSettingsFile, settingsLine(static_cast<std::int32_t>(list.size())));
        readRoster();
        readSettings();
        loadPictures();
    }

    // Memory, both files and the pictures hold exactly these wrestlers.
    void expectRoster(const std::vector<Wrestler>& list) {
        const auto size = static_cast<std::int32_t>(list.size());
        EXPECT_EQ(settings.rosterSize, size);
        EXPECT_EQ(folder.read(kSettingsFile), settingsLine(size));
        EXPECT_EQ(folder.read(kRosterFile), lines(list));
        for (std::int32_t i = 1; i <= size; ++i) {
            const Wrestler& expected = list[static_cast<std::size_t>(i - 1)];
            expectSameRecord(roster[i], expected, "entry " + std::to_string(i));
            EXPECT_EQ(shownColour(roster[i].picture), colourOf(expected.rank)) << "entry " << i;
        }
        EXPECT_EQ(liveImageCount(), baseImages + size + 5);
    }

    GameFolder folder;
    int baseImages = 0;
};

// ---------------------------------------------------------------- record format

TEST(Height, SplitFromTheText) {
    struct Case {
        std::string text;
        std::int32_t feet, inches;
    };
    const std::vector<Case> cases = {
        {"6'5", 6, 5},   {"6'10", 6, 10}, {"6", 6, 0},     {"6'", 6, 0},     {"10'2", 1, 0},
        {"5'11", 5, 11}, {"65", 6, 0},    {"", 0, 0},      {"0'0", 0, 0},    {"x'y", 0, 0},
        {"6'5.5", 6, 5}, {"6'2.", 6, 2},  {"6'-1", 6, -1}, {"6'105", 6, 10}, {"6 5", 6, 5},
    };
    for (const Case& c : cases) {
        std::int32_t feet = -99, inches = -99;
        splitHeight(c.text, feet, inches);
        EXPECT_EQ(feet, c.feet) << c.text;
        EXPECT_EQ(inches, c.inches) << c.text;
    }
}

TEST(Height, TextFromFeetAndInchesReadsBack) {
    struct Case {
        std::int32_t feet, inches;
        std::string text;
    };
    for (const Case& c :
         {Case{6, 5, "6'5"}, Case{6, 10, "6'10"}, Case{0, 0, "0'0"}, Case{5, 11, "5'11"}, Case{7, 0, "7'0"}}) {
        EXPECT_EQ(heightText(c.feet, c.inches), c.text);
        std::int32_t feet = -1, inches = -1;
        splitHeight(c.text, feet, inches);
        EXPECT_EQ(feet, c.feet) << c.text;
        EXPECT_EQ(inches, c.inches) << c.text;
    }
}

TEST(RosterRecord, WrittenLineBytes) {
    Wrestler example;
    example.pictureFile = "w01.bmp";
    example.name = "Example";
    example.rank = 12;
    example.fightsFought = 120;
    example.fightsWon = 80;
    example.weight = 250;
    example.heightFeet = 6;
    example.heightInches = 5;
    example.biceps = 22;
    EXPECT_EQ(line(example), "\"w01.bmp\",\"Example\",12,120,80,250,\"6'5\",22\r\n");

    Wrestler al;
    al.name = "Al";
    al.rank = 5;
    al.heightFeet = 5;
    al.heightInches = 11;
    EXPECT_EQ(line(al), "\"\"\"Al\",5,0,0,0,\"5'11\",0\r\n");
}

TEST(RosterRecord, RecordsReadBackFromTheirLines) {
    std::vector<Wrestler> list = wrestlers(1, 4);
    list[1].pictureFile = "";
    list[2].name = "Big, Bad  Name";
    list[3].heightFeet = 0;
    list[3].heightInches = 0;
    std::string text = lines(list);
    ItemReader reader(text);
    for (std::size_t i = 0; i < list.size(); ++i) {
        expectSameRecord(readRosterRecord(reader), list[i], "record " + std::to_string(i));
    }
    EXPECT_EQ(reader.itemsPastEnd(), 0);
}

// ---------------------------------------------------------------- reading

TEST_F(RosterFile, ReadRosterTakesTheFilesRecordsAndItsCount) {
    folder.write(kRosterFile, lines(wrestlers(1, 3)));
    folder.write(kSettingsFile, settingsLine(5));  // says two more than the file holds
    settings = decodeSettings(settingsLine(5));
    roster[6] = wrestler(66);  // beyond the roster: left alone
    ASSERT_TRUE(readRoster());
    EXPECT_EQ(settings.rosterSize, 3);
    readSettings();  // the settings file's count follows the roster's
    EXPECT_EQ(settings.rosterSize, 3);
    EXPECT_EQ(folder.read(kSettingsFile), settingsLine(3));
    for (int i = 1; i <= 3; ++i) expectSameRecord(roster[i], wrestler(i), std::to_string(i));
    expectSameRecord(roster[6], wrestler(66), "6");
}

// A hand-edited line with an item too few or too many, a blank line and a byte-order mark
// spoil only their own record; the records after them keep every item in its place.
TEST_F(RosterFile, ReadRosterTakesOneRecordALineAndKeepsPictures) {
    const std::string text = std::string("\xEF\xBB\xBF") + "\"a.bmp\",\"A\",1,2,3,4,\"6'1\"\r\n"  // no biceps
                             + line(wrestler(2)) +
                             "\r\n  \r\n"  // blank lines are no records
                             "\"c.bmp\",\"C\",3,2,3,4,\"5'9\",21,\"extra\",99\n" +
                             line(wrestler(4)) + line(wrestler(5));
    folder.write(kRosterFile, text);
    const Image picture = createImage(120, 180);
    roster[1].picture = picture;
    readRoster();
    ASSERT_EQ(settings.rosterSize, 5);
    EXPECT_EQ(roster[1].pictureFile, "a.bmp");  // not the byte-order mark with it
    EXPECT_EQ(roster[1].biceps, 0);
    EXPECT_EQ(roster[1].heightFeet, 6);
    EXPECT_EQ(roster[1].heightInches, 1);
    EXPECT_EQ(roster[1].picture, picture);
    expectSameRecord(roster[2], wrestler(2), "2");
    EXPECT_EQ(roster[3].name, "C");
    EXPECT_EQ(roster[3].biceps, 21);
    expectSameRecord(roster[4], wrestler(4), "4");
    expectSameRecord(roster[5], wrestler(5), "5");
}

TEST_F(RosterFile, MissingFileIsAnEmptyRoster) {
    folder.write(kSettingsFile, settingsLine(2));
    readRoster();
    readSettings();
    loadPictures();
    EXPECT_EQ(settings.rosterSize, 0);
    EXPECT_EQ(folder.read(kSettingsFile), settingsLine(0));
    EXPECT_EQ(liveImageCount(), baseImages + 5);  // logo, two pointers, two arrows
}

// Missing settings, or a save cut between the two files, leaves the settings file's count
// behind; the roster file is the roster all the same, and the next change keeps every
// wrestler (it once turned a 53-line roster into 1 line).
TEST_F(RosterFile, StaleCountInTheSettingsFileLosesNoWrestler) {
    for (const char* settingsFile : {"", "0,0,0,0,3\r\n", "0,0,4,0,3\r\n", "0,0,6,0,3\r\n"}) {
        fs::remove(kSettingsFile);
        if (*settingsFile) folder.write(kSettingsFile, std::string(settingsFile));
        folder.write(kRosterFile, lines(wrestlers(1, 5)));
        resetRosterState();
        readRoster();
        readSettings();
        loadPictures();
        ASSERT_EQ(settings.rosterSize, 5) << settingsFile;
        ASSERT_EQ(appendWrestler({"p9.bmp", "Wrestler 9", 9, 109, 59, 209, "6'9", 24}), RosterChange::done);
        EXPECT_EQ(folder.read(kRosterFile), lines(wrestlers(1, 5)) + line(wrestler(9))) << settingsFile;
        EXPECT_EQ(decodeSettings(folder.read(kSettingsFile)).rosterSize, 6) << settingsFile;
        destroyImages(settings.rosterSize);
    }
}

TEST_F(RosterFile, ShippedRosterReadsAndRewritesToTheSameBytes) {
    folder.copyShipped();
    readSettings();
    ASSERT_EQ(settings.rosterSize, kShippedRosterSize);
    readRoster();
    std::string rewritten;
    for (int i = 1; i <= settings.rosterSize; ++i) {
        EXPECT_EQ(roster[i].rank, i);
        EXPECT_FALSE(roster[i].name.empty()) << i;
        writeRosterRecord(rewritten, roster[i]);
    }
    EXPECT_EQ(rewritten, folder.read(kRosterFile));
    EXPECT_EQ(folder.read(kShippedFile), folder.read(kRosterFile));
}

// ---------------------------------------------------------------- deleting

TEST_F(RosterFile, DeletingTheThirdOfFive) {
    startWith(wrestlers(1, 5));
    EXPECT_EQ(test::deleteWrestlerNamed("Wrestler 3", 3), RosterChange::done);
    expectRoster({wrestler(1), wrestler(2), wrestler(4), wrestler(5)});
}

TEST_F(RosterFile, DeletingTheOnlyOneThenAgain) {
    startWith(wrestlers(7, 7));
    EXPECT_EQ(test::deleteWrestlerNamed("Wrestler 7", 7), RosterChange::done);
    expectRoster({});
    EXPECT_EQ(folder.read(kRosterFile), "");

    const Snapshot before = snapshot(folder);
    EXPECT_EQ(test::deleteWrestlerNamed("Wrestler 7", 7), RosterChange::notFound);
    expectUnchanged(before, folder);
}

TEST_F(RosterFile, DeletingWithoutAMatchChangesNothing) {
    startWith(wrestlers(1, 4));
    const Snapshot before = snapshot(folder);
    struct Case {
        std::string name;
        std::int32_t rank;
    };
    for (const Case& c :
         {Case{"Wrestler 2", 3}, Case{"Wrestler 9", 2}, Case{"wrestler 2", 2}, Case{"Wrestler 2 ", 2}, Case{"", 0}}) {
        EXPECT_EQ(test::deleteWrestlerNamed(c.name, c.rank), RosterChange::notFound) << c.name;
        expectUnchanged(before, folder);
    }
}

// The gallery deletes the entry it shows: the second of two alike goes, not the first.
TEST_F(RosterFile, DeletingAnEntryRemovesThatOneEvenWithADouble) {
    std::vector<Wrestler> list = wrestlers(1, 5);
    list[3] = list[1];  // entries 2 and 4 share name and rank
    list[3].weight = 999;
    startWith(list);
    EXPECT_EQ(deleteWrestler(4), RosterChange::done);
    expectRoster({list[0], list[1], list[2], list[4]});
    EXPECT_EQ(roster[2].weight, list[1].weight);
    for (const std::int32_t outside : {0, -1, 5, 1001}) {
        const Snapshot before = snapshot(folder);
        EXPECT_EQ(deleteWrestler(outside), RosterChange::notFound) << outside;
        expectUnchanged(before, folder);
    }
}

TEST_F(RosterFile, DeletingOneOfADuplicatePairRemovesOnlyTheFirst) {
    std::vector<Wrestler> list = wrestlers(1, 5);
    list[3] = list[1];  // entries 2 and 4 share name and rank
    list[3].weight = 999;
    startWith(list);
    EXPECT_EQ(test::deleteWrestlerNamed("Wrestler 2", 2), RosterChange::done);
    expectRoster({list[0], list[2], list[3], list[4]});
    EXPECT_EQ(roster[3].weight, 999);
}

// ---------------------------------------------------------------- restoring

TEST_F(RosterFile, RestoreBringsBackTheShippedFiftyThree) {
    const std::vector<Wrestler> shipped = wrestlers(1, 53);
    folder.write(kShippedFile, lines(shipped));
    startWith({wrestler(58), wrestler(59)});
    const int presents = headless->presentCount();

    EXPECT_EQ(restoreDefaults(), RosterChange::done);
    expectRoster(shipped);
    EXPECT_EQ(headless->presentCount(), presents);  // the gallery shows the change
}

TEST_F(RosterFile, RestoreWritesTheShippedCopysOwnBytes) {
    // Extra blanks and an unquoted name in the shipped copy; a 54th record is not read.
    std::string text;
    for (const Wrestler& w : wrestlers(1, 53)) {
        text += w.pictureFile + " , \"" + w.name + "\"," + std::to_string(w.rank) + "," +
                std::to_string(w.fightsFought) + "," + std::to_string(w.fightsWon) + "," + std::to_string(w.weight) +
                ",\"" + heightText(w.heightFeet, w.heightInches) + "\"," + std::to_string(w.biceps) + "\n";
    }
    const std::string first53 = text;
    text += line(wrestler(54));
    folder.write(kShippedFile, text);
    startWith(wrestlers(1, 60));
    EXPECT_EQ(restoreDefaults(), RosterChange::done);
    EXPECT_EQ(folder.read(kRosterFile), first53);
    EXPECT_EQ(settings.rosterSize, 53);
    EXPECT_EQ(folder.read(kSettingsFile), settingsLine(53));
    for (std::int32_t i = 1; i <= 53; ++i) expectSameRecord(roster[i], wrestler(i), "entry " + std::to_string(i));
}

TEST_F(RosterFile, RestoreWithAMissingOrShortShippedCopyChangesNothing) {
    const std::string full = lines(wrestlers(1, 53));
    const std::string withoutLastItem = full.substr(0, full.rfind(',') + 1);
    struct Case {
        const char* name;
        bool present;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"52 records", true, lines(wrestlers(1, 52))},
        {"53rd record without its biceps", true, withoutLastItem},
    };
    startWith(wrestlers(1, 3));
    const Snapshot before = snapshot(folder);
    for (const Case& c : cases) {
        fs::remove(kShippedFile);
        if (c.present) folder.write(kShippedFile, c.bytes);
        EXPECT_EQ(restoreDefaults(), RosterChange::shippedUnusable) << c.name;
        expectUnchanged(before, folder);
    }
}

// ---------------------------------------------------------------- adding

TEST_F(RosterFile, AppendingAddsOneLineLast) {
    startWith(wrestlers(1, 3));
    EXPECT_EQ(appendWrestler({"p9.bmp", "Wrestler 9", 9, 109, 59, 209, "6'10", 24}), RosterChange::done);
    Wrestler added = wrestler(9);
    added.heightFeet = 6;
    added.heightInches = 10;
    added.biceps = 24;
    expectRoster({wrestler(1), wrestler(2), wrestler(3), added});
}

TEST_F(RosterFile, AppendedHeightIsStoredAsTypedAndSplitOnReading) {
    startWith({});
    ASSERT_EQ(appendWrestler({"null", "Typed", 4, 10, 5, 200, "65", 20}), RosterChange::done);
    EXPECT_EQ(folder.read(kRosterFile), "\"null\",\"Typed\",4,10,5,200,\"65\",20\r\n");
    EXPECT_EQ(roster[1].heightFeet, 6);
    EXPECT_EQ(roster[1].heightInches, 0);
    EXPECT_EQ(shownColour(roster[1].picture), kMissingColour);

    ASSERT_EQ(appendWrestler({"", "No Height", 5, 0, 0, 0, "", 0}), RosterChange::done);
    EXPECT_EQ(settings.rosterSize, 2);
    EXPECT_EQ(roster[2].name, "No Height");
    EXPECT_EQ(roster[2].rank, 5);
    // The earlier line is written back as it was read: the typed height stays as typed.
    EXPECT_EQ(folder.read(kRosterFile),
              "\"null\",\"Typed\",4,10,5,200,\"65\",20\r\n\"\"\"No Height\",5,0,0,0,\"\"0\r\n");
}

TEST_F(RosterFile, AppendingToAFullRosterIsRefused) {
    std::string text;
    for (std::int32_t n = 1; n <= kMaxRosterSize; ++n) text += line(wrestler(n));
    folder.write(kRosterFile, text);
    folder.write(kSettingsFile, settingsLine(kMaxRosterSize));
    readRoster();
    readSettings();
    const Snapshot before = snapshot(folder);
    EXPECT_EQ(appendWrestler({"x.bmp", "One Too Many", 1001, 1, 1, 1, "6'0", 1}), RosterChange::rosterFull);
    expectUnchanged(before, folder);
}

// ---------------------------------------------------------------- failed writes

TEST_F(RosterFile, FailedRosterWriteLosesNothing) {
    folder.write(kShippedFile, lines(wrestlers(1, 53)));
    startWith(wrestlers(1, 5));
    const Snapshot before = snapshot(folder);

    failNextWrites(1);
    EXPECT_EQ(test::deleteWrestlerNamed("Wrestler 3", 3), RosterChange::writeFailed);
    expectUnchanged(before, folder);

    failNextWrites(1);
    EXPECT_EQ(restoreDefaults(), RosterChange::writeFailed);
    expectUnchanged(before, folder);

    failNextWrites(1);
    EXPECT_EQ(appendWrestler({"p9.bmp", "Wrestler 9", 9, 1, 1, 1, "6'0", 1}), RosterChange::writeFailed);
    expectUnchanged(before, folder);

    // Nothing was left half done: the next change works.
    EXPECT_EQ(test::deleteWrestlerNamed("Wrestler 3", 3), RosterChange::done);
    expectRoster({wrestler(1), wrestler(2), wrestler(4), wrestler(5)});
}

// Once the roster file took a change, the change is made: a settings file that cannot follow
// it neither undoes it nor makes it a failure, and the next start reads the new roster.
TEST_F(RosterFile, FailedSettingsWriteKeepsTheChange) {
    startWith(wrestlers(1, 5));
    // A folder where the settings file's temporary copy would go makes that write fail
    // after the roster file was written (this holds for root as well).
    fs::create_directory(fs::path(kSettingsFile).string() + ".new");
    EXPECT_EQ(test::deleteWrestlerNamed("Wrestler 3", 3), RosterChange::done);
    EXPECT_EQ(appendWrestler({"p9.bmp", "Wrestler 9", 9, 109, 59, 209, "6'9", 24}), RosterChange::done);
    const std::vector<Wrestler> now = {wrestler(1), wrestler(2), wrestler(4), wrestler(5), wrestler(9)};
    EXPECT_EQ(folder.read(kRosterFile), lines(now));
    EXPECT_EQ(folder.read(kSettingsFile), settingsLine(5));  // behind, and harmless
    EXPECT_EQ(settings.rosterSize, 5);

    fs::remove(fs::path(kSettingsFile).string() + ".new");
    destroyImages(settings.rosterSize);
    resetRosterState();
    startWith(now);
    expectRoster(now);
}

// A roster file that is there but cannot be read is not an empty roster to write over: an
// add is refused (it once turned the roster into one line) and the file is kept.
TEST_F(RosterFile, UnreadableRosterFileIsNeverWrittenOver) {
    folder.write(kShippedFile, lines(wrestlers(1, 53)));
    folder.write(kRosterFile, lines(wrestlers(1, 5)));
    folder.write(kSettingsFile, settingsLine(5));
    test::asUnprivileged(folder, [&] {
        fs::permissions(kRosterFile, fs::perms::none);
        readRoster();
        readSettings();
        loadPictures();
        EXPECT_EQ(settings.rosterSize, 0);
        EXPECT_EQ(appendWrestler({"p9.bmp", "Wrestler 9", 9, 1, 1, 1, "6'0", 1}), RosterChange::writeFailed);
        EXPECT_EQ(deleteWrestler(1), RosterChange::notFound);
        fs::permissions(kRosterFile, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(folder.read(kRosterFile), lines(wrestlers(1, 5)));
    });
}

// ---------------------------------------------------------------- the file changes under the game

// What happens to the roster file while the game runs with wrestlers 1 to 5 in memory.
enum class Drift { none, appended, thirdRemoved, firstRemoved, replaced, oversized };
// The change the game then makes; readsFirst: the options screen was entered in between
// (it reads the settings, and with them the roster file when it changed).
enum class Change { deleteThird, deleteFirst, add, restore };
struct DriftCase {
    const char* name;
    Drift drift;
    Change change;
    bool readsFirst;
};

// The roster file after the drift; nothing when it holds nothing the game can read.
std::optional<std::vector<Wrestler>> driftedFile(Drift drift) {
    std::vector<Wrestler> file = wrestlers(1, 5);
    switch (drift) {
        case Drift::none:
            break;
        case Drift::appended:
            file.push_back(wrestler(54));
            break;
        case Drift::thirdRemoved:
            file.erase(file.begin() + 2);
            break;
        case Drift::firstRemoved:
            file.erase(file.begin());
            break;
        case Drift::replaced:
            file = wrestlers(6, 8);
            break;
        case Drift::oversized:
            return std::nullopt;
    }
    return file;
}

void PrintTo(const DriftCase& c, std::ostream* out) {
    *out << c.name;
}

class RosterDrift : public RosterFile, public ::testing::WithParamInterface<DriftCase> {};

TEST_P(RosterDrift, TheChangeIsMadeToTheFileAsItIsNowAndMemoryFollowsIt) {
    const DriftCase& c = GetParam();
    folder.write(kShippedFile, lines(wrestlers(1, 53)));
    startWith(wrestlers(1, 5));
    const std::optional<std::vector<Wrestler>> file = driftedFile(c.drift);
    const std::string junk(static_cast<std::size_t>(kMaxDataFileSize) + 1, 'x');
    folder.write(kRosterFile, file ? lines(*file) : junk);

    // What the game should hold and write, worked out by hand for this case.
    std::vector<Wrestler> memory = wrestlers(1, 5);
    if (c.readsFirst) {
        readSettings();
        if (file) memory = *file;  // a changed file is read again; an unreadable one changes nothing
        EXPECT_EQ(settings.rosterSize, static_cast<std::int32_t>(memory.size()));
    }
    std::optional<std::vector<Wrestler>> written;  // the file after the change, when it took one
    RosterChange expected = RosterChange::done;
    RosterChange got = RosterChange::done;
    switch (c.change) {
        case Change::deleteThird:
        case Change::deleteFirst: {
            const std::int32_t entry = c.change == Change::deleteThird ? 3 : 1;
            const Wrestler shown = memory[static_cast<std::size_t>(entry - 1)];
            got = deleteWrestler(entry);
            if (!file) {
                expected = RosterChange::writeFailed;
                break;
            }
            auto it = std::find_if(file->begin(), file->end(), [&](const Wrestler& w) { return w.name == shown.name; });
            if (it == file->end()) {
                expected = RosterChange::alreadyGone;
                memory = *file;
                break;
            }
            written = *file;
            written->erase(written->begin() + (it - file->begin()));
            break;
        }
        case Change::add:
            got = appendWrestler({"p9.bmp", "Wrestler 9", 9, 109, 59, 209, "6'9", 24});
            if (!file) {
                expected = RosterChange::writeFailed;
                break;
            }
            written = *file;
            written->push_back(wrestler(9));
            break;
        case Change::restore:
            got = restoreDefaults();  // the player's way out, even of an unreadable file
            written = wrestlers(1, 53);
            break;
    }
    EXPECT_EQ(got, expected);
    if (written) {
        expectRoster(*written);
        return;
    }
    EXPECT_EQ(folder.read(kRosterFile), file ? lines(*file) : junk) << "a refused change wrote the roster file";
    ASSERT_EQ(settings.rosterSize, static_cast<std::int32_t>(memory.size()));
    for (std::size_t i = 1; i <= memory.size(); ++i) expectSameRecord(roster[i], memory[i - 1], std::to_string(i));
}

std::vector<DriftCase> driftCases() {
    const std::pair<const char*, Drift> drifts[] = {
        {"Unchanged", Drift::none},
        {"RecordAppended", Drift::appended},
        {"ThirdRemoved", Drift::thirdRemoved},
        {"FirstRemoved", Drift::firstRemoved},
        {"Replaced", Drift::replaced},
        {"Oversized", Drift::oversized},
    };
    const std::pair<const char*, Change> changes[] = {
        {"DeleteThird", Change::deleteThird},
        {"DeleteFirst", Change::deleteFirst},
        {"Add", Change::add},
        {"Restore", Change::restore},
    };
    static std::vector<std::string> names;
    std::vector<DriftCase> cases;
    names.reserve(std::size(drifts) * std::size(changes) * 2);
    for (const auto& [driftName, drift] : drifts)
        for (const auto& [changeName, change] : changes)
            for (const bool readsFirst : {false, true}) {
                names.push_back(std::string(driftName) + "Then" + changeName + (readsFirst ? "AfterOptions" : ""));
                cases.push_back({names.back().c_str(), drift, change, readsFirst});
            }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(WhileTheGameRuns, RosterDrift, ::testing::ValuesIn(driftCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Two identical records: a delete takes one of them, never both.
TEST_F(RosterFile, DeletingOneOfTwoIdenticalRecordsLeavesTheOther) {
    std::vector<Wrestler> list = wrestlers(1, 3);
    list.push_back(wrestler(2));
    startWith(list);
    ASSERT_EQ(deleteWrestler(4), RosterChange::done);
    expectRoster(wrestlers(1, 3));
    ASSERT_EQ(deleteWrestler(2), RosterChange::done);
    expectRoster({wrestler(1), wrestler(3)});
}

// Another copy of the game holding the data lock: the change waits for it, and when it is
// never let go, nothing is written and the player is told.
TEST_F(RosterFile, AChangeWaitsForAnotherCopysLockAndGivesUpUnchanged) {
    startWith(wrestlers(1, 5));
    const Snapshot before = snapshot(folder);
    const int other = ::open("data/kelta_boskan.lock", O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);  // another open of the file: another holder
    EXPECT_EQ(deleteWrestler(1), RosterChange::writeFailed);
    EXPECT_EQ(appendWrestler({"p9.bmp", "Wrestler 9", 9, 109, 59, 209, "6'9", 24}), RosterChange::writeFailed);
    settings.turnDelay = 7;
    EXPECT_FALSE(writeSettings());
    settings.turnDelay = 3;
    ::close(other);
    expectUnchanged(before, folder);
    ASSERT_EQ(deleteWrestler(1), RosterChange::done);
    expectRoster(wrestlers(2, 5));
}

// The shipped copy is never written, not even through a data file that links to it: the
// change is refused, and Restore still finds the shipped roster afterwards.
TEST_F(RosterFile, NothingIsEverWrittenThroughTheShippedCopy) {
    folder.write(kShippedFile, lines(wrestlers(1, 53)));
    fs::create_symlink("kelta_boskan_card_2.dat", kRosterFile);
    folder.write(kSettingsFile, settingsLine(53));
    readRoster();
    readSettings();
    loadPictures();
    ASSERT_EQ(settings.rosterSize, 53);
    EXPECT_EQ(deleteWrestler(1), RosterChange::writeFailed);
    EXPECT_EQ(appendWrestler({"p99.bmp", "Wrestler 99", 99, 1, 1, 1, "6'0", 1}), RosterChange::writeFailed);
    EXPECT_EQ(folder.read(kShippedFile), lines(wrestlers(1, 53)));

    fs::remove(kRosterFile);
    fs::remove(kSettingsFile);
    fs::create_symlink("kelta_boskan_card_2.dat", kSettingsFile);
    EXPECT_FALSE(writeSettings());
    EXPECT_EQ(folder.read(kShippedFile), lines(wrestlers(1, 53)));
    ASSERT_TRUE(readShippedRoster().has_value());
}

// A temporary file beside a data file is another copy's save under way while that copy holds
// the lock: start-up removes leftovers only while it holds the lock itself.
TEST_F(RosterFile, LeftoverTemporariesGoOnlyUnderTheLock) {
    folder.write("data/options.ini.999999.new", std::string("another copy's save"));
    folder.write("data/kelta_boskan_card.dat.new", std::string("an older game's leftover"));
    const int other = ::open("data/kelta_boskan.lock", O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    removeInterruptedSaves();
    EXPECT_TRUE(folder.exists("data/options.ini.999999.new"));
    EXPECT_TRUE(folder.exists("data/kelta_boskan_card.dat.new"));
    ::close(other);
    removeInterruptedSaves();
    EXPECT_FALSE(folder.exists("data/options.ini.999999.new"));
    EXPECT_FALSE(folder.exists("data/kelta_boskan_card.dat.new"));
}

// Two copies of the game adding wrestlers at the same time, as real processes on one folder:
// every addition of both is in the file at the end.
TEST_F(RosterFile, TwoCopiesAddingAtOnceLoseNothing) {
    startWith(wrestlers(1, 5));
    constexpr int kEach = 12;
    test::inForkedCopies(2, [](int copy) {
        resetRosterState();
        readRoster();
        readSettings();
        int failed = 0;
        for (int i = 0; i < kEach; ++i) {
            const std::int32_t n = 100 + copy * 100 + i;
            const std::string name = "Wrestler " + std::to_string(n);
            failed += appendWrestler({"p1.bmp", name, n, 1, 1, 1, "6'0", 1}) != RosterChange::done;
        }
        return failed;
    });
    std::set<std::string> names;
    const std::string text = folder.read(kRosterFile);
    for (const std::string_view l : recordLines(text)) {
        ItemReader reader(l);
        names.insert(readRosterRecord(reader).name);
    }
    EXPECT_EQ(names.size(), 5u + 2 * kEach);
    EXPECT_EQ(decodeSettings(folder.read(kSettingsFile)).rosterSize, 5 + 2 * kEach);
}

// A hand-made file of more than a thousand records: the first thousand are the roster, the
// rest stay in the file unchanged through deleting and adding; restoring replaces them too.
TEST_F(RosterFile, RecordsPastTheThousandthStayInTheFile) {
    std::string head;
    for (std::int32_t n = 1; n <= kMaxRosterSize; ++n) head += line(wrestler(n));
    const std::string tail =
        "\"t1.bmp\",\"Tail One\",1001,1,1,1,\"6'0\",1\r\n"
        "odd tail line\n"
        "\"t2.bmp\",\"Tail Two\",1002,1,1,1,\"6'0\",1";
    folder.write(kRosterFile, head + tail);
    folder.write(kSettingsFile, settingsLine(kMaxRosterSize));
    folder.write(kShippedFile, lines(wrestlers(1, 53)));
    readRoster();
    readSettings();
    loadPictures();
    ASSERT_EQ(settings.rosterSize, kMaxRosterSize);
    EXPECT_EQ(appendWrestler({"x.bmp", "One Too Many", 5000, 1, 1, 1, "6'0", 1}), RosterChange::rosterFull);

    ASSERT_EQ(deleteWrestler(2), RosterChange::done);
    // The tail's first record has moved up into the thousand; the bytes after it are as they were.
    EXPECT_EQ(settings.rosterSize, kMaxRosterSize);
    EXPECT_EQ(roster[kMaxRosterSize].name, "Tail One");
    const std::string afterDelete = folder.read(kRosterFile);
    // The last line, which had no line end, got one.
    EXPECT_TRUE(afterDelete.ends_with("\r\nodd tail line\n\"t2.bmp\",\"Tail Two\",1002,1,1,1,\"6'0\",1\r\n"));
    ASSERT_EQ(deleteWrestler(kMaxRosterSize), RosterChange::done);  // Tail One goes
    EXPECT_EQ(roster[kMaxRosterSize].pictureFile, "odd");           // an unquoted item ends at a blank
    EXPECT_TRUE(folder.read(kRosterFile).ends_with("\n\"t2.bmp\",\"Tail Two\",1002,1,1,1,\"6'0\",1\r\n"));

    ASSERT_EQ(restoreDefaults(), RosterChange::done);
    expectRoster(wrestlers(1, 53));
}

TEST_F(RosterFile, ReadOnlyFolderLosesNothing) {
    folder.write(kShippedFile, lines(wrestlers(1, 53)));
    folder.write(kRosterFile, lines(wrestlers(1, 5)));
    folder.write(kSettingsFile, settingsLine(5));
    test::asUnprivileged(folder, [&] {
        readRoster();
        readSettings();
        loadPictures();
        const Snapshot before = snapshot(folder);
        fs::permissions(folder.path() / "data", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(test::deleteWrestlerNamed("Wrestler 3", 3), RosterChange::writeFailed);
        EXPECT_EQ(restoreDefaults(), RosterChange::writeFailed);
        EXPECT_EQ(appendWrestler({"p9.bmp", "Wrestler 9", 9, 1, 1, 1, "6'0", 1}), RosterChange::writeFailed);
        expectUnchanged(before, folder);
    });
}

}  // namespace
}  // namespace kb
