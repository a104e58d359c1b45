// Card pictures, logo and pointer images: what loadPictures makes and destroyImages releases.
#include "roster/pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "test_support.h"
#include "ui/images.h"

namespace kb {
namespace {

using test::GameFolder;
using test::makeBmp;

// The colours have a full top byte because checks compare whole 32-bit page pixels, while the
// 24-bit files made from them hold only red, green and blue.
constexpr std::uint32_t kMissingColour = 0xFF20A040u;
constexpr std::uint32_t kOwnColour = 0xFF3050E0u;
constexpr std::uint32_t kLogoColour = 0xFFE0C020u;
constexpr std::uint32_t kPage = 0xFFFFFFFFu;  // the page an image is drawn over in checks

// Ignores the coordinates and gives every pixel the one colour, so any pixel of another colour in
// a check comes from somewhere else.
std::vector<std::uint8_t> solidBmp(int width, int height, std::uint32_t colour) {
    return makeBmp(width, height, 24, [colour](int, int) { return colour; });
}

// What a player sees of an image: drawn (transparent, as every screen draws it) at the
// top-left corner of a white page; the pixel at (x, y) of that page.
class Seen {
  public:
    // The page is copied before it is cleared, so several Seen objects can live side by side and
    // the next one starts afresh. White is used because pixels left undrawn then stand apart from
    // the opaque black that fills out cards.
    explicit Seen(Image image) {
        drawBox(0, 0, kPageWidth - 1, kPageHeight - 1, kPage, BoxKind::filled);
        drawImage(0, 0, image, DrawMode::transparent);
        page_.assign(pagePixels(workPage()), pagePixels(workPage()) + kPageWidth * kPageHeight);
        clearPage();
    }
    std::uint32_t at(int x, int y) const { return test::pixelAt(page_.data(), x, y); }
    // Pixels of the rectangle (corners included) that are not this colour.
    int countNot(int x1, int y1, int x2, int y2, std::uint32_t colour) const {
        // Both corners count, hence the + 1: 0, 0, 119, 179 is 120 * 180 = 21600 pixels. A result
        // of 0 means the whole rectangle has the colour.
        return (x2 - x1 + 1) * (y2 - y1 + 1) - test::countColour(page_.data(), x1, y1, x2, y2, colour);
    }

  private:
    std::vector<std::uint32_t> page_;
};

// Gives each test a folder holding only a missing image of the right size, which a test may
// replace or remove. The roster, the settings and the shared images are globals that outlive a
// test, so the roster state is reset both before and after it.
class Pictures : public ::testing::Test {
  protected:
    void SetUp() override {
        resetRosterState();
        test::freshScreen();
        folder.write("sprites/missingimage.bmp", solidBmp(120, 180, kMissingColour));
    }
    void TearDown() override { resetRosterState(); }

    // Entries count from 1, so the first name goes to roster[1] and slot 0 is left alone. The
    // picture handles are not touched here; loadPictures sets them, and it must run after this.
    void setRoster(const std::vector<std::string>& pictureFiles) {
        settings.rosterSize = static_cast<std::int32_t>(pictureFiles.size());
        for (std::size_t i = 0; i < pictureFiles.size(); ++i) {
            roster[i + 1].pictureFile = pictureFiles[i];
            roster[i + 1].name = "W" + std::to_string(i + 1);
            roster[i + 1].rank = static_cast<std::int32_t>(i + 1);
        }
    }

    GameFolder folder;
};

TEST_F(Pictures, EachCardShowsItsOwnPictureOrTheMissingImage) {
    // Real pictures in the own colour are laid at the places the bad names point to. A name that
    // got through would therefore show that colour, and not pass as a file that is merely absent.
    folder.write("sprites/card.bmp", solidBmp(120, 180, kOwnColour));
    folder.write("sprites/broken.bmp", std::string("not a picture at all"));
    folder.write("outside.bmp", solidBmp(120, 180, kOwnColour));
    std::filesystem::create_directories(folder.path() / "sprites" / "sub");
    folder.write("sprites/sub/card.bmp", solidBmp(120, 180, kOwnColour));
    folder.write("sprites/C:card.bmp", solidBmp(120, 180, kOwnColour));

    struct Case {
        std::string pictureFile;
        std::uint32_t shows;
    };
    // The good card stands both first and last, to show that the failures between them do not
    // disturb a later load. "null" passes isPlainPictureName, but no such file is here, so it
    // shows the missing image.
    const std::vector<Case> cases = {
        {"card.bmp", kOwnColour},
        {"", kMissingColour},
        {"null", kMissingColour},
        {"absent.bmp", kMissingColour},
        {"broken.bmp", kMissingColour},
        // Names that would reach outside "sprites\" load nothing, even where a file is.
        {"../outside.bmp", kMissingColour},
        {"..\\outside.bmp", kMissingColour},
        {"sub/card.bmp", kMissingColour},
        {"sub\\card.bmp", kMissingColour},
        {"C:card.bmp", kMissingColour},
        {"..", kMissingColour},
        {".", kMissingColour},
        {"card.bmp", kOwnColour},
    };
    std::vector<std::string> files;
    for (const Case& c : cases) files.push_back(c.pictureFile);
    setRoster(files);

    loadPictures();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Image picture = roster[i + 1].picture;
        EXPECT_EQ(imageWidth(picture), 120) << cases[i].pictureFile;
        EXPECT_EQ(imageHeight(picture), 180) << cases[i].pictureFile;
        const Seen seen(picture);
        EXPECT_EQ(seen.countNot(0, 0, 119, 179, cases[i].shows), 0)
            << "entry " << i + 1 << " \"" << cases[i].pictureFile << "\"";
        // The first column and the first row past the card are still page white, so nothing is
        // drawn beyond 120 x 180.
        EXPECT_EQ(seen.at(120, 0), kPage);
        EXPECT_EQ(seen.at(0, 180), kPage);
    }
}

TEST_F(Pictures, LargePictureIsCutToItsTopLeftCorner) {
    // Every pixel its own colour (red 0, so never the key colour).
    auto colourAt = [](int x, int y) {
        // Green holds x and blue holds y; both stay below 256 here. Pixel (119, 179) is
        // 0xFF0077B3, so a picture that was scaled, shifted or centred, and not cut, gives wrong
        // colours.
        return 0xFF000000u | static_cast<std::uint32_t>(x) << 8 | static_cast<std::uint32_t>(y);
    };
    folder.write("sprites/big.bmp", makeBmp(200, 250, 24, colourAt));
    setRoster({"big.bmp"});
    loadPictures();
    const Seen seen(roster[1].picture);
    int wrong = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 120; ++x) wrong += seen.at(x, y) != colourAt(x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(seen.at(120, 10), kPage);
    EXPECT_EQ(seen.at(10, 180), kPage);
}

// A picture file is read up to the size of the largest picture anything can show (a whole
// page); a bigger one is not read at all and the card shows the missing image.
TEST_F(Pictures, APictureFileOverTheSizeCapIsNotRead) {
    // The cap is inclusive: a file of exactly that size is read, and one byte more is refused.
    for (const std::int64_t size : {kMaxPictureFileSize, kMaxPictureFileSize + 1}) {
        std::vector<std::uint8_t> bytes = makeBmp(120, 180, 24, [](int, int) { return 0xFF0040C0u; });
        // The picture at the front is the same in both rounds, so only the length of the file can
        // decide which colour shows.
        bytes.resize(static_cast<std::size_t>(size), 0);  // trailing bytes the decoder passes over
        folder.write("sprites/padded.bmp", bytes);
        setRoster({"padded.bmp"});
        loadPictures();
        const bool read = size <= kMaxPictureFileSize;
        EXPECT_EQ(Seen(roster[1].picture).at(60, 90), read ? 0xFF0040C0u : kMissingColour) << size;
        // The next round loads again and overwrites the handles, so this round's images must be
        // released while the handles still name them.
        destroyImages(settings.rosterSize);
    }
}

TEST_F(Pictures, SmallPictureIsFilledOutWithOpaqueBlack) {
    folder.write("sprites/small.bmp", solidBmp(50, 60, kOwnColour));
    setRoster({"small.bmp"});
    loadPictures();
    const Seen seen(roster[1].picture);
    EXPECT_EQ(seen.countNot(0, 0, 49, 59, kOwnColour), 0);
    // The black is part of the card: it covers what lies under it.
    EXPECT_EQ(seen.countNot(50, 0, 119, 179, kBlack), 0);
    // Together with the check above this covers the L-shaped rest of the card: all rows from
    // column 50 on, then the part below the picture, rows 60 to 179.
    EXPECT_EQ(seen.countNot(0, 60, 49, 179, kBlack), 0);
    EXPECT_EQ(seen.at(120, 0), kPage);
}

TEST_F(Pictures, WithoutTheMissingImageACardIsBlack) {
    // With the fallback gone as well, loading still has to give every entry a full-size opaque
    // image; the white page must not show through.
    std::filesystem::remove(folder.path() / "sprites" / "missingimage.bmp");
    setRoster({"", "null"});
    loadPictures();
    for (int i = 1; i <= 2; ++i) {
        const Seen seen(roster[i].picture);
        EXPECT_EQ(seen.countNot(0, 0, 119, 179, kBlack), 0) << "entry " << i;
    }
}

TEST_F(Pictures, PictureThatBreaksOffKeepsItsRowsUnderTheFallback) {
    // 120 x 180 stored bottom-up and cut after 90 rows: only the lower half (y 90 to 179) is
    // drawn before the load fails and the fallback is drawn over it.
    std::vector<std::uint8_t> half = solidBmp(120, 180, kOwnColour);
    // 54 bytes of headers and 90 rows of 120 * 3 = 360 bytes keep 32454 bytes. A row of 360 bytes
    // is a multiple of four and needs no padding.
    half.resize(54 + 90 * 120 * 3);
    folder.write("sprites/half.bmp", half);
    folder.write("sprites/card.bmp", solidBmp(120, 180, kOwnColour));

    struct Case {
        const char* fallback;
        bool fallbackPresent;
    };
    for (const Case& c : {Case{"a 60 x 60 missing image", true}, Case{"no missing image", false}}) {
        SCOPED_TRACE(c.fallback);
        // The fallback is smaller than a card on purpose: a full-size one would cover the rows
        // that were read and hide what this test looks at.
        if (c.fallbackPresent) {
            folder.write("sprites/missingimage.bmp", solidBmp(60, 60, kMissingColour));
        } else {
            std::filesystem::remove(folder.path() / "sprites" / "missingimage.bmp");
        }
        // A whole picture first, so that nothing of it may show through the next card.
        setRoster({"card.bmp", "half.bmp"});
        loadPictures();
        const Seen seen(roster[2].picture);
        // The top-left 60 x 60 shows the fallback when there is one and is black otherwise. The
        // rest of the upper half is black in both rounds, and the lower half keeps the rows that
        // were read.
        const std::uint32_t corner = c.fallbackPresent ? kMissingColour : kBlack;
        EXPECT_EQ(seen.countNot(0, 0, 59, 59, corner), 0);
        EXPECT_EQ(seen.countNot(60, 0, 119, 89, kBlack), 0);
        EXPECT_EQ(seen.countNot(0, 60, 59, 89, kBlack), 0);
        EXPECT_EQ(seen.countNot(0, 90, 119, 179, kOwnColour), 0);
        EXPECT_EQ(Seen(roster[1].picture).countNot(0, 0, 119, 179, kOwnColour), 0);
        // Releases both cards and the shared images before the next round loads them again.
        destroyImages(2);
    }
}

TEST_F(Pictures, KeyColourPixelsAreNotDrawn) {
    // Left half of every picture is the key colour.
    auto halfKey = [](std::uint32_t colour) { return [colour](int x, int) { return x < 60 ? kKeyColour : colour; }; };
    folder.write("sprites/card.bmp", makeBmp(120, 180, 24, halfKey(kOwnColour)));
    folder.write("sprites/ulo.bmp", makeBmp(120, 180, 24, halfKey(kLogoColour)));
    // The pattern repeats every 20 pixels, so each cell of the sheet has its own transparent left
    // half and all four small images can be checked alike.
    folder.write("sprites/cursor.bmp",
                 makeBmp(100, 20, 24, [](int x, int y) { return (x % 20) < 10 && y < 20 ? kKeyColour : kOwnColour; }));
    setRoster({"card.bmp"});
    loadPictures();

    const Seen card(roster[1].picture);
    // White here means that the page shows through. Had the key colour been turned into black, or
    // drawn as it is, this count would not be 0.
    EXPECT_EQ(card.countNot(0, 0, 59, 179, kPage), 0);
    EXPECT_EQ(card.countNot(60, 0, 119, 179, kOwnColour), 0);
    const Seen logo(logoImage);
    EXPECT_EQ(logo.countNot(0, 0, 59, 179, kPage), 0);
    EXPECT_EQ(logo.countNot(60, 0, 119, 179, kLogoColour), 0);
    for (Image small : {pointerImages[0], pointerImages[1], rightArrowImage, leftArrowImage}) {
        const Seen seen(small);
        EXPECT_EQ(seen.countNot(0, 0, 9, 19, kPage), 0);
        EXPECT_EQ(seen.countNot(10, 0, 19, 19, kOwnColour), 0);
    }
}

TEST_F(Pictures, LogoAndTheFourPointerSheetCells) {
    // One colour for each 20-pixel cell, picked by x / 20, so that an image cut from the wrong
    // cell is seen at once. No image is expected from cell 1, columns 20 to 39.
    const std::uint32_t cell[5] = {0xFF800000u, 0xFF008000u, 0xFF000080u, 0xFF808000u, 0xFF008080u};
    // Ten pixels too large each way, so that the logo too has to be cut to 120 x 180.
    folder.write("sprites/ulo.bmp", solidBmp(130, 190, kLogoColour));
    folder.write("sprites/cursor.bmp",
                 makeBmp(100, 30, 24, [&](int x, int y) { return y < 20 ? cell[x / 20] : kWhite; }));
    setRoster({});
    loadPictures();

    EXPECT_EQ(imageWidth(logoImage), 120);
    EXPECT_EQ(imageHeight(logoImage), 180);
    EXPECT_EQ(Seen(logoImage).countNot(0, 0, 119, 179, kLogoColour), 0);
    struct Expect {
        const char* name;
        Image image;
        std::uint32_t colour;
    };
    // The order on the sheet is not the order of the array: the pressed pointer is index 1 but
    // comes from cell 0, and the normal one is index 0 but comes from cell 2.
    for (const Expect& e :
         {Expect{"pressed pointer", pointerImages[1], cell[0]}, Expect{"normal pointer", pointerImages[0], cell[2]},
          Expect{"right arrow", rightArrowImage, cell[3]}, Expect{"left arrow", leftArrowImage, cell[4]}}) {
        EXPECT_EQ(imageWidth(e.image), 20) << e.name;
        EXPECT_EQ(imageHeight(e.image), 20) << e.name;
        const Seen seen(e.image);
        EXPECT_EQ(seen.countNot(0, 0, 19, 19, e.colour), 0) << e.name;
        EXPECT_EQ(seen.at(20, 0), kPage) << e.name;
    }
}

// The missing image is in the folder, yet it is not used here: it stands in for cards only, and
// the logo and the small images fall back to black.
TEST_F(Pictures, MissingLogoAndPointerSheetGiveBlackImages) {
    setRoster({});
    loadPictures();
    EXPECT_EQ(Seen(logoImage).countNot(0, 0, 119, 179, kBlack), 0);
    for (Image small : {pointerImages[0], pointerImages[1], rightArrowImage, leftArrowImage}) {
        EXPECT_EQ(Seen(small).countNot(0, 0, 19, 19, kBlack), 0);
    }
}

TEST_F(Pictures, WorkPageIsLeftClearedAndEmptyRosterMakesOnlyTheFiveShared) {
    folder.write("sprites/ulo.bmp", solidBmp(120, 180, kLogoColour));
    folder.write("sprites/cursor.bmp", solidBmp(100, 20, kOwnColour));
    // Dirties the work page first, so that finding it all black after loadPictures proves it was
    // cleared.
    drawBox(300, 300, 400, 400, kWhite, BoxKind::filled);
    setRoster({});
    const int before = liveImageCount();
    loadPictures();
    // The five are the logo, two pointers and two arrows; an empty roster adds none.
    EXPECT_EQ(liveImageCount(), before + 5);
    EXPECT_EQ(test::countColour(pagePixels(workPage()), 0, 0, 639, 479, kBlack), 640 * 480);

    // A card count of 0 still releases the shared images. The 7 expected below is therefore two
    // cards and five new shared ones, with none left over from the first load.
    destroyImages(0);
    setRoster({"", ""});
    loadPictures();
    EXPECT_EQ(liveImageCount(), before + 7);
    EXPECT_EQ(test::countColour(pagePixels(workPage()), 0, 0, 639, 479, kBlack), 640 * 480);
}

TEST_F(Pictures, DestroyImagesReleasesEverythingAndStaleCopiesDrawNothing) {
    folder.write("sprites/card.bmp", solidBmp(120, 180, kOwnColour));
    folder.write("sprites/ulo.bmp", solidBmp(120, 180, kLogoColour));
    folder.write("sprites/cursor.bmp", solidBmp(100, 20, kOwnColour));
    setRoster({"card.bmp", "card.bmp", "card.bmp"});
    const int before = liveImageCount();
    loadPictures();
    // Three cards and five shared images. Cards with the same file name do not share an image;
    // each entry has its own.
    ASSERT_EQ(liveImageCount(), before + 8);

    // A card dealt into a pile is a copy that shares the picture and owns none.
    {
        // A copied Wrestler holds only the handle. Its end must not release the picture, or the
        // roster's own card would lose it.
        const Wrestler dealt = roster[2];
        EXPECT_EQ(dealt.picture, roster[2].picture);
        EXPECT_EQ(liveImageCount(), before + 8);
    }
    EXPECT_TRUE(imageAlive(roster[2].picture));
    // Copies taken before the release keep the old handles, while destroyImages resets only the
    // globals to an empty Image.
    const Wrestler staleCopy = roster[2];
    const Image staleLogo = logoImage;

    drawBox(300, 300, 400, 400, kWhite, BoxKind::filled);
    destroyImages(3);
    EXPECT_EQ(liveImageCount(), before);
    // Releasing cards leaves the work page black, so anything drawn there before is lost; with a
    // count of 0 the page is kept, as the next test shows.
    EXPECT_EQ(test::countColour(pagePixels(workPage()), 0, 0, 639, 479, kBlack), 640 * 480);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(roster[i].picture, Image{});
    EXPECT_EQ(logoImage, Image{});
    EXPECT_EQ(pointerImages[0], Image{});
    EXPECT_EQ(leftArrowImage, Image{});

    // New images may take the released slots; the old handles must still draw nothing.
    setRoster({"card.bmp"});
    loadPictures();
    // The whole 640 x 480 page must stay white. An old handle that reached a new image in the same
    // slot would leave a card on it.
    EXPECT_EQ(Seen(staleCopy.picture).countNot(0, 0, 639, 479, kPage), 0);
    EXPECT_EQ(Seen(staleLogo).countNot(0, 0, 639, 479, kPage), 0);
}

TEST_F(Pictures, DestroyImagesWithNoCardsKeepsTheWorkPage) {
    setRoster({});
    loadPictures();
    // A single white pixel is enough to tell whether the page was cleared.
    drawBox(300, 300, 300, 300, kWhite, BoxKind::filled);
    destroyImages(0);
    EXPECT_EQ(readPixel(300, 300), kWhite);
    EXPECT_EQ(logoImage, Image{});
}

// Only the exact names "." and ".." are refused for their dots, so "..bmp" is plain. Slashes of
// both kinds, a colon, a NUL and the empty name are refused; the NUL case gives its length of 3 to
// keep the byte in the string.
TEST(PictureName, OnlyPlainFileNamesInsideTheFolder) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"w01.bmp", true},  {"null", true},       {"a b.bmp", true},
        {"..bmp", true},    {"", false},          {".", false},
        {"..", false},      {"../x.bmp", false},  {"..\\x.bmp", false},
        {"a/b.bmp", false}, {"a\\b.bmp", false},  {"/etc/x", false},
        {"C:x.bmp", false}, {"c:\\x.bmp", false}, {std::string("a\0b", 3), false},
    };
    for (const auto& [name, plain] : cases) EXPECT_EQ(isPlainPictureName(name), plain) << name;
}

}  // namespace
}  // namespace kb
