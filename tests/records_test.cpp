// The text record encoding: item readers, item writers, number conversions and round trips.
#include "roster/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kb {
namespace {

// ---------------------------------------------------------------- string items

struct StringCase {
    const char* name;
    std::string bytes;
    // May hold more entries than the bytes have items; each read past the end is expected to give
    // an empty string, as the last entry for an unterminated quote shows.
    std::vector<std::string> items;  // read one after another
};

TEST(ReadStringItem, TakesItemsByTheRules) {
    // A closed quoted item needs no comma after it. In the bytes """Al",5, the first two quotes
    // are a complete empty item, the third opens Al, then comes 5, and the read after the last
    // comma finds the end and gives an empty string. A doubled quote is therefore not an escape
    // for a quote character.
    const std::vector<StringCase> cases = {
        {"quoted keeps commas, blank then comma after it", "\"Big, Bad\" ,\"x\"", {"Big, Bad", "x"}},
        {"unquoted ends at a blank", "Big Bad,", {"Big", "Bad"}},
        {"inner quote is ordinary", "ab\"c\",", {"ab\"c\"", ""}},
        {"empty item directly followed", "\"\"\"Al\",5,", {"", "Al", "5", ""}},
        {"empty item before a line end", "\"\"\r\nnext", {"", "next"}},
        {"CR LF between items", "a\r\nb", {"a", "b"}},
        {"LF alone", "a\nb", {"a", "b"}},
        {"CR alone", "a\rb", {"a", "b"}},
        {"line end closes quotes", "\"ab\r\ncd\"", {"ab", "cd\""}},
        {"blanks and tabs before items", "  \t\"x\"\t, y", {"x", "y"}},
        {"an empty line is an empty item", "a\r\n\r\nb", {"a", "", "b"}},
        {"after closing quote another char begins next", "\"a\"b,c", {"a", "b", "c"}},
        {"trailing blanks then line end", "a   \r\nb", {"a", "b"}},
        {"unterminated quote ends at end of file", "\"abc", {"abc", ""}},
        {"end of file gives empty items", "", {"", "", ""}},
        {"two commas give an empty unquoted item", "a,,b", {"a", "", "b"}},
        {"quoted blanks are kept", "\"  a b  \"", {"  a b  "}},
    };
    for (const StringCase& c : cases) {
        // One reader serves the whole case, so an item that stops a character too early or too
        // late also shows up as a wrong next item.
        ItemReader reader(c.bytes);
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(reader.readStringItem(), c.items[i]) << c.name << ", item " << i;
        }
    }
}

TEST(ReadStringItem, LongItemsKeepTheLimitAndPassOverTheRest) {
    const std::string unquoted = std::string(4096, 'a') + "bcd,e";
    ItemReader r1(unquoted);
    EXPECT_EQ(r1.readStringItem(), std::string(4096, 'a'));
    EXPECT_EQ(r1.readStringItem(), "e");  // "bcd" belonged to the long item

    // The part passed over is still read by the quoting rules: the comma in "r, s" lies inside the
    // quotes and must not end the item, or the next read would give s instead of t. Of the 5000 w
    // characters 4096 are kept and 904 dropped.
    const std::string quoted = "\"" + std::string(4096, 'q') + "r, s\",t\r\n\"" + std::string(5000, 'w') + "\"\r\n7";
    ItemReader r2(quoted);
    EXPECT_EQ(r2.readStringItem(), std::string(4096, 'q'));
    EXPECT_EQ(r2.readStringItem(), "t");
    EXPECT_EQ(r2.readStringItem(), std::string(4096, 'w'));
    EXPECT_EQ(r2.readIntItem(), 7);  // the items after a long one stay where they were

    // Exactly at the limit nothing is left over: the closing quote still closes it.
    const std::string exact = "\"" + std::string(4096, 'e') + "\",next";
    ItemReader r3(exact);
    EXPECT_EQ(r3.readStringItem(), std::string(4096, 'e'));
    EXPECT_EQ(r3.readStringItem(), "next");
}

// ---------------------------------------------------------------- integer items

struct IntCase {
    std::string bytes;
    std::vector<std::int32_t> items;
};

TEST(ReadIntItem, TakesItemsByTheRules) {
    // Only commas, blanks and line ends separate here, so 1;0;53;0;3 is one item read as 1, and
    // the second read is already past the end and gives 0. In 1e2.5 the full stop selects the real
    // number reading, which takes 1e2 and stops at the second part, giving 100; plain 1e2 is read
    // as an integer and stops at the e, giving 1. A prefix without a valid digit, such as &o8,
    // gives 0.
    const std::vector<IntCase> cases = {
        {"2.5", {2}},
        {"3.5", {4}},
        {"-2.5,-3.5,0.5,1.5", {-2, -4, 0, 2}},
        {"-7", {-7}},
        {"&H1F", {31}},
        {"&h1f,&O17,&o8,&B101,&b2,&Hz", {31, 15, 0, 5, 0, 0}},
        {"&HFFFFFFFF", {-1}},
        {"", {0, 0}},
        {",5", {0, 5}},
        {"abc,7x", {0, 7}},
        {"\"12\",\"-3\"", {12, -3}},
        {"\"1,2\"3,4", {1, 4}},  // quotes only group: the item is 1,23, read as 1
        {"12 , 13", {12, 13}},
        {"+5,1e3,  9", {5, 1, 9}},
        {"2147483647,-2147483648", {2147483647, -2147483647 - 1}},
        // Beyond the 32-bit range a number is taken as the nearest bound, never wrapped.
        {"2147483648,-2147483649", {2147483647, -2147483647 - 1}},
        {"99999999999", {2147483647}},  // wrapped, this was 1215752191
        {"12345678901,123456789012", {2147483647, 2147483647}},
        {"-12345678901234", {-2147483647 - 1}},
        {"9999999999999999999999", {2147483647}},           // 22 digits: the limit exactly
        {"99999999999999999999991234,5", {2147483647, 5}},  // past the limit: passed over
        {"&H100000001", {1}},                               // prefixed numbers are bit patterns: the low 32 bits
        {"1;0;53;0;3", {1, 0}},
        {"1\r2\n3\r\n4", {1, 2, 3, 4}},
        {"1e2.5,1e2", {100, 1}},  // only a full stop makes the item a real number
    };
    for (const IntCase& c : cases) {
        ItemReader reader(c.bytes);
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(reader.readIntItem(), c.items[i]) << "\"" << c.bytes << "\", item " << i;
        }
    }
}

// One record a line: whatever a hand-edited line holds, the lines after it keep their records.
TEST(RecordLines, OneRecordALineBlankLinesSkippedByteOrderMarkDropped) {
    // Lines come back without their line ends, and a line of nothing but blanks and tabs is
    // dropped. This differs from ItemReader, for which an empty line is an empty item.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\r\nb", {"a", "b"}},  // a lone CR, then CR LF: one empty line between
        {"\r\n\r\n \t\r\na,b\r\n\r\n", {"a,b"}},
        {"\xEF\xBB\xBF\"x.bmp\",1\r\n", {"\"x.bmp\",1"}},
        {"a\r\n\xEF\xBB\xBF"
         "b",
         {"a",
          "\xEF\xBB\xBF"
          "b"}},  // only at the very start
        {"\xEF\xBB\xBF", {}},
        {"", {}},
        {"\"a\nb\"", {"\"a", "b\""}},  // no item spans two lines, quoted or not
    };
    for (const auto& [bytes, expected] : cases) {
        // The views own no characters, so the bytes must outlive them; here they belong to cases.
        // Copying them into strings makes them comparable with the expected list.
        const std::vector<std::string_view> lines = recordLines(bytes);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected) << "\"" << bytes << "\"";
    }
}

TEST(ReadIntItem, LongItemKeepsTwentyTwoCharactersAndPassesOverTheRest) {
    // The item has 25 digits, of which 22 are kept. Reading 6 next shows that the remaining 345
    // was passed over together with the comma and did not become an item of its own.
    ItemReader reader("1234567890123456789012345,6");
    EXPECT_EQ(reader.readIntItem(), integerItemValue("1234567890123456789012"));
    EXPECT_EQ(reader.readIntItem(), 6);
}

TEST(ItemReader, CountsItemsAskedForPastTheEnd) {
    // The closing CR LF belongs to the item 1 and starts no further item, so the count is still 0
    // after two reads. From there each extra read, of either kind, adds one.
    ItemReader reader("\"a\",1\r\n");
    reader.readStringItem();
    reader.readIntItem();
    EXPECT_EQ(reader.itemsPastEnd(), 0);
    EXPECT_EQ(reader.readStringItem(), "");
    EXPECT_EQ(reader.readIntItem(), 0);
    EXPECT_EQ(reader.itemsPastEnd(), 2);

    ItemReader trailingEmpty("\"\"");  // an empty item at the very end is still an item
    EXPECT_EQ(trailingEmpty.readStringItem(), "");
    EXPECT_EQ(trailingEmpty.itemsPastEnd(), 0);
}

TEST(ItemReader, SurvivesAnyBytes) {
    std::string bytes;
    // 73 is odd, so any 256 consecutive values of i produce every byte value once; quotes, commas,
    // line ends and zero bytes all occur many times.
    for (int i = 0; i < 4000; ++i) bytes += static_cast<char>((i * 73 + 11) % 256);
    ItemReader reader(bytes);
    // That is 6000 reads against 4000 bytes, so the reader runs out during the loop and must keep
    // returning after that.
    for (int i = 0; i < 3000; ++i) {
        reader.readStringItem();
        reader.readIntItem();
    }
    EXPECT_GT(reader.itemsPastEnd(), 0);
}

// ---------------------------------------------------------------- conversions

TEST(TextToNumber, ReadsTheLeadingNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    // Unlike readIntItem, this takes an exponent without a full stop, so 1e3 is 1000, and it does
    // not stop at the 32-bit range: 1e999 becomes infinity. An exponent without digits is ignored,
    // so 1e is 1.
    const std::vector<std::pair<std::string, double>> cases = {
        {"6", 6},       {"10", 10},       {"'5", 0},      {"12abc", 12},      {"1e3", 1000},  {"", 0},
        {"   ", 0},     {"  2.5", 2.5},   {"-0.5", -0.5}, {"-.5", -0.5},      {"5.", 5},      {".", 0},
        {"+", 0},       {"abc", 0},       {"&H1F", 31},   {"&hff", 255},      {"&O777", 511}, {"&B1011", 11},
        {"&", 0},       {"&Hxyz", 0},     {"&X12", 0},    {"1e", 1},          {"1e+2", 100},  {"2E-1", 0.2},
        {"1e999", inf}, {"-1e999", -inf}, {"1e-999", 0},  {"0.0001e-999", 0}, {"7x", 7},      {" -3 ", -3},
    };
    for (const auto& [text, expected] : cases) {
        // The comparison is exact, without a tolerance, so 2E-1 must give the very double that the
        // literal 0.2 does.
        EXPECT_EQ(textToNumber(text), expected) << "\"" << text << "\"";
    }
}

TEST(RoundHalfEven, RoundsToNearestHalvesToEvenAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    const std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    // The ties next to the limits follow the even rule too: 2147483646.5 goes down to 2147483646,
    // and -2147483647.5 goes to -2147483648, which is the lower bound itself. Not-a-number has no
    // nearest integer and gives 0.
    const std::vector<std::pair<double, std::int32_t>> cases = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {1.5, 2},
        {0.49, 0},
        {0.51, 1},
        {-0.51, -1},
        {26.5, 26},
        {25.5, 26},
        {1e300, hi},
        {-1e300, lo},
        {inf, hi},
        {-inf, lo},
        {2147483647.4, hi},
        {2147483646.5, 2147483646},
        {-2147483648.4, lo},
        {-2147483647.5, lo},
        {std::nan(""), 0},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(roundHalfEven(value), expected) << value;
    }
}

TEST(NumberToText, PlainDecimal) {
    EXPECT_EQ(numberToText(-12), "-12");
    EXPECT_EQ(numberToText(0), "0");
    EXPECT_EQ(numberToText(53), "53");
    // The lowest value has no positive counterpart in 32 bits, so it cannot be formatted by
    // negating it as an int32 first.
    EXPECT_EQ(numberToText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

// ---------------------------------------------------------------- writers

TEST(Writers, SettingsRecordIsTwelveBytesWithItsLineEnd) {
    std::string out;
    writeIntItem(out, 1, false);
    writeIntItem(out, 0, false);
    writeIntItem(out, 53, false);
    writeIntItem(out, 0, false);
    // The last argument ends the record: true writes CR LF where the other calls write a comma.
    writeIntItem(out, 3, true);
    EXPECT_EQ(out, std::string("1,0,53,0,3\r\n"));
    EXPECT_EQ(out.size(), 12u);  // line end included
}

TEST(Writers, ItemBytes) {
    struct Case {
        const char* name;
        std::string text;
        bool last;
        std::string bytes;
    };
    // An empty item is written as two quotes with nothing after them, neither comma nor line end,
    // even when it is last. Text that becomes empty once its quotes are left out is treated the
    // same way. The reader accepts this because a closed quoted item may be followed directly by
    // the next one.
    const std::vector<Case> cases = {
        {"string", "Big, Bad", false, "\"Big, Bad\","},
        {"last string", "x", true, "\"x\"\r\n"},
        {"empty", "", false, "\"\""},
        {"empty and last", "", true, "\"\""},
        {"quotes and line ends left out", "a\"b\r\nc", false, "\"abc\","},
        {"nothing but a quote", "\"", true, "\"\""},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty string shows that the writer appends and leaves what is
        // already there.
        std::string out = "<";
        writeStringItem(out, c.text, c.last);
        EXPECT_EQ(out, "<" + c.bytes) << c.name;
    }
    std::string ints;
    writeIntItem(ints, -7, false);
    writeIntItem(ints, std::numeric_limits<std::int32_t>::min(), true);
    EXPECT_EQ(ints, "-7,-2147483648\r\n");
}

TEST(Writers, WhatIsWrittenReadsBackAsTheSameItems) {
    struct Item {
        // Chooses which of the two fields below is written and compared; the other is ignored.
        bool isString;
        std::string text;
        std::int32_t value;
    };
    // Empty strings are placed first, in the middle and side by side because they carry no
    // separator. The third record ends in """"0 and CR LF, which must read back as two empty
    // strings and 0. The 4096 z characters are exactly the reader's limit, so they come back
    // whole.
    const std::vector<std::vector<Item>> records = {
        {{true, "", 0}, {true, "Al", 0}, {false, "", 5}, {true, "", 0}, {false, "", -3}},
        {{true, "w01.bmp", 0},
         {true, "Big, Bad  Man", 0},
         {false, "", 2147483647},
         {true, "6'10", 0},
         {false, "", -2147483647 - 1}},
        {{true, " lead and trail ", 0}, {true, "", 0}, {true, "", 0}, {false, "", 0}},
        {{true, std::string(4096, 'z'), 0}, {false, "", 1}},
    };
    // All records go into one string and are read by one reader without any record boundary, so a
    // single misread item would shift everything after it.
    std::string out;
    for (const auto& record : records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            const bool last = i + 1 == record.size();
            if (record[i].isString)
                writeStringItem(out, record[i].text, last);
            else
                writeIntItem(out, record[i].value, last);
        }
    }
    ItemReader reader(out);
    for (const auto& record : records) {
        for (const Item& item : record) {
            // The bytes do not tell the reader which kind is due; the caller has to ask in the
            // order and kinds that were written.
            if (item.isString)
                EXPECT_EQ(reader.readStringItem(), item.text);
            else
                EXPECT_EQ(reader.readIntItem(), item.value);
        }
    }
    // The last item took its line end with it, so nothing is left over and the very next read is
    // the first to count as past the end.
    EXPECT_EQ(reader.itemsPastEnd(), 0);
    EXPECT_EQ(reader.readStringItem(), "");
    EXPECT_EQ(reader.itemsPastEnd(), 1);
}

}  // namespace
}  // namespace kb
