// A BMP decoded straight into an image gives what loading it onto the page and capturing
// the corner gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace kb {
namespace {

using test::GameFolder;
using test::makeBmp;

// Both ways of loading start from this colour, so pixels the picture does not reach can be
// compared too.
constexpr std::uint32_t kUnder = 0xFF405060u;  // what lies under the picture

// Every pixel its own colour, never the key colour.
std::uint32_t distinct(int x, int y) {
    // The low byte of x goes into green, the low byte of y into blue and the rest of x into red
    // from bit 20 up: (300, 10) gives 0xFF102C0A. A picture shifted or cut at the wrong column
    // therefore shows up as different pixels.
    return 0xFF000000u | static_cast<std::uint32_t>(x & 0xFF) << 8 | static_cast<std::uint32_t>(y & 0xFF) |
           static_cast<std::uint32_t>(x >> 8) << 20;
}

struct Outcome {
    int result;
    std::vector<std::uint32_t> pixels;
};

// The old way: a page holding kUnder, loadBitmap, then the top-left width x height captured.
Outcome throughThePage(const std::string& path, int width, int height) {
    // The fill has to come before the load, or what an earlier case left on the page would be
    // captured around a small picture.
    drawBox(0, 0, kPageWidth - 1, kPageHeight - 1, kUnder, BoxKind::filled);
    Outcome out;
    out.result = loadBitmap(path);
    Image image = createImage(width, height);
    // The corners are inclusive, hence the - 1.
    captureImage(0, 0, width - 1, height - 1, image);
    const auto pixels = imagePixels(image);
    // The pixels are copied out before destroyImage, so the outcome outlives its image.
    out.pixels.assign(pixels.begin(), pixels.end());
    destroyImage(image);
    return out;
}

Outcome straightIn(const std::string& path, int width, int height) {
    Outcome out;
    // Filling with kUnder stands in for the painted page of throughThePage; without it the
    // uncovered pixels would differ.
    Image image = createFilledImage(width, height, kUnder);
    out.result = loadBitmapIntoImage(path, image);
    const auto pixels = imagePixels(image);
    out.pixels.assign(pixels.begin(), pixels.end());
    destroyImage(image);
    return out;
}

TEST(BitmapIntoImage, SamePixelsAndResultAsThePageAndACapture) {
    GameFolder folder;
    test::freshScreen();
    std::vector<std::uint8_t> cutShort = makeBmp(120, 180, 24, distinct);
    // 54 header bytes, then rows of 120 * 3 = 360 bytes, a multiple of four and so without
    // padding: 25259 bytes in all, ending inside the second pixel of row 71.
    cutShort.resize(54 + 70 * 120 * 3 + 5);  // 70 whole rows and a bit of the next
    std::vector<std::uint8_t> sixteenBits = makeBmp(30, 30, 24, distinct);
    // Byte 28 is the low byte of the header's bits per pixel; the pixel data stays as it was made.
    sixteenBits[28] = 16;
    const std::vector<std::uint32_t> palette = {0xFF102030u, 0xFFFF00FFu, 0xFFA0B0C0u};
    folder.write("sprites/big.bmp", makeBmp(700, 500, 24, distinct));
    folder.write("sprites/exact.bmp", makeBmp(120, 180, 32, distinct));
    folder.write("sprites/small.bmp", makeBmp(50, 60, 24, distinct));
    folder.write("sprites/wide.bmp", makeBmp(300, 10, 24, distinct));
    // The indices run from 0 to 2, all within the palette. A row of 33 one-byte pixels is padded
    // to 36, so a reader that ignores padding goes askew.
    folder.write("sprites/palette.bmp", makeBmp(
                                            33, 41, 8, [](int x, int y) { return (x + y) % 3; }, palette));
    folder.write("sprites/cut.bmp", cutShort);
    folder.write("sprites/sixteen.bmp", sixteenBits);
    folder.write("sprites/text.bmp", std::string("BM but nothing after it"));

    // absent.bmp is never written, so a missing file is compared as well.
    for (const char* name : {"big.bmp", "exact.bmp", "small.bmp", "wide.bmp", "palette.bmp", "cut.bmp", "sixteen.bmp",
                             "text.bmp", "absent.bmp"}) {
        for (const auto& [width, height] : {std::pair{120, 180}, std::pair{20, 20}}) {
            SCOPED_TRACE(std::string(name) + " into " + std::to_string(width) + " x " + std::to_string(height));
            const std::string path = std::string("sprites\\") + name;
            const Outcome page = throughThePage(path, width, height);
            const Outcome image = straightIn(path, width, height);
            EXPECT_EQ(image.result, page.result);
            // Two empty results would also be equal, so the size is checked first.
            ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(width * height));
            EXPECT_TRUE(image.pixels == page.pixels);
        }
    }
    // The page is not used for it.
    drawBox(0, 0, kPageWidth - 1, kPageHeight - 1, kUnder, BoxKind::filled);
    Image image = createFilledImage(120, 180, kBlack);
    EXPECT_EQ(loadBitmapIntoImage("sprites\\big.bmp", image), 0);
    // One pixel of another colour on the page would bring the count below 307200.
    EXPECT_EQ(test::countColour(pagePixels(workPage()), 0, 0, 639, 479, kUnder), 640 * 480);
    EXPECT_EQ(imagePixels(image)[0], distinct(0, 0));
    destroyImage(image);
}

TEST(BitmapIntoImage, StaleImageTakesNothing) {
    GameFolder folder;
    test::freshScreen();
    folder.write("sprites/small.bmp", makeBmp(50, 60, 24, distinct));
    Image image = createFilledImage(120, 180, kBlack);
    // The copy keeps the handle as it was before destroyImage. The file itself exists, so the
    // refusal must come from the image.
    const Image stale = image;
    destroyImage(image);
    EXPECT_NE(loadBitmapIntoImage("sprites\\small.bmp", stale), 0);
    EXPECT_NE(loadBitmapIntoImage("sprites\\small.bmp", Image{}), 0);
    EXPECT_EQ(liveImageCount(), 0);
}

TEST(BitmapIntoImage, FilledImageHasItsSizeAndColourEverywhere) {
    test::freshScreen();
    // The fill must be stored unchanged, even for the key colour or a value whose top byte is
    // zero.
    for (const std::uint32_t colour : {kBlack, kKeyColour, 0x00123456u}) {
        Image image = createFilledImage(20, 30, colour);
        EXPECT_EQ(imageWidth(image), 20);
        EXPECT_EQ(imageHeight(image), 30);
        const auto pixels = imagePixels(image);
        ASSERT_EQ(pixels.size(), 600u);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), colour), 600);
        destroyImage(image);
    }
}

}  // namespace
}  // namespace kb
