// The text field of the add-wrestler form, typed into on the headless double.
#include "screens/text_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "font/font.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "test_support.h"

namespace kb {
namespace {

using test::pixelAt;

bool isBlack(std::uint32_t c) {
    return c == 0 || c == kBlack;
}

// True when the frame shows `text` in font1 at (x, y): every pixel of the text's box (its
// first `rows` rows) matches the same text drawn on an empty page (black counted alike,
// whatever its alpha).
bool showsText(const std::uint32_t* frame, int x, int y, const std::string& text,
               int rows = font1.glyphHeight) {
    int width = 0;
    for (unsigned char c : text)
        if (c >= 32 && c < 32 + kGlyphSlots) width += font1.widths[c - 32] + 1;
    clearPage();
    drawText(x, y, text, font1, 1, 1);
    const std::uint32_t* drawn = pagePixels(workPage());
    int lit = 0;
    for (int py = y; py < y + rows && py < kPageHeight; ++py)
        for (int px = x; px < x + width && px < kPageWidth; ++px) {
            const std::uint32_t want = pixelAt(drawn, px, py);
            const std::uint32_t got = pixelAt(frame, px, py);
            if (isBlack(want) != isBlack(got) || (!isBlack(want) && want != got)) return false;
            lit += !isBlack(want);
        }
    return lit > 0 || text.empty();
}

class TextEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.copyShipped();
        headless_ = &test::startHeadlessGame();
        headless_->setTimeLimitMs(60000);
        ASSERT_GT(font1.glyphHeight, 0);
    }

    // Queues the keys one after another from `from` (Escape also held for a moment), then
    // holds Enter unless the keys end the field themselves; returns the time after them.
    double script(double from, const std::vector<std::string>& keys, bool enter = true) {
        double t = from;
        for (const std::string& key : keys) {
            if (key == "\x1B")
                headless_->tapKey(t, kScanEscape, key);
            else
                headless_->keyPress(t, 0, key);
            t += 25;
        }
        if (enter) headless_->tapKey(t + 30, kScanEnter, "\r", 40);
        return t + 100;
    }

    // The field, then the wait for Enter's release that the form makes after each field.
    void enter(int target, int x = 100, int y = 50) {
        enterText(target, x, y);
        while (keyDown(kScanEnter)) pause(1);
    }

    std::vector<std::string> chars(const std::string& text) {
        std::vector<std::string> keys;
        for (char c : text) keys.emplace_back(1, c);
        return keys;
    }

    test::GameFolder folder_;
    HeadlessBackend* headless_ = nullptr;
};

TEST_F(TextEntry, TextFieldsKeepTheAcceptedCharacters) {
    struct Case {
        int target;
        std::vector<std::string> keys;
        std::string stored;
    };
    const std::vector<Case> cases{
        {NameEntry, chars("Ab3 '"), "Ab3 '"},
        {NameEntry, chars("\b"), ""},  // Backspace on an empty field
        {NameEntry, chars("ab\b"), "a"},
        {NameEntry, chars(",-.\"x;"), "x"},  // punctuation is ignored
        {NameEntry,
         {"\xE9", "\x80", "z",
          "\xFF"
          "H",
          "\xFF"
          "K",
          "\r", "\t"},
         "z"},
        {NameEntry, chars("pic.bmp"), "picbmp"},          // no full stop in a name
        {PictureFileEntry, chars("pic.bmp"), "pic.bmp"},  // but in a picture file name
        {HeightEntry, chars("6'10"), "6'10"},
        {HeightEntry, chars("6'1\b\b5 "), "65 "},
    };
    for (const Case& c : cases) {
        addedName = addedPictureFile = addedHeightText = "before";
        script(headless_->nowMs() + 20, c.keys);
        enter(c.target);
        const std::string& stored = c.target == NameEntry          ? addedName
                                    : c.target == PictureFileEntry ? addedPictureFile
                                                                   : addedHeightText;
        EXPECT_EQ(stored, c.stored) << "target " << c.target << ", case " << &c - cases.data();
        EXPECT_EQ(entryCancelled, 0);
        // The other text fields are left alone.
        EXPECT_EQ(addedName.size() + addedPictureFile.size() + addedHeightText.size(),
                  stored.size() + 12);
    }
}

TEST_F(TextEntry, NumericFieldsStoreTheLeadingNumber) {
    struct Case {
        int target;
        std::string typed;
        std::int32_t stored;
    };
    const std::vector<Case> cases{
        {RankEntry, "120", 120},
        {RankEntry, "", 0},
        {FightsFoughtEntry, "abc", 0},
        {FightsWonEntry, "'", 0},
        {WeightEntry, "12ab", 12},
        {BicepsEntry, "1e3", 1000},
        {BicepsEntry, "007", 7},
        {RankEntry, "1 2", 1},
        {WeightEntry, "99999999999", 2147483647},
        {RankEntry, "4.5", 45},  // no full stop outside a picture file name
    };
    std::int32_t* fields[] = {
        nullptr,         nullptr,      nullptr, &addedRank,  &addedFightsFought,
        &addedFightsWon, &addedWeight, nullptr, &addedBiceps};
    for (const Case& c : cases) {
        for (std::int32_t* f : fields)
            if (f) *f = -5;
        script(headless_->nowMs() + 20, chars(c.typed));
        enter(c.target);
        for (int target = 3; target <= 8; ++target) {
            if (!fields[target]) continue;
            EXPECT_EQ(*fields[target], target == c.target ? c.stored : -5)
                << "typed \"" << c.typed << "\" into target " << c.target << ", field " << target;
        }
    }
}

TEST_F(TextEntry, ATargetOutsideTheFormStoresNothing) {
    clearAddedWrestler();
    script(headless_->nowMs() + 20, chars("77"));
    enter(9);
    EXPECT_EQ(addedRank + addedFightsFought + addedFightsWon + addedWeight + addedBiceps, 0);
    EXPECT_TRUE(addedName.empty() && addedPictureFile.empty() && addedHeightText.empty());
}

TEST_F(TextEntry, EscapeCancelsAndKeepsThePreviousValue) {
    addedName = "Kept";
    script(headless_->nowMs() + 20, {"a", "b", "\x1B"}, false);
    enter(NameEntry);
    EXPECT_EQ(entryCancelled, 1);
    EXPECT_EQ(addedName, "Kept");
    // The next entry starts uncancelled and works as ever.
    addedRank = 3;
    script(headless_->nowMs() + 20, {"7"});
    enter(RankEntry);
    EXPECT_EQ(entryCancelled, 0);
    EXPECT_EQ(addedRank, 7);
}

TEST_F(TextEntry, HoldsAtMostAHundredCharacters) {
    std::string typed;
    for (int i = 0; i < 130; ++i) typed += static_cast<char>('a' + i % 26);
    script(headless_->nowMs() + 20, chars(typed));
    enter(NameEntry, 0, 50);
    EXPECT_EQ(addedName, typed.substr(0, kEntryLimit));
    // A Backspace at the limit still works, and room is made for one more.
    script(headless_->nowMs() + 20, chars(typed.substr(0, 100) + "\b" + "XY"));
    enter(NameEntry, 0, 50);
    EXPECT_EQ(addedName, typed.substr(0, 99) + "X");
}

TEST_F(TextEntry, KeysWaitingBeforeOrAfterTheFieldAreThrownAway) {
    facilityInput().pushKey("x");
    facilityInput().pushKey("y");
    const double t = headless_->nowMs() + 20;
    headless_->type(t, "ab", 25);
    // Keys typed together with Enter come after the text shown last.
    headless_->tapKey(t + 100, kScanEnter, "\r", 40);
    headless_->type(t + 100, "cd", 0);
    enter(NameEntry);
    EXPECT_EQ(addedName, "ab");
    EXPECT_EQ(readKey(), "");
}

TEST_F(TextEntry, DrawsOnlyItsOwnLineAndShowsEveryPass) {
    // A white page around the field shows what the field's black line covers.
    drawLine(0, 0, 639, 479, kWhite, BoxKind::filled);
    std::optional<std::vector<std::uint32_t>> whileTyping;
    const double t = headless_->nowMs() + 20;
    headless_->type(t, "Hi", 100);
    headless_->at(t + 50, [&](InputState&) { whileTyping = headless_->lastPresented(); });
    headless_->tapKey(t + 300, kScanEnter, "\r", 40);
    enter(NameEntry);
    EXPECT_EQ(addedName, "Hi");

    ASSERT_TRUE(whileTyping);
    EXPECT_TRUE(showsText(whileTyping->data(), 100, 50, "H", 11));
    EXPECT_FALSE(showsText(whileTyping->data(), 100, 50, "Hi", 11));
    const std::vector<std::uint32_t> last = headless_->lastPresented();
    // 641 x 11 from (100, 50): cut at the right edge of the page.
    for (int y = 50; y <= 60; ++y) {
        EXPECT_EQ(pixelAt(last, 99, y), kWhite) << y;
        EXPECT_EQ(pixelAt(last, 639, y), 0u) << y;
    }
    for (int x = 100; x <= 639; ++x) {
        ASSERT_EQ(pixelAt(last, x, 49), kWhite) << x;
        ASSERT_EQ(pixelAt(last, x, 61), kWhite) << x;
    }
    EXPECT_TRUE(showsText(last.data(), 100, 50, "Hi", 11));
}

}  // namespace
}  // namespace kb
