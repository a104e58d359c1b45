// A player's own pictures: the add form's picture step taking a typed path, a `~/` path or a
// dropped file, showing the fitted picture, keeping it in sprites/ with the record; the bad
// files it refuses; deleting and restoring around such pictures; two copies adding at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/picture_import.h"
#include "roster/pictures.h"
#include "roster/records.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "screen_fixture.h"
#include "screens/add_wrestler.h"
#include "screens/picture_step.h"
#include "test_support.h"
#include "ui/images.h"

namespace kb {
namespace {

using test::kThreeWrestlers;
using test::Look;
using test::pictureFile;

const std::string kRosterPath = "data/kelta_boskan_card.dat";

// The own pictures in the folder's sprites/.
std::set<std::string> ownPictures(const test::GameFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "sprites")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("own-")) names.insert(name);
    }
    return names;
}

// The picture the game would make of a file, as the fitter makes it.
std::vector<std::uint32_t> fitted(const std::filesystem::path& file) {
    std::vector<std::uint32_t> out;
    EXPECT_EQ(fitPictureFile(file.string(), kCardPictureWidth, kCardPictureHeight, out), PictureRead::ok);
    return out;
}

std::vector<std::uint32_t> pagePart(const std::vector<std::uint32_t>& page, int x0, int y0) {
    std::vector<std::uint32_t> out;
    for (int y = y0; y < y0 + kCardPictureHeight; ++y)
        for (int x = x0; x < x0 + kCardPictureWidth; ++x) out.push_back(test::pixelAt(page, x, y) | 0xFF000000u);
    return out;
}

TEST(PictureSource, TypedTextsLeadWhereThePlayerMeans) {
    test::ScopedEnv home("HOME", "/home/me");
    struct Case {
        std::string typed;
        PictureSource source;
        std::string path;
    };
    const std::vector<Case> cases{
        {"", PictureSource::none, ""},
        {"w05.bmp", PictureSource::spritesName, ""},
        {"my_photo-2.png", PictureSource::spritesName, ""},
        {"~photo.png", PictureSource::spritesName, ""},
        {"/home/me/pic.png", PictureSource::systemPath, "/home/me/pic.png"},
        {"~/Pictures/pic.jpg", PictureSource::systemPath, "/home/me/Pictures/pic.jpg"},
        {"Pictures/pic.jpg", PictureSource::refused, ""},
        {"./pic.jpg", PictureSource::refused, ""},
        {"../sprites/ulo.bmp", PictureSource::refused, ""},
        {"~other/pic.jpg", PictureSource::refused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string path = "stale";
        EXPECT_EQ(pictureSourceOf(c.typed, path), c.source);
        EXPECT_EQ(path, c.path);
    }
    // Without a home folder, or with one that is not absolute, "~/" leads nowhere.
    for (const char* bad : {"", "relative/home"}) {
        home.set(bad);
        std::string path;
        EXPECT_EQ(pictureSourceOf("~/pic.png", path), PictureSource::refused);
    }
    home.set(nullptr);
    std::string path;
    EXPECT_EQ(pictureSourceOf("~/pic.png", path), PictureSource::refused);
}

class OwnPictureForm : public test::ScreenFixture {
  protected:
    void SetUp() override {
        folder_.copyShipped();
        folder_.write(kRosterPath, kThreeWrestlers);
        folder_.write("data/options.ini", "0,0,3,0,3\r\n");
        std::filesystem::create_directories(folder_.path() / "pics");
        folder_.write("pics/wide.jpg", pictureFile("wide.jpg"));
        folder_.write("pics/tall_one-2.png", pictureFile("tall.png"));
        folder_.write("pics/notes.png", std::string("not a picture\n"));
        headless_ = &test::startHeadlessGame();
        headless_->setTimeLimitMs(120000);
        t_ = headless_->nowMs() + 50;
        headless_->onPresent = [this](const std::uint32_t* page, double ms) { notePresent(page, ms); };
    }

    std::filesystem::path pic(const std::string& name) const { return folder_.path() / "pics" / name; }

    void enter() {
        headless_->tapKey(t_, kScanEnter, "\r", 40);
        t_ += 150;
    }
    void type(const std::string& text) {
        headless_->type(t_, text, 25);
        t_ += 25.0 * static_cast<double>(text.size()) + 30;
    }
    void field(const std::string& text) {
        type(text);
        enter();
    }
    void tap(int scanCode, const std::string& key) {
        headless_->tapKey(t_, scanCode, key, 40);
        t_ += 150;
    }
    // The seven values before the picture step.
    void values() {
        for (const std::string v : {"Zed Quill", "77", "30", "20", "250", "6'10", "22"}) field(v);
    }
    // A frame shown at this moment of the script.
    void shotAt(double ms, std::vector<std::uint32_t>& shot) {
        headless_->at(ms, [this, &shot](InputState&) { shot = headless_->lastPresented(); });
    }
    // The record the form appended, read back from the file.
    Wrestler lastRecord() const {
        const std::string text = folder_.read(kRosterPath);
        const std::vector<std::string_view> lines = recordLines(text);
        ItemReader reader(lines.back());
        return readRosterRecord(reader);
    }

    double t_ = 0;
};

TEST_F(OwnPictureForm, ATypedPathIsFittedShownAndKeptWithTheRecord) {
    values();
    field(pic("wide.jpg").string());
    std::vector<std::uint32_t> shown;
    shotAt(t_ + 100, shown);
    t_ += 300;
    enter();
    addWrestler();

    // The picture stood alone at (500, 230), with its three lines, before the save.
    ASSERT_FALSE(shown.empty());
    const std::vector<std::uint32_t> expected = fitted(pic("wide.jpg"));
    EXPECT_EQ(pagePart(shown, kPicturePreviewX, kPicturePreviewY), expected);
    EXPECT_TRUE(Look(8, 232, "Enter Keeps This Picture.").shownIn(shown));
    EXPECT_TRUE(Look(8, 248, "Backspace Chooses Another.").shownIn(shown));
    EXPECT_TRUE(Look(8, 264, "Escape Cancels The Form.").shownIn(shown));
    EXPECT_EQ(test::countLit(shown.data(), 0, 200, 639, 211), 0);  // the message line is clear

    ASSERT_EQ(settings.rosterSize, 4);
    const Wrestler record = lastRecord();
    EXPECT_TRUE(isOwnPictureName(record.pictureFile)) << record.pictureFile;
    EXPECT_EQ(ownPictures(folder_), std::set<std::string>{record.pictureFile});
    // Kept as a 24-bit BMP of the card's size, and the card shows exactly the fitted picture.
    const std::string kept = folder_.read("sprites/" + record.pictureFile);
    ASSERT_EQ(kept.size(), 14u + 40u + 360u * 180u);
    EXPECT_EQ(kept[28], 24);
    const auto card = imagePixels(roster[4].picture);
    EXPECT_EQ(std::vector<std::uint32_t>(card.begin(), card.end()), expected);
}

// The prompt under the fitted picture takes typed keys (Enter, Backspace): a phone's keyboard
// stands for it as for a field, and is put away once the form is done.
TEST_F(OwnPictureForm, TheScreenKeyboardStandsForThePromptUnderThePicture) {
    values();
    field(pic("wide.jpg").string());
    bool wantedAtPrompt = false;
    headless_->at(t_ + 100, [&](InputState&) { wantedAtPrompt = headless_->typingWanted(); });
    t_ += 300;
    enter();
    addWrestler();
    EXPECT_TRUE(wantedAtPrompt);
    EXPECT_FALSE(headless_->typingWanted());
}

// Enter counts from the moment the picture shows: pressed in the very frame the picture
// appears (on the page, while the frame goes to the browser), it keeps the picture.
// The form shown again as typed, when another copy took the name first, shows a long path as
// its field did: its end, with the file's name, not its start running off the page.
TEST_F(OwnPictureForm, TheFormShownAgainShowsTheEndOfALongPath) {
    std::filesystem::path deep = folder_.path() / "pics";
    for (int i = 0; i < 8; ++i) deep /= "a-rather-long-folder-" + std::to_string(i);
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(pic("wide.jpg"), deep / "wide.jpg");
    const std::string path = (deep / "wide.jpg").string();
    std::string tail = path;
    while (textWidth(tail) > kPageWidth - 8) tail.erase(0, 1);
    ASSERT_LT(tail.size(), path.size());
    const Look message(20, 200, "Name Already Exists!");
    bool tailShown = false;
    bool seen = false;
    headless_->onPresent = [&](const std::uint32_t* page, double) {
        if (!seen && message.shownIn(page)) {
            seen = true;
            tailShown = Look(8, 184, tail).shownIn(page);
        }
    };
    values();
    field(path);
    headless_->at(t_, [&](InputState&) {
        folder_.write(kRosterPath, kThreeWrestlers + "\"w09.bmp\",\"Zed Quill\",950,1,1,1,\"6'0\",1\r\n");
    });
    t_ += 300;
    enter();
    t_ += 1500;
    field("Zed Quill Two");
    addWrestler();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(tailShown);
    EXPECT_EQ(lastRecord().name, "Zed Quill Two");
}

TEST_F(OwnPictureForm, EnterPressedTheMomentThePictureShowsKeepsIt) {
    values();
    const std::vector<std::uint32_t> expected = fitted(pic("wide.jpg"));
    bool pressed = false;
    headless_->onPresent = [&](const std::uint32_t* page, double) {
        const std::vector<std::uint32_t> frame(page, page + kPageWidth * kPageHeight);
        if (!pressed && pagePart(frame, kPicturePreviewX, kPicturePreviewY) == expected) {
            pressed = true;
            headless_->tapKey(headless_->nowMs(), kScanEnter, "\r", 40);
        }
    };
    field(pic("wide.jpg").string());
    addWrestler();
    EXPECT_TRUE(pressed);
    ASSERT_EQ(settings.rosterSize, 4);
    EXPECT_TRUE(isOwnPictureName(lastRecord().pictureFile)) << lastRecord().pictureFile;
}

TEST_F(OwnPictureForm, AHomePathAndADroppedFileAreTakenTheSameWay) {
    const test::ScopedEnv home("HOME", (folder_.path() / "pics").c_str());
    values();
    field("~/tall_one-2.png");
    std::vector<std::uint32_t> shown;
    shotAt(t_ + 100, shown);
    t_ += 200;
    enter();
    addWrestler();
    // The whole frame the player decides on, as the README shows it.
    EXPECT_EQ(test::compareGolden("add_form_picture", shown.data()), "");
    ASSERT_EQ(settings.rosterSize, 4);
    const auto first = imagePixels(roster[4].picture);
    EXPECT_EQ(std::vector<std::uint32_t>(first.begin(), first.end()), fitted(pic("tall_one-2.png")));

    // A drop fills the field and is taken as Enter takes it; a path typed before it goes.
    t_ = headless_->nowMs() + 50;
    for (const std::string v : {"Yan Drop", "78", "30", "20", "250", "6'10", "22"}) field(v);
    type("/typed/before");
    headless_->dropFile(t_, pic("wide.jpg").string());
    std::vector<std::uint32_t> dropped;
    shotAt(t_ + 200, dropped);
    t_ += 400;
    enter();
    addWrestler();
    ASSERT_EQ(settings.rosterSize, 5);
    const auto second = imagePixels(roster[5].picture);
    EXPECT_EQ(std::vector<std::uint32_t>(second.begin(), second.end()), fitted(pic("wide.jpg")));
    EXPECT_EQ(pagePart(dropped, kPicturePreviewX, kPicturePreviewY), fitted(pic("wide.jpg")));
    EXPECT_EQ(ownPictures(folder_).size(), 2u);
}

TEST_F(OwnPictureForm, BackspaceChoosesAnotherAndEscapeCancelsTheWholeForm) {
    values();
    field(pic("wide.jpg").string());
    t_ += 200;
    tap(kScanBackspace, "\b");
    std::vector<std::uint32_t> again;
    shotAt(t_ + 50, again);
    field(pic("tall_one-2.png").string());
    t_ += 200;
    enter();
    addWrestler();
    // The field was open again, the first picture and its lines gone.
    EXPECT_EQ(test::countLit(again.data(), kPicturePreviewX, kPicturePreviewY, 619, 409), 0);
    EXPECT_FALSE(Look(8, 232, "Enter Keeps This Picture.").inkShownIn(again));
    ASSERT_EQ(settings.rosterSize, 4);
    const auto card = imagePixels(roster[4].picture);
    EXPECT_EQ(std::vector<std::uint32_t>(card.begin(), card.end()), fitted(pic("tall_one-2.png")));
    EXPECT_EQ(ownPictures(folder_).size(), 1u);

    // Escape while the picture is shown: nothing written, no picture kept.
    const std::string before = folder_.read(kRosterPath);
    t_ = headless_->nowMs() + 50;
    for (const std::string v : {"Not Kept", "79", "30", "20", "250", "6'10", "22"}) field(v);
    field(pic("wide.jpg").string());
    t_ += 200;
    tap(kScanEscape, "\x1B");
    addWrestler();
    EXPECT_EQ(folder_.read(kRosterPath), before);
    EXPECT_EQ(settings.rosterSize, 4);
    EXPECT_EQ(ownPictures(folder_).size(), 1u);
}

TEST_F(OwnPictureForm, TheArrowKeysMoveThePartShownAsFarAsThePictureReaches) {
    // The wide picture covers the card 270 wide: 75 card pixels to spare on either side. Twelve
    // steps of 10 to the right stop at the edge (75) without counting the steps past it, so
    // that one step back is at 70; up and down have nothing to move.
    values();
    field(pic("wide.jpg").string());
    t_ += 200;
    const std::string right = std::string("\xFF") + static_cast<char>(kScanRight);
    const std::string left = std::string("\xFF") + static_cast<char>(kScanLeft);
    const std::string up = std::string("\xFF") + static_cast<char>(kScanUp);
    std::vector<std::uint32_t> atTheEdge;
    for (int i = 0; i < 12; ++i) tap(kScanRight, right);
    tap(kScanUp, up);
    shotAt(t_, atTheEdge);
    t_ += 50;
    tap(kScanLeft, left);
    enter();
    addWrestler();
    std::vector<std::uint32_t> edge;
    std::vector<std::uint32_t> back;
    ASSERT_EQ(fitPictureFile(pic("wide.jpg").string(), kCardPictureWidth, kCardPictureHeight, 75, 0, edge),
              PictureRead::ok);
    ASSERT_EQ(fitPictureFile(pic("wide.jpg").string(), kCardPictureWidth, kCardPictureHeight, 70, 0, back),
              PictureRead::ok);
    EXPECT_NE(edge, fitted(pic("wide.jpg")));
    EXPECT_EQ(pagePart(atTheEdge, kPicturePreviewX, kPicturePreviewY), edge);
    EXPECT_TRUE(Look(8, 280, "Arrow Keys Move The Part Shown.").shownIn(atTheEdge));
    ASSERT_EQ(settings.rosterSize, 4);
    const auto card = imagePixels(roster[4].picture);
    EXPECT_EQ(std::vector<std::uint32_t>(card.begin(), card.end()), back);
}

TEST_F(OwnPictureForm, APngOrJpegInSpritesIsFittedAndAPlainBmpNameKeepsItsMeaning) {
    folder_.write("sprites/photo.png", pictureFile("wide-rgb.png"));
    values();
    field("photo.png");
    t_ += 200;
    enter();
    addWrestler();
    ASSERT_EQ(settings.rosterSize, 4);
    EXPECT_TRUE(isOwnPictureName(lastRecord().pictureFile));
    EXPECT_TRUE(folder_.exists("sprites/photo.png"));  // the player's file stays as it was

    t_ = headless_->nowMs() + 50;
    for (const std::string v : {"Bmp Name", "80", "30", "20", "250", "6'10", "22"}) field(v);
    field("w05.bmp");
    addWrestler();
    ASSERT_EQ(settings.rosterSize, 5);
    EXPECT_EQ(lastRecord().pictureFile, "w05.bmp");
    EXPECT_EQ(ownPictures(folder_).size(), 1u);
}

TEST_F(OwnPictureForm, BadFilesSayCouldNotReadPictureAndAskAgain) {
    ASSERT_EQ(::mkfifo((folder_.path() / "pics" / "pipe").c_str(), 0600), 0);
    std::vector<std::uint8_t> cut = pictureFile("wide.jpg");
    cut.resize(cut.size() / 2);
    folder_.write("pics/cut.jpg", cut);
    // A PNG whose header claims 60 megapixels.
    std::vector<std::uint8_t> huge = pictureFile("wide-rgb.png");
    for (int i = 0; i < 4; ++i) {
        huge[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(10000u >> (24 - 8 * i));
        huge[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(6000u >> (24 - 8 * i));
    }
    const auto crc = static_cast<std::uint32_t>(::crc32(0, huge.data() + 12, 17));
    for (int i = 0; i < 4; ++i) huge[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    folder_.write("pics/huge.png", huge);
    const std::vector<std::string> bad{
        pic("notes.png").string(),          pic("cut.jpg").string(), pic("huge.png").string(),
        (folder_.path() / "pics").string(), pic("pipe").string(),    "/dev/zero",
        pic("nothing.png").string(),        "pics/wide.jpg",
    };
    const std::string before = folder_.read(kRosterPath);
    const std::size_t message = watch(Look(20, 200, "Could Not Read Picture!"));
    values();
    bool unchangedWhileAsked = true;
    for (const std::string& path : bad) {
        field(path);
        headless_->at(t_ + 100, [&](InputState&) { unchangedWhileAsked &= folder_.read(kRosterPath) == before; });
        t_ += 2300;  // the message stands for two seconds, then the field opens again
    }
    field("");  // then Enter alone: the default image
    addWrestler();
    EXPECT_GT(seenAt(message), 0);
    EXPECT_TRUE(unchangedWhileAsked);
    ASSERT_EQ(settings.rosterSize, 4);
    EXPECT_EQ(lastRecord().pictureFile, "null");
    EXPECT_EQ(lastRecord().name, "Zed Quill");
    EXPECT_TRUE(ownPictures(folder_).empty());
}

TEST_F(OwnPictureForm, APictureThatCannotBeKeptSavesNothing) {
    values();
    field(pic("wide.jpg").string());
    t_ += 200;
    enter();
    failNextWrites(1);  // the picture's write
    addWrestler();
    failNextWrites(0);
    EXPECT_EQ(folder_.read(kRosterPath), kThreeWrestlers);
    EXPECT_EQ(settings.rosterSize, 3);
    EXPECT_TRUE(ownPictures(folder_).empty());
}

// Deleting and restoring around own pictures, on the roster operations themselves.
class OwnPictureRoster : public ::testing::Test {
  protected:
    void SetUp() override {
        resetRosterState();
        test::freshScreen();
        folder.copyShipped();
        folder.write(kRosterPath, std::string());
        folder.write("data/options.ini", "0,0,0,0,3\r\n");
        readRoster();
        readSettings();
        loadPictures();
    }
    std::string add(const std::string& name, std::int32_t rank, const std::vector<std::uint32_t>& picture) {
        EXPECT_EQ(appendWrestler({"null", name, rank, 1, 1, 1, "6'0", 1}, picture), RosterChange::done);
        return roster[static_cast<std::size_t>(settings.rosterSize)].pictureFile;
    }
    test::GameFolder folder;
};

TEST_F(OwnPictureRoster, DeleteRemovesAnOwnPictureNoOtherRecordNamesAndRestoreLeavesThem) {
    const std::vector<std::uint32_t> red(static_cast<std::size_t>(kCardPictureWidth) * kCardPictureHeight, 0xFFFF0000u);
    const std::string a = add("Alpha", 1, red);
    const std::string b = add("Bravo", 2, red);
    ASSERT_NE(a, b);  // every picture is a file of its own
    EXPECT_EQ(ownPictures(folder), (std::set<std::string>{a, b}));
    // A hand-made record naming Alpha's picture too, and one naming a shipped picture.
    folder.write(kRosterPath, folder.read(kRosterPath) + "\"" + a + "\",\"Copy\",3,1,1,1,\"6'0\",1\r\n" +
                                  "\"w01.bmp\",\"Shipped\",4,1,1,1,\"6'0\",1\r\n");
    ASSERT_TRUE(refreshRoster());
    const std::string shipped = folder.read("sprites/w01.bmp");

    EXPECT_EQ(test::deleteWrestlerNamed("Alpha", 1), RosterChange::done);
    EXPECT_TRUE(folder.exists("sprites/" + a));  // Copy still names it
    EXPECT_EQ(test::deleteWrestlerNamed("Copy", 3), RosterChange::done);
    EXPECT_FALSE(folder.exists("sprites/" + a));
    EXPECT_EQ(test::deleteWrestlerNamed("Shipped", 4), RosterChange::done);
    EXPECT_EQ(folder.read("sprites/w01.bmp"), shipped);  // only own pictures ever go

    // Restore: one step, and Bravo's picture stays for the player.
    EXPECT_EQ(restoreDefaults(), RosterChange::done);
    EXPECT_EQ(settings.rosterSize, 53);
    EXPECT_TRUE(folder.exists("sprites/" + b));
}

TEST_F(OwnPictureRoster, NewPicturesNeverReplaceAFile) {
    // A file of the player's under a name of the pattern stays as it was: a new picture is
    // only ever written as a new file.
    folder.write("sprites/own-00000000.bmp", std::string("the player's"));
    EXPECT_FALSE(writeNewFile("sprites\\own-00000000.bmp", std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(folder.read("sprites/own-00000000.bmp"), "the player's");
}

TEST_F(OwnPictureRoster, NothingIsWrittenOrRemovedOutsideTheGameFolder) {
    const std::vector<std::uint32_t> red(static_cast<std::size_t>(kCardPictureWidth) * kCardPictureHeight, 0xFFFF0000u);
    const std::string kept = add("Alpha", 1, red);
    // The sprites folder swapped for a link to a folder elsewhere holding the same picture.
    char name[] = "/tmp/kb-elsewhere-XXXXXX";
    const std::filesystem::path elsewhere = ::mkdtemp(name);
    std::filesystem::copy_file(folder.path() / "sprites" / kept, elsewhere / kept);
    std::filesystem::rename(folder.path() / "sprites", folder.path() / "sprites-real");
    std::filesystem::create_directory_symlink(elsewhere, folder.path() / "sprites");
    EXPECT_EQ(appendWrestler({"null", "Bravo", 2, 1, 1, 1, "6'0", 1}, red), RosterChange::writeFailed);
    EXPECT_EQ(test::deleteWrestlerNamed("Alpha", 1), RosterChange::done);
    std::vector<std::string> there;
    for (const auto& entry : std::filesystem::directory_iterator(elsewhere)) there.push_back(entry.path().filename());
    EXPECT_EQ(there, std::vector<std::string>{kept});  // nothing new, nothing removed
    EXPECT_FALSE(writeNewFile("sprites\\own-12345678.bmp", std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(removeGameFile("sprites\\" + kept));
    std::filesystem::remove_all(elsewhere);
}

// Two copies of the game adding wrestlers with pictures at once, as real processes on one
// folder: every record of both is there, each with a picture file of its own.
TEST_F(OwnPictureRoster, TwoCopiesAddingPicturesAtOnceLoseNothing) {
    constexpr int kEach = 8;
    test::inForkedCopies(2, [](int copy) {
        resetRosterState();
        readRoster();
        readSettings();
        int failed = 0;
        for (int i = 0; i < kEach; ++i) {
            const std::int32_t n = 100 + copy * 100 + i;
            const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kCardPictureWidth) * kCardPictureHeight,
                                                    0xFF000000u | static_cast<std::uint32_t>(n));
            failed += appendWrestler({"null", "Wrestler " + std::to_string(n), n, 1, 1, 1, "6'0", 1}, pixels) !=
                      RosterChange::done;
        }
        return failed;
    });
    const std::string text = folder.read(kRosterPath);
    std::set<std::string> pictures;
    int records = 0;
    for (const std::string_view l : recordLines(text)) {
        ItemReader reader(l);
        const Wrestler w = readRosterRecord(reader);
        ++records;
        pictures.insert(w.pictureFile);
        // Each record's picture is the one its copy made for it.
        std::vector<std::uint32_t> page(static_cast<std::size_t>(kCardPictureWidth) * kCardPictureHeight, 0);
        const std::string bytes = folder.read("sprites/" + w.pictureFile);
        ASSERT_EQ(decodeBitmap({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, page.data(),
                               kCardPictureWidth, kCardPictureHeight),
                  0);
        EXPECT_EQ(page[0], 0xFF000000u | static_cast<std::uint32_t>(w.rank));
    }
    EXPECT_EQ(records, 2 * kEach);
    EXPECT_EQ(pictures.size(), static_cast<std::size_t>(2 * kEach));
    EXPECT_EQ(ownPictures(folder), pictures);
}

}  // namespace
}  // namespace kb
