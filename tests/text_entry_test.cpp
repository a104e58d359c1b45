// The text field of the add-wrestler form, typed into on the headless double.
#include "screens/text_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "font/font.h"
#include "look.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "test_support.h"
#include "ui/waits.h"

namespace kb {
namespace {

using test::pixelAt;

// True when the frame shows `text` in font1 at (x, y), exactly as drawn on an empty page.
bool showsText(const std::uint32_t* frame, int x, int y, const std::string& text) {
    return test::Look(x, y, text).shownIn(frame);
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
    std::optional<std::string> enter(FieldKind kind = FieldKind::plain, int x = 100, int y = 50) {
        std::optional<std::string> typed = enterText(x, y, kind);
        while (keyDown(kScanEnter)) pause(1);
        return typed;
    }

    std::vector<std::string> chars(const std::string& text) {
        std::vector<std::string> keys;
        for (char c : text) keys.emplace_back(1, c);
        return keys;
    }

    test::GameFolder folder_;
    HeadlessBackend* headless_ = nullptr;
};

TEST_F(TextEntry, FieldsKeepTheAcceptedCharacters) {
    struct Case {
        FieldKind kind;
        std::vector<std::string> keys;
        std::string typed;
    };
    using enum FieldKind;
    const std::vector<Case> cases{
        {plain, chars("Ab3 '"), "Ab3 '"},
        {plain, chars("\b"), ""},  // Backspace on an empty field
        {plain, chars("ab\b"), "a"},
        {plain, chars(",-.\"x;"), "x"},  // punctuation is ignored
        {plain,
         {"\xE9", "\x80", "z",
          "\xFF"
          "H",
          "\xFF"
          "K",
          "\r", "\t"},
         "z"},
        {plain, chars("pic.bmp"), "picbmp"},      // no full stop in a plain field
        {fileName, chars("pic.bmp"), "pic.bmp"},  // but in a file name
        {fileName, chars("/~-_x"), "x"},          // no folders in a file name
        {path, chars("~/My_Pics/a-1.png"), "~/My_Pics/a-1.png"},
        {path, chars("/tmp/x,y;\"z"), "/tmp/xyz"},  // other punctuation still not
        {plain, chars("6'10"), "6'10"},
        {plain, chars("6'1\b\b5 "), "65 "},
        {plain, chars("4.5"), "45"},
        {plain, chars("1 2"), "1 2"},
        {plain, {}, ""},
    };
    for (const Case& c : cases) {
        script(headless_->nowMs() + 20, c.keys);
        EXPECT_EQ(enter(c.kind), c.typed) << "case " << &c - cases.data();
    }
}

TEST_F(TextEntry, EscapeCancelsAndTheNextFieldWorksAsEver) {
    script(headless_->nowMs() + 20, {"a", "b", "\x1B"}, false);
    EXPECT_EQ(enter(), std::nullopt);
    script(headless_->nowMs() + 20, {"7"});
    EXPECT_EQ(enter(), "7");
}

TEST_F(TextEntry, HoldsAtMostAHundredCharacters) {
    std::string typed;
    for (int i = 0; i < 130; ++i) typed += static_cast<char>('a' + i % 26);
    script(headless_->nowMs() + 20, chars(typed));
    EXPECT_EQ(enter(FieldKind::plain, 0, 50), typed.substr(0, kEntryLimit));
    // A Backspace at the limit still works, and room is made for one more.
    script(headless_->nowMs() + 20, chars(typed.substr(0, 100) + "\b" + "XY"));
    EXPECT_EQ(enter(FieldKind::plain, 0, 50), typed.substr(0, 99) + "X");
}

TEST_F(TextEntry, APathHoldsLongPathsAndShowsTheirEnd) {
    // A path longer than the line: all of it kept, and the line shows the longest end of it
    // that fits between x and the page's edge, the file's name last.
    std::string typed = "/home/player/";
    while (typed.size() < 146) typed += "abcdefghij/";
    typed = typed.substr(0, 146) + ".png";
    script(headless_->nowMs() + 20, chars(typed));
    EXPECT_EQ(enter(FieldKind::path, 8, 50), typed);
    std::string shown = typed;
    while (textWidth(shown) > kPageWidth - 8) shown.erase(0, 1);
    ASSERT_LT(shown.size(), typed.size());
    const std::vector<std::uint32_t> last = headless_->lastPresented();
    EXPECT_TRUE(showsText(last.data(), 8, 50, shown));
    EXPECT_FALSE(showsText(last.data(), 8, 50, "/home"));
}

TEST_F(TextEntry, APathHoldsAtMost4096Characters) {
    std::string typed = "/";
    while (typed.size() < kPathEntryLimit + 4) typed += "dir/";
    // Five keys every hundred milliseconds: the field takes one a pass, and the buffer holds 15.
    double t = headless_->nowMs() + 20;
    for (std::size_t i = 0; i < typed.size(); i += 5, t += 100)
        headless_->at(t, [key = typed.substr(i, 5)](InputState& in) {
            for (char c : key) in.pushKey(std::string(1, c));
        });
    headless_->tapKey(t + 100, kScanEnter, "\r", 40);
    headless_->setTimeLimitMs(t + 1000);
    EXPECT_EQ(enter(FieldKind::path, 8, 50), typed.substr(0, kPathEntryLimit));
}

TEST_F(TextEntry, ADroppedFileEndsAPathFieldOnly) {
    const double t = headless_->nowMs() + 20;
    headless_->type(t, "ab", 25);
    headless_->dropFile(t + 100, "/home/me/My Photo.jpg");
    EXPECT_EQ(enter(FieldKind::path), "/home/me/My Photo.jpg");
    EXPECT_TRUE(showsText(headless_->lastPresented().data(), 100, 50, "/home/me/My Photo.jpg"));
    // Any other field leaves drops alone, and the next path field forgets them as it opens.
    headless_->dropFile(headless_->nowMs() + 20, "/ignored.png");
    script(headless_->nowMs() + 40, chars("x"));
    EXPECT_EQ(enter(FieldKind::fileName), "x");
    script(headless_->nowMs() + 20, chars("y"));
    EXPECT_EQ(enter(FieldKind::path), "y");
}

TEST_F(TextEntry, KeysWaitingBeforeOrAfterTheFieldAreThrownAway) {
    facilityInput().pushKey("x");
    facilityInput().pushKey("y");
    const double t = headless_->nowMs() + 20;
    headless_->type(t, "ab", 25);
    // Keys typed together with Enter come after the text shown last.
    headless_->tapKey(t + 100, kScanEnter, "\r", 40);
    headless_->type(t + 100, "cd", 0);
    EXPECT_EQ(enter(), "ab");
    EXPECT_EQ(readKey(), "");
}

// A phone's keyboard puts in a whole word at once (a suggestion, a paste), longer than the
// key buffer too, and Enter may come before the field has shown every character of it: the
// field ends with all of them.
TEST_F(TextEntry, AWordPutInAtOnceIsKeptWholeByAnEnterRightAfterIt) {
    struct Case {
        std::string keys;
        std::string typed;
    };
    const std::vector<Case> cases{
        {"Phone Pic", "Phone Pic"},
        {"Phone Pix\bc", "Phone Pic"},
        {"Brannoch Vellaquist The Third", "Brannoch Vellaquist The Third"},  // 29 characters
        {"\x1B", ""},                                                        // an Escape among them still cancels
    };
    for (const Case& c : cases) {
        const double t = headless_->nowMs() + 20;
        // As a backend puts them in: the characters as typed text, Backspace and Escape as keys.
        headless_->at(t, [keys = c.keys](InputState& in) {
            for (const char k : keys) {
                if (static_cast<unsigned char>(k) >= 0x20) {
                    in.pushCharacter(static_cast<unsigned char>(k));
                } else {
                    in.pushKey(std::string(1, k));
                }
            }
        });
        headless_->tapKey(t, kScanEnter, "\r", 40);
        headless_->type(t, "66", 0);  // typed after Enter, before the field has ended: not this field's
        const std::optional<std::string> typed = enter();
        if (c.keys == "\x1B") {
            // Cancelled, the field leaves what followed to the screen it goes back to.
            EXPECT_EQ(typed, std::nullopt);
            discardPendingKeys();
            continue;
        }
        EXPECT_EQ(typed, c.typed);
        // What the field showed last is what it gives back.
        EXPECT_TRUE(showsText(headless_->lastPresented().data(), 100, 50, c.typed));
        EXPECT_EQ(readKey(), "");
    }
}

TEST_F(TextEntry, DrawsOnlyItsOwnLineAndShowsEveryPass) {
    // A white page around the field shows what the field's black line covers.
    drawBox(0, 0, 639, 479, kWhite, BoxKind::filled);
    std::optional<std::vector<std::uint32_t>> whileTyping;
    const double t = headless_->nowMs() + 20;
    headless_->type(t, "Hi", 100);
    headless_->at(t + 50, [&](InputState&) { whileTyping = headless_->lastPresented(); });
    headless_->tapKey(t + 300, kScanEnter, "\r", 40);
    EXPECT_EQ(enter(), "Hi");

    ASSERT_TRUE(whileTyping);
    EXPECT_TRUE(showsText(whileTyping->data(), 100, 50, "H"));
    EXPECT_FALSE(showsText(whileTyping->data(), 100, 50, "Hi"));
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
    EXPECT_TRUE(showsText(last.data(), 100, 50, "Hi"));
}

}  // namespace
}  // namespace kb
