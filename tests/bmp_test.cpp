// The BMP decoder: every accepted form, the refused ones, short files and hostile headers.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "test_support.h"

namespace kb {
namespace {

using test::makeBmp;

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// A 3-colour pattern that shows orientation: top row red, left column green, rest blue.
std::uint32_t patternColour(int x, int y) {
    if (y == 0) return kRed;
    if (x == 0) return kGreen;
    return kBlue;
}
// Gives the palette index for the same picture that patternColour describes:
// kPalette[patternIndex(x, y)] equals patternColour(x, y) at every point. The row test comes first
// in both, so the corner (0, 0) is red and not green.
std::uint32_t patternIndex(int x, int y) {
    if (y == 0) return 1;
    if (x == 0) return 2;
    return 3;
}
// The order must match patternIndex: 1 is red, 2 green, 3 blue. Entry 0 is black and never used by
// the pattern, so a black pixel would point to a wrong index.
const std::vector<std::uint32_t> kPalette{kBlack, kRed, kGreen, kBlue};

// Stores v low byte first, the byte order of BMP header fields: put32(b, 14, 108) leaves 6C 00 00
// 00 at bytes 14 to 17. The vector must already hold at + 4 bytes, since nothing here grows it.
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
        // BMP rows are padded to a multiple of four bytes, and a width of 13 needs padding at
        // every depth but 32: at 24 bits a row is 39 bytes stored as 40. A decoder that skipped
        // the padding would shear the picture.
        folder.write("sprites/p.bmp", makeBmp(13, 7, bits, pixel, palette));
        drawBox(0, 0, 639, 479, 0xFF123456u, BoxKind::filled);
        EXPECT_EQ(loadBitmap("sprites\\p.bmp"), 0);
        // BMP files store the bottom row first, so red at y 0 and blue at y 6 show that the rows
        // were turned over.
        EXPECT_EQ(readPixel(5, 0), kRed);
        EXPECT_EQ(readPixel(5, 6), kBlue);
        if (bits != 1) {
            EXPECT_EQ(readPixel(0, 3), kGreen);
        }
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
    // Each entry damages one property of a good file. The offsets are the standard header fields:
    // 10 pixel data, 14 header size, 18 width, 22 height, 28 bits per pixel, 30 compression, 46
    // colours used. Width and height are signed, so 0xFFFFFFF0 means -16 and 0xFFFFFFF9 means -7.
    const std::vector<Case> cases{
        {"16 bits", [](auto& b) { b[28] = 16; }},
        {"15 bits", [](auto& b) { b[28] = 15; }},
        {"header of 108 bytes", [](auto& b) { put32(b, 14, 108); }},
        {"header of 12 bytes", [](auto& b) { put32(b, 14, 12); }},
        {"compressed", [](auto& b) { put32(b, 30, 1); }},
        {"not BM", [](auto& b) { b[0] = 'X'; }},
        {"zero width", [](auto& b) { put32(b, 18, 0); }},
        {"negative width", [](auto& b) { put32(b, 18, 0xFFFFFFF0u); }},
        {"top-down height", [](auto& b) { put32(b, 22, 0xFFFFFFF9u); }},
        {"huge width", [](auto& b) { put32(b, 18, 0x7FFFFFFFu); }},
        {"huge height", [](auto& b) { put32(b, 22, 0x7FFFFFFFu); }},
        {"65536 square",
         [](auto& b) {
             // 65536 * 65536 is 2^32, which wraps to 0 in 32-bit arithmetic, so a size check done
             // in 32 bits would let this through.
             put32(b, 18, 65536);
             put32(b, 22, 65536);
         }},
        {"pixels past the end", [](auto& b) { put32(b, 10, 0xFFFFFF00u); }},
        {"colour table past the end",
         [](auto& b) {
             // 256 colours need 1024 bytes, but after the cut only 6 remain behind the 54 bytes of
             // headers.
             put32(b, 46, 256);
             b.resize(60);
         }},
        {"empty", [](auto& b) { b.clear(); }},
        {"header only", [](auto& b) { b.resize(20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = makeBmp(4, 4, 24, patternColour);
        // Only an indexed picture has a colour table to spoil. The case is found by its text, so
        // renaming it means changing this line too.
        if (std::string(c.what) == "colour table past the end") bytes = makeBmp(4, 4, 8, patternIndex, kPalette);
        c.spoil(bytes);
        std::vector<std::uint32_t> page(640 * 480, kBlack);
        EXPECT_NE(decodeBitmap(bytes, page.data(), 640, 480), 0);
        // The unspoiled picture has red at page[0], so black there shows that nothing was drawn.
        // For the two cases named here only the failing result is required.
        if (std::string(c.what) != "huge height" && std::string(c.what) != "65536 square") {
            EXPECT_EQ(page[0], kBlack);
        }
    }
}

TEST(LoadBitmap, FileEndingEarlyDrawsTheRowsReadAndFails) {
    test::GameFolder folder;
    test::freshScreen();
    std::vector<std::uint8_t> bytes = makeBmp(8, 10, 24, patternColour);
    const std::size_t rowBytes = 24;
    // The end of the file holds the top of the picture: rows 0 to 3 are gone, and row 4 keeps 19
    // of its 24 bytes.
    bytes.resize(bytes.size() - 4 * rowBytes - 5);  // the top five rows are incomplete or gone
    folder.write("sprites/short.bmp", bytes);
    EXPECT_NE(loadBitmap("sprites\\short.bmp"), 0);
    EXPECT_EQ(readPixel(3, 9), kBlue);   // bottom row was read
    EXPECT_EQ(readPixel(3, 5), kBlue);   // rows from the bottom up to here were read
    // Pixel 3 occupies bytes 9 to 11 of its row, which are still in the file, so black here means
    // a partial row is dropped whole.
    EXPECT_EQ(readPixel(3, 4), kBlack);  // the partial row is not drawn
    EXPECT_EQ(readPixel(3, 0), kBlack);
}

TEST(LoadBitmap, LargerPictureIsCutAtThePageAndMissingFileFails) {
    test::GameFolder folder;
    test::freshScreen();
    // Red lies exactly on the page's last column and last row. Finding it there, with blue one
    // step inside, shows the picture is cut at the right and bottom, neither scaled nor shifted.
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
    std::vector<std::uint8_t> bytes = makeBmp(2, 1, 8, [](int x, int) { return x == 0 ? 1u : 200u; }, {kBlack, kRed});
    // The page starts in a colour that is neither palette entry, so black at page[1] must have
    // been written by the decoder, not left over.
    std::vector<std::uint32_t> page(640 * 480, 0xFF121212u);
    EXPECT_EQ(decodeBitmap(bytes, page.data(), 640, 480), 0);
    EXPECT_EQ(page[0], kRed);
    EXPECT_EQ(page[1], kBlack);
}

}  // namespace
}  // namespace kb
