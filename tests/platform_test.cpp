// The facility on the headless double: pages, images, boxes, text, mouse, keys, pauses, random.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "pause_kinds.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/random_source.h"
#include "test_support.h"

namespace kb {
namespace {

using test::everyPauseKind;
using test::freshScreen;
using test::PauseKind;
using test::pixelAt;

constexpr std::uint32_t kRed = 0xFFFF0000u;

TEST(Images, NewImageIsKeyColourTransparentDrawsNothingOpaqueDrawsMagenta) {
    freshScreen();
    Image img = createImage(20, 20);
    drawImage(10, 10, img, DrawMode::transparent);
    EXPECT_EQ(test::countColour(pagePixels(1), 0, 0, 639, 479, kBlack), 640 * 480);
    drawImage(10, 10, img, DrawMode::opaque);
    EXPECT_EQ(test::countColour(pagePixels(1), 10, 10, 29, 29, kKeyColour), 400);
    EXPECT_EQ(readPixel(30, 10), kBlack);
    EXPECT_EQ(readPixel(9, 9), kBlack);
}

TEST(Images, KeyColourIsSkippedWhateverItsAlpha) {
    freshScreen();
    drawBox(0, 0, 0, 0, 0x00FF00FFu, BoxKind::filled);  // key colour with alpha 0
    drawBox(1, 0, 1, 0, kRed, BoxKind::filled);
    Image img = createImage(2, 1);
    captureImage(0, 0, 1, 0, img);
    clearPage();
    drawImage(5, 5, img, DrawMode::transparent);
    EXPECT_EQ(readPixel(5, 5), kBlack);
    EXPECT_EQ(readPixel(6, 5), kRed);
}

TEST(Images, CaptureTakesBothCornersAndRefusesRectanglesOffThePage) {
    freshScreen();
    drawBox(100, 50, 103, 52, kRed, BoxKind::filled);
    Image img = createImage(1, 1);
    captureImage(100, 50, 103, 52, img);
    EXPECT_EQ(imageWidth(img), 4);
    EXPECT_EQ(imageHeight(img), 3);
    for (std::uint32_t c : imagePixels(img)) EXPECT_EQ(c, kRed);

    struct Case {
        int x1, y1, x2, y2;
    };
    for (Case c : {Case{-1, 0, 10, 10}, Case{0, -1, 10, 10}, Case{630, 0, 640, 10}, Case{0, 470, 10, 480}}) {
        Image other = createImage(3, 3);
        captureImage(c.x1, c.y1, c.x2, c.y2, other);
        EXPECT_EQ(imageWidth(other), 3) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        EXPECT_EQ(imagePixels(other)[0], kKeyColour);
    }
    Image whole = createImage(1, 1);
    captureImage(0, 0, 639, 479, whole);
    EXPECT_EQ(imageWidth(whole), 640);
}

TEST(Images, DrawingIsCutAtThePageEdges) {
    freshScreen();
    drawBox(0, 0, 9, 9, kRed, BoxKind::filled);
    Image img = createImage(1, 1);
    captureImage(0, 0, 9, 9, img);
    clearPage();
    for (auto [x, y] : {std::pair{-5, -5}, std::pair{635, 475}, std::pair{-20, 0}, std::pair{700, 500}}) {
        drawImage(x, y, img, DrawMode::transparent);
    }
    EXPECT_EQ(test::countColour(pagePixels(1), 0, 0, 639, 479, kRed), 25 + 25);
}

TEST(Images, ReleasedImageNeverDrawsEvenWhenItsSlotIsReused) {
    freshScreen();
    Image first = createImage(4, 4);
    Image stale = first;
    destroyImage(first);
    EXPECT_EQ(first, Image{});
    Image second = createImage(4, 4);  // takes the same slot
    drawBox(0, 0, 3, 3, kRed, BoxKind::filled);
    captureImage(0, 0, 3, 3, second);
    clearPage();
    drawImage(50, 50, stale, DrawMode::opaque);
    EXPECT_EQ(readPixel(50, 50), kBlack);
    EXPECT_FALSE(imageAlive(stale));
    destroyImage(stale);  // a stale release must not take the new image with it
    EXPECT_TRUE(imageAlive(second));
    EXPECT_EQ(liveImageCount(), 1);
}

TEST(Boxes, OutlineAndFilledIncludeBothCornersAndAreCut) {
    freshScreen();
    drawBox(10, 10, 14, 13, kRed, BoxKind::outline);
    EXPECT_EQ(test::countColour(pagePixels(1), 0, 0, 639, 479, kRed), 2 * 5 + 2 * 2);
    EXPECT_EQ(readPixel(14, 13), kRed);
    EXPECT_EQ(readPixel(12, 11), kBlack);
    clearPage();
    drawBox(14, 13, 10, 10, kRed, BoxKind::filled);
    EXPECT_EQ(test::countColour(pagePixels(1), 0, 0, 639, 479, kRed), 20);
    clearPage();
    drawBox(630, 470, 700, 500, 0, BoxKind::filled);
    EXPECT_EQ(test::countColour(pagePixels(1), 0, 0, 639, 479, 0), 10 * 10);
}

TEST(Pages, ReadPixelOutsideIsMinusOneAndCopyShowsTheWorkPage) {
    HeadlessBackend& headless = freshScreen();
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{640, 0}, std::pair{0, 480}})
        EXPECT_EQ(readPixel(x, y), 0xFFFFFFFFu);
    drawBox(1, 1, 1, 1, kRed, BoxKind::filled);
    EXPECT_EQ(pixelAt(headless.lastPresented(), 1, 1), kBlack);
    copyPage();
    EXPECT_EQ(pixelAt(headless.lastPresented(), 1, 1), kRed);
    EXPECT_EQ(readPixel(1, 1), kRed);  // the work page keeps its content
}

TEST(BuiltInText, CursorPositionsFollowRowsAndColumns) {
    freshScreen();
    printAt(25, 30, "L");
    EXPECT_GT(test::countColour(pagePixels(1), 232, 192, 239, 199, kWhite), 3);
    EXPECT_EQ(test::countColour(pagePixels(1), 0, 0, 639, 479, kWhite),
              test::countColour(pagePixels(1), 232, 192, 239, 199, kWhite));
    clearPage();
    printLine("L");
    printLine("L");
    EXPECT_GT(test::countColour(pagePixels(1), 0, 0, 7, 7, kWhite), 3);
    EXPECT_GT(test::countColour(pagePixels(1), 0, 8, 7, 15, kWhite), 3);
}

TEST(Mouse, OutsideOrInactiveReadsMinusOneAndButtonsAreBits) {
    HeadlessBackend& headless = freshScreen();
    readMouse();
    EXPECT_EQ(mouse.mouseX, -1);
    headless.moveTo(1, 100, 200);
    headless.buttons(1, 2);
    pauseFixed(2);
    readMouse();
    EXPECT_EQ(mouse.mouseX, 100);
    EXPECT_EQ(mouse.mouseY, 200);
    EXPECT_EQ(mouse.mouseButtons, 2);
    headless.focus(3, false);
    pauseFixed(2);
    readMouse();
    EXPECT_EQ(mouse.mouseX, -1);
    EXPECT_EQ(mouse.mouseY, -1);
    EXPECT_EQ(mouse.mouseButtons, -1);
}

// Typed text that comes in one piece (a paste, a phone keyboard's word) waits for room in the
// buffer instead of pushing older keys out; what comes after it waits behind it, in order.
TEST(Keys, TypedCharactersNeverPushOlderKeysOut) {
    HeadlessBackend& headless = freshScreen();
    const std::string pasted = "Brannoch Vellaquist, the Third of his name";
    headless.at(1, [&pasted](InputState& in) {
        for (const char c : pasted) in.pushCharacter(static_cast<unsigned char>(c));
        in.pushKey("\r");
        in.pushKey(closeKey);
    });
    pauseFixed(5);
    std::string read;
    std::string key;
    while (!(key = readKey()).empty()) read += key == closeKey ? std::string("#") : key;
    EXPECT_EQ(read, pasted + "\r#");
}

TEST(Keys, BufferKeepsTheNewestFifteenAndCloseIsOnlyQueued) {
    HeadlessBackend& headless = freshScreen();
    headless.type(1, "abcdefghijklmnop", 0);  // sixteen keys
    headless.closeRequest(2);
    pauseFixed(5);
    EXPECT_EQ(readKey(), "c");  // a and b were pushed out by the 16th and by the close
    std::string rest;
    std::string key;
    while (!(key = readKey()).empty()) rest += key == closeKey ? std::string("#") : key;
    EXPECT_EQ(rest, "defghijklmnop#");
}

TEST(Keys, HeldStateByScanCode) {
    HeadlessBackend& headless = freshScreen();
    headless.tapKey(1, kScanEscape, "\x1B", 30);
    pauseFixed(10);
    EXPECT_TRUE(keyDown(kScanEscape));
    EXPECT_FALSE(keyDown(kScanEnter));
    pauseFixed(40);
    EXPECT_FALSE(keyDown(kScanEscape));
}

TEST(Keys, ATapOrClickBetweenTwoPollsIsStillSeenOnce) {
    HeadlessBackend& headless = freshScreen();
    headless.moveTo(1, 50, 50);
    headless.buttons(2, 1);
    headless.buttons(3, 0);  // press and release inside one 10 ms pause
    headless.keyPress(4, kScanEscape, "\x1B");
    headless.keyRelease(5, kScanEscape);
    pauseFixed(10);
    readMouse();
    EXPECT_EQ(mouse.mouseButtons, 1);
    readMouse();
    EXPECT_EQ(mouse.mouseButtons, 0);
    EXPECT_TRUE(keyDown(kScanEscape));
    EXPECT_FALSE(keyDown(kScanEscape));
}

TEST(Pauses, LongPauseIsCutShortByAKeyThatStaysInTheBuffer) {
    HeadlessBackend& headless = freshScreen();
    headless.type(300, "x");
    const double start = headless.nowMs();
    pause(2000);
    const double waited = headless.nowMs() - start;
    EXPECT_GE(waited, 300);
    EXPECT_LE(waited, 351);
    EXPECT_EQ(readKey(), "x");
}

TEST(Pauses, ShortAndFixedPausesAreNeverCut) {
    HeadlessBackend& headless = freshScreen();
    headless.type(20, "x");
    double start = headless.nowMs();
    pause(50);
    EXPECT_GE(headless.nowMs() - start, 50);
    start = headless.nowMs();
    pauseFixed(10);
    EXPECT_GE(headless.nowMs() - start, 10);
    EXPECT_LT(headless.nowMs() - start, 11);
    // The key typed earlier, not yet looked at, cuts the next long pause at once.
    start = headless.nowMs();
    pause(2000);
    EXPECT_LT(headless.nowMs() - start, 1);
    EXPECT_EQ(readKey(), "x");
}

TEST(Pauses, ScriptTimeLimitStopsAScreenThatNeverEnds) {
    HeadlessBackend& headless = freshScreen();
    headless.setTimeLimitMs(1000);
    EXPECT_THROW(
        {
            while (true) pauseFixed(10);
        },
        ScriptTimeout);
}

// ---------------------------------------------------------------- sleeping instead of polling

TEST(Sleeping, ALongPauseEndsAtTheLookAfterAKeyAndNeverInItsLastStep) {
    struct Case {
        int pauseMs;
        double keyAt;   // after the pause began
        double endsAt;  // after the pause began
    };
    // Keys are looked at when the pause begins and every 50 ms after, while more than 50 ms
    // are left; a key in the last 50 ms (or less) does not cut the pause.
    const Case cases[] = {
        {2000, 300, 300},   {2000, 310, 350}, {2000, 1900, 1900}, {2000, 1901, 2000},
        {2000, 1990, 2000}, {130, 40, 50},    {130, 60, 130},     {100, 20, 100},
    };
    for (const Case& c : cases) {
        HeadlessBackend& headless = freshScreen();
        const double start = headless.nowMs();
        headless.type(start + c.keyAt, "x");
        pause(c.pauseMs);
        EXPECT_NEAR(headless.nowMs() - start, c.endsAt, 1.0) << c.pauseMs << " ms, key at " << c.keyAt;
        EXPECT_EQ(readKey(), "x");
    }
}

TEST(Sleeping, WaitForInputSleepsUntilInputTheReadsHaveNotSeen) {
    HeadlessBackend& headless = freshScreen();
    readMouse();
    double start = headless.nowMs();
    headless.moveTo(start + 500, 10, 10);
    waitForInput();
    EXPECT_NEAR(headless.nowMs() - start, 500, 1.0) << "not woken by the move, or woken before it";

    // Input that came after the first read but before the wait ends it at once.
    readMouse();
    start = headless.nowMs();
    headless.moveTo(start + 1, 20, 20);
    pauseFixed(2);
    waitForInput();
    EXPECT_LT(headless.nowMs() - start, 3);

    // A press and its release between two reads: the read sees the press, and the release
    // waiting behind it is news for the next read.
    start = headless.nowMs();
    headless.buttons(start + 1, 1);
    headless.buttons(start + 2, 0);
    pauseFixed(5);
    readMouse();
    EXPECT_EQ(mouse.mouseButtons, 1);
    waitForInput();
    EXPECT_LT(headless.nowMs() - start, 6);
    readMouse();
    EXPECT_EQ(mouse.mouseButtons, 0);

    // With nothing to come it sleeps on until the script's time limit.
    headless.setTimeLimitMs(headless.nowMs() + 5000);
    EXPECT_THROW(waitForInput(), ScriptTimeout);
}

TEST(Sleeping, WaitForInputUntilSleepsUntilInputOrItsTime) {
    struct Case {
        const char* what;
        double moveAt;  // after the wait began; never when 0
        bool readFirst;
        double endsAt;
        bool newsFirst = false;  // a message from the network came before the wait
    };
    // The message's case comes first: the case after it shows that a message ends one wait only.
    const Case cases[] = {
        {"a message from the network came: at once", 0, true, 0, true},
        {"nothing comes: its time", 0, true, 800},
        {"the pointer moves first", 300, true, 300},
        {"the pointer moves after its time", 900, true, 800},
        {"no read since the last wait: its time, input or not", 300, false, 800},
    };
    for (const Case& c : cases) {
        HeadlessBackend& headless = freshScreen();
        waitForInputUntil(millisecondsNow());  // forget the reads of the set-up
        if (c.readFirst) readMouse();
        const double start = headless.nowMs();
        EXPECT_EQ(millisecondsNow(), start);
        if (c.moveAt > 0) headless.moveTo(start + c.moveAt, 10, 10);
        if (c.newsFirst) wakeFromAnyThread();
        waitForInputUntil(start + 800);
        EXPECT_NEAR(headless.nowMs() - start, c.endsAt, 1.0) << c.what;
    }
}

TEST(Sleeping, IdleUntilInputSleepsOnlyAfterAFrameThatChangedNothing) {
    HeadlessBackend& headless = freshScreen();
    auto frame = [] {
        clearPage();
        readMouse();
        drawBox(mouse.mouseX, mouse.mouseY, mouse.mouseX + 5, mouse.mouseY + 5, kWhite, BoxKind::filled);
        copyPage();
        pauseFixed(10);
    };
    headless.moveTo(1, 100, 100);
    pauseFixed(2);
    frame();  // a new page
    double start = headless.nowMs();
    idleUntilInput();
    EXPECT_EQ(headless.nowMs(), start);
    frame();  // the same page again, nothing new: sleeps until the pointer moves
    start = headless.nowMs();
    headless.moveTo(start + 700, 200, 200);
    idleUntilInput();
    EXPECT_NEAR(headless.nowMs() - start, 700, 1.0);
    frame();  // shows the move
    frame();  // the same page, but the pointer moved while it was drawn: no sleep
    start = headless.nowMs();
    headless.moveTo(start + 1, 300, 300);
    pauseFixed(2);
    idleUntilInput();
    EXPECT_LT(headless.nowMs() - start, 3);
}

// A button or key held through each kind of pause or wait is still held after it, and one
// pressed and let go inside it is still seen once, pressed, by the next read.
TEST(Sleeping, AButtonOrKeyHeldThroughEveryPauseKindStillCounts) {
    std::vector<PauseKind> kinds = everyPauseKind<300>();
    kinds.push_back({"pause 50", [] { pause(50); }});
    for (const PauseKind& kind : kinds) {
        for (const bool letGo : {false, true}) {
            HeadlessBackend& headless = freshScreen();
            copyPage();  // the page the idle frame shows again
            headless.moveTo(1, 50, 50);
            pauseFixed(2);
            const double start = headless.nowMs();
            headless.buttons(start + 20, 1);
            headless.keyPress(start + 20, kScanEscape, "");
            if (letGo) {
                headless.buttons(start + 30, 0);
                headless.keyRelease(start + 30, kScanEscape);
            }
            kind.wait();
            pauseFixed(50);
            const std::string name = kind.name + (letGo ? ", let go inside" : ", held through");
            readMouse();
            EXPECT_EQ(mouse.mouseButtons, 1) << name;
            EXPECT_TRUE(keyDown(kScanEscape)) << name;
            readMouse();
            EXPECT_EQ(mouse.mouseButtons, letGo ? 0 : 1) << name;
            EXPECT_EQ(keyDown(kScanEscape), !letGo) << name;
        }
    }
}

TEST(Random, RangesOfRandomUpTo) {
    freshScreen();
    seedRandom(1234.9);
    for (int n : {1, 2, 6, 53}) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = randomUpTo(n);
            ASSERT_GE(v, 1);
            ASSERT_LE(v, n);
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), n) << "n = " << n;
    }
    for (int i = 0; i < 10000; ++i) {
        const double u = randomUnit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

TEST(Random, SeedUsesTheWholePartOnly) {
    freshScreen();
    seedRandom(77.2);
    const int a = randomUpTo(1000000);
    seedRandom(77.9);
    EXPECT_EQ(randomUpTo(1000000), a);
}

TEST(Random, ASmallGeneratorIsAValueOfItsOwn) {
    // The published PCG32 sequence for seed 42, stream 54.
    SmallRandom reference(42, 54);
    for (const std::uint32_t expected : {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu})
        EXPECT_EQ(reference.next(), expected);

    freshScreen();
    seedRandom(5);
    SmallRandom a(7);
    for (int i = 0; i < 10; ++i) a.upTo(53);
    SmallRandom copy = a;
    for (int n : {1, 2, 6, 53, 1000}) {
        std::vector<int> counts(static_cast<std::size_t>(n) + 1);
        const int draws = 600 * n;
        for (int i = 0; i < draws; ++i) {
            const int v = a.upTo(n);
            ASSERT_GE(v, 1);
            ASSERT_LE(v, n);
            ASSERT_EQ(copy.upTo(n), v);  // a copy goes on with the same draws
            ++counts[static_cast<std::size_t>(v)];
        }
        // 600 draws a value: far beyond 5 standard deviations only when the draw is skewed.
        for (int v = 1; v <= n; ++v) EXPECT_NEAR(counts[static_cast<std::size_t>(v)], 600, 125) << n << " " << v;
    }
    EXPECT_EQ(a.upTo(0), 1);
    EXPECT_EQ(a.upTo(-3), 1);
    EXPECT_NE(SmallRandom(1).next(), SmallRandom(2).next());
    EXPECT_NE(SmallRandom(1, 1).next(), SmallRandom(1, 2).next());
    // None of it touched the program's generator.
    const double next = randomUnit();
    seedRandom(5);
    EXPECT_EQ(randomUnit(), next);
    // The program's generator, handed to a rule, draws as randomUpTo.
    seedRandom(11);
    std::vector<int> direct;
    for (int i = 0; i < 20; ++i) direct.push_back(randomUpTo(53));
    seedRandom(11);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(programRandom().upTo(53), direct[static_cast<std::size_t>(i)]);
}

TEST(Files, BackslashPathsMapToFoldersAndWritesAreAllOrNothing) {
    test::GameFolder folder;
    freshScreen();
    EXPECT_EQ(mapPath("data\\options.ini"), "data/options.ini");
    const std::string text = "1,0,53,0,3\r\n";
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    ASSERT_TRUE(writeWholeFile("data\\options.ini", bytes));
    EXPECT_EQ(folder.read("data/options.ini"), text);
    failNextWrites(1);
    const std::vector<std::uint8_t> other{'9'};
    EXPECT_FALSE(writeWholeFile("data\\options.ini", other));
    EXPECT_EQ(folder.read("data/options.ini"), text);
    EXPECT_FALSE(folder.exists("data/options.ini.new"));
    EXPECT_FALSE(writeWholeFile("nofolder\\x.txt", other));
    std::vector<std::uint8_t> back;
    EXPECT_TRUE(readWholeFile("data\\options.ini", back));
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(readWholeFile("data\\missing.ini", back));
}

TEST(Ending, EndProgramUnwindsToTheTestWithItsStatus) {
    freshScreen();
    const std::optional<int> status = test::exitStatusOf([] { endProgram(0); });
    ASSERT_TRUE(status.has_value()) << "endProgram returned";
    EXPECT_EQ(*status, 0);
}

}  // namespace

// The one key table of the backends: each key the game knows, by the window library's place
// (USB HID, SDL's scancodes) and the browser's, holds the same scan code and types the same.
TEST(GameKeys, EachKeyIsTheSameOnEveryBackend) {
    struct Case {
        int usbUsage;
        std::string_view browserCode;
        int scanCode;
        std::string typed;
    };
    const std::vector<Case> cases{
        {41, "Escape", kScanEscape, "\x1B"},
        {40, "Enter", kScanEnter, "\r"},
        {88, "NumpadEnter", kScanEnter, "\r"},
        {42, "Backspace", kScanBackspace, "\x08"},
        {43, "Tab", kScanTab, ""},
        {44, "Space", kScanSpace, ""},  // the space is typed as text
        {82, "ArrowUp", kScanUp, "\xFF\x48"},
        {81, "ArrowDown", kScanDown, "\xFF\x50"},
        {80, "ArrowLeft", kScanLeft, "\xFF\x4B"},
        {79, "ArrowRight", kScanRight, "\xFF\x4D"},
        {58, "F1", 59, "\xFF\x3B"},
        {69, "F12", 88, "\xFF\x58"},
        {74, "Home", 71, "\xFF\x47"},
        {76, "Delete", 83, "\xFF\x53"},
    };
    for (const Case& c : cases) {
        const GameKey* byUsb = keyAtUsbUsage(c.usbUsage);
        const GameKey* byBrowser = keyAtBrowserCode(c.browserCode);
        ASSERT_NE(byUsb, nullptr) << c.browserCode;
        ASSERT_EQ(byUsb, byBrowser) << c.browserCode;
        EXPECT_EQ(byUsb->scanCode, c.scanCode) << c.browserCode;
        EXPECT_EQ(typedBy(*byUsb), c.typed) << c.browserCode;
    }
    // Letters and the like are typed as text, never by their place.
    EXPECT_EQ(keyAtUsbUsage(4), nullptr);  // A
    EXPECT_EQ(keyAtBrowserCode("KeyA"), nullptr);
}

}  // namespace kb
