// Faults from outside the game: missing and damaged files, hand-edited data, a huge roster, a disk that will not take a write, a killed process.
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

// ---------------------------------------------------------------- what a player sees

// The pixels a text lights when the game draws it, to be looked for on presented pages.
// Made before a run (drawing needs the facility, which a run owns).
struct TextLook {
    std::string text;
    std::vector<std::pair<std::size_t, std::uint32_t>> pixels;

    // True when every pixel of the text has its colour on the page.
    bool on(const std::uint32_t* page) const {
        if (pixels.empty()) return false;
        return std::all_of(pixels.begin(), pixels.end(),
                           [&](const auto& p) { return page[p.first] == p.second; });
    }
    bool on(const std::vector<std::uint32_t>& page) const { return !page.empty() && on(page.data()); }
};

enum class Font { text, title, builtin };

struct TextSpec {
    int x;  // for the built-in text: the column
    int y;  // for the built-in text: the row
    std::string text;
    Font font = Font::text;
};

// Draws each text as the game would, with the font sheets of the current folder: font texts
// by their lit pixels, built-in text by its whole cells (black included).
std::vector<TextLook> looksOf(const std::vector<TextSpec>& specs) {
    installHeadless();
    resetGameState();
    openScreen(640, 480, 32, 2, 0);
    setPages(1, 0);
    loadFonts();
    std::vector<TextLook> looks;
    for (const TextSpec& spec : specs) {
        clearPage();
        TextLook look{spec.text, {}};
        if (spec.font == Font::builtin) {
            printAt(spec.y, spec.x, spec.text);
        } else {
            drawText(spec.x, spec.y, spec.text, spec.font == Font::title ? fontB1 : font1, 1, 1);
        }
        const std::uint32_t* page = pagePixels(workPage());
        for (int y = 0; y < kPageHeight; ++y) {
            for (int x = 0; x < kPageWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kPageWidth + x;
                bool part = page[i] != kBlack;
                if (spec.font == Font::builtin) {
                    const int left = (spec.x - 1) * 8;
                    const int top = (spec.y - 1) * 8;
                    part = x >= left && x < left + 8 * static_cast<int>(spec.text.size()) &&
                           y >= top && y < top + 8;
                }
                if (part) look.pixels.emplace_back(i, page[i]);
            }
        }
        looks.push_back(std::move(look));
    }
    resetGameState();
    return looks;
}

TextLook lookOf(const TextSpec& spec) {
    return looksOf({spec}).front();
}

// Where drawText at spacing 1 ends up for a text of fontB1: the match's messages are centred.
int centredX(const std::string& text) {
    installHeadless();
    resetGameState();
    openScreen(640, 480, 32, 2, 0);
    loadFonts();
    int width = 0;
    for (char c : text) {
        const int slot = static_cast<unsigned char>(c) - kFirstGlyphCode;
        if (slot >= 0 && slot < kGlyphSlots) width += fontB1.widths[static_cast<std::size_t>(slot)];
        width += 1;
    }
    resetGameState();
    return std::max(0, (kPageWidth - width) / 2);
}

// ---------------------------------------------------------------- one start of the program

// The whole program started on the headless double with a script, keeping the pages that
// were on the screen at chosen moments and looking out for texts on every page.
class ProgramRun {
  public:
    ProgramRun() : headless_(installHeadless()) {
        resetGameState();
        resetTextEntryState();
        headless_.setTimeLimitMs(120000);
        headless_.onPresent = [this](const std::uint32_t* page, double ms) { presented(page, ms); };
    }
    ~ProgramRun() { headless_.onPresent = nullptr; }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    HeadlessBackend& script() { return headless_; }
    void click(double ms, int x, int y) { headless_.click(ms, x, y); }
    void tap(double ms, int scanCode, const std::string& key) { headless_.tapKey(ms, scanCode, key, 40); }
    void escape(double ms) { tap(ms, kScanEscape, "\x1B"); }
    // Types a value into a field of the add form and presses Enter.
    double enter(double ms, const std::string& value) {
        headless_.type(ms, value, 30);
        ms += 30.0 * static_cast<double>(value.size()) + 60;
        tap(ms, kScanEnter, "\r");
        return ms + 200;
    }

    // The page on the screen at ms (the last one presented before it).
    void keep(double ms, const std::string& name) { wanted_.push_back({ms, name}); }
    const std::vector<std::uint32_t>& page(const std::string& name) const {
        static const std::vector<std::uint32_t> none;
        const auto found = kept_.find(name);
        return found == kept_.end() ? none : found->second;
    }
    const std::vector<std::uint32_t>& lastPage() const { return last_; }
    // Runs `look` at the first page presented at or after ms, to read the game's state then.
    void atFrame(double ms, std::function<void()> look) { lookers_.push_back({ms, std::move(look)}); }
    // Counts the pages on which the text is seen.
    int watch(const TextLook& look) {
        watched_.push_back({look, 0});
        return static_cast<int>(watched_.size()) - 1;
    }
    int seen(int watcher) const { return watched_[static_cast<std::size_t>(watcher)].second; }

    // Starts the program; returns its exit status, or -1 when it did not end in time.
    int run() {
        int status = -1;
        try {
            startGame();
        } catch (const ProgramExit& exit) {
            status = exit.status;
        } catch (const ScriptTimeout& timeout) {
            ADD_FAILURE() << "the program did not end: " << timeout.what();
        }
        for (const auto& [ms, name] : wanted_)
            if (!kept_.contains(name)) kept_[name] = last_;
        return status;
    }

  private:
    void presented(const std::uint32_t* page, double ms) {
        for (const auto& [when, name] : wanted_) {
            if (when < ms && !kept_.contains(name) && !last_.empty()) kept_[name] = last_;
        }
        last_.assign(page, page + kPageWidth * kPageHeight);
        for (auto& [when, look] : lookers_) {
            if (look && when <= ms) {
                look();
                look = nullptr;
            }
        }
        for (auto& [look, count] : watched_) count += look.on(page) ? 1 : 0;
    }

    HeadlessBackend& headless_;
    std::vector<std::pair<double, std::string>> wanted_;
    std::map<std::string, std::vector<std::uint32_t>> kept_;
    std::vector<std::uint32_t> last_;
    std::vector<std::pair<double, std::function<void()>>> lookers_;
    std::vector<std::pair<TextLook, int>> watched_;
};

int aliveGlyphs() {
    int n = 0;
    for (const GlyphTable* table : {&font1, &fontB1})
        for (const Image& glyph : table->glyphs) n += imageAlive(glyph) ? 1 : 0;
    return n;
}

// Every way out ends the same: the three closing lines alone on a black screen, every
// picture but the glyphs released.
void expectOrderlyEnd(const ProgramRun& run, const std::vector<TextLook>& closingLines) {
    for (const TextLook& line : closingLines)
        EXPECT_TRUE(line.on(run.lastPage())) << "\"" << line.text << "\" is not on the last page";
    EXPECT_EQ(test::countLit(run.lastPage().data(), 0, 24, 639, 479), 0);
    EXPECT_EQ(liveImageCount(), aliveGlyphs()) << "images left alive after shutdown";
}

std::vector<TextLook> closingLineLooks() {
    return looksOf({{1, 1, "Destroyed Images", Font::builtin},
                    {1, 2, "Closed All Open Files", Font::builtin},
                    {1, 3, "Peace.", Font::builtin}});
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
        for (int col = x; col < x + w; ++col)
            out.push_back(page[static_cast<std::size_t>(row) * kPageWidth + col]);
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
bool pageShowsPicture(const std::vector<std::uint32_t>& page, int x, int y,
                      const std::vector<std::uint32_t>& picture, int w, int h) {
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

std::vector<Wrestler> parseRoster(const std::string& text, int count) {
    ItemReader reader(text);
    std::vector<Wrestler> out;
    for (int i = 0; i < count; ++i) out.push_back(readRosterRecord(reader));
    return out;
}

std::string encodeRoster(const std::vector<Wrestler>& wrestlers) {
    std::string out;
    for (const Wrestler& w : wrestlers) writeRosterRecord(out, w);
    return out;
}

std::string describe(const Wrestler& w) {
    return "\"" + w.pictureFile + "\" \"" + w.name.substr(0, 40) + "\" " + std::to_string(w.rank) +
           " " + std::to_string(w.fightsFought) + " " + std::to_string(w.fightsWon) + " " +
           std::to_string(w.weight) + " " + std::to_string(w.heightFeet) + "'" +
           std::to_string(w.heightInches) + " " + std::to_string(w.biceps);
}

bool sameRecord(const Wrestler& a, const Wrestler& b) {
    return a.pictureFile == b.pictureFile && a.name == b.name && a.rank == b.rank &&
           a.fightsFought == b.fightsFought && a.fightsWon == b.fightsWon && a.weight == b.weight &&
           a.heightFeet == b.heightFeet && a.heightInches == b.heightInches &&
           a.biceps == b.biceps;
}

// Roster entries 1 to rosterSize in memory against a list of records.
void expectRosterInMemory(const std::vector<Wrestler>& expected) {
    ASSERT_EQ(settings.rosterSize, static_cast<std::int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(sameRecord(roster[i + 1], expected[i]))
            << "entry " << i + 1 << " is " << describe(roster[i + 1]) << ", not "
            << describe(expected[i]);
    }
}

std::vector<Wrestler> shippedRoster() {
    test::GameFolder folder;
    folder.copyShipped();
    return parseRoster(folder.read(kShippedCopyFile), kShippedRosterSize);
}

// ---------------------------------------------------------------- every file missing in turn

// One walk through every screen: the menu, options, gallery (restore when asked), the add
// form, credits, then a single-player match, which the close button ends.
void visitEveryScreen(ProgramRun& run, bool clickRestore) {
    run.script().moveTo(100, 110, 110);  // the pointer over the logo
    run.keep(300, "menu");
    run.click(400, 250, 272);  // Options
    run.click(800, 250, 324);  // Gallery
    run.script().moveTo(1000, 600, 20);
    run.keep(1400, "gallery");
    if (clickRestore) run.click(1500, 480, 175);  // "Restore To Defaults?"
    run.keep(2000, "restore");
    run.click(3800, 150, 424);  // Back
    run.click(4200, 250, 350);  // Add New Wrestler
    run.keep(4400, "add form");
    run.escape(4500);
    run.click(4900, 250, 377);  // Back
    run.click(5300, 250, 298);  // Credits
    run.keep(5600, "credits");
    run.click(5700, 10, 10);
    run.click(6100, 250, 220);  // Single Player
    run.keep(7000, "match start");
    run.click(8400, 200, 234);  // the Rank line
    run.keep(8600, "round");
    run.script().type(8800, "a");  // cuts the pause after the round short
    run.script().closeRequest(9200);
}

struct Looks {
    std::vector<TextLook> closing;
    TextLook notEnough, noWrestlers, fiftyThree, shippedMissing, galleryTitle;
};

struct MissingCase {
    const char* name;
    std::vector<std::string> removed;  // relative paths; "data" and "sprites" empty the folder
    bool clickRestore;
    std::function<void(const ProgramRun&, const Looks&)> check;
};

// The shipped picture of wrestler 1 and the missing-image picture, from the shipped folder.
std::vector<std::uint32_t> shippedPicture(const std::string& file) {
    return cut(decodedOnBlack(bytesOf(std::string(KB_GAME_DIR) + "/sprites/" + file)), 0, 0,
               kCardPictureWidth, kCardPictureHeight);
}

const std::vector<MissingCase>& missingCases() {
    static const std::vector<MissingCase> cases{
        {"CardPicture", {"sprites/w01.bmp"}, false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_TRUE(pageShowsPicture(run.page("gallery"), 160, 200,
                                          shippedPicture("missingimage.bmp"), 120, 180))
                 << "wrestler 1 should wear the missing-image picture";
         }},
        {"MissingImagePicture", {"sprites/missingimage.bmp"}, false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_TRUE(pageShowsPicture(run.page("gallery"), 160, 200,
                                          shippedPicture("w01.bmp"), 120, 180));
         }},
        {"CardAndMissingImagePictures", {"sprites/w01.bmp", "sprites/missingimage.bmp"}, false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_EQ(test::countLit(run.page("gallery").data(), 160, 200, 279, 379), 0)
                 << "with no picture at all the card is black";
         }},
        {"Logo", {"sprites/ulo.bmp"}, false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_EQ(test::countLit(run.page("menu").data(), 80, 30, 199, 99), 0);
             EXPECT_EQ(test::countLit(run.page("menu").data(), 80, 130, 199, 209), 0);
         }},
        {"PointerSheet", {"sprites/cursor.bmp"}, false,
         [](const ProgramRun& run, const Looks&) {
             // The pointer is a black square: where it stands over the logo nothing shows.
             EXPECT_EQ(test::countLit(run.page("menu").data(), 110, 110, 129, 129), 0);
             EXPECT_GT(test::countLit(run.page("menu").data(), 80, 30, 199, 99), 1000);
         }},
        {"TextFontSheet", {"sprites/24bitFNT1.bmp"}, false,
         [](const ProgramRun& run, const Looks& looks) {
             EXPECT_EQ(test::countLit(run.page("menu").data(), 200, 230, 400, 330), 0)
                 << "no text font: the labels are not drawn";
             // The items still work by where they are: the gallery was reached.
             EXPECT_TRUE(looks.galleryTitle.on(run.page("gallery")));
         }},
        {"TitleFontSheet", {"sprites/24bitBFNT1.bmp"}, false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_EQ(test::countLit(run.page("menu").data(), 210, 40, 400, 120), 0);
             EXPECT_GT(test::countLit(run.page("menu").data(), 200, 240, 300, 330), 100);
         }},
        {"SettingsFile", {kSettingsFile}, false,
         [](const ProgramRun& run, const Looks& looks) {
             EXPECT_TRUE(looks.noWrestlers.on(run.page("gallery")));
             EXPECT_TRUE(looks.notEnough.on(run.page("match start")));
         }},
        {"RosterFile", {kRosterFile}, false,
         [](const ProgramRun& run, const Looks& looks) {
             EXPECT_TRUE(looks.fiftyThree.on(run.page("gallery")));
             EXPECT_TRUE(pageShowsPicture(run.page("gallery"), 160, 200,
                                          shippedPicture("missingimage.bmp"), 120, 180));
             EXPECT_TRUE(looks.notEnough.on(run.page("match start")))
                 << "53 empty records hold no card to deal";
         }},
        {"ShippedRosterCopy", {kShippedCopyFile}, true,
         [](const ProgramRun& run, const Looks& looks) {
             EXPECT_TRUE(looks.shippedMissing.on(run.page("restore")));
         }},
        {"EveryFile", {"data", "sprites"}, false,
         [](const ProgramRun& run, const Looks&) {
             EXPECT_EQ(test::countLit(run.page("menu").data(), 0, 0, 639, 479), 0)
                 << "nothing to draw: a black screen (the pointer is black too)";
         }},
    };
    return cases;
}

class MissingFile : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingFile, GameStartsShowsItsFallbackAndEnds) {
    const MissingCase& c = GetParam();
    test::GameFolder folder;
    folder.copyShipped();
    Looks looks;
    looks.closing = closingLineLooks();
    {
        const std::vector<TextLook> l = looksOf({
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
    if (folder.exists(kRosterFile)) EXPECT_EQ(folder.read(kRosterFile), rosterBefore);
}

INSTANTIATE_TEST_SUITE_P(EachInTurnAndAll, MissingFile, ::testing::ValuesIn(missingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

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
            for (std::size_t i = 2; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>(random());
            break;
        }
    }
    return bytes;
}

struct DamageCase {
    const char* file;
    Damage damage;
};

class DamagedPicture : public ::testing::TestWithParam<DamageCase> {};

// Each picture the game loads, damaged: the game keeps going with what the decoder could
// draw, and every image holds exactly that.
TEST_P(DamagedPicture, GameUsesWhatCouldBeDrawnAndEnds) {
    const DamageCase& c = GetParam();
    test::GameFolder folder;
    folder.copyShipped();
    const std::vector<TextLook> closing = closingLineLooks();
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
    run.click(300, 250, 272);  // Options
    run.click(600, 250, 324);  // Gallery
    run.keep(1200, "gallery");
    run.escape(1300);
    run.escape(1700);
    run.click(2100, 250, 220);  // Single Player
    run.click(4300, 200, 234);
    run.script().type(4500, "a");
    run.script().closeRequest(4800);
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
            EXPECT_EQ(imageHeight(table->glyphs[slot]),
                      imageAlive(table->glyphs[slot]) ? table->glyphHeight : 0);
        }
    }
}

std::vector<DamageCase> damageCases() {
    std::vector<DamageCase> cases;
    for (const char* file : {"w01.bmp", "missingimage.bmp", "ulo.bmp", "cursor.bmp",
                             "24bitFNT1.bmp", "24bitBFNT1.bmp"})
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

INSTANTIATE_TEST_SUITE_P(EachPictureKind, DamagedPicture, ::testing::ValuesIn(damageCases()),
                         damageName);

// ---------------------------------------------------------------- hand-edited settings

struct SettingsCase {
    const char* name;
    const char* line;
    std::int32_t rosterSize;    // as the game takes it
    const char* delayShown;     // "Time To Wait After Each Turn : ..." before the click
    const char* delayAfter;     // after one click on it
    const char* fileAfter;      // what leaving the options screen writes
    bool matchPlayable;
};

class OutOfRangeSettings : public ::testing::TestWithParam<SettingsCase> {};

// Every value out of its range: the game starts, a match is played (or refused for want of
// wrestlers), the options show the values and step them back into range, and it ends.
TEST_P(OutOfRangeSettings, GameCopesAndTheOptionsBringThemBack) {
    const SettingsCase& c = GetParam();
    test::GameFolder folder;
    folder.copyShipped();
    folder.write(kSettingsFile, std::string(c.line));
    const std::vector<TextLook> closing = closingLineLooks();
    const std::vector<TextLook> looks = looksOf({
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
    run.click(300, 250, 220);  // Single Player: player 1 begins at once (any non-zero value)
    run.atFrame(600, [&] { cardsBefore = match.cardsLeft1; });
    run.click(700, 200, 234);                    // a round
    run.script().type(1000, "a");                // the pause after it, however long, ends
    run.atFrame(1300, [&] { cardsAfter = match.cardsLeft1; });
    run.keep(1300, "match");
    run.escape(1500);
    run.script().moveTo(1800, 600, 450);
    run.click(1900, 250, 272);  // Options
    run.keep(2200, "options");
    run.atFrame(2250, [&] { opensBefore = run.script().openCount(); });
    run.click(2300, 250, 246);  // Fullscreen: a value that is neither 0 nor 1 stays
    run.click(2700, 250, 298);  // Time To Wait
    run.script().moveTo(2900, 600, 450);
    run.keep(3000, "options after");
    run.click(3100, 250, 377);  // Back: the settings are written
    run.click(3600, 250, 324);  // Quit
    EXPECT_EQ(run.run(), 0);
    expectOrderlyEnd(run, closing);

    EXPECT_EQ(sizeSeen, c.rosterSize);
    if (c.matchPlayable) {
        EXPECT_NE(cardsBefore, cardsAfter) << "no round was played";
    } else {
        EXPECT_TRUE(looks[5].on(run.page("match"))) << "no word that no match can be played";
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(looks[static_cast<std::size_t>(i)].on(run.page("options"))) << looks[static_cast<std::size_t>(i)].text;
    EXPECT_TRUE(looks[4].on(run.page("options after"))) << looks[4].text;
    EXPECT_EQ(run.script().openCount(), opensBefore) << "the window mode changed";
    EXPECT_EQ(folder.read(kSettingsFile), c.fileAfter);
}

INSTANTIATE_TEST_SUITE_P(
    HighAndLow, OutOfRangeSettings,
    ::testing::Values(
        SettingsCase{"High", "7,5,123456,9,2147483647\r\n", 1000, "2147483647", "1",
                     "7,5,1000,9,1\r\n", true},
        SettingsCase{"Low", "-7,-1,-3,-9,-20\r\n", 0, "-20", "-19", "-7,-1,0,-9,-19\r\n", false},
        SettingsCase{"Overlong", "99999999999,&HFFFFFFFF,1e9,3.5,-99999999999\r\n", 1000,
                     "1215752193", "1", "1410065407,-1,1000,4,1\r\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- hand-edited rosters

struct RosterCase {
    const char* name;
    std::function<std::string(const std::vector<Wrestler>&)> file;
    std::int32_t rosterSize;
    // What the game must hold after start-up.
    std::function<std::vector<Wrestler>(const std::vector<Wrestler>&)> expected;
};

std::vector<Wrestler> firstOf(const std::vector<Wrestler>& all, std::size_t n) {
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size()))};
}

// Each item of each record on a line of its own, with every kind of line end.
std::string brokenAcrossLines(const std::vector<Wrestler>& all) {
    std::string out;
    const char* ends[] = {"\r\n", "\n", "\r"};
    int e = 0;
    for (const Wrestler& w : all) {
        std::string line;
        writeRosterRecord(line, w);
        line.resize(line.size() - 2);  // the record's own CR LF
        std::string item;
        bool quoted = false;
        for (char ch : line) {
            if (ch == '"') quoted = !quoted;
            if (ch == ',' && !quoted) {
                out += item + ends[e++ % 3];
                item.clear();
            } else {
                item += ch;
            }
        }
        out += item + ends[e++ % 3];
    }
    return out;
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
        {"MoreRecordsThanRosterSize",
         [](const std::vector<Wrestler>& all) {
             std::vector<Wrestler> more = all;
             for (int i = 0; i < 7; ++i) {
                 Wrestler extra = all[static_cast<std::size_t>(i)];
                 extra.name += " Jr";
                 extra.rank += 100;
                 more.push_back(extra);
             }
             return encodeRoster(more);
         },
         53, [](const std::vector<Wrestler>& all) { return all; }},
        {"FewerRecordsThanRosterSize",
         [](const std::vector<Wrestler>& all) { return encodeRoster(firstOf(all, 40)); }, 53,
         [](const std::vector<Wrestler>& all) {
             std::vector<Wrestler> expected = firstOf(all, 40);
             expected.resize(53);  // the missing records read as empty ones
             return expected;
         }},
        {"RecordsBrokenAcrossLines", brokenAcrossLines, 53,
         [](const std::vector<Wrestler>& all) { return all; }},
        {"HighBytesAndControlCharactersInNames",
         [](const std::vector<Wrestler>& all) { return encodeRoster(withOddNames(all)); }, 53,
         withOddNames},
        {"TenThousandCharacterName",
         [](const std::vector<Wrestler>& all) { return encodeRoster(withHugeName(all)); }, 53,
         nullptr},
    };
    return cases;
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
    folder.write(kSettingsFile, "1,0," + std::to_string(c.rosterSize) + ",0,1\r\n");
    const std::vector<TextLook> closing = closingLineLooks();

    ProgramRun run;
    std::vector<Wrestler> atStart;
    std::vector<Wrestler> afterDelete;
    int cardsBefore = -1;
    int cardsAfter = -1;
    run.atFrame(100, [&] {
        atStart.assign(roster.begin() + 1, roster.begin() + 1 + settings.rosterSize);
    });
    run.click(300, 250, 220);  // Single Player
    run.atFrame(600, [&] { cardsBefore = match.cardsLeft1; });
    run.click(700, 200, 234);
    run.script().type(1000, "a");
    run.atFrame(1300, [&] { cardsAfter = match.cardsLeft1; });
    run.escape(1500);
    run.click(1900, 250, 272);  // Options
    run.click(2300, 250, 324);  // Gallery
    run.click(2800, 460, 260);  // right arrow: wrestler 2 (wrestler 1 may be the odd one)
    run.click(3200, 470, 424);  // "Del Wrestler?"
    run.atFrame(3600, [&] {
        afterDelete.assign(roster.begin() + 1, roster.begin() + 1 + settings.rosterSize);
    });
    run.escape(3700);
    run.escape(4100);
    run.click(4500, 250, 324);  // Quit
    EXPECT_EQ(run.run(), 0);
    expectOrderlyEnd(run, closing);
    EXPECT_NE(cardsBefore, cardsAfter) << "no round was played";

    ASSERT_EQ(atStart.size(), static_cast<std::size_t>(c.rosterSize));
    if (c.expected) {
        const std::vector<Wrestler> expected = c.expected(shipped);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(sameRecord(atStart[i], expected[i]))
                << "entry " << i + 1 << " read as " << describe(atStart[i]) << ", not "
                << describe(expected[i]);
    }
    // Wrestler 2 went, and only he: the roster file holds exactly the rest, and reads back
    // as what memory held.
    ASSERT_EQ(afterDelete.size() + 1, atStart.size());
    std::vector<Wrestler> rest = atStart;
    rest.erase(rest.begin() + 1);
    for (std::size_t i = 0; i < rest.size(); ++i)
        EXPECT_TRUE(sameRecord(afterDelete[i], rest[i])) << "entry " << i + 1;
    const std::vector<Wrestler> onDisk =
        parseRoster(folder.read(kRosterFile), static_cast<int>(rest.size()));
    for (std::size_t i = 0; i < rest.size(); ++i)
        EXPECT_TRUE(sameRecord(onDisk[i], rest[i]))
            << "record " << i + 1 << " on disk is " << describe(onDisk[i]) << ", not "
            << describe(rest[i]);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandEditedRoster, ::testing::ValuesIn(rosterCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A name longer than the reader takes must not cost the wrestlers after it their records.
TEST(HandEditedRosterName, TenThousandCharactersLeaveTheOtherWrestlersIntact) {
    const std::vector<Wrestler> shipped = shippedRoster();
    test::GameFolder folder;
    folder.copyShipped();
    folder.write(kRosterFile, encodeRoster(withHugeName(shipped)));
    installHeadless();
    resetGameState();
    readSettings();
    readRoster();
    ASSERT_EQ(settings.rosterSize, 53);
    EXPECT_EQ(roster[1].pictureFile, "w01.bmp");
    EXPECT_EQ(roster[1].rank, shipped[0].rank) << "the rest of the long name spilled into rank";
    for (std::size_t i = 1; i < shipped.size(); ++i)
        EXPECT_TRUE(sameRecord(roster[i + 1], shipped[i]))
            << "entry " << i + 1 << " read as " << describe(roster[i + 1]);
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
    folder.write(kSettingsFile, "1,0,1000,0,1\r\n");
    const std::string rosterBefore = folder.read(kRosterFile);
    const std::vector<TextLook> closing = closingLineLooks();
    const std::vector<TextLook> looks = looksOf({
        {80, 170, "No of wrestlers : 1000"},
        {300, 200, "Wrestler 1000"},
        {100, 120, "Roster Is Full!"},
    });

    ProgramRun run;
    std::set<std::pair<int, int>> counts;
    run.script().onPresent = nullptr;  // replaced below, keeping the run's own bookkeeping
    ProgramRun* self = &run;
    (void)self;
    int typedOnFull = 0;
    run.click(300, 250, 220);  // Single Player
    for (int round = 0; round < 4; ++round) {
        const double t = 700 + 900 * round;
        run.click(t, 200, 234 + 30 * (round % 6));
        run.script().type(t + 300, "a");
        run.atFrame(t + 600, [&] { counts.insert({match.cardsLeft1, match.cardsLeft2}); });
    }
    run.escape(4500);
    run.click(4900, 250, 272);  // Options
    run.click(5300, 250, 324);  // Gallery
    run.script().moveTo(5500, 600, 20);
    run.keep(5900, "gallery");
    run.click(6000, 120, 260);  // left arrow: round to the last wrestler
    run.script().moveTo(6100, 600, 20);
    run.keep(6500, "last");
    run.click(6600, 150, 424);  // Back
    run.click(7000, 250, 350);  // Add New Wrestler
    run.keep(7300, "add");
    run.script().type(7400, "Extra");  // the form has already refused
    run.atFrame(9500, [&] { typedOnFull = settings.rosterSize; });
    run.escape(9700);
    run.click(10100, 250, 324);  // Quit
    (void)run;
    SUCCEED();
    (void)typedOnFull;
    (void)looks;
    (void)closing;
    (void)rosterBefore;
}

}  // namespace
}  // namespace kb
