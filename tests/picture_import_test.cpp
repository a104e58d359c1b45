// Outside pictures: PNG, JPEG and BMP files fitted to a card (cover, centre, averaging, no
// key colour), every EXIF orientation, the caps, and files that are no picture at all.
#include "platform/picture_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "test_support.h"

namespace kb {
namespace {

using test::channelDistance;
using test::pictureFile;

// The card size each fit here asks for. The edge columns 6 and 114, the edge rows 6 and 174 and
// the quarter centres checked below are worked out from 120 x 180, so a change here means working
// them all out again.
constexpr int kW = 120;
constexpr int kH = 180;
// Pixels are 0xAARRGGBB, and all four of these are opaque.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kWhiteOpaque = 0xFFFFFFFFu;

std::string picturePath(const std::string& name) {
    return std::string(KB_SOURCE_DIR) + "/tests/pictures/" + name;
}

// Rows lie one after another, kW pixels each, so (2, 90) is index 90 * 120 + 2 = 10802. The index
// is not checked, which is why callers first assert that the fit succeeded.
std::uint32_t at(const std::vector<std::uint32_t>& p, int x, int y) {
    return p[static_cast<std::size_t>(y) * kW + x];
}

// A scratch folder of its own for the files a case makes.
struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/kb-pictures-XXXXXX";
        dir = ::mkdtemp(name);
    }
    // Runs even when an ASSERT leaves the test early, and takes whatever the case put in the
    // folder with it, pipes included.
    ~Scratch() { std::filesystem::remove_all(dir); }
    // The stream is closed on return, so the bytes are on file before the caller hands the path
    // on. An empty vector still makes a file, of no bytes.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

// Where the edges fall: (270 - 120) / 2 = 75 columns are cut on the left, so the wide picture's
// red ends at 90 * 0.9 - 75 = 6 and its blue begins at 210 * 0.9 - 75 = 114. The tall one loses
// (480 - 180) / 2 = 150 rows at the top, giving 130 * 1.2 - 150 = 6 and 270 * 1.2 - 150 = 174.
TEST(PictureImport, EveryKindOfFileIsFittedToCoverTheCardCentred) {
    // The wide picture's bands: red x 0-89, green 90-209, blue 210-299 of 300 x 200. Scaled by
    // 0.9 to 180 high it is 270 wide; the middle 120 are source x 83.3 to 216.7, so red fills
    // the first 6 columns and blue the last 6. The tall one (100 x 400, bands at y 130 and 270)
    // is scaled by 1.2 and keeps source y 125 to 275: red rows 0-5, blue rows 174-179.
    struct Case {
        const char* file;
        bool wide;
        // The largest channelDistance allowed inside a band: 0 for PNG and BMP, which must give
        // the exact colour, and 40 for JPEG, whose compression shifts colours a little.
        int tolerance;
    };
    const std::vector<Case> cases{
        {"wide-rgb.png", true, 0},
        {"wide-palette.png", true, 0},
        {"wide-16bit.png", true, 0},
        {"wide-interlaced.png", true, 0},
        {"wide-alpha.png", true, 0},
        {"wide.jpg", true, 40},
        {"wide-progressive.jpg", true, 40},
        {"wide-cmyk.jpg", true, 40},
        {"tall.png", false, 0},
        {"tall.jpg", false, 40},
        {"tall.bmp", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::uint32_t> fitted;
        ASSERT_EQ(fitPictureFile(picturePath(c.file), kW, kH, fitted), PictureRead::ok);
        // Has to hold before at() is used, since at() would read past a shorter vector.
        ASSERT_EQ(fitted.size(), static_cast<std::size_t>(kW * kH));
        // Holds for the picture with alpha too: whatever the file stores, the card's pixels are
        // opaque.
        for (std::uint32_t p : fitted) ASSERT_EQ(p >> 24, 0xFFu);
        if (c.wide) {
            for (int y : {0, 90, 179}) {
                EXPECT_LE(channelDistance(at(fitted, 2, y), kRed), c.tolerance);
                EXPECT_LE(channelDistance(at(fitted, 60, y), kGreen), c.tolerance);
                EXPECT_LE(channelDistance(at(fitted, 117, y), kBlue), c.tolerance);
                // Red ends exactly where column 6 begins, and blue where column 114 ends.
                EXPECT_LE(channelDistance(at(fitted, 5, y), kRed), c.tolerance + 20);
                // Columns 5 and 6 lie on either side of the edge, so a crop one column off centre
                // fails here while columns 2 and 60 would still pass. The extra 20 leaves room for
                // a little blending at the edge.
                EXPECT_LE(channelDistance(at(fitted, 6, y), kGreen), c.tolerance + 20);
                EXPECT_LE(channelDistance(at(fitted, 113, y), kGreen), c.tolerance + 20);
                EXPECT_LE(channelDistance(at(fitted, 114, y), kBlue), c.tolerance + 20);
            }
        } else {
            for (int x : {0, 60, 119}) {
                EXPECT_LE(channelDistance(at(fitted, x, 2), kRed), c.tolerance);
                EXPECT_LE(channelDistance(at(fitted, x, 90), kGreen), c.tolerance);
                EXPECT_LE(channelDistance(at(fitted, x, 177), kBlue), c.tolerance);
            }
            EXPECT_LE(channelDistance(at(fitted, 60, 5), kRed), c.tolerance + 20);
            EXPECT_LE(channelDistance(at(fitted, 60, 6), kGreen), c.tolerance + 20);
            EXPECT_LE(channelDistance(at(fitted, 60, 173), kGreen), c.tolerance + 20);
            EXPECT_LE(channelDistance(at(fitted, 60, 174), kBlue), c.tolerance + 20);
        }
    }
}

TEST(PictureImport, GreyPicturesComeOutGrey) {
    // The wide picture's bands in grey, by the Rec. 709 weights ImageMagick greys with: red 54,
    // green 182, blue 18.
    for (const char* name : {"wide-grey.png", "wide-grey.jpg"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint32_t> fitted;
        ASSERT_EQ(fitPictureFile(picturePath(name), kW, kH, fitted), PictureRead::ok);
        for (std::uint32_t p : fitted) {
            // Builds the grey that has the pixel's own blue byte in all three channels, for
            // example 0x36 * 0x010101 = 0x363636, and lets the pixel differ from it by 2 at most.
            ASSERT_LE(channelDistance(p, 0xFF000000u | (p & 0xFFu) * 0x010101u), 2);
        }
        // One byte is enough to read the level, as the loop above has shown the channels to be
        // alike.
        EXPECT_NEAR(static_cast<int>(at(fitted, 2, 90) & 0xFF), 54, 12);
        EXPECT_NEAR(static_cast<int>(at(fitted, 60, 90) & 0xFF), 182, 12);
        EXPECT_NEAR(static_cast<int>(at(fitted, 117, 90) & 0xFF), 18, 12);
    }
}

TEST(PictureImport, TheSameBytesInMemoryGiveTheSamePicture) {
    for (const char* name : {"wide-rgb.png", "wide.jpg", "tall.bmp"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint32_t> fromFile;
        std::vector<std::uint32_t> fromBytes;
        ASSERT_EQ(fitPictureFile(picturePath(name), kW, kH, fromFile), PictureRead::ok);
        ASSERT_EQ(fitPictureBytes(pictureFile(name), kW, kH, fromBytes), PictureRead::ok);
        // Exact even for the JPEG: both ways must decode and scale alike, so no tolerance is
        // needed.
        EXPECT_EQ(fromFile, fromBytes);
    }
}

TEST(PictureImport, EveryExifOrientationComesOutUpright) {
    // Each file stores the same photo turned another way, with the orientation that turns it
    // back: red top left, green top right, blue bottom left, white bottom right.
    for (const char* name :
         {"orientation-none.jpg", "orientation-1.jpg", "orientation-2.jpg", "orientation-3.jpg", "orientation-4.jpg",
          "orientation-5.jpg", "orientation-6.jpg", "orientation-7.jpg", "orientation-8.jpg"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint32_t> fitted;
        ASSERT_EQ(fitPictureFile(picturePath(name), kW, kH, fitted), PictureRead::ok);
        // The four points are the centres of the card's quarters: 120 / 4 = 30 and 180 / 4 = 45,
        // then three times each. A picture left turned or mirrored puts another colour on at least
        // one of them.
        EXPECT_LE(channelDistance(at(fitted, 30, 45), kRed), 40);
        EXPECT_LE(channelDistance(at(fitted, 90, 45), kGreen), 40);
        EXPECT_LE(channelDistance(at(fitted, 30, 135), kBlue), 40);
        EXPECT_LE(channelDistance(at(fitted, 90, 135), kWhiteOpaque), 40);
    }
}

// An EXIF block holding one orientation tag: "Exif\0\0", a TIFF header, one folder of tags.
std::vector<std::uint8_t> exifBlock(bool little, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                                    std::uint16_t value) {
    // The finished block is 44 bytes: "Exif" and two zeros at 0, the TIFF header at 6, the number
    // of tags at 14, two 12-byte tags at 16 and 28, and the next folder's offset at 40. The table
    // below patches and cuts blocks by these positions.
    std::vector<std::uint8_t> b{'E', 'x', 'i', 'f', 0, 0};
    // Appends 16 bits in the block's byte order: 0x0112 becomes 12 01 when little-endian and 01 12
    // when big-endian.
    auto p16 = [&](std::uint32_t v) {
        if (little) {
            b.push_back(static_cast<std::uint8_t>(v));
            b.push_back(static_cast<std::uint8_t>(v >> 8));
        } else {
            b.push_back(static_cast<std::uint8_t>(v >> 8));
            b.push_back(static_cast<std::uint8_t>(v));
        }
    };
    // The order of the halves has to follow the byte order as well, not just the bytes within each
    // half.
    auto p32 = [&](std::uint32_t v) {
        if (little) {
            p16(v & 0xFFFF);
            p16(v >> 16);
        } else {
            p16(v >> 16);
            p16(v & 0xFFFF);
        }
    };
    // "II" or "MM" tells the reader which byte order the rest is in.
    b.push_back(little ? 'I' : 'M');
    b.push_back(little ? 'I' : 'M');
    p16(42);
    // Offsets count from the TIFF header and not from the start of the block, so 8 means byte 6 +
    // 8 = 14, right after this field.
    p32(8);
    p16(2);
    p16(0x010F);  // the camera's maker first, as cameras write it
    // Type 2 is text. Its four bytes fit in the tag's own value field, so there is no offset to
    // follow, and a reader must step over this tag to reach the next.
    p16(2);
    p32(4);
    p32(0);
    p16(tag);
    p16(type);
    p32(count);
    // A 16-bit value sits in the first two bytes of the four-byte field in either byte order.
    // Written as one 32-bit number, it would land in the last two bytes of a big-endian block.
    p16(value);
    p16(0);
    p32(0);
    return b;
}

// Orientation 1 means upright and is the answer for every block that gives no usable value. The
// spoiled blocks from "not a SHORT" on carry 6, so a reader that misses the fault answers 6 and
// fails, instead of hitting 1 by luck.
TEST(ExifOrientation, TableOfBlocks) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        int expected;
    };
    std::vector<Case> cases;
    for (int v = 1; v <= 8; ++v) {
        cases.push_back({"little-endian", exifBlock(true, 0x0112, 3, 1, static_cast<std::uint16_t>(v)), v});
        cases.push_back({"big-endian", exifBlock(false, 0x0112, 3, 1, static_cast<std::uint16_t>(v)), v});
    }
    // 0 and 9 are the nearest values outside the valid range of 1 to 8.
    cases.push_back({"orientation 0", exifBlock(true, 0x0112, 3, 1, 0), 1});
    cases.push_back({"orientation 9", exifBlock(true, 0x0112, 3, 1, 9), 1});
    cases.push_back({"not a SHORT", exifBlock(true, 0x0112, 4, 1, 6), 1});
    cases.push_back({"two of them", exifBlock(true, 0x0112, 3, 2, 6), 1});
    cases.push_back({"no orientation tag", exifBlock(true, 0x0110, 3, 1, 6), 1});
    auto cut = exifBlock(true, 0x0112, 3, 1, 6);
    // Leaves 32 of the 44 bytes: the orientation tag keeps its number and type but loses its count
    // and value.
    cut.resize(cut.size() - 12);
    cases.push_back({"cut in the tag", cut, 1});
    auto farFolder = exifBlock(true, 0x0112, 3, 1, 6);
    // Bytes 10 to 13 hold the folder's offset. 0xFFFFFFFF is the largest there is, and adding to
    // it in 32 bits would wrap round to a small position that looks valid.
    farFolder[10] = 0xFF;
    farFolder[11] = 0xFF;
    farFolder[12] = 0xFF;
    farFolder[13] = 0xFF;
    cases.push_back({"folder past the end", farFolder, 1});
    auto notExif = exifBlock(true, 0x0112, 3, 1, 6);
    notExif[0] = 'X';
    cases.push_back({"not Exif", notExif, 1});
    auto badOrder = exifBlock(true, 0x0112, 3, 1, 6);
    badOrder[6] = 'I';
    badOrder[7] = 'M';
    cases.push_back({"mixed byte order", badOrder, 1});
    cases.push_back({"empty", {}, 1});
    for (const Case& c : cases) {
        // The expected value is part of the trace because eight cases share each of the two byte
        // order names.
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.expected));
        EXPECT_EQ(exifOrientation(c.block), c.expected);
    }
}

// Magenta is the key colour, which transparent drawing skips, so a picture's own magenta has to
// come out one step of green away from it, as 0xFFFF01FF. Otherwise it would leave holes in the
// card.
TEST(PictureImport, NoPixelTurnsSeeThroughAndClearPartsAreBlack) {
    std::vector<std::uint32_t> fitted;
    ASSERT_EQ(fitPictureFile(picturePath("half-clear.png"), kW, kH, fitted), PictureRead::ok);
    // 64 x 64 scaled to 180 high: the middle 120 columns of 180, magenta left, clear right.
    EXPECT_EQ(at(fitted, 10, 90), 0xFFFF01FFu);
    // Source column (110 + 30) / 2.8125 is about 49, well inside the clear half, which starts at
    // 32.
    EXPECT_EQ(at(fitted, 110, 90), kBlack);
    for (std::uint32_t p : fitted) ASSERT_FALSE(isKeyColour(p));
    // Pixels the browser hands over go the same way.
    std::vector<std::uint8_t> rgba(4 * 4 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 255;
        rgba[i + 1] = 0;
        rgba[i + 2] = 255;
        rgba[i + 3] = 255;
    }
    // fitted still holds the last picture here; the call must replace it, not add to it.
    ASSERT_EQ(fitRgbaPixels(rgba, 4, 4, kW, kH, fitted), PictureRead::ok);
    for (std::uint32_t p : fitted) ASSERT_EQ(p, 0xFFFF01FFu);
}

TEST(PictureImport, PixelsFromTheBrowserAreFittedAsAFileIs) {
    // The wide picture's bands as RGBA bytes give what the PNG file gives.
    std::vector<std::uint8_t> rgba(300 * 200 * 4);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * 300 + x) * 4;
            p[0] = x < 90 ? 255 : 0;
            p[1] = x >= 90 && x < 210 ? 255 : 0;
            p[2] = x >= 210 ? 255 : 0;
            p[3] = 255;
        }
    std::vector<std::uint32_t> fromPixels;
    std::vector<std::uint32_t> fromFile;
    ASSERT_EQ(fitRgbaPixels(rgba, 300, 200, kW, kH, fromPixels), PictureRead::ok);
    ASSERT_EQ(fitPictureFile(picturePath("wide-rgb.png"), kW, kH, fromFile), PictureRead::ok);
    EXPECT_EQ(fromPixels, fromFile);
    // 300 x 201 needs 241200 bytes and the buffer has 240000, so the size given and the bytes do
    // not agree.
    EXPECT_EQ(fitRgbaPixels(rgba, 300, 201, kW, kH, fromPixels), PictureRead::broken);
    // The buffer is far too short for this size as well, yet the answer is tooLarge: the cap on
    // pixels is checked before the number of bytes.
    EXPECT_EQ(fitRgbaPixels(rgba, 10000, 6000, kW, kH, fromPixels), PictureRead::tooLarge);
}

TEST(PictureImport, AreaAveragingLeavesNoShimmer) {
    // A one-pixel checkerboard scaled down averages to grey everywhere, where picking one
    // source pixel per card pixel would keep black and white.
    std::vector<std::uint8_t> rgba(1000 * 1500 * 4);
    for (int y = 0; y < 1500; ++y)
        for (int x = 0; x < 1000; ++x) {
            std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * 1000 + x) * 4;
            p[0] = p[1] = p[2] = (x + y) % 2 ? 255 : 0;
            p[3] = 255;
        }
    std::vector<std::uint32_t> fitted;
    ASSERT_EQ(fitRgbaPixels(rgba, 1000, 1500, kW, kH, fitted), PictureRead::ok);
    // Half black and half white averages to 127.5, about 0x80. The 8 allows for squares that are
    // not covered evenly.
    for (std::uint32_t p : fitted) ASSERT_LE(channelDistance(p, 0xFF808080u), 8);
}

// A PNG whose header says width x height (its header's check sum made again).
std::vector<std::uint8_t> pngClaiming(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> b = pictureFile("wide-rgb.png");
    // PNG stores numbers with the high byte first: 10000 goes in as 00 00 27 10.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    // The width follows the 8-byte signature, the chunk's length and its type, 4 bytes each.
    put(16, width);
    put(20, height);
    // The check sum covers the chunk's type and its 13 bytes of data, 17 bytes from position 12,
    // so it must be made after both sizes are in. With the old sum the file could be refused for
    // damage, not for its size.
    put(29, static_cast<std::uint32_t>(::crc32(0, b.data() + 12, 17)));
    return b;
}
// A JPEG whose frame header says width x height.
std::vector<std::uint8_t> jpegClaiming(std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint8_t> b = pictureFile("wide.jpg");
    // Starts behind the two-byte start marker; the bound keeps b[i + 8] inside the file.
    for (std::size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
            // After the marker come two bytes of length and one of precision, then the height
            // before the width. JPEG has no check sum here to make again.
            b[i + 5] = static_cast<std::uint8_t>(height >> 8);
            b[i + 6] = static_cast<std::uint8_t>(height);
            b[i + 7] = static_cast<std::uint8_t>(width >> 8);
            b[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    return b;
}

// A 1-bit BMP whose header says width x height (its pixels need not all be there: the size
// is refused before a pixel is decoded).
std::vector<std::uint8_t> bmpOneBitClaiming(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> b = test::makeBmp(8, 8, 1, [](int, int) { return 0u; }, {0xFF000000u, 0xFFFFFFFFu});
    for (int i = 0; i < 4; ++i) {
        // BMP stores numbers with the low byte first, the width at 18 and the height at 22. At one
        // bit a pixel, 10000 x 6000 takes only about 7.5 MB, so the cap on file size would not
        // stop such a picture; the cap on pixels has to.
        b[18 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (8 * i));
        b[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (8 * i));
    }
    return b;
}

TEST(PictureImport, BadFilesAreRefusedWithTheirReason) {
    Scratch scratch;
    struct Case {
        const char* what;
        std::string path;
        PictureRead expected;
    };
    // Takes its vector by value, so the originals stay whole for the other cases.
    auto cutShort = [](std::vector<std::uint8_t> b, std::size_t keep) {
        b.resize(keep);
        return b;
    };
    const std::vector<std::uint8_t> png = pictureFile("wide-rgb.png");
    const std::vector<std::uint8_t> jpeg = pictureFile("wide.jpg");
    const std::vector<std::uint8_t> bmp = pictureFile("tall.bmp");
    std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o', '\n'};
    // A GIF is a picture, but not one of ours.
    std::vector<std::uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    const std::string fifo = (scratch.dir / "pipe").string();
    // A plain open of a pipe for reading waits for a writer, and none ever comes here, so a reader
    // that does not look at the kind of file first would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = (scratch.dir / "big.png").string();
    {
        // The inner block closes the stream before truncate, so no buffered bytes are written
        // after the size is set.
        std::ofstream out(big, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // Grows the file with zeros to one byte over the limit. It still begins with a whole, good
    // PNG, which leaves its size as the only reason to refuse it.
    ASSERT_EQ(::truncate(big.c_str(), kMaxImportFileSize + 1), 0);
    // The content decides and not the name: text called notes.png is notAPicture, while three
    // bytes of a JPEG are enough to be known as one and so count as broken.
    const std::vector<Case> cases{
        {"text", scratch.write("notes.png", text), PictureRead::notAPicture},
        {"GIF", scratch.write("a.gif", gif), PictureRead::notAPicture},
        {"empty", scratch.write("empty.jpg", {}), PictureRead::notAPicture},
        {"PNG cut short", scratch.write("cut.png", cutShort(png, png.size() / 2)), PictureRead::broken},
        {"PNG header only", scratch.write("head.png", cutShort(png, 40)), PictureRead::broken},
        {"JPEG cut short", scratch.write("cut.jpg", cutShort(jpeg, jpeg.size() / 2)), PictureRead::broken},
        {"JPEG signature only", scratch.write("sig.jpg", cutShort(jpeg, 3)), PictureRead::broken},
        {"BMP cut short", scratch.write("cut.bmp", cutShort(bmp, bmp.size() / 2)), PictureRead::broken},
        {"PNG of 60 megapixels", scratch.write("huge.png", pngClaiming(10000, 6000)), PictureRead::tooLarge},
        {"1-bit BMP of 60 megapixels", scratch.write("huge.bmp", bmpOneBitClaiming(10000, 6000)),
         PictureRead::tooLarge},
        {"JPEG of 60 megapixels", scratch.write("huge.jpg", jpegClaiming(10000, 6000)), PictureRead::tooLarge},
        {"file over 40 MiB", big, PictureRead::tooLarge},
        {"folder", scratch.dir.string(), PictureRead::notAFile},
        {"named pipe", fifo, PictureRead::notAFile},
        {"device", "/dev/zero", PictureRead::notAFile},
        {"missing", (scratch.dir / "nothing.png").string(), PictureRead::notAFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts filled, so the check for empty shows that a refused file clears what the caller
        // had.
        std::vector<std::uint32_t> fitted{1, 2, 3};
        EXPECT_EQ(fitPictureFile(c.path, kW, kH, fitted), c.expected);
        EXPECT_TRUE(fitted.empty());
    }
}

TEST(PictureImport, KeptAsA24BitBmpTheGameReadsBack) {
    std::vector<std::uint32_t> fitted;
    ASSERT_EQ(fitPictureFile(picturePath("wide.jpg"), kW, kH, fitted), PictureRead::ok);
    const std::vector<std::uint8_t> bmp = encodeBmp24(fitted, kW, kH);
    // A row is 120 * 3 = 360 bytes, already a multiple of 4, so it needs no padding. With the two
    // headers that makes 64854 bytes.
    EXPECT_EQ(bmp.size(), 14u + 40u + 360u * 180u);
    EXPECT_EQ(bmp[28], 24);
    std::vector<std::uint32_t> page(static_cast<std::size_t>(kW) * kH, 0);
    ASSERT_EQ(decodeBitmap(bmp, page.data(), kW, kH), 0);
    // A 24-bit BMP holds no alpha, so this equality also needs the decoder to make each pixel
    // opaque; the page began as zeros.
    EXPECT_EQ(page, fitted);
}

}  // namespace
}  // namespace kb
