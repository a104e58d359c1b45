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
    return {settings.alwaysStartFirst, settings.fullscreen, settings.rosterSize,
            settings.cheaterMode, settings.turnDelay};
}

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        resetPlatformState();
        resetRosterState();
    }
    GameFolder folder;
};

TEST_F(SettingsFile, MissingFileGivesFiveZeros) {
    settings = Settings{1, 1, 7, 1, 4};
    readSettings();
    EXPECT_EQ(current(), (std::array<std::int32_t, 5>{0, 0, 0, 0, 0}));
}

TEST_F(SettingsFile, ReadsEveryFormOfTheLine) {
    using Values = std::array<std::int32_t, 5>;
    const Values usual{1, 0, 53, 0, 3};
    const std::vector<std::pair<std::string, Values>> cases = {
        {"1,0,53,0,3\r\n", usual},
        {"1,0,53,0,3", usual},
        {"1,0,53,0,3\n", usual},
        {"1\r\n0\r\n53\r\n0\r\n3\r\n", usual},
        {"1\n0\n53\n0\n3", usual},
        {"1\r0\r53\r0\r3\r", usual},
        {"1 , 0 , 53,0,3\r\n", usual},
        {" 1\t,\t0,53 ,0 , 3 \r\n", usual},
        {"\"1\",\"0\",\"53\",0,3\r\n", usual},
        {"1,0,53,0,3,9,9\r\n", usual},  // items after the fifth are ignored
        {"1;0;53;0;3\r\n", {1, 0, 0, 0, 0}},
        {"1,0\r\n", {1, 0, 0, 0, 0}},
        {"abc,7x,2.5,3.5,&H1F", {0, 7, 2, 4, 31}},
        {"0,0,5000,0,3", {0, 0, 1000, 0, 3}},  // the roster has room for 1000
        {"0,0,-4,0,3", {0, 0, 0, 0, 3}},
        {"0,0,1000,0,3", {0, 0, 1000, 0, 3}},
        {"", {0, 0, 0, 0, 0}},
    };
    for (const auto& [line, expected] : cases) {
        folder.write("data/options.ini", line);
        readSettings();
        EXPECT_EQ(current(), expected) << "\"" << line << "\"";
    }
}

TEST_F(SettingsFile, WritesTheTwelveBytes) {
    settings = Settings{1, 0, 53, 0, 3};
    ASSERT_TRUE(writeSettings());
    EXPECT_EQ(folder.read("data/options.ini"), std::string("1,0,53,0,3\r\n"));

    settings = Settings{0, 1, 0, 1, 11};
    ASSERT_TRUE(writeSettings());
    EXPECT_EQ(folder.read("data/options.ini"), std::string("0,1,0,1,11\r\n"));
}

TEST_F(SettingsFile, WrittenFileReadAndWrittenAgainIsTheSameBytes) {
    for (const Settings& s : {Settings{1, 0, 53, 0, 3}, Settings{0, 1, 1000, 1, 11},
                              Settings{-5, 2, 0, -2147483647 - 1, 2147483647}}) {
        settings = s;
        ASSERT_TRUE(writeSettings());
        const std::string first = folder.read("data/options.ini");
        settings = Settings{};
        readSettings();
        EXPECT_EQ(current(),
                  (std::array<std::int32_t, 5>{s.alwaysStartFirst, s.fullscreen, s.rosterSize,
                                               s.cheaterMode, s.turnDelay}));
        ASSERT_TRUE(writeSettings());
        EXPECT_EQ(folder.read("data/options.ini"), first);
    }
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
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    folder.write("data/options.ini", std::string("1,0,53,0,3\r\n"));
    std::filesystem::permissions(folder.path() / "data", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
    settings = Settings{0, 1, 12, 1, 7};
    EXPECT_FALSE(writeSettings());
    EXPECT_EQ(folder.read("data/options.ini"), std::string("1,0,53,0,3\r\n"));
}

}  // namespace
}  // namespace kb
