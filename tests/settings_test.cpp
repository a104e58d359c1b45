// The settings file "data\options.ini": reading every form of the line, writing it exactly.
#include "roster/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "roster/roster.h"
#include "test_support.h"

namespace kb {
namespace {

using test::GameFolder;

std::array<std::int32_t, 5> current() {
    return {settings.alwaysStartFirst, settings.fullscreen, settings.rosterSize, settings.cheaterMode,
            settings.turnDelay};
}

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        resetPlatformState();
        resetRosterState();
    }
    GameFolder folder;

    // A roster file of `count` records: a save takes its count from there.
    void rosterOf(std::int32_t count) const {
        std::string lines;
        for (std::int32_t i = 1; i <= count; ++i)
            lines += "\"a.bmp\",\"A" + std::to_string(i) + "\",1,1,1,1,\"6'0\",1\r\n";
        folder.write("data/kelta_boskan_card.dat", lines);
    }
};

TEST_F(SettingsFile, MissingFileGivesFiveZeros) {
    settings = Settings{1, 1, 7, 1, 4};
    readSettings();
    EXPECT_EQ(current(), (std::array<std::int32_t, 5>{0, 0, 0, 0, 0}));
}

TEST(DecodeSettings, ReadsEveryFormOfTheRecord) {
    using Values = std::array<std::int32_t, 5>;
    const Values usual{1, 0, 53, 0, 3};
    const std::vector<std::pair<std::string, Values>> cases = {
        {"1,0,53,0,3\r\n", usual},
        {"1,0,53,0,3", usual},
        {"1,0,53,0,3\n", usual},
        {"1,0,53,0,3\r", usual},
        {"\r\n\n  \r\n1,0,53,0,3\r\n", usual},  // blank lines hold no record
        {"\xEF\xBB\xBF"
         "1,0,53,0,3\r\n",
         usual},  // a byte-order mark is not part of the 1
        {"1 , 0 , 53,0,3\r\n", usual},
        {" 1\t,\t0,53 ,0 , 3 \r\n", usual},
        {"\"1\",\"0\",\"53\",0,3\r\n", usual},
        {"1,0,53,0,3,9,9\r\n", usual},                    // the sixth is the level; later ones are passed over
        {"1,0,53,0,3\r\n7,7,7,7,7\r\n", usual},           // so is a second record
        {"1\r\n0\r\n53\r\n0\r\n3\r\n", {1, 0, 0, 0, 0}},  // one record a line
        {"1;0;53;0;3\r\n", {1, 0, 0, 0, 0}},
        {"1,0\r\n", {1, 0, 0, 0, 0}},
        {"abc,7x,2.5,3.5,&H1F", {0, 7, 2, 4, 31}},
        {"99999999999,-99999999999,0,0,3", {2147483647, -2147483647 - 1, 0, 0, 3}},
        {"0,0,5000,0,3", {0, 0, 5000, 0, 3}},  // as the file says; readSettings decides
        {"", {0, 0, 0, 0, 0}},
    };
    for (const auto& [line, expected] : cases) {
        const Settings d = decodeSettings(line);
        EXPECT_EQ((Values{d.alwaysStartFirst, d.fullscreen, d.rosterSize, d.cheaterMode, d.turnDelay}), expected)
            << "\"" << line << "\"";
    }
}

TEST(DecodeSettings, TheSixthItemIsTheLevelAndAnythingElseIsNormal) {
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"1,0,53,0,3\r\n", 2},  // five items, as the game always wrote them
        {"1,0,53,0,3,1\r\n", 1},
        {"1,0,53,0,3,2\r\n", 2},
        {"1,0,53,0,3,3\r\n", 3},
        {"1,0,53,0,3,4\r\n", 4},
        {"1,0,53,0,3,0\r\n", 2},
        {"1,0,53,0,3,5\r\n", 2},
        {"1,0,53,0,3,-1\r\n", 2},
        {"1,0,53,0,3,abc\r\n", 2},
        {"1,0,53,0,3,3.6\r\n", 4},
        {"1,0,53,0,3,9,3\r\n", 2},
        {"", 2},
    };
    for (const auto& [line, level] : cases) {
        const Settings d = decodeSettings(line);
        EXPECT_EQ(d.computerLevel, level) << "\"" << line << "\"";
        EXPECT_EQ(d.turnDelay, line.empty() ? 0 : 3) << "\"" << line << "\"";
    }
}

// The roster file is the roster: whatever the settings file says of its size, the count is
// the roster file's, and the settings file is brought up to date (its other four kept).
TEST_F(SettingsFile, RosterSizeIsTheRosterFilesAndTheFileFollows) {
    const std::string threeRecords =
        "\"a.bmp\",\"A\",1,1,1,1,\"6'0\",1\r\n\"b.bmp\",\"B\",2,1,1,1,\"6'0\",1\r\n"
        "\r\n\"c.bmp\",\"C\",3,1,1,1,\"6'0\",1\r\n";
    struct Case {
        const char* name;
        const char* settingsFile;  // nullptr: no settings file
        const char* roster;        // nullptr: no roster file
        std::int32_t size;
        const char* settingsAfter;  // nullptr: no settings file afterwards
    };
    const std::vector<Case> cases = {
        {"agree", "1,0,3,1,5\r\n", threeRecords.c_str(), 3, "1,0,3,1,5\r\n"},
        {"settings missing", nullptr, threeRecords.c_str(), 3, "0,0,3,0,0,2\r\n"},
        {"settings garbled", "1;0;53\r\n", threeRecords.c_str(), 3, "1,0,3,0,0,2\r\n"},
        {"save cut after the roster", "1,0,2,1,5\r\n", threeRecords.c_str(), 3, "1,0,3,1,5,2\r\n"},
        {"roster file missing", "1,0,53,1,5\r\n", nullptr, 0, "1,0,0,1,5,2\r\n"},
        {"both missing", nullptr, nullptr, 0, nullptr},
        {"count out of range", "0,0,5000,0,3\r\n", threeRecords.c_str(), 3, "0,0,3,0,3,2\r\n"},
        // A level the file gives is kept when the count is brought up to date.
        {"a level", "0,0,5000,0,3,4\r\n", threeRecords.c_str(), 3, "0,0,3,0,3,4\r\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder.path() / "data/options.ini");
        std::filesystem::remove(folder.path() / "data/kelta_boskan_card.dat");
        if (c.settingsFile) folder.write("data/options.ini", std::string(c.settingsFile));
        if (c.roster) folder.write("data/kelta_boskan_card.dat", std::string(c.roster));
        readSettings();
        EXPECT_EQ(settings.rosterSize, c.size) << c.name;
        if (c.settingsAfter)
            EXPECT_EQ(folder.read("data/options.ini"), c.settingsAfter) << c.name;
        else
            EXPECT_FALSE(folder.exists("data/options.ini")) << c.name;
    }
}

// Bringing the settings file up to date is a courtesy: when it cannot be written, the
// count is still the roster file's and nothing else changes.
TEST_F(SettingsFile, UnwritableSettingsFileStillGivesTheRosterFilesCount) {
    folder.write("data/kelta_boskan_card.dat", std::string("\"a.bmp\",\"A\",1,1,1,1,\"6'0\",1\r\n"));
    folder.write("data/options.ini", std::string("1,0,53,1,5\r\n"));
    failNextWrites(1);
    readSettings();
    EXPECT_EQ(current(), (std::array<std::int32_t, 5>{1, 0, 1, 1, 5}));
    EXPECT_EQ(folder.read("data/options.ini"), "1,0,53,1,5\r\n");
}

TEST_F(SettingsFile, WritesTheFiveItemsThenTheLevel) {
    rosterOf(53);
    settings = Settings{1, 0, 53, 0, 3};
    ASSERT_TRUE(writeSettings());
    EXPECT_EQ(folder.read("data/options.ini"), std::string("1,0,53,0,3,2\r\n"));

    rosterOf(0);
    settings = Settings{0, 1, 0, 1, 11, 4};
    ASSERT_TRUE(writeSettings());
    EXPECT_EQ(folder.read("data/options.ini"), std::string("0,1,0,1,11,4\r\n"));
}

TEST_F(SettingsFile, WrittenFileReadAndWrittenAgainIsTheSameBytes) {
    for (const Settings& s :
         {Settings{1, 0, 53, 0, 3}, Settings{0, 1, 1000, 1, 11}, Settings{-5, 2, 0, -2147483647 - 1, 2147483647}}) {
        rosterOf(s.rosterSize);
        settings = s;
        ASSERT_TRUE(writeSettings());
        const std::string first = folder.read("data/options.ini");
        EXPECT_EQ(decodeSettings(first), s);
        EXPECT_EQ(encodeSettings(decodeSettings(first)), first);
    }
    // Through the file: with a roster file of as many records as the count, nothing moves.
    folder.write("data/kelta_boskan_card.dat", std::string("\"a.bmp\",\"A\",1,1,1,1,\"6'0\",1\r\n"));
    settings = Settings{1, 0, 1, 0, 3};
    ASSERT_TRUE(writeSettings());
    settings = Settings{};
    readSettings();
    EXPECT_EQ(current(), (std::array<std::int32_t, 5>{1, 0, 1, 0, 3}));
    EXPECT_EQ(folder.read("data/options.ini"), "1,0,1,0,3,2\r\n");
}

TEST_F(SettingsFile, FailedWriteLeavesTheFileAndMemoryAsTheyWere) {
    folder.write("data/options.ini", std::string("1,0,53,0,3\r\n"));
    settings = Settings{0, 1, 12, 1, 7};
    failNextWrites(1);
    EXPECT_FALSE(writeSettings());
    EXPECT_EQ(folder.read("data/options.ini"), std::string("1,0,53,0,3\r\n"));
    EXPECT_EQ(current(), (std::array<std::int32_t, 5>{0, 1, 12, 1, 7}));
    EXPECT_FALSE(folder.exists("data/options.ini.new"));
}

TEST_F(SettingsFile, ReadOnlyFolderIsReportedAndKeepsTheFile) {
    folder.write("data/options.ini", std::string("1,0,53,0,3\r\n"));
    test::asUnprivileged(folder, [&] {
        std::filesystem::permissions(folder.path() / "data",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        settings = Settings{0, 1, 12, 1, 7};
        EXPECT_FALSE(writeSettings());
        EXPECT_EQ(folder.read("data/options.ini"), std::string("1,0,53,0,3\r\n"));
    });
}

}  // namespace
}  // namespace kb
