// Faults from outside the game: missing and damaged files, hand-edited data, a huge roster, a disk
// that will not take a write, a killed process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "font/font.h"
#include "match/match_state.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "program_run.h"
#include "roster/pictures.h"
#include "roster/records.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "screens/text_entry.h"
#include "shell/game_state.h"
#include "shell/startup.h"
#include "test_support.h"
#include "ui/images.h"

namespace kb {
namespace {

namespace fs = std::filesystem;

const std::string kRosterFile = "data/kelta_boskan_card.dat";
const std::string kShippedCopyFile = "data/kelta_boskan_card_2.dat";
const std::string kSettingsFile = "data/options.ini";

// The whole program on the headless double, the texts a player sees and the walk through
// every screen are shared with the other suites that start the whole game.
using test::aliveGlyphs;
using test::centredX;
using test::closingLineLooks;
using test::expectOrderlyEnd;
using test::Font;
using test::Look;
using test::looksOf;
using test::ProgramRun;
using test::TextPlace;
using test::visitEveryScreen;
using namespace test::points;

// The temporary file a save of data/`name` makes in this process.
std::string temporaryName(const std::string& name) {
    return name + "." + std::to_string(::getpid()) + ".new";
}

// The temporary files of saves (of any process) left in data/, one name a line.
std::string leftoverTemporaries(const test::GameFolder& folder) {
    std::string found;
    for (const auto& entry : fs::directory_iterator(folder.path() / "data"))
        if (entry.path().extension() == ".new") found += entry.path().filename().string() + "\n";
    return found;
}

// ---------------------------------------------------------------- pictures as the game loads them

std::vector<std::uint8_t> bytesOf(const std::string& relative) {
    std::vector<std::uint8_t> bytes;
    readWholeFile(relative, bytes);
    return bytes;
}

// A black page with the BMP bytes decoded onto it, as loadBitmap leaves the work page.
std::vector<std::uint32_t> decodedOnBlack(const std::vector<std::uint8_t>& bytes, int* result = nullptr) {
    std::vector<std::uint32_t> page(static_cast<std::size_t>(kPageWidth) * kPageHeight, kBlack);
    const int r = decodeBitmap(bytes, page.data(), kPageWidth, kPageHeight);
    if (result) *result = r;
    return page;
}

std::vector<std::uint32_t> cut(const std::vector<std::uint32_t>& page, int x, int y, int w, int h) {
    std::vector<std::uint32_t> out;
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) out.push_back(page[static_cast<std::size_t>(row) * kPageWidth + col]);
    return out;
}

// The card picture loadPictures makes for a picture file in the current folder: its own
// picture, else the missing-image picture drawn over whatever of it was drawn, else black.
std::vector<std::uint32_t> cardPictureFor(const std::string& pictureFile) {
    std::vector<std::uint32_t> page(static_cast<std::size_t>(kPageWidth) * kPageHeight, kBlack);
    std::vector<std::uint8_t> bytes;
    bool loaded = false;
    if (isPlainPictureName(pictureFile) && readWholeFile("sprites\\" + pictureFile, bytes))
        loaded = decodeBitmap(bytes, page.data(), kPageWidth, kPageHeight) == 0;
    if (!loaded && readWholeFile("sprites\\missingimage.bmp", bytes))
        decodeBitmap(bytes, page.data(), kPageWidth, kPageHeight);
    return cut(page, 0, 0, kCardPictureWidth, kCardPictureHeight);
}

// What a picture looks like drawn transparent onto black at (x, y) of a page.
bool pageShowsPicture(const std::vector<std::uint32_t>& page, int x, int y, const std::vector<std::uint32_t>& picture,
                      int w, int h) {
    if (page.empty()) return false;
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            std::uint32_t expected = picture[static_cast<std::size_t>(row * w + col)];
            if (isKeyColour(expected)) expected = kBlack;
            if (test::pixelAt(page, x + col, y + row) != expected) return false;
        }
    }
    return true;
}

std::vector<std::uint32_t> pixelsOf(Image image) {
    const auto pixels = imagePixels(image);
    return {pixels.begin(), pixels.end()};
}

// ---------------------------------------------------------------- rosters as files

// The records of a roster file as the game reads them, one a line.
std::vector<Wrestler> parseRoster(const std::string& text) {
    std::vector<Wrestler> out;
    for (const std::string_view line : recordLines(text)) {
        ItemReader reader(line);
        out.push_back(readRosterRecord(reader));
    }
    return out;
}

std::string encodeRoster(const std::vector<Wrestler>& wrestlers) {
    std::string out;
    for (const Wrestler& w : wrestlers) writeRosterRecord(out, w);
    return out;
}

std::string describe(const Wrestler& w) {
    return "\"" + w.pictureFile.substr(0, 40) + "\" \"" + w.name.substr(0, 40) + "\" " + std::to_string(w.rank) + " " +
           std::to_string(w.fightsFought) + " " + std::to_string(w.fightsWon) + " " + std::to_string(w.weight) + " " +
           std::to_string(w.heightFeet) + "'" + std::to_string(w.heightInches) + " " + std::to_string(w.biceps);
}

bool sameRecord(const Wrestler& a, const Wrestler& b) {
    return a.pictureFile == b.pictureFile && a.name == b.name && a.rank == b.rank && a.fightsFought == b.fightsFought &&
           a.fightsWon == b.fightsWon && a.weight == b.weight && a.heightFeet == b.heightFeet &&
           a.heightInches == b.heightInches && a.biceps == b.biceps;
}

// Roster entries 1 to rosterSize in memory against a list of records.
void expectRosterInMemory(const std::vector<Wrestler>& expected) {
    ASSERT_EQ(settings.rosterSize, static_cast<std::int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(sameRecord(roster[i + 1], expected[i]))
            << "entry " << i + 1 << " is " << describe(roster[i + 1]) << ", not " << describe(expected[i]);
    }
}

std::vector<Wrestler> shippedRoster() {
    test::GameFolder folder;
    folder.copyShipped();
    return parseRoster(folder.read(kShippedCopyFile));
}

// ---------------------------------------------------------------- every file missing in turn

struct Looks {
    std::vector<Look> closing;
    Look notEnough, noWrestlers, fiftyThree, shippedMissing, galleryTitle;
};

struct MissingCase {
    const char* name;
    std::vector<std::string> removed;  // relative paths; "data" and "sprites" empty the folder
    bool clickRestore;
    std::function<void(const ProgramRun&, const Looks&)> check;
};

// The shipped picture of wrestler 1 and the missing-image picture, from the shipped folder.
std::vector<std::uint32_t> shippedPicture(const std::string& file) {
    return cut(decodedOnBlack(bytesOf(std::string(KB_GAME_DIR) + "/sprites/" + file)), 0, 0, kCardPictureWidth,
               kCardPictureHeight);
}

const std::vector<MissingCase>& missingCases() {
    static const std::vector<MissingCase> cases{
        {"CardPicture",
         {"sprites/w01.bmp"},
         false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_TRUE(pageShowsPicture(run.page("gallery"), 160, 200, shippedPicture("missingimage.bmp"), 120, 180))
                 << "wrestler 1 should wear the missing-image picture";
         }},
        {"MissingImagePicture",
         {"sprites/missingimage.bmp"},
         false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_TRUE(pageShowsPicture(run.page("gallery"), 160, 200, shippedPicture("w01.bmp"), 120, 180));
         }},
        {"CardAndMissingImagePictures",
         {"sprites/w01.bmp", "sprites/missingimage.bmp"},
         false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_EQ(test::countLit(run.page("gallery").data(), 160, 200, 279, 379), 0)
                 << "with no picture at all the card is black";
         }},
        {"Logo",
         {"sprites/ulo.bmp"},
         false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_EQ(test::countLit(run.page("menu").data(), 80, 30, 199, 99), 0);
             EXPECT_EQ(test::countLit(run.page("menu").data(), 80, 130, 199, 209), 0);
         }},
        {"PointerSheet",
         {"sprites/cursor.bmp"},
         false,
         [](const ProgramRun& run, const Looks&) {
             // The pointer is a black square: where it stands over the logo nothing shows.
             EXPECT_EQ(test::countLit(run.page("menu").data(), 110, 110, 129, 129), 0);
             EXPECT_GT(test::countLit(run.page("menu").data(), 80, 30, 199, 99), 1000);
         }},
        {"TextFontSheet",
         {"sprites/24bitFNT1.bmp"},
         false,
         [](const ProgramRun& run, const Looks& looks) {
             EXPECT_EQ(test::countLit(run.page("menu").data(), 200, 230, 400, 330), 0)
                 << "no text font: the labels are not drawn";
             // The items still work by where they are: the gallery was reached.
             EXPECT_TRUE(looks.galleryTitle.on(run.page("gallery")));
         }},
        {"TitleFontSheet",
         {"sprites/24bitBFNT1.bmp"},
         false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_EQ(test::countLit(run.page("menu").data(), 210, 40, 400, 120), 0);
             EXPECT_GT(test::countLit(run.page("menu").data(), 200, 240, 300, 330), 100);
         }},
        // The roster file is the roster: without the settings file all 53 wrestlers are
        // there (it once read as an empty roster, and the next add kept one wrestler).
        {"SettingsFile",
         {kSettingsFile},
         false,
         [](const ProgramRun& run, const Looks& looks) {
             EXPECT_TRUE(looks.fiftyThree.on(run.page("gallery")));
             EXPECT_FALSE(looks.notEnough.on(run.page("match start")));
             std::string settingsText;
             EXPECT_TRUE(readDataFile(kSettingsPath, settingsText));
             EXPECT_EQ(decodeSettings(settingsText).rosterSize, 53) << "the settings file was not brought up to date";
         }},
        {"RosterFile",
         {kRosterFile},
         false,
         [](const ProgramRun& run, const Looks& looks) {
             EXPECT_TRUE(looks.noWrestlers.on(run.page("gallery")));
             EXPECT_TRUE(looks.notEnough.on(run.page("match start")));
         }},
        {"ShippedRosterCopy",
         {kShippedCopyFile},
         true,
         [](const ProgramRun& run, const Looks& looks) { EXPECT_TRUE(looks.shippedMissing.on(run.page("restore"))); }},
        {"EveryFile",
         {"data", "sprites"},
         false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_EQ(test::countLit(run.page("menu").data(), 0, 0, 639, 479), 0)
                 << "nothing to draw: a black screen (the pointer is black too)";
         }},
    };
    return cases;
}

void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << c.name;
}

class MissingFile : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingFile, GameStartsShowsItsFallbackAndEnds) {
    const MissingCase& c = GetParam();
    test::GameFolder folder;
    folder.copyShipped();
    Looks looks;
    looks.closing = closingLineLooks();
    {
        const std::vector<Look> l = looksOf({
            {centredX("Not Enough Wrestlers!"), 200, "Not Enough Wrestlers!", Font::title},
            {80, 170, "No of wrestlers : 0"},
            {80, 170, "No of wrestlers : 53"},
            {30, 25, "Shipped Roster Missing!", Font::builtin},
            {150, 100, "GALLERY:", Font::title},
        });
        looks.notEnough = l[0];
        looks.noWrestlers = l[1];
        looks.fiftyThree = l[2];
        looks.shippedMissing = l[3];
        looks.galleryTitle = l[4];
    }
    const std::string rosterBefore = folder.read(kRosterFile);
    for (const std::string& removed : c.removed) {
        fs::remove_all(folder.path() / removed);
        fs::create_directories(folder.path() / (removed == "data" || removed == "sprites"
                                                    ? removed
                                                    : fs::path(removed).parent_path().string()));
    }

    ProgramRun run;
    visitEveryScreen(run, c.clickRestore);
    EXPECT_EQ(run.run(), 0);
    expectOrderlyEnd(run, looks.closing);
    c.check(run, looks);
    // Nothing the walk did may change the player's roster.
    if (folder.exists(kRosterFile)) {
        EXPECT_EQ(folder.read(kRosterFile), rosterBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(EachInTurnAndAll, MissingFile, ::testing::ValuesIn(missingCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- damaged pictures

enum class Damage { truncated, headerOnly, corruptHeader, garbage };

std::vector<std::uint8_t> damaged(std::vector<std::uint8_t> bytes, Damage damage) {
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    switch (damage) {
        case Damage::truncated:
            bytes.resize(bytes.size() * 3 / 5);
            break;
        case Damage::headerOnly:
            bytes.resize(std::min<std::size_t>(bytes.size(), 54));
            break;
        case Damage::corruptHeader:
            put32(10, 0xFFFFFFF0u);  // pixel data far past the end
            put32(18, 0x7FFFFFFFu);  // width
            put32(22, 0x80000001u);  // height, top-down and huge
            bytes[28] = 13;          // bits per pixel
            break;
        case Damage::garbage: {
            std::mt19937 random(17);
            for (std::size_t i = 2; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(random());
            break;
        }
    }
    return bytes;
}

struct DamageCase {
    const char* file;
    Damage damage;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.file << " damage " << static_cast<int>(c.damage);
}

class DamagedPicture : public ::testing::TestWithParam<DamageCase> {};

// Each picture the game loads, damaged: the game keeps going with what the decoder could
// draw, and every image holds exactly that.
TEST_P(DamagedPicture, GameUsesWhatCouldBeDrawnAndEnds) {
    const DamageCase& c = GetParam();
    test::GameFolder folder;
    folder.copyShipped();
    const std::vector<Look> closing = closingLineLooks();
    const std::string file = std::string("sprites/") + c.file;
    const std::string original = folder.read(file);
    folder.write(file, damaged(std::vector<std::uint8_t>(original.begin(), original.end()), c.damage));
    // The missing-image picture only shows for a card whose own picture does not load.
    if (std::string(c.file) == "missingimage.bmp") fs::remove(folder.path() / "sprites/w01.bmp");

    std::vector<std::uint32_t> card1, logo, pressed, normal, right, left;
    ProgramRun run;
    run.atFrame(200, [&] {
        card1 = pixelsOf(roster[1].picture);
        logo = pixelsOf(logoImage);
        normal = pixelsOf(pointerImages[0]);
        pressed = pixelsOf(pointerImages[1]);
        right = pixelsOf(rightArrowImage);
        left = pixelsOf(leftArrowImage);
    });
    run.click(200, kMenuOptions);
    run.click(400, kOptionsGallery);
    run.keep(750, "gallery");
    run.escape(800);
    run.escape(1100);
    run.script().closeRequest(1400);
    EXPECT_EQ(run.run(), 0);
    expectOrderlyEnd(run, closing);

    EXPECT_EQ(card1, cardPictureFor(roster[1].pictureFile));
    const std::vector<std::uint32_t> logoPage = decodedOnBlack(bytesOf("sprites\\ulo.bmp"));
    EXPECT_EQ(logo, cut(logoPage, 0, 0, kCardPictureWidth, kCardPictureHeight));
    const std::vector<std::uint32_t> sheet = decodedOnBlack(bytesOf("sprites\\cursor.bmp"));
    EXPECT_EQ(pressed, cut(sheet, 0, 0, kPointerCell, kPointerCell));
    EXPECT_EQ(normal, cut(sheet, 40, 0, kPointerCell, kPointerCell));
    EXPECT_EQ(right, cut(sheet, 60, 0, kPointerCell, kPointerCell));
    EXPECT_EQ(left, cut(sheet, 80, 0, kPointerCell, kPointerCell));
    for (const GlyphTable* table : {&font1, &fontB1}) {
        for (std::size_t slot = 0; slot < table->glyphs.size(); ++slot) {
            EXPECT_GE(table->widths[slot], 0);
            EXPECT_EQ(imageHeight(table->glyphs[slot]), imageAlive(table->glyphs[slot]) ? table->glyphHeight : 0);
        }
    }
}

std::vector<DamageCase> damageCases() {
    std::vector<DamageCase> cases;
    for (const char* file : {"w01.bmp", "missingimage.bmp", "ulo.bmp", "cursor.bmp", "24bitFNT1.bmp", "24bitBFNT1.bmp"})
        for (Damage d : {Damage::truncated, Damage::headerOnly, Damage::corruptHeader, Damage::garbage})
            cases.push_back({file, d});
    return cases;
}

std::string damageName(const ::testing::TestParamInfo<DamageCase>& info) {
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    const char* damages[] = {"Truncated", "HeaderOnly", "CorruptHeader", "Garbage"};
    return name + damages[static_cast<int>(info.param.damage)];
}

INSTANTIATE_TEST_SUITE_P(EachPictureKind, DamagedPicture, ::testing::ValuesIn(damageCases()), damageName);

// ---------------------------------------------------------------- hand-edited settings

struct SettingsCase {
    const char* name;
    const char* line;
    std::int32_t rosterSize;  // as the game takes it
    const char* delayShown;   // "Time To Wait After Each Turn : ..." before the click
    const char* delayAfter;   // after one click on it
    const char* fileAfter;    // what leaving the options screen writes
    bool emptyRoster;         // the roster file is empty (else the shipped one): no match to play
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name;
}

class OutOfRangeSettings : public ::testing::TestWithParam<SettingsCase> {};

// Every value out of its range: the game starts, a match is played (or refused for want of
// wrestlers), the options show the values and step them back into range, and it ends.
TEST_P(OutOfRangeSettings, GameCopesAndTheOptionsBringThemBack) {
    const SettingsCase& c = GetParam();
    test::GameFolder folder;
    folder.copyShipped();
    folder.write(kSettingsFile, std::string(c.line));
    if (c.emptyRoster) folder.write(kRosterFile, std::string());
    const std::vector<Look> closing = closingLineLooks();
    const std::vector<Look> looks = looksOf({
        {200, 216, "Always Start First : No"},
        {200, 242, "Fullscreen : No"},
        {200, 268, "Be a Big Fat Cheater : No"},
        {200, 294, std::string("Time To Wait After Each Turn : ") + c.delayShown},
        {200, 294, std::string("Time To Wait After Each Turn : ") + c.delayAfter},
        {centredX("Not Enough Wrestlers!"), 200, "Not Enough Wrestlers!", Font::title},
    });

    ProgramRun run;
    std::int32_t sizeSeen = -1;
    int cardsBefore = -1;
    int cardsAfter = -1;
    int opensBefore = -1;
    run.atFrame(100, [&] { sizeSeen = settings.rosterSize; });
    run.click(300, kMenuSinglePlayer);  // player 1 begins at once (any non-zero value)
    run.keep(500, "match");
    if (!c.emptyRoster) {
        run.atFrame(600, [&] { cardsBefore = match.cardsLeft1; });
        run.click(700, kRankLine);     // a round
        run.script().type(1000, "a");  // the pause after it, however long, ends
        run.atFrame(1300, [&] { cardsAfter = match.cardsLeft1; });
        run.escape(1500);
    } else {
        run.click(700, kAnywhere);  // a click ends the message
    }
    run.click(1900, kMenuOptions);
    run.keep(2200, "options");
    run.atFrame(2250, [&] { opensBefore = run.script().openCount(); });
    run.click(2300, kOptionsFullscreen);  // a value that is neither 0 nor 1 stays
    run.click(2700, kOptionsTimeToWait);
    run.script().moveTo(2900, test::points::kRest.x, test::points::kRest.y);
    run.keep(3000, "options after");
    run.click(3100, kOptionsBack);  // the settings are written
    run.click(3600, kMenuQuit);
    EXPECT_EQ(run.run(), 0);
    expectOrderlyEnd(run, closing);

    EXPECT_EQ(sizeSeen, c.rosterSize);
    if (!c.emptyRoster) {
        EXPECT_NE(cardsBefore, cardsAfter) << "no round was played";
    } else {
        EXPECT_TRUE(looks[5].on(run.page("match"))) << "no word that no match can be played";
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(looks[static_cast<std::size_t>(i)].on(run.page("options")))
            << looks[static_cast<std::size_t>(i)].text;
    EXPECT_TRUE(looks[4].on(run.page("options after"))) << looks[4].text;
    EXPECT_EQ(run.script().openCount(), opensBefore) << "the window mode changed";
    EXPECT_EQ(folder.read(kSettingsFile), c.fileAfter);
}

INSTANTIATE_TEST_SUITE_P(HighAndLow, OutOfRangeSettings,
                         // The count always comes from the roster file.
                         ::testing::Values(SettingsCase{"High", "7,5,123456,9,2147483647\r\n", 53, "2147483647", "1",
                                                        "7,5,53,9,1,2\r\n", false},
                                           SettingsCase{"Low", "-7,-1,-3,-9,-20\r\n", 0, "-20", "-19",
                                                        "-7,-1,0,-9,-19,2\r\n", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- hand-edited rosters

struct RosterCase {
    const char* name;
    std::function<std::string(const std::vector<Wrestler>&)> file;
    // What the game must hold after start-up.
    std::function<std::vector<Wrestler>(const std::vector<Wrestler>&)> expected;
};

std::vector<Wrestler> firstOf(const std::vector<Wrestler>& all, std::size_t n) {
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size()))};
}

// What a text editor leaves: a byte-order mark, record 3 cut short by its last item, record
// 5 with an item too many, blank lines after record 7, and every kind of line end.
std::string handEdited(const std::vector<Wrestler>& all) {
    std::string out = "\xEF\xBB\xBF";
    const char* ends[] = {"\r\n", "\n", "\r"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::string line;
        writeRosterRecord(line, all[i]);
        line.resize(line.size() - 2);  // the record's own CR LF
        if (i == 2) line.resize(line.rfind(','));
        if (i == 4) line += ",\"extra\",99";
        out += line + ends[i % 3];
        if (i == 6) out += "\r\n   \n\t\r\n";
    }
    return out;
}

std::vector<Wrestler> withJuniors(std::vector<Wrestler> all) {
    for (std::size_t i = 0; i < 7; ++i) {
        Wrestler extra = all[i];
        extra.name += " Jr";
        extra.rank += 100;
        all.push_back(extra);
    }
    return all;
}

std::vector<Wrestler> withOddNames(std::vector<Wrestler> all) {
    all[0].name = "Jos\xE9 M\xFCller \xC3\xA9\xFF\x80";
    all[1].name = std::string("Ctl\x01\x07\x1B\x7F") + '\0' + "end\ttab";
    all[2].name = "\x1A\x04\x08\x0C";
    return all;
}

std::vector<Wrestler> withHugeName(std::vector<Wrestler> all) {
    all[0].name = std::string(10000, 'A');
    return all;
}

const std::vector<RosterCase>& rosterCases() {
    static const std::vector<RosterCase> cases{
        // The roster file is the roster, whatever count the settings file holds (53 here).
        {"MoreRecordsThanRosterSize", [](const std::vector<Wrestler>& all) { return encodeRoster(withJuniors(all)); },
         withJuniors},
        {"FewerRecordsThanRosterSize", [](const std::vector<Wrestler>& all) { return encodeRoster(firstOf(all, 40)); },
         [](const std::vector<Wrestler>& all) { return firstOf(all, 40); }},
        {"HandEditedLines", handEdited,
         [](const std::vector<Wrestler>& all) {
             std::vector<Wrestler> expected = all;
             expected[2].biceps = 0;  // the missing item, and nothing after it, moves
             return expected;
         }},
        {"HighBytesAndControlCharactersInNames",
         [](const std::vector<Wrestler>& all) { return encodeRoster(withOddNames(all)); }, withOddNames},
        {"TenThousandCharacterName", [](const std::vector<Wrestler>& all) { return encodeRoster(withHugeName(all)); },
         nullptr},
    };
    return cases;
}

void PrintTo(const RosterCase& c, std::ostream* out) {
    *out << c.name;
}

class HandEditedRoster : public ::testing::TestWithParam<RosterCase> {};

// The game reads what it can, plays, and a roster change afterwards writes back exactly the
// roster it holds (its other wrestlers untouched).
TEST_P(HandEditedRoster, GameReadsPlaysAndWritesBackWhatItHolds) {
    const RosterCase& c = GetParam();
    const std::vector<Wrestler> shipped = shippedRoster();
    test::GameFolder folder;
    folder.copyShipped();
    folder.write(kRosterFile, c.file(shipped));
    folder.write(kSettingsFile, "1,0,53,0,1\r\n");
    const std::vector<Look> closing = closingLineLooks();

    ProgramRun run;
    std::vector<Wrestler> atStart;
    std::vector<Wrestler> afterDelete;
    int cardsBefore = -1;
    int cardsAfter = -1;
    run.atFrame(100, [&] { atStart.assign(roster.begin() + 1, roster.begin() + 1 + settings.rosterSize); });
    run.click(300, kMenuSinglePlayer);
    run.atFrame(600, [&] { cardsBefore = match.cardsLeft1; });
    run.click(700, kRankLine);
    run.script().type(1000, "a");
    run.atFrame(1300, [&] { cardsAfter = match.cardsLeft1; });
    run.escape(1500);
    run.click(1900, kMenuOptions);
    run.click(2300, kOptionsGallery);
    run.click(2800, kGalleryRightArrow);  // wrestler 2 (wrestler 1 may be the odd one)
    run.click(3200, kGalleryDelete);
    run.atFrame(3600, [&] { afterDelete.assign(roster.begin() + 1, roster.begin() + 1 + settings.rosterSize); });
    run.escape(3700);
    run.escape(4100);
    run.click(4500, kMenuQuit);
    EXPECT_EQ(run.run(), 0);
    expectOrderlyEnd(run, closing);
    EXPECT_NE(cardsBefore, cardsAfter) << "no round was played";

    ASSERT_EQ(atStart.size(), parseRoster(c.file(shipped)).size());
    if (c.expected) {
        const std::vector<Wrestler> expected = c.expected(shipped);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(sameRecord(atStart[i], expected[i]))
                << "entry " << i + 1 << " read as " << describe(atStart[i]) << ", not " << describe(expected[i]);
    }
    // Wrestler 2 went, and only he: the roster file holds exactly the rest, and reads back
    // as what memory held.
    ASSERT_EQ(afterDelete.size() + 1, atStart.size());
    std::vector<Wrestler> rest = atStart;
    rest.erase(rest.begin() + 1);
    for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_TRUE(sameRecord(afterDelete[i], rest[i])) << "entry " << i + 1;
    const std::vector<Wrestler> onDisk = parseRoster(folder.read(kRosterFile));
    ASSERT_EQ(onDisk.size(), rest.size()) << "the roster file holds another number of records";
    for (std::size_t i = 0; i < rest.size(); ++i) {
        EXPECT_TRUE(sameRecord(onDisk[i], rest[i]))
            << "record " << i + 1 << " on disk is " << describe(onDisk[i]) << ", not " << describe(rest[i]);
    }
    EXPECT_EQ(decodeSettings(folder.read(kSettingsFile)).rosterSize, static_cast<std::int32_t>(rest.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, HandEditedRoster, ::testing::ValuesIn(rosterCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A name longer than the reader takes must not cost the wrestlers after it their records.
TEST(HandEditedRosterName, TenThousandCharactersLeaveTheOtherWrestlersIntact) {
    const std::vector<Wrestler> shipped = shippedRoster();
    test::GameFolder folder;
    folder.copyShipped();
    folder.write(kRosterFile, encodeRoster(withHugeName(shipped)));
    installHeadless();
    resetGameState();
    readRoster();
    readSettings();
    ASSERT_EQ(settings.rosterSize, 53);
    EXPECT_EQ(roster[1].pictureFile, "w01.bmp");
    EXPECT_EQ(roster[1].rank, shipped[0].rank) << "the rest of the long name spilled into rank";
    for (std::size_t i = 1; i < shipped.size(); ++i)
        ASSERT_TRUE(sameRecord(roster[i + 1], shipped[i]))
            << "entry " << i + 1 << " read as " << describe(roster[i + 1]);
}

// The first wrestler added to an empty roster, with no picture of his own and no
// missing-image picture either: his card is opaque black like any card without a picture.
TEST(NoPictureAtAll, FirstWrestlerOfAnEmptyRosterGetsABlackCard) {
    test::GameFolder folder;
    folder.copyShipped();
    folder.write(kRosterFile, std::string());
    folder.write(kSettingsFile, "1,0,0,0,1\r\n");
    fs::remove(folder.path() / "sprites/missingimage.bmp");
    ProgramRun run;
    std::vector<std::uint32_t> picture;
    run.click(200, kMenuOptions);
    run.click(400, kOptionsAddWrestler);
    double t = 700;
    for (const char* value : {"Tess Quill", "54", "10", "5", "200", "6'1", "20", ""}) t = run.enter(t, value);
    run.script().type(t + 200, "a");  // "DONE!" need not wait its second
    run.click(t + 600, kOptionsGallery);
    run.keep(t + 1100, "gallery");
    run.atFrame(t + 1100, [&] { picture = pixelsOf(roster[1].picture); });
    run.escape(t + 1200);
    run.escape(t + 1600);
    run.escape(t + 2000);
    EXPECT_EQ(run.run(), 0);
    ASSERT_EQ(settings.rosterSize, 1);
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kCardPictureWidth * kCardPictureHeight));
    EXPECT_EQ(std::count(picture.begin(), picture.end(), kBlack), static_cast<std::ptrdiff_t>(picture.size()))
        << "the card picture holds more than black";
    EXPECT_EQ(test::countLit(run.page("gallery").data(), 160, 200, 279, 379), 0);
}

// ---------------------------------------------------------------- a thousand wrestlers

std::vector<Wrestler> thousandWrestlers() {
    std::vector<Wrestler> all;
    std::mt19937 random(1000);
    for (int i = 1; i <= kMaxRosterSize; ++i) {
        Wrestler w;
        char picture[16];
        std::snprintf(picture, sizeof picture, "w%02d.bmp", (i - 1) % 53 + 1);
        w.pictureFile = picture;
        w.name = "Wrestler " + std::to_string(i);
        w.rank = i;
        w.fightsFought = static_cast<std::int32_t>(50 + random() % 150);
        w.fightsWon = w.fightsFought / 2;
        w.weight = static_cast<std::int32_t>(180 + random() % 200);
        w.heightFeet = 5 + static_cast<std::int32_t>(random() % 3);
        w.heightInches = static_cast<std::int32_t>(random() % 12);
        w.biceps = static_cast<std::int32_t>(14 + random() % 14);
        all.push_back(w);
    }
    return all;
}

TEST(ThousandWrestlers, MatchGalleryAndARefusedThousandAndFirst) {
    test::GameFolder folder;
    folder.copyShipped();
    folder.write(kRosterFile, encodeRoster(thousandWrestlers()));
    folder.write(kSettingsFile, "1,0,1000,0,1,2\r\n");
    const std::string rosterBefore = folder.read(kRosterFile);
    const std::string settingsBefore = folder.read(kSettingsFile);
    const std::vector<Look> closing = closingLineLooks();
    const std::vector<Look> looks = looksOf({
        {80, 170, "No of wrestlers : 1000"},
        {300, 200, "Wrestler 1000"},
        {100, 120, "Roster Is Full!"},
    });

    ProgramRun run;
    std::set<std::pair<int, int>> counts;
    run.click(300, kMenuSinglePlayer);  // player 1 begins
    for (int round = 0; round < 4; ++round) {
        const double t = 700 + 900 * round;
        run.click(t, statLine(1, round + 1));
        run.script().type(t + 300, "a");
        run.atFrame(t + 600, [&] { counts.insert({match.cardsLeft1, match.cardsLeft2}); });
    }
    run.escape(4500);
    run.click(4900, kMenuOptions);
    run.click(5300, kOptionsGallery);
    run.script().moveTo(5500, 600, 20);
    run.keep(5900, "gallery");
    run.click(6000, kGalleryLeftArrow);  // round to the last wrestler
    run.script().moveTo(6100, 600, 20);
    run.keep(6500, "last");
    run.click(6600, kGalleryBack);
    run.click(7000, kOptionsAddWrestler);
    run.keep(7300, "add");
    run.script().type(7400, "Extra");  // too late: the form has already said no
    run.escape(9700);
    run.click(10100, kMenuQuit);
    EXPECT_EQ(run.run(), 0);
    expectOrderlyEnd(run, closing);

    EXPECT_GE(counts.size(), 2u) << "no card changed hands";
    for (const auto& [left1, left2] : counts) EXPECT_EQ(left1 + left2, 1000);
    EXPECT_TRUE(looks[0].on(run.page("gallery")));
    EXPECT_TRUE(looks[1].on(run.page("last")));
    EXPECT_TRUE(looks[2].on(run.page("add")));
    EXPECT_EQ(settings.rosterSize, 1000);
    EXPECT_EQ(folder.read(kRosterFile), rosterBefore);
    EXPECT_EQ(folder.read(kSettingsFile), settingsBefore);
}

// ---------------------------------------------------------------- a folder that will not take a
// write

enum class Operation { deleteWrestler, restoreDefaults, addWrestler, changeOptions };

enum class Blocker {
    failingWrites,     // every write fails from just before the operation (a full disk)
    readOnlyFolder,    // data/ without write permission, tried as a user without privileges
    temporaryBlocked,  // the temporary file of the first file written cannot be made
};

struct UnwritableCase {
    const char* name;
    Operation operation;
    Blocker blocker;
};

void PrintTo(const UnwritableCase& c, std::ostream* out) {
    *out << c.name;
}

class Unwritable : public ::testing::TestWithParam<UnwritableCase> {};

// The player's steps of each operation, from the main menu back to it.
void driveOperation(ProgramRun& run, Operation operation, double blockAt) {
    run.click(300, kMenuOptions);
    switch (operation) {
        case Operation::deleteWrestler:
        case Operation::restoreDefaults:
            run.click(700, kOptionsGallery);
            if (operation == Operation::deleteWrestler)
                run.click(1300, kGalleryDelete);
            else
                run.click(1300, kGalleryRestore);
            run.script().moveTo(1400, 600, 20);
            run.keep(4000, "gallery after");
            run.escape(4200);
            run.escape(4700);
            run.escape(6500);
            break;
        case Operation::addWrestler: {
            run.click(700, kOptionsAddWrestler);
            double t = 1000;
            for (const char* value : {"Tess Quill", "54", "10", "5", "200", "6'1", "20"}) t = run.enter(t, value);
            run.enter(std::max(t, blockAt + 100), "w07.bmp");
            run.escape(6000);
            run.escape(8000);
            break;
        }
        case Operation::changeOptions:
            run.click(700, kOptionsAlwaysStartFirst);
            run.click(900, kOptionsCheater);
            run.click(1000, kOptionsTimeToWait);
            run.click(1100, kOptionsFullscreen);
            run.click(1300, kOptionsBack);  // the settings are written
            run.escape(3200);
            break;
    }
}

// The roster as it stands before the operation: restoring must have something to restore,
// so for it the player has lost wrestler 1.
std::vector<Wrestler> startingRoster(const test::GameFolder& folder, Operation operation) {
    std::vector<Wrestler> start = shippedRoster();
    folder.copyShipped();
    if (operation == Operation::restoreDefaults) {
        start.erase(start.begin());
        folder.write(kRosterFile, encodeRoster(start));
        folder.write(kSettingsFile, "0,0,52,0,3,2\r\n");
    }
    return start;
}

// Nothing changes, in memory or on disk, and the player is told so and never told otherwise.
// A read-only folder is tried as a user without privileges (root writes into it anyway).
TEST_P(Unwritable, OperationChangesNothingAndSaysSo) {
    const UnwritableCase& c = GetParam();
    test::GameFolder folder;
    const std::vector<Wrestler> start = startingRoster(folder, c.operation);
    const std::string rosterBefore = folder.read(kRosterFile);
    const std::string settingsBefore = folder.read(kSettingsFile);
    const bool rosterOperation = c.operation != Operation::changeOptions;
    const fs::path data = folder.path() / "data";
    test::asUnprivileged(folder, [&] {
        // The temporary file's name is this process's own.
        if (c.blocker == Blocker::temporaryBlocked)
            fs::create_directory(data / temporaryName(rosterOperation ? "kelta_boskan_card.dat" : "options.ini"));
        const std::vector<Look> closing = closingLineLooks();
        const std::vector<Look> looks = looksOf({
            {30, 25, "Could Not Save Roster!", Font::builtin},
            {100, 120, "Could Not Save Wrestler!"},
            {200, 436, "Could Not Save Settings!"},
            {252, 100, "DONE!"},
            {80, 170, "No of wrestlers : " + std::to_string(start.size())},
        });
        const double blockAt = 1200;
        ProgramRun run;
        if (c.blocker == Blocker::failingWrites) run.script().at(blockAt, [](InputState&) { failNextWrites(1000); });
        if (c.blocker == Blocker::readOnlyFolder) {
            fs::permissions(data, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        }
        const int failed = run.watch(looks[c.operation == Operation::addWrestler ? 1 : rosterOperation ? 0 : 2]);
        const int done = run.watch(looks[3]);
        driveOperation(run, c.operation, blockAt);
        EXPECT_EQ(run.run(), 0);
        expectOrderlyEnd(run, closing);

        EXPECT_GT(run.seen(failed), 0) << "the player was not told that it failed";
        EXPECT_EQ(run.seen(done), 0) << "\"DONE!\" for a wrestler that was not saved";
        EXPECT_EQ(folder.read(kRosterFile), rosterBefore);
        EXPECT_EQ(folder.read(kSettingsFile), settingsBefore);
        expectRosterInMemory(start);
        if (rosterOperation && c.operation != Operation::addWrestler) {
            EXPECT_TRUE(looks[4].on(run.page("gallery after")));
        }
        EXPECT_EQ(liveImageCount(), aliveGlyphs());
        // A failed write leaves no temporary file behind (the blocking folders are ours).
        for (const auto& entry : fs::directory_iterator(data)) {
            if (entry.is_directory()) continue;
            EXPECT_NE(entry.path().extension(), ".new") << entry.path();
        }
    });
}

// The roster file takes the change but the settings file cannot follow: the change is made,
// the player is told it worked (never "Could Not Save"), and the next start reads the new
// roster from the roster file whatever the stale settings file says.
class SettingsFileBlocked : public ::testing::TestWithParam<Operation> {};

TEST_P(SettingsFileBlocked, RosterChangeIsMadeAndSaidToBeMade) {
    const Operation operation = GetParam();
    test::GameFolder folder;
    const std::vector<Wrestler> start = startingRoster(folder, operation);
    const std::string settingsBefore = folder.read(kSettingsFile);
    fs::create_directory(folder.path() / "data" / temporaryName("options.ini"));
    const std::size_t expectedSize = operation == Operation::deleteWrestler ? start.size() - 1
                                     : operation == Operation::addWrestler
                                         ? start.size() + 1
                                         : static_cast<std::size_t>(kShippedRosterSize);
    const std::vector<Look> looks = looksOf({
        {30, 25, "Could Not Save Roster!", Font::builtin},
        {100, 120, "Could Not Save Wrestler!"},
        {252, 100, "DONE!"},
        {80, 170, "No of wrestlers : " + std::to_string(expectedSize)},
    });
    {
        ProgramRun run;
        const int roster = run.watch(looks[0]);
        const int wrestler = run.watch(looks[1]);
        const int done = run.watch(looks[2]);
        driveOperation(run, operation, 1200);
        EXPECT_EQ(run.run(), 0);

        EXPECT_EQ(run.seen(roster) + run.seen(wrestler), 0) << "a change that was made called a failure";
        if (operation == Operation::addWrestler)
            EXPECT_GT(run.seen(done), 0);
        else
            EXPECT_TRUE(looks[3].on(run.page("gallery after")));
    }
    EXPECT_EQ(folder.read(kSettingsFile), settingsBefore);  // stale, and harmless
    const std::vector<Wrestler> onDisk = parseRoster(folder.read(kRosterFile));
    EXPECT_EQ(onDisk.size(), expectedSize);

    // The next start: the roster file decides, and the settings file is brought up to date.
    fs::remove(folder.path() / "data" / temporaryName("options.ini"));
    test::startHeadlessGame();
    expectRosterInMemory(onDisk);
    EXPECT_EQ(decodeSettings(folder.read(kSettingsFile)).rosterSize, static_cast<std::int32_t>(expectedSize));
}

INSTANTIATE_TEST_SUITE_P(RosterOperations, SettingsFileBlocked,
                         ::testing::Values(Operation::deleteWrestler, Operation::restoreDefaults,
                                           Operation::addWrestler),
                         [](const auto& param) {
                             return std::string(param.param == Operation::deleteWrestler ? "Delete"
                                                : param.param == Operation::addWrestler  ? "Add"
                                                                                         : "Restore");
                         });

// The settings screen left while the settings cannot be saved: afterwards memory (and the
// window mode) must be what the file holds, as they are whenever the screen has been left.
TEST(UnsavedOptions, MemoryAndWindowModeGoBackToWhatTheFileHolds) {
    test::GameFolder folder;
    folder.copyShipped();
    const std::string settingsBefore = folder.read(kSettingsFile);
    ProgramRun run;
    Settings afterLeaving;
    bool fullscreenAfterLeaving = true;
    run.click(300, kMenuOptions);
    run.click(700, kOptionsAlwaysStartFirst);
    run.click(900, kOptionsCheater);
    run.click(1000, kOptionsTimeToWait);
    run.click(1100, kOptionsFullscreen);
    run.script().at(1200, [](InputState&) { failNextWrites(1000); });
    run.click(1300, kOptionsBack);  // the settings cannot be written
    run.atFrame(3000, [&] {
        afterLeaving = settings;
        fullscreenAfterLeaving = run.script().fullscreen();
    });
    run.escape(3200);
    EXPECT_EQ(run.run(), 0);
    ASSERT_EQ(folder.read(kSettingsFile), settingsBefore);
    ItemReader reader(settingsBefore);
    EXPECT_EQ(afterLeaving.alwaysStartFirst, reader.readIntItem());
    const std::int32_t fullscreenOnDisk = reader.readIntItem();
    EXPECT_EQ(afterLeaving.fullscreen, fullscreenOnDisk);
    EXPECT_EQ(afterLeaving.rosterSize, reader.readIntItem());
    EXPECT_EQ(afterLeaving.cheaterMode, reader.readIntItem());
    EXPECT_EQ(afterLeaving.turnDelay, reader.readIntItem());
    EXPECT_EQ(fullscreenAfterLeaving, fullscreenOnDisk == 1);
}

std::vector<UnwritableCase> unwritableCases() {
    return {
        {"DeleteFailingWrites", Operation::deleteWrestler, Blocker::failingWrites},
        {"DeleteReadOnlyFolder", Operation::deleteWrestler, Blocker::readOnlyFolder},
        {"DeleteTemporaryBlocked", Operation::deleteWrestler, Blocker::temporaryBlocked},
        {"RestoreFailingWrites", Operation::restoreDefaults, Blocker::failingWrites},
        {"RestoreReadOnlyFolder", Operation::restoreDefaults, Blocker::readOnlyFolder},
        {"RestoreTemporaryBlocked", Operation::restoreDefaults, Blocker::temporaryBlocked},
        {"AddFailingWrites", Operation::addWrestler, Blocker::failingWrites},
        {"AddReadOnlyFolder", Operation::addWrestler, Blocker::readOnlyFolder},
        {"AddTemporaryBlocked", Operation::addWrestler, Blocker::temporaryBlocked},
        {"OptionsFailingWrites", Operation::changeOptions, Blocker::failingWrites},
        {"OptionsReadOnlyFolder", Operation::changeOptions, Blocker::readOnlyFolder},
        {"OptionsTemporaryBlocked", Operation::changeOptions, Blocker::temporaryBlocked},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, Unwritable, ::testing::ValuesIn(unwritableCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- a disk that fills up mid-write

// A real short write (the file size limit stands in for a full disk), in a child process so
// that the limit goes with it: every roster change fails whole.
TEST(DiskFull, RosterWritesCutShortChangeNothing) {
    test::GameFolder folder;
    folder.copyShipped();
    // Something for restore to do: wrestler 1 is gone.
    std::vector<Wrestler> start = shippedRoster();
    start.erase(start.begin());
    folder.write(kRosterFile, encodeRoster(start));
    folder.write(kSettingsFile, "0,0,52,0,3\r\n");
    const std::string rosterBefore = folder.read(kRosterFile);
    const std::string settingsBefore = folder.read(kSettingsFile);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        test::startHeadlessGame();
        const int liveBefore = liveImageCount();
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(rosterBefore.size() / 2);
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        const Wrestler second = roster[2];
        if (test::deleteWrestlerNamed(second.name, second.rank) != RosterChange::writeFailed) code |= 1;
        if (restoreDefaults() != RosterChange::writeFailed) code |= 2;
        if (appendWrestler({"w01.bmp", "Tess Quill", 54, 10, 5, 200, "6'1", 20}) != RosterChange::writeFailed)
            code |= 4;
        if (settings.rosterSize != 52) code |= 8;
        for (std::size_t i = 0; i < start.size(); ++i)
            if (!sameRecord(roster[i + 1], start[i])) code |= 16;
        if (liveImageCount() != liveBefore) code |= 32;
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not end by itself";
    const int code = WEXITSTATUS(status);
    EXPECT_EQ(code & 7, 0) << "a change claimed success (1 delete, 2 restore, 4 add): " << code;
    EXPECT_EQ(code & 8, 0) << "rosterSize changed";
    EXPECT_EQ(code & 16, 0) << "the roster in memory changed";
    EXPECT_EQ(code & 32, 0) << "images were lost or leaked";
    EXPECT_EQ(folder.read(kRosterFile), rosterBefore);
    EXPECT_EQ(folder.read(kSettingsFile), settingsBefore);
    EXPECT_EQ(leftoverTemporaries(folder), "");
}

// ---------------------------------------------------------------- killed in the middle of a write

// A child rewrites the roster through the game's own operations, over and over (delete
// wrestler 1, add him back at the end, delete him again ...), and is killed at a random
// moment. The roster file is always one whole roster the game wrote, and the next start
// finds that whole roster, whatever the settings file was left saying.
TEST(KilledMidWrite, RosterFileIsAlwaysTheOldOrTheNewRoster) {
    const std::vector<Wrestler> shipped = shippedRoster();
    test::GameFolder folder;
    folder.copyShipped();
    const std::string rosterA = folder.read(kRosterFile);
    const std::string settingsA = folder.read(kSettingsFile);
    std::vector<Wrestler> without(shipped.begin() + 1, shipped.end());
    std::vector<Wrestler> movedToEnd = without;
    movedToEnd.push_back(shipped[0]);
    const std::string rosterB = encodeRoster(without);
    const std::string rosterC = encodeRoster(movedToEnd);
    const std::string settingsB = "0,0,52,0,3,2\r\n";

    std::mt19937 random(2024);
    std::map<std::string, int> states;
    constexpr int kKills = 20;
    for (int attempt = 0; attempt < kKills; ++attempt) {
        folder.write(kRosterFile, rosterA);
        folder.write(kSettingsFile, settingsA);
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(progress[0]);
            test::startHeadlessGame();
            const Wrestler x = roster[1];
            const char one = 'r';
            // A byte just before each rewrite, so that the parent can aim at the writes.
            for (;;) {
                if (write(progress[1], &one, 1) != 1) _exit(3);
                test::deleteWrestlerNamed(x.name, x.rank);
                if (write(progress[1], &one, 1) != 1) _exit(3);
                appendWrestler({x.pictureFile, x.name, x.rank, x.fightsFought, x.fightsWon, x.weight,
                                heightText(x.heightFeet, x.heightInches), x.biceps});
            }
        }
        close(progress[1]);
        const int rewritesBegun = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < rewritesBegun; ++i) {
            char got = 0;
            ASSERT_EQ(read(progress[0], &got, 1), 1);
        }
        // Both files are written within the first milliseconds of a rewrite.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
        kill(child, SIGKILL);
        close(progress[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended by itself, status " << status;

        const std::string r = folder.read(kRosterFile);
        const std::string s = folder.read(kSettingsFile);
        const char* state = r == rosterA ? "A" : r == rosterB ? "B" : r == rosterC ? "C" : nullptr;
        ASSERT_NE(state, nullptr) << "kill " << attempt << ": the roster file (" << r.size()
                                  << " bytes) is none of the rosters the game wrote";
        ASSERT_TRUE(s == settingsA || s == settingsB) << "kill " << attempt << ": settings \"" << s << "\"";
        ++states[std::string(state) + (s == settingsA ? "53" : "52")];

        // The next start finds exactly the roster of that file: every wrestler, no blank one,
        // whichever count the settings file was left with.
        test::startHeadlessGame();
        const std::vector<Wrestler>& expected = r == rosterA ? shipped : r == rosterB ? without : movedToEnd;
        expectRosterInMemory(expected);
        EXPECT_EQ(leftoverTemporaries(folder), "") << "kill " << attempt;
        for (std::int32_t i = 1; i <= settings.rosterSize; ++i) {
            EXPECT_FALSE(roster[static_cast<std::size_t>(i)].name.empty())
                << "kill " << attempt << ": a blank wrestler at entry " << i;
        }
        if (HasFatalFailure()) return;
    }
    std::string seen;
    for (const auto& [state, n] : states) seen += state + ":" + std::to_string(n) + " ";
    RecordProperty("states", seen);
    std::printf("roster/settings states after %d kills: %s\n", kKills, seen.c_str());
    EXPECT_GE(states.size(), 2u) << "the kills all fell at the same point: " << seen;
}

}  // namespace
}  // namespace kb
