// The record of matches against the computer: its file, and adding a match under the data lock.
#include "roster/computer_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace kb {
namespace {

TEST(ComputerRecordFile, ReadsSixteenItemsAndWritesThemBack) {
    struct Case {
        std::string bytes;
        std::vector<std::int32_t> expected;  // won, lost, streak, longest of each level in turn
    };
    const std::vector<Case> cases = {
        {"", std::vector<std::int32_t>(16, 0)},
        {"1,2,0,1,3,4,1,2,5,6,0,3,7,8,2,2\r\n", {1, 2, 0, 1, 3, 4, 1, 2, 5, 6, 0, 3, 7, 8, 2, 2}},
        {"1,2\r\n", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},        // missing items are 0
        {"-4,2,-1,x\r\n", {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // and so is a negative one
        {"9\r\n1,1\r\n", {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},   // only the first record
    };
    for (const Case& c : cases) {
        const ComputerRecord record = decodeComputerRecord(c.bytes);
        std::vector<std::int32_t> got;
        for (const LevelRecord& level : record.levels) {
            for (const std::int32_t item : {level.won, level.lost, level.streak, level.longest}) got.push_back(item);
        }
        EXPECT_EQ(got, c.expected) << c.bytes;
        EXPECT_EQ(decodeComputerRecord(encodeComputerRecord(record)), record);
    }
    ComputerRecord record;
    record.of(4) = {3, 7, 0, 2};
    EXPECT_EQ(encodeComputerRecord(record), "0,0,0,0,0,0,0,0,0,0,0,0,3,7,0,2\r\n");
    EXPECT_EQ(&record.of(0), &record.of(2));  // a level outside 1 to 4 is Normal's
    EXPECT_EQ(&record.of(5), &record.of(2));
    EXPECT_EQ(recordText(record.of(4)), "   Won 3 Lost 7");
}

TEST(ComputerRecordFile, EachMatchIsAddedToWhatTheFileHoldsThen) {
    test::GameFolder folder;
    test::freshScreen();
    // Won, won, lost, won at Expert: the streak runs to two and starts again.
    for (const bool won : {true, true, false, true}) ASSERT_TRUE(recordComputerMatch(4, won));
    EXPECT_EQ(readComputerRecord().of(4), (LevelRecord{3, 1, 1, 2}));
    EXPECT_EQ(folder.read("data/record.ini"), "0,0,0,0,0,0,0,0,0,0,0,0,3,1,1,2\r\n");

    // Another copy of the game recorded a match meanwhile: it is kept.
    ComputerRecord other = readComputerRecord();
    other.of(1).lost = 6;
    folder.write("data/record.ini", encodeComputerRecord(other));
    ASSERT_TRUE(recordComputerMatch(4, true));
    EXPECT_EQ(readComputerRecord().of(1).lost, 6);
    EXPECT_EQ(readComputerRecord().of(4), (LevelRecord{4, 1, 2, 2}));

    // A write that fails changes nothing and says so.
    const std::string before = folder.read("data/record.ini");
    failNextWrites(1);
    EXPECT_FALSE(recordComputerMatch(2, true));
    failNextWrites(0);
    EXPECT_EQ(folder.read("data/record.ini"), before);

    // The largest count the file holds stays the largest.
    ComputerRecord full;
    full.of(2) = {2147483647, 2147483647, 2147483647, 2147483647};
    folder.write("data/record.ini", encodeComputerRecord(full));
    ASSERT_TRUE(recordComputerMatch(2, true));
    ASSERT_TRUE(recordComputerMatch(2, false));
    EXPECT_EQ(readComputerRecord().of(2), (LevelRecord{2147483647, 2147483647, 0, 2147483647}));
}

}  // namespace
}  // namespace kb
