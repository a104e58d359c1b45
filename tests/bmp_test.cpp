// The BMP decoder: every accepted form, the refused ones, short files and hostile headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/picture_import.h"
#include "platform/platform.h"
#include "test_support.h"

namespace kb {
namespace {

using test::channelDistance;
using test::makeBmp;
using test::pictureFile;

// Checks that BMP bytes become the right pixels on a 640 by 480 page, and that unusable bytes give
// a non-zero return code. Pictures come from makeBmp or from stored files, which withHeaderOf,
// topDown and put32 rewrite in memory into further variants. They then go through loadBitmap,
// which reads from the game folder and draws on the shared screen, or through decodeBitmap, which
// fills a page the test owns. Tests that use the screen call freshScreen first. Expected colours
// are small functions of x and y, with y counted from the top.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// A 3-colour pattern that shows orientation: top row red, left column green, rest blue.
std::uint32_t patternColour(int x, int y) {
    if (y == 0) return kRed;
    if (x == 0) return kGreen;
    return kBlue;
}
// Gives the index into kPalette whose colour patternColour gives for the same x and y, so indexed
// and direct pictures share their expectations. For (0, 3) it returns 2, and kPalette[2] is green.
std::uint32_t patternIndex(int x, int y) {
    if (y == 0) return 1;
    if (x == 0) return 2;
    return 3;
}
const std::vector<std::uint32_t> kPalette{kBlack, kRed, kGreen, kBlue};

// Overwrites four bytes with v, lowest byte first, as BMP stores its numbers: 100 becomes 100, 0,
// 0, 0. The buffer must already reach at + 4, because indexing does not grow it.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(LoadBitmap, EveryAcceptedDepthDrawsThePictureTopDown) {
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE("bits " + std::to_string(bits));
        test::GameFolder folder;
        test::freshScreen();
        const bool indexed = bits <= 8;
        // One bit has two colours: use red on blue.
        auto pixel = [&](int x, int y) -> std::uint32_t {
            if (bits == 1) return y == 0 ? 1u : 0u;
            return indexed ? patternIndex(x, y) : patternColour(x, y);
        };
        const std::vector<std::uint32_t> palette = bits == 1 ? std::vector<std::uint32_t>{kBlue, kRed} : kPalette;
        folder.write("sprites/p.bmp", makeBmp(13, 7, bits, pixel, palette));
        drawBox(0, 0, 639, 479, 0xFF123456u, BoxKind::filled);
        EXPECT_EQ(loadBitmap("sprites\\p.bmp"), 0);
        EXPECT_EQ(readPixel(5, 0), kRed);
        EXPECT_EQ(readPixel(5, 6), kBlue);
        if (bits != 1) {
            EXPECT_EQ(readPixel(0, 3), kGreen);
        }
        // The last column matters because 13 pixels do not fill a row's storage: at 24 bits they
        // take 39 bytes of 40, at 1 bit 13 bits of 32.
        EXPECT_EQ(readPixel(12, 6), kBlue);
        // Page pixels outside the picture keep their colour.
        EXPECT_EQ(readPixel(13, 0), 0xFF123456u);
        EXPECT_EQ(readPixel(0, 7), 0xFF123456u);
    }
}

TEST(LoadBitmap, RefusedFormsDrawNothing) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    const std::vector<Case> cases{
        {"15 bits", [](auto& b) { b[28] = 15; }},
        {"2 bits", [](auto& b) { b[28] = 2; }},
        {"header of 100 bytes", [](auto& b) { put32(b, 14, 100); }},
        {"header of 64 bytes", [](auto& b) { put32(b, 14, 64); }},
        {"run lengths of 8 bits", [](auto& b) { put32(b, 30, 1); }},
        {"run lengths of 4 bits", [](auto& b) { put32(b, 30, 2); }},
        {"JPEG inside", [](auto& b) { put32(b, 30, 4); }},
        {"PNG inside", [](auto& b) { put32(b, 30, 5); }},
        {"colour masks on 24 bits", [](auto& b) { put32(b, 30, 3); }},
        {"two planes", [](auto& b) { b[26] = 2; }},
        {"not BM", [](auto& b) { b[0] = 'X'; }},
        {"zero width", [](auto& b) { put32(b, 18, 0); }},
        {"negative width", [](auto& b) { put32(b, 18, 0xFFFFFFF0u); }},
        {"huge width", [](auto& b) { put32(b, 18, 0x7FFFFFFFu); }},
        {"huge height", [](auto& b) { put32(b, 22, 0x7FFFFFFFu); }},
        {"65536 square",
         [](auto& b) {
             // 65536 times 65536 is 2 to the power 32, which wraps to 0 in 32 bits, so a size
             // computed that narrowly would seem to fit the file.
             put32(b, 18, 65536);
             put32(b, 22, 65536);
         }},
        {"pixels past the end", [](auto& b) { put32(b, 10, 0xFFFFFF00u); }},
        {"colour table past the end",
         [](auto& b) {
             put32(b, 46, 256);
             b.resize(60);
         }},
        {"empty", [](auto& b) { b.clear(); }},
        {"header only", [](auto& b) { b.resize(20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = makeBmp(4, 4, 24, patternColour);
        if (std::string(c.what) == "colour table past the end") bytes = makeBmp(4, 4, 8, patternIndex, kPalette);
        c.spoil(bytes);
        std::vector<std::uint32_t> page(640 * 480, kBlack);
        EXPECT_NE(decodeBitmap(bytes, page.data(), 640, 480), 0);
        // The picture's top left pixel is red, so black here means it was not drawn. For these two
        // tall pictures only the return code is checked.
        if (std::string(c.what) != "huge height" && std::string(c.what) != "65536 square") {
            EXPECT_EQ(page[0], kBlack);
        }
    }
}

// Forms made from the picture files ImageMagick wrote (tests/pictures/make_pictures.sh), the
// way other tools write them.
std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}
// The header cut to `size` bytes (a V5 header to the V4 it extends, or to the 40 bytes and the
// three masks that follow them), the pixels moved up with it.
std::vector<std::uint8_t> withHeaderOf(std::vector<std::uint8_t> b, std::uint32_t size, std::uint32_t keep) {
    // Read before the size field is overwritten, since both the cut and the pixel offset depend on
    // the old size. A 124-byte V5 header kept to 52 bytes loses 72.
    const std::uint32_t old = get32(b, 14);
    b.erase(b.begin() + 14 + keep, b.begin() + 14 + old);
    put32(b, 14, size);
    // The pixels moved towards the start by the bytes erased, so their offset falls by as much.
    // The fields at 2, 10 and 14 lie before the cut and stay where they were.
    put32(b, 10, get32(b, 10) - (old - keep));
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}
// The rows stored the other way round, with the negative height that says so.
std::vector<std::uint8_t> topDown(std::vector<std::uint8_t> b) {
    const auto width = static_cast<std::int32_t>(get32(b, 18));
    const auto height = static_cast<std::int32_t>(get32(b, 22));
    const int bits = b[28];
    // Rows are padded to whole groups of 32 bits: 13 pixels of 24 bits are 312 bits, (312 + 31) /
    // 32 is 10, so 40 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(((width * bits + 31) / 32) * 4);
    const std::size_t offset = get32(b, 10);
    std::vector<std::uint8_t> flipped(b);
    for (int r = 0; r < height; ++r)
        std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(offset + static_cast<std::size_t>(r) * rowBytes), rowBytes,
                    flipped.begin() +
                        static_cast<std::ptrdiff_t>(offset + static_cast<std::size_t>(height - 1 - r) * rowBytes));
    put32(flipped, 22, static_cast<std::uint32_t>(-height));
    return flipped;
}

// The pattern of make_pictures.sh's 13 x 7 ramp picture.
std::uint32_t rampColour(int x, int y) {
    // Steps of 20 take v from 0 to 240 over 13 columns, within one byte. Row 3 uses it as red
    // alone, row 5 as grey; both ramps start at 20, as column 0 is green.
    const auto v = static_cast<std::uint32_t>(x * 20);
    if (y == 0) return kRed;
    if (x == 0) return kGreen;
    if (y == 3) return 0xFF000000u | v << 16;
    if (y == 5) return 0xFF000000u | v << 16 | v << 8 | v;
    return kBlue;
}
std::uint32_t threeColour(int x, int y) {
    return y == 0 ? kRed : x == 0 ? kGreen : kBlue;
}
std::uint32_t twoColour(int, int y) {
    return y == 0 ? kRed : kBlue;
}

TEST(LoadBitmap, EveryUncompressedFormThatToolsWriteIsRead) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t (*expected)(int, int);
        int tolerance;  // 5 bits a channel hold the ramps to within one step of 8
    };
    const std::vector<Case> cases{
        {"40-byte header, 24 bits", pictureFile("info40-24.bmp"), rampColour, 0},
        {"40-byte header, 32 bits without masks", pictureFile("info40-32.bmp"), rampColour, 0},
        {"40-byte header, 8 bits", pictureFile("info40-8.bmp"), rampColour, 0},
        {"40-byte header, 4 bits", pictureFile("info40-4.bmp"), threeColour, 0},
        {"40-byte header, 1 bit", pictureFile("info40-1.bmp"), twoColour, 0},
        {"V5 header, 24 bits", pictureFile("v5-24.bmp"), rampColour, 0},
        {"V5 header, 32 bits with masks", pictureFile("v5-32-bitfields.bmp"), rampColour, 0},
        {"V5 header, 16 bits 5-6-5", pictureFile("v5-16-565.bmp"), rampColour, 8},
        {"V5 header, 16 bits 5-5-5", pictureFile("v5-16-555.bmp"), rampColour, 8},
        {"V5 header, 8 bits", pictureFile("v5-8.bmp"), rampColour, 0},
        {"OS/2 12-byte header, 24 bits", pictureFile("os2-24.bmp"), rampColour, 0},
        {"OS/2 12-byte header, 8 bits", pictureFile("os2-8.bmp"), rampColour, 0},
        {"OS/2 12-byte header, 4 bits", pictureFile("os2-4.bmp"), threeColour, 0},
        {"V4 header, 24 bits", withHeaderOf(pictureFile("v5-24.bmp"), 108, 108), rampColour, 0},
        {"V4 header, 16 bits 5-6-5", withHeaderOf(pictureFile("v5-16-565.bmp"), 108, 108), rampColour, 8},
        {"40-byte header and masks, 16 bits 5-6-5", withHeaderOf(pictureFile("v5-16-565.bmp"), 40, 52), rampColour, 8},
        {"40-byte header, 16 bits without masks",
         [] {
             // Keeping just 40 bytes drops the masks, and compression 0 then says there are none.
             // Sixteen-bit pixels without masks are read as 5-5-5, so the source must be the 5-5-5
             // file.
             auto b = withHeaderOf(pictureFile("v5-16-555.bmp"), 40, 40);
             put32(b, 30, 0);
             return b;
         }(),
         rampColour, 8},
        {"top-down, 24 bits", topDown(pictureFile("info40-24.bmp")), rampColour, 0},
        {"top-down, 8 bits", topDown(pictureFile("info40-8.bmp")), rampColour, 0},
        {"top-down, V5 32 bits with masks", topDown(pictureFile("v5-32-bitfields.bmp")), rampColour, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.bytes.size(), 54u) << "missing picture file";
        std::vector<std::uint32_t> page(640 * 480, 0xFF123456u);
        ASSERT_EQ(decodeBitmap(c.bytes, page.data(), 640, 480), 0);
        int worst = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                const std::uint32_t got = page[static_cast<std::size_t>(y * 640 + x)];
                EXPECT_EQ(got >> 24, 0xFFu);
                worst = std::max(worst, channelDistance(got, c.expected(x, y)));
            }
        // A full 5-bit channel merely shifted up gives 248, which a tolerance of 8 would accept;
        // the exact checks that follow demand 255.
        EXPECT_LE(worst, c.tolerance);
        // Pure colours come through exactly, whatever the depth.
        EXPECT_EQ(page[5], kRed);
        EXPECT_EQ(page[6 * 640 + 5], kBlue);
        EXPECT_EQ(page[13], 0xFF123456u);
        EXPECT_EQ(page[7 * 640], 0xFF123456u);
        // The rows come out the same through the row decoder.
        int width = 0;
        int height = 0;
        int rows = 0;
        // The callback's y is compared as a page row, with the top row 0, so bottom-up files must
        // be numbered the same way. The order in which rows arrive is left open, but seven calls
        // are required.
        EXPECT_EQ(decodeBitmapRows(c.bytes, width, height,
                                   [&](int y, const std::uint32_t* row) {
                                       ++rows;
                                       for (int x = 0; x < 13; ++x)
                                           EXPECT_EQ(row[x], page[static_cast<std::size_t>(y * 640 + x)]);
                                   }),
                  0);
        EXPECT_EQ(width, 13);
        EXPECT_EQ(height, 7);
        EXPECT_EQ(rows, 7);
    }
}

TEST(LoadBitmap, CompressedPixelsFromATool) {
    const std::vector<std::uint8_t> rle = pictureFile("rle8.bmp");
    // An empty file is refused too, so without this guard a missing picture would let the test
    // pass for the wrong reason.
    ASSERT_GT(rle.size(), 54u);
    std::vector<std::uint32_t> page(640 * 480, kBlack);
    EXPECT_NE(decodeBitmap(rle, page.data(), 640, 480), 0);
    EXPECT_EQ(page[0], kBlack);
}

TEST(LoadBitmap, MasksPastTheEndAreRefused) {
    auto b = withHeaderOf(pictureFile("v5-16-565.bmp"), 40, 52);
    // The masks take bytes 54 to 65, so a cut at 60 leaves the first mask whole and half of the
    // second.
    b.resize(14 + 40 + 6);
    std::vector<std::uint32_t> page(640 * 480, kBlack);
    EXPECT_NE(decodeBitmap(b, page.data(), 640, 480), 0);
}

TEST(LoadBitmap, TopDownFileEndingEarlyDrawsItsTopRows) {
    std::vector<std::uint8_t> bytes = topDown(pictureFile("info40-24.bmp"));
    // Rows are 40 bytes, so 45 bytes take row 6 and the end of row 5: one padding byte and four
    // bytes of pixels. Rows 0 to 4 stay whole.
    bytes.resize(bytes.size() - 40 - 5);  // the last row and a bit of the one before are gone
    std::vector<std::uint32_t> page(640 * 480, kBlack);
    EXPECT_NE(decodeBitmap(bytes, page.data(), 640, 480), 0);
    EXPECT_EQ(page[3], kRed);
    EXPECT_EQ(page[4 * 640 + 3], kBlue);
    EXPECT_EQ(page[5 * 640 + 3], kBlack);
}

TEST(LoadBitmap, FileEndingEarlyDrawsTheRowsReadAndFails) {
    test::GameFolder folder;
    test::freshScreen();
    std::vector<std::uint8_t> bytes = makeBmp(8, 10, 24, patternColour);
    // 8 pixels of 3 bytes fill 24 bytes with no padding. The file runs from the bottom row up, so
    // the 101 bytes cut are rows 0 to 3 and part of row 4.
    const std::size_t rowBytes = 24;
    bytes.resize(bytes.size() - 4 * rowBytes - 5);  // the top five rows are incomplete or gone
    folder.write("sprites/short.bmp", bytes);
    EXPECT_NE(loadBitmap("sprites\\short.bmp"), 0);
    EXPECT_EQ(readPixel(3, 9), kBlue);   // bottom row was read
    EXPECT_EQ(readPixel(3, 5), kBlue);   // rows from the bottom up to here were read
    EXPECT_EQ(readPixel(3, 4), kBlack);  // the partial row is not drawn
    EXPECT_EQ(readPixel(3, 0), kBlack);
}

TEST(LoadBitmap, LargerPictureIsCutAtThePageAndMissingFileFails) {
    test::GameFolder folder;
    test::freshScreen();
    // Red marks the last column and row that fit the page. If the page kept the bottom of the
    // picture instead of the top, the red row would sit 20 rows higher.
    folder.write("sprites/big.bmp",
                 makeBmp(700, 500, 24, [](int x, int y) { return x == 639 || y == 479 ? kRed : kBlue; }));
    EXPECT_EQ(loadBitmap("sprites\\big.bmp"), 0);
    EXPECT_EQ(readPixel(639, 0), kRed);
    EXPECT_EQ(readPixel(0, 479), kRed);
    EXPECT_EQ(readPixel(638, 478), kBlue);
    clearPage();
    EXPECT_NE(loadBitmap("sprites\\nothere.bmp"), 0);
    EXPECT_EQ(readPixel(0, 0), kBlack);
}

TEST(LoadBitmap, PaletteIndexBeyondTheTableIsBlackNotGarbage) {
    // The table has two entries, so index 1 is the last valid one and 200 lies beyond it. The page
    // starts grey, so a black pixel proves a write, and the decode still succeeds.
    std::vector<std::uint8_t> bytes = makeBmp(2, 1, 8, [](int x, int) { return x == 0 ? 1u : 200u; }, {kBlack, kRed});
    std::vector<std::uint32_t> page(640 * 480, 0xFF121212u);
    EXPECT_EQ(decodeBitmap(bytes, page.data(), 640, 480), 0);
    EXPECT_EQ(page[0], kRed);
    EXPECT_EQ(page[1], kBlack);
}

}  // namespace
}  // namespace kb
