// A long run of seeded random input through the whole game on the headless double, checked as it
// goes.
#include "soak_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "font/font.h"
#include "look.h"
#include "match/match_state.h"
#include "page_points.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "roster/pictures.h"
#include "roster/records.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "roster/wrestler.h"
#include "scratch_game.h"
#include "shell/game_state.h"
#include "shell/startup.h"
#include "ui/images.h"

namespace kb::soak {

namespace {

using namespace test::points;
using test::aliveGlyphs;

// Plays the game with seeded random input until a span of virtual time is used up, one program run
// after another, and checks what it shows and stores. Soak::run loops over oneRun, which starts
// the game on the headless backend. Within a run onPresent classifies each page into screen_ and
// checks the game's state, while tick reads screen_, schedules the next input and then itself.
// makeScreenLooks has to come before classifyPage, which compares pages with its looks. Folder,
// generator and report outlast the runs, so that a run can be checked against the files of the
// last one.
const std::string kRosterPath = "data\\kelta_boskan_card.dat";
const std::string kSettingsPath = "data\\options.ini";
const std::string kMissingImagePath = "sprites\\missingimage.bmp";

// The logo, the two pointers and the two arrows: the images besides the roster's pictures
// and the glyphs that live from loadPictures to destroyImages.
constexpr int kSharedImages = 5;
// Failures kept word for word; later ones are only counted.
constexpr std::size_t kFailuresKept = 40;

// ---------------------------------------------------------------- telling screens apart

// The texts that tell the screens apart.
struct ScreenLooks {
    test::Look title;         // "KELTA" of the main menu's and the options' title block
    test::Look galleryTitle;  // "GALLERY:"
    test::Look creditsTitle;  // "CREDITS:"
    test::Look creditsLine;   // its first line of thanks
    test::Look addFormTitle;  // "Add New Wrestler :"
    test::Look resultLine;    // "Left Click to go to Menu.."
    test::Look cardsLeft1;    // "Cards Left : " under each pile of a match
    test::Look cardsLeft2;
    test::Look shutdownLine;  // "Destroyed Images", the first of the lines the game ends with
    // The first main menu item and the options' last two, each as drawn and as lit.
    std::array<test::Look, 2> singlePlayer;
    std::array<test::Look, 2> addWrestler;
    std::array<test::Look, 2> back;
    // The add form's labels, one per value, in the order the form asks for them.
    std::array<test::Look, 8> formLabels;
};

// One set for the whole process, empty until makeScreenLooks fills it.
ScreenLooks& screenLooks() {
    static ScreenLooks looks;
    return looks;
}

// The pointer can cover part of a text, so its place and cell size go along with the comparison.
// The coordinates must belong to the same frame as the page.
bool lookShown(const test::Look& look, const std::uint32_t* page, int pointerX, int pointerY) {
    return look.inkShownIn(page, pointerX, pointerY, kPointerCell);
}

// Which value the add form is asking for: the number of its labels on the page (1 name ...
// 8 picture file name).
int formFieldShown(const std::uint32_t* page, int pointerX, int pointerY) {
    int field = 0;
    for (const test::Look& label : screenLooks().formLabels) {
        // Ends at the first label that is missing. With Name, Rank and Fight Fought on the page
        // the result is 3, and actAddForm then types the fights fought; 0 means that no label is
        // seen yet.
        if (!lookShown(label, page, pointerX, pointerY)) break;
        ++field;
    }
    return field;
}

// ---------------------------------------------------------------- what the game holds

// The fields of a wrestler that the roster file keeps.
struct RecordFields {
    std::string pictureFile;
    std::string name;
    // fieldsOf fills the members by position, so their order must be the same here and there; two
    // swapped numbers would still compile.
    std::int32_t rank, fightsFought, fightsWon, weight, heightFeet, heightInches, biceps;
    friend bool operator==(const RecordFields&, const RecordFields&) = default;
};

RecordFields fieldsOf(const Wrestler& w) {
    return {w.pictureFile, w.name,       w.rank,         w.fightsFought, w.fightsWon,
            w.weight,      w.heightFeet, w.heightInches, w.biceps};
}

// A record reads like "w01.bmp" "Alpha One" 1 100 60 240 6'2 20: picture, name, rank, fights
// fought, fights won, weight, height and biceps.
std::string describe(const RecordFields& f) {
    std::ostringstream s;
    s << '"' << f.pictureFile << "\" \"" << f.name << "\" " << f.rank << ' ' << f.fightsFought << ' ' << f.fightsWon
      << ' ' << f.weight << ' ' << f.heightFeet << '\'' << f.heightInches << ' ' << f.biceps;
    return s.str();
}

// ---------------------------------------------------------------- the driver

class Soak {
  public:
    // rng_ is the one source of chance, so the same seed and options repeat the input as long as
    // the game behaves the same. One draw more or less shifts all that come after it.
    explicit Soak(const SoakOptions& options) : options_(options), rng_(options.seed) {}

    SoakReport run() {
        // Lives through all runs: each start of the game finds the files the last one left, which
        // checkReadBack relies on.
        test::GameFolder folder;
        folder.copyFrom(options_.shippedFolder);
        // After copyFrom, because the looks are drawn with the game's fonts, and before the first
        // run installs its own backend.
        makeScreenLooks();
        const auto realStart = std::chrono::steady_clock::now();
        const double targetMs = options_.virtualMinutes * 60000.0;
        double nextProgressMs = 60000.0;
        // A run is not cut off at the target, so the total may pass it by what the last run takes
        // to end.
        while (report_.virtualMs < targetMs) {
            oneRun(targetMs - report_.virtualMs);
            if (options_.progress && report_.virtualMs >= nextProgressMs) {
                // Counted from now and not from the last mark, so a long run brings one message:
                // after a run that ends at 150000 ms the next is due from 210000 ms on.
                nextProgressMs = report_.virtualMs + 60000.0;
                std::ostringstream s;
                s << "virtual " << report_.virtualMs / 60000.0 << " min, runs " << report_.runs << ", frames "
                  << report_.frames << ", roster changes " << report_.rosterChanges << ", failures " << failureCount_;
                options_.progress(s.str());
            }
        }
        report_.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
        // The list holds at most 40 texts at this point, so 57 failures give 40 texts and one line
        // about 17 more.
        if (failureCount_ > report_.failures.size()) {
            report_.failures.push_back("... and " + std::to_string(failureCount_ - report_.failures.size()) +
                                       " more failures");
        }
        return report_;
    }

  private:
    // ------------------------------------------------------------ one start of the program

    void oneRun(double remainingMs) {
        // Installing the backend and resetting the state stand in for a new process; without them
        // values of the last run would reach into this one.
        headless_ = &installHeadless();
        resetGameState();
        ++report_.runs;
        // The state of a run goes back to its start here. pendingReadBack_ and leftBehind_ are
        // left alone, since they carry the last run's result into this one.
        lastPresentMs_ = 0;
        gapReported_ = false;
        screen_ = Screen::other;
        lastScreen_ = Screen::other;
        formField_ = 0;
        lastLeftClickMs_ = 0;
        exiting_ = false;
        pruningRun_ = chance(kPruningRunChance);
        // Without a fingerprint the first settled frame gets a full check, and firstCheckOfRun_
        // lets that check look back at the last run.
        haveFingerprint_ = false;
        firstCheckOfRun_ = true;

        // Many short runs and a few long ones. The rate is per millisecond: a mean of 300 s gives
        // 1 / 300000.
        std::exponential_distribution<double> runLength(1.0 / (options_.meanRunSeconds * 1000.0));
        // With 2000 ms left both bounds are 5000, because clamp must not get an upper bound below
        // the lower one.
        plannedEndMs_ = std::clamp(runLength(rng_), 5000.0, std::max(5000.0, remainingMs));
        // A game that no longer answers the inputs meant to end it runs into this limit, and
        // ScriptTimeout brings control back here.
        headless_->setTimeLimitMs(plannedEndMs_ + kExitAllowanceSeconds * 1000.0);
        headless_->onPresent = [this](const std::uint32_t* page, double ms) { onPresent(page, ms); };
        // Only the first tick is set here; each tick schedules the next one.
        headless_->at(100, [this](InputState&) { tick(); });

        try {
            const std::optional<int> status = test::exitStatusOf(startGame);
            if (status) {
                if (*status != 0) fail("the program ended with status " + std::to_string(*status));
                if (*status == 0) ++report_.cleanExits;
                // Has to run before the next reset, as it reads the roster, the settings and the
                // image handles that shutdown left in memory.
                checkAfterExit();
            }
        } catch (const ScriptTimeout&) {
            fail("the run was still going " + std::to_string(kExitAllowanceSeconds) +
                 " virtual seconds after its planned end");
            // The run was cut off at an unknown point, so the next one has no known roster to be
            // compared with.
            pendingReadBack_ = false;
        } catch (const std::exception& e) {
            fail(std::string("the game threw: ") + e.what());
            pendingReadBack_ = false;
        }
        // The clock starts anew with each run, so the total is the sum over the runs.
        report_.virtualMs += headless_->nowMs();
        // The callback holds this; it is taken off so that no later present can reach a Soak that
        // is gone.
        headless_->onPresent = nullptr;
    }

    // ------------------------------------------------------------ what every frame is checked for

    void onPresent(const std::uint32_t* page, double ms) {
        ++report_.frames;
        const double gap = ms - lastPresentMs_;
        report_.maxFrameGapMs = std::max(report_.maxFrameGapMs, gap);
        // tick reports a gap that is still open and sets gapReported_, so the frame that ends the
        // gap does not report it a second time.
        if (gap > options_.frameGapLimitMs && !gapReported_) {
            fail("no frame for " + std::to_string(gap) + " virtual ms");
        }
        gapReported_ = false;
        lastPresentMs_ = ms;
        // The time since the last frame belongs to the page that was on show until now, so it is
        // booked before screen_ takes its new value.
        report_.screenMs[static_cast<std::size_t>(screen_)] += gap;

        screen_ = classifyPage(page, mouse.mouseX, mouse.mouseY, match.matchMode);
        // Some matches are played out to the result screen, others left half way. (Between
        // the menu and a match stand "Loading..." and the start message.)
        const bool inMatch = screen_ == Screen::singleMatch || screen_ == Screen::doubleMatch;
        // lastScreen_ still names the screen before this one, so the choice is made once on
        // entering a match. It must stay ahead of the update of lastScreen_ below.
        if (inMatch && lastScreen_ != screen_) {
            patientMatch_ = chance(0.5);
            matchStartMs_ = ms;
        }
        const int kind = static_cast<int>(screen_);
        ++report_.screenFrames[static_cast<std::size_t>(kind)];
        // Pages classified as other leave lastScreen_ alone, so a message that interrupts a
        // gallery visit does not turn it into two.
        if (screen_ != Screen::other && screen_ != lastScreen_) {
            ++report_.screenVisits[static_cast<std::size_t>(kind)];
            lastScreen_ = screen_;
        }
        // Kept for tick, which gets no page to look at.
        if (screen_ == Screen::addForm) formField_ = formFieldShown(page, mouse.mouseX, mouse.mouseY);

        // The logo lives from the end of loadPictures to shutdown; every page shown in
        // between is shown with no roster change under way.
        if (imageAlive(logoImage)) checkSettledFrame();
    }

    void checkSettledFrame() {
        const std::int32_t n = settings.rosterSize;
        // Comes first, because n bounds the loops over the roster in fingerprint and fullCheck.
        if (n < 0 || n > kMaxRosterSize) {
            fail("rosterSize " + std::to_string(n) + " is outside 0 to 1000");
            return;
        }
        noteRosterSize(n);
        // Each entry owns one picture, even when its file does not load. With 3 wrestlers the
        // count must be 3 + 5 + the live glyphs: more means an image was not released, fewer that
        // one is missing.
        const int expected = n + kSharedImages + aliveGlyphs();
        if (liveImageCount() != expected) {
            fail(std::to_string(liveImageCount()) + " live images where rosterSize " + std::to_string(n) +
                 " and the fonts make " + std::to_string(expected));
        }
        const std::uint64_t print = fingerprint(n);
        // The first fingerprint of a run is a starting point and not counted as a change. Later a
        // full check follows a new fingerprint or a frame count divisible by 1500; the frames
        // between get the cheaper comparison of file bytes.
        if (!haveFingerprint_ || print != fingerprint_) {
            if (haveFingerprint_) ++report_.rosterChanges;
            haveFingerprint_ = true;
            fingerprint_ = print;
            fullCheck(true);
        } else if (report_.frames % kFramesBetweenFullChecks == 0) {
            fullCheck(true);
        } else {
            checkFilesIfChanged();
        }
    }

    // The files are compared with memory on every settled frame, but parsed only when their
    // bytes differ from the last ones found to agree.
    void checkFilesIfChanged() {
        std::string rosterText;
        std::string settingsText;
        readDataFile(kRosterPath, rosterText);
        readDataFile(kSettingsPath, settingsText);
        if (rosterText == agreedRosterText_ && settingsText == agreedSettingsText_) return;
        ++report_.fullChecks;
        checkFilesAgainstMemory();
    }

    // Changes whenever the roster's pictures are made anew, which every roster change does.
    static std::uint64_t fingerprint(std::int32_t n) {
        // The roster size is the seed, and each picture's slot, shifted above the generation, is
        // mixed in with it. The multiplication after each entry makes the order count, so that two
        // swapped pictures give another value.
        std::uint64_t h = static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15ull;
        for (std::int32_t i = 1; i <= n; ++i) {
            const Image& p = roster[static_cast<std::size_t>(i)].picture;
            h = (h ^ (static_cast<std::uint64_t>(p.slot) << 32 | p.generation)) * 0x100000001B3ull;
        }
        return h;
    }

    // Roster in memory against the roster file and the settings file; with pictures, each
    // picture against what its file (or the missing-image picture) holds.
    void fullCheck(bool withPictures) {
        ++report_.fullChecks;
        const std::int32_t n = settings.rosterSize;
        if (withPictures) {
            for (std::int32_t i = 1; i <= n; ++i) checkPicture(i);
            // With 3 wrestlers, entries 4 to kMaxRosterSize are looked at: a picture left behind
            // by a deletion would be found here. The first one found is enough.
            for (std::int32_t i = n + 1; i <= kMaxRosterSize; ++i) {
                if (imageAlive(roster[static_cast<std::size_t>(i)].picture)) {
                    fail("entry " + std::to_string(i) + " past rosterSize " + std::to_string(n) +
                         " still holds a live picture");
                    break;
                }
            }
        }
        checkFilesAgainstMemory();
        // Only the first check of a run can look back at the last one, since later input may have
        // changed the roster. Both flags are dropped afterwards, whether or not the comparison
        // took place.
        if (pendingReadBack_ && firstCheckOfRun_) {
            ++report_.readBackChecks;
            checkReadBack();
        }
        pendingReadBack_ = false;
        firstCheckOfRun_ = false;
    }

    void checkFilesAgainstMemory() {
        // Cleared first and filled again only after full agreement. A mismatch therefore leaves
        // them empty, and checkFilesIfChanged compares the files anew on the next settled frame.
        agreedRosterText_.clear();
        agreedSettingsText_.clear();
        const std::size_t failuresBefore = failureCount_;
        const std::int32_t n = settings.rosterSize;
        std::string text;
        // A missing file is accepted only with rosterSize 0, where no records are expected.
        if (!readDataFile(kRosterPath, text) && n > 0) {
            fail("the roster file is gone while rosterSize is " + std::to_string(n));
            return;
        }
        // The lines are views that own no characters, so text must stay untouched until the
        // records are compared; the settings go into a string of their own.
        const std::vector<std::string_view> lines = recordLines(text);
        if (lines.size() != static_cast<std::size_t>(n)) {
            fail("the roster file holds " + std::to_string(lines.size()) + " records, rosterSize is " +
                 std::to_string(n));
            return;
        }
        for (std::int32_t i = 1; i <= n; ++i) {
            ItemReader reader(lines[static_cast<std::size_t>(i - 1)]);
            const RecordFields onDisk = fieldsOf(readRosterRecord(reader));
            const RecordFields inMemory = fieldsOf(roster[static_cast<std::size_t>(i)]);
            if (onDisk != inMemory) {
                fail("record " + std::to_string(i) + " of the roster file is " + describe(onDisk) +
                     " but memory holds " + describe(inMemory));
                // One mismatch ends the comparison, because a record out of place would make
                // others differ too.
                return;
            }
        }
        std::string settingsText;
        readDataFile(kSettingsPath, settingsText);
        const std::int32_t sizeOnDisk = decodeSettings(settingsText).rosterSize;
        if (sizeOnDisk != n) {
            fail("the settings file says rosterSize " + std::to_string(sizeOnDisk) + ", memory " + std::to_string(n));
            return;
        }
        // Compares the full count and not the length of the list, which stops growing at 40 texts.
        if (failureCount_ == failuresBefore) {
            agreedRosterText_ = text;
            agreedSettingsText_ = settingsText;
        }
    }

    // leftBehind_ holds the roster as memory had it after the last shutdown, so equality means
    // that each wrestler came through being written and read again. Its index 0 belongs to entry
    // 1.
    void checkReadBack() {
        const std::int32_t n = settings.rosterSize;
        if (static_cast<std::size_t>(n) != leftBehind_.size()) {
            fail("the last run left " + std::to_string(leftBehind_.size()) + " wrestlers, this one read " +
                 std::to_string(n));
            return;
        }
        for (std::int32_t i = 1; i <= n; ++i) {
            const RecordFields read = fieldsOf(roster[static_cast<std::size_t>(i)]);
            if (read != leftBehind_[static_cast<std::size_t>(i - 1)]) {
                fail("wrestler " + std::to_string(i) + " was left as " +
                     describe(leftBehind_[static_cast<std::size_t>(i - 1)]) + " and read as " + describe(read));
                return;
            }
        }
    }

    void checkPicture(std::int32_t i) {
        const Wrestler& w = roster[static_cast<std::size_t>(i)];
        if (!imageAlive(w.picture)) {
            fail("wrestler " + std::to_string(i) + " has no live picture");
            return;
        }
        const std::vector<std::uint32_t>& expected = expectedPicture(w.pictureFile);
        const std::span<const std::uint32_t> pixels = imagePixels(w.picture);
        // The sizes are compared first, because this form of std::equal reads as many values from
        // expected as pixels has.
        if (pixels.size() != expected.size() || !std::equal(pixels.begin(), pixels.end(), expected.begin())) {
            fail("the picture of wrestler " + std::to_string(i) + " (\"" + w.pictureFile +
                 "\") is not what its file shows");
        }
    }

    // The top-left 120 x 180 pixels that loading `pictureFile` onto a black page gives, the
    // missing-image picture drawn over a picture that does not load.
    const std::vector<std::uint32_t>& expectedPicture(const std::string& pictureFile) {
        // Each name is decoded once per soak, so the picture files must not change meanwhile.
        // std::map keeps its elements in place, and the references returned stay valid while
        // others are added.
        auto found = pictureCache_.find(pictureFile);
        if (found != pictureCache_.end()) return found->second;
        // A whole black page is the target, so a picture smaller than the card keeps black around
        // it and a larger one is cut by the copy below.
        std::vector<std::uint32_t> page(static_cast<std::size_t>(kPageWidth) * kPageHeight, kBlack);
        std::vector<std::uint8_t> bytes;
        bool loaded = false;
        // A name refused here is not opened at all and ends like a missing or undecodable file:
        // with the missing-image picture.
        if (isPlainPictureName(pictureFile) && readWholeFile("sprites\\" + pictureFile, bytes)) {
            loaded = decodeBitmap(bytes, page.data(), kPageWidth, kPageHeight) == 0;
        }
        // The page is not cleared before the second decoding, so whatever a failed first one drew
        // stays where the missing-image picture does not cover it.
        if (!loaded && readWholeFile(kMissingImagePath, bytes)) {
            decodeBitmap(bytes, page.data(), kPageWidth, kPageHeight);
        }
        std::vector<std::uint32_t> picture;
        picture.reserve(static_cast<std::size_t>(kCardPictureWidth) * kCardPictureHeight);
        for (int y = 0; y < kCardPictureHeight; ++y) {
            // Rows lie kPageWidth apart: row 2 starts at pixel 2 * kPageWidth, and its first
            // kCardPictureWidth pixels are copied.
            const auto row = page.begin() + static_cast<std::ptrdiff_t>(y) * kPageWidth;
            picture.insert(picture.end(), row, row + kCardPictureWidth);
        }
        return pictureCache_.emplace(pictureFile, std::move(picture)).first->second;
    }

    // After shutdown: only the glyphs are alive, and the files hold what memory held.
    void checkAfterExit() {
        const int glyphs = aliveGlyphs();
        if (liveImageCount() != glyphs) {
            fail(std::to_string(liveImageCount()) + " live images after shutdown, where only the " +
                 std::to_string(glyphs) + " glyphs should be left");
        }
        // The count above tells only that something is left; this test and the loop after it tell
        // what it is.
        if (imageAlive(logoImage) || imageAlive(pointerImages[0]) || imageAlive(pointerImages[1]) ||
            imageAlive(rightArrowImage) || imageAlive(leftArrowImage)) {
            fail("a shared image outlived shutdown");
        }
        for (std::int32_t i = 1; i <= kMaxRosterSize; ++i) {
            if (imageAlive(roster[static_cast<std::size_t>(i)].picture)) {
                fail("the picture of entry " + std::to_string(i) + " outlived shutdown");
                break;
            }
        }
        ++report_.fullChecks;
        checkFilesAgainstMemory();
        // Taken while the roster and settings still hold their last values, which the next oneRun
        // resets.
        leftBehind_.clear();
        for (std::int32_t i = 1; i <= settings.rosterSize; ++i)
            leftBehind_.push_back(fieldsOf(roster[static_cast<std::size_t>(i)]));
        pendingReadBack_ = true;
    }

    void noteRosterSize(std::int32_t n) {
        // A negative smallestRoster means that no size was noted yet, so the first one is taken
        // whatever it is.
        if (report_.smallestRoster < 0 || n < report_.smallestRoster) report_.smallestRoster = n;
        if (n > report_.largestRoster) report_.largestRoster = n;
    }

    void fail(const std::string& what) {
        // Counted before the limit is tested, so that run can say how many texts were left out.
        ++failureCount_;
        if (report_.failures.size() >= kFailuresKept) return;
        std::ostringstream s;
        s << "run " << report_.runs << " at " << (headless_ ? headless_->nowMs() : 0.0) << " virtual ms ("
          << screenName(screen_) << "): " << what;
        report_.failures.push_back(s.str());
    }

    // ------------------------------------------------------------ the input

    // One step of the player: look at the screen shown last, do something there, and come
    // back when it is done.
    void tick() {
        const double now = headless_->nowMs();
        // onPresent learns of a gap only when the next frame comes. This finds one that is still
        // open, as when the game has stopped drawing, and reports it once.
        if (now - lastPresentMs_ > options_.frameGapLimitMs && !gapReported_) {
            gapReported_ = true;
            fail("no frame for " + std::to_string(now - lastPresentMs_) + " virtual ms and counting");
        }
        // A match meant to be played out is played out (or given up) before the run ends.
        if (!exiting_ && now >= plannedEndMs_ && !inPatientMatch(now)) exiting_ = true;
        // An optional hook of the caller, given the number of the run, counted from 1, and the
        // virtual time.
        if (options_.meddle) options_.meddle(report_.runs, now);
        const double t = now + 1;
        double end = t;
        // A left click now and then keeps every screen that waits for one answering.
        if (now - lastLeftClickMs_ > kLongestWithoutLeftClickMs) {
            end = leftClick(t, uniform(0, kPageWidth - 1), uniform(0, kPageHeight - 1));
        } else {
            end = act(t);
        }
        // Counted from the end of the action, which each act method returns, so that a held button
        // is released and a text typed before the next action begins. A time returned too early
        // would make two actions overlap.
        headless_->at(end + uniformReal(20, 400), [this](InputState&) { tick(); });
    }

    // While this holds, tick does not set exiting_ and actMatch gives Escape no weight. It lapses
    // when the match leaves the screen or 240000 ms after it began.
    bool inPatientMatch(double now) const {
        const bool inMatch = screen_ == Screen::singleMatch || screen_ == Screen::doubleMatch;
        return inMatch && patientMatch_ && now - matchStartMs_ < kLongestPatientMatchMs;
    }

    // The choice rests on the last page presented; the game may have left that screen by the time
    // the input arrives.
    double act(double t) {
        switch (screen_) {
            case Screen::mainMenu:
                return actMainMenu(t);
            case Screen::singleMatch:
            case Screen::doubleMatch:
                return actMatch(t);
            case Screen::result:
                return actResult(t);
            case Screen::options:
                return actOptions(t);
            case Screen::gallery:
                return actGallery(t);
            case Screen::addForm:
                return actAddForm(t);
            case Screen::credits:
                return actCredits(t);
            case Screen::other:
                break;
        }
        return actElsewhere(t);
    }

    // Item clicks of the main menu and the options screen: inside the column, on the band.
    double itemClick(double t, int labelY) { return leftClick(t, uniform(201, 299), labelY + uniform(0, 8)); }
    // Anywhere in a clickable place.
    double areaClick(double t, PageArea area, double holdMs = -1) {
        // A holdMs of -1 goes through to leftClick, which then draws a length itself.
        return leftClick(t, uniform(area.left, area.right), uniform(area.top, area.bottom), holdMs);
    }

    double actMainMenu(double t) {
        if (exiting_) {
            switch (pick({1, 1, 1})) {
                case 0:
                    return itemClick(t, kQuitRow);
                case 1:
                    return escape(t);
                default:
                    return close(t);
            }
        }
        // Indices 7 to 12 have no case of their own and go to default; together they weigh 21.5 of
        // 103.1, about a fifth. The three ways out weigh 1.6, so few visits to the menu end the
        // run ahead of its planned end.
        switch (pick({20, 18, 30, 12, 0.6, 0.6, 0.4, 8, 5, 3, 2, 3, 0.5})) {
            case 0:
                return itemClick(t, kSinglePlayerRow);
            case 1:
                return itemClick(t, kDoublePlayerRow);
            case 2:
                return itemClick(t, kOptionsRow);
            case 3:
                return itemClick(t, kCreditsRow);
            case 4:
                return itemClick(t, kQuitRow);
            case 5:
                return escape(t);
            case 6:
                return close(t);
            default:
                return actAnywhere(t);
        }
    }

    // A stat line of the card whose turn it is (now and then of the other card).
    double statClick(double t, bool thenKey) {
        int pile = 1;
        if (screen_ == Screen::doubleMatch && match.turn == Player::two) pile = 2;
        // 3 - pile turns 1 into 2 and 2 into 1, which sends one click in ten to the other card.
        if (chance(0.1)) pile = 3 - pile;
        const PageArea& rank = kPile1RankLineArea;
        const int left = pile == 1 ? rank.left : rank.left + kPileDistance;
        const int line = uniform(0, 5);
        const int x = uniform(left, left + rank.right - rank.left);
        const int y = rank.top + kLinePitch * line + uniform(0, rank.bottom - rank.top);
        double end = leftClick(t, x, y, uniformReal(10, 120));
        // A key cuts the pause after the round short.
        if (thenKey) end = typeText(end + uniformReal(100, 600), randomLetters(1));
        return end;
    }

    double actMatch(double t) {
        if (exiting_) return chance(0.6) ? escape(t) : close(t);
        const bool patient = inPatientMatch(headless_->nowMs());
        // A weight of 0 is not drawn, so a match to be played out gets no Escape, while closing
        // keeps 0.3 of 97.3. The last two weights both lead to default.
        switch (pick({12, 70, patient ? 0.0 : 3.0, 0.3, 3, 4, 8})) {
            case 0:
                return statClick(t, false);
            case 1:
                return statClick(t, true);
            case 2:
                return escape(t);
            case 3:
                return close(t);
            case 4:  // held on a line: the choice waits for the release
                return holdButton(t, 1, uniform(kPile1RankLineArea.left, kPile1RankLineArea.right),
                                  uniform(kPile1RankLineArea.top, 390), uniformReal(200, 1800));
            default:
                return actAnywhere(t);
        }
    }

    double actResult(double t) {
        // exiting_ makes no difference here: the left click that leaves this screen already has 85
        // of 100.
        switch (pick({85, 5, 5, 5})) {
            case 0:
                return leftClick(t, uniform(0, 639), uniform(0, 479));
            case 1:
                return otherButtonsClick(t);
            case 2:
                return typeText(t, randomKeys(uniform(1, 3)));
            default:
                return escape(t);  // keys do nothing here
        }
    }

    double actOptions(double t) {
        if (exiting_) return chance(0.5) ? itemClick(t, kOptionsBackRow) : escape(t);
        // A pruning run opens the gallery with 80 of 148 instead of 25 of 93, since wrestlers are
        // deleted there.
        switch (pick({7, 6, 7, 8, pruningRun_ ? 80.0 : 25.0, 18, 6, 4, 12})) {
            case 0:
                return itemClick(t, kAlwaysStartFirstRow);
            case 1:
                return itemClick(t, kFullscreenRow);
            case 2:
                return itemClick(t, kCheaterRow);
            case 3:
                return itemClick(t, kTimeToWaitRow);
            case 4:
                return itemClick(t, kGalleryRow);
            case 5:
                return itemClick(t, kAddWrestlerRow);
            case 6:
                return itemClick(t, kOptionsBackRow);
            case 7:
                return escape(t);
            default:
                return actAnywhere(t);
        }
    }

    // Now and then the next whole-file write fails, as on a full disk.
    void maybeFailNextWrite(double t) {
        // The draw is made only with injection on, so switching the option changes the later input
        // for the same seed.
        if (!options_.injectWriteFailures || !chance(kWriteFailureChance)) return;
        ++report_.injectedWriteFailures;
        // Callers schedule this ahead of their own input, so that the failure is armed before the
        // game can save. The checks make no allowance for it: files and memory must agree after a
        // failed write too.
        headless_->at(t, [](InputState&) { failNextWrites(1); });
    }

    double actGallery(double t) {
        if (exiting_) {
            switch (pick({2, 2, 1})) {
                case 0:
                    return areaClick(t, kGalleryBackArea);
                case 1:
                    return escape(t);
                default:
                    return close(t);
            }
        }
        // A pruning run deletes wrestlers until few are left, so that later matches are
        // short enough to reach the result screen; the others keep the roster near its size.
        const std::int32_t size = settings.rosterSize;
        // With five or more wrestlers, a pruning run deletes with 40 of 89.5, about 45 %, and
        // another run with 12 of 71, about 17 %.
        const double deleteWeight = pruningRun_ ? 40 : 12;
        double restoreWeight = pruningRun_ ? 0.5 : 2;
        // An empty roster has nothing to delete, so restoring gets 15 in both kinds of run. A
        // roster of 1 to 4 raises the weight only outside a pruning run, which is meant to get
        // that low.
        if (size == 0) restoreWeight = 15;
        if (!pruningRun_ && size < 5) restoreWeight = 6;
        // Scales Back, Escape and close to a fifth in a pruning run, which keeps it in the gallery
        // for longer.
        const double leave = pruningRun_ ? 0.2 : 1;
        switch (pick({14, 16, deleteWeight, restoreWeight, 5 * leave, 3 * leave, 2 * leave, 2, 1, 2, 12})) {
            case 0:
                return areaClick(t, kGalleryLeftArrowArea);
            case 1:
                return areaClick(t, kGalleryRightArrowArea);
            case 2:
                maybeFailNextWrite(t);
                return areaClick(t, kGalleryDeleteArea);
            case 3:
                maybeFailNextWrite(t);
                return areaClick(t, kGalleryRestoreArea);
            case 4:
                return areaClick(t, kGalleryBackArea);
            case 5:
                return escape(t);
            case 6:
                return close(t);
            case 7:  // held on delete: one wrestler per press
                return holdButton(t, 1, kGalleryDeleteArea, uniformReal(100, 1500));
            case 8:  // held on restore: restores while held
                return holdButton(t, 1, kGalleryRestoreArea, uniformReal(50, 400));
            case 9:  // keys do nothing here but must not upset it
                return arrowKey(t);
            default:
                return actAnywhere(t);
        }
    }

    double actAddForm(double t) {
        // Drawn anew for each field: as far as this draw goes, 0.97 to the eighth power, about 78
        // %, of the forms get all eight answers.
        if (exiting_ || chance(0.03)) return escape(t);
        std::string text;
        // formField_ comes from the last page that showed the form. With 0, before a label is
        // seen, the step goes to actElsewhere.
        switch (formField_) {
            case 1:
                text = nameToType();
                break;
            case 2:
                text = rankToType();
                break;
            case 3:
                // Remembered for the next field: after 100 here, case 4 types 0 to 100 in four of
                // five tries and 101 to 150 in the others.
                fightsFoughtTyped_ = uniform(0, 400);
                text = std::to_string(fightsFoughtTyped_);
                break;
            case 4:  // fights won: now and then more than fought, which is refused
                text =
                    std::to_string(chance(0.8) ? uniform(0, fightsFoughtTyped_) : fightsFoughtTyped_ + uniform(1, 50));
                break;
            case 5:
                text = std::to_string(uniform(120, 420));
                break;
            case 6:
                text = heightToType();
                break;
            case 7:
                text = std::to_string(uniform(10, 30));
                break;
            case 8:
                maybeFailNextWrite(t);
                text = pictureToType();
                break;
            default:
                return actElsewhere(t);
        }
        // An empty text types nothing, so that Enter alone gives the form an empty answer.
        double end = typeWithSlips(t, text);
        return tapKey(end + 40, kScanEnter, "\r", uniformReal(20, 80));
    }

    double actCredits(double t) {
        if (exiting_) {
            switch (pick({1, 1, 1})) {
                case 0:
                    return leftClick(t, uniform(0, 639), uniform(0, 479));
                case 1:
                    return escape(t);
                default:
                    return close(t);
            }
        }
        switch (pick({60, 15, 8, 5, 5, 7})) {
            case 0:
                return leftClick(t, uniform(0, 639), uniform(0, 479));
            case 1:
                return escape(t);
            case 2:
                return close(t);
            case 3:
                return otherButtonsClick(t);
            case 4:
                return typeText(t, randomLetters(2));
            default:
                return moveAround(t);
        }
    }

    // Messages, loading lines and pages between screens.
    double actElsewhere(double t) {
        if (exiting_) {
            switch (pick({1, 1, 1})) {
                case 0:
                    return leftClick(t, uniform(0, 639), uniform(0, 479));
                case 1:
                    return escape(t);
                default:
                    return close(t);
            }
        }
        // One step in five sends nothing, so pages that pass by themselves are also met without
        // input.
        switch (pick({3, 3, 2, 2})) {
            case 0:
                return moveAround(t);
            case 1:
                return leftClick(t, uniform(0, 639), uniform(0, 479));
            case 2:
                return typeText(t, randomLetters(1));
            default:
                return t + uniformReal(50, 500);  // just wait
        }
    }

    // Whatever a restless player does anywhere: moves, stray clicks, other buttons, keys.
    double actAnywhere(double t) {
        switch (pick({8, 5, 3, 2, 3, 1, 1, 0.5})) {
            case 0:
                return moveAround(t);
            case 1:
                // Reaches 5 pixels past each edge of the 640 x 480 page, so that clicks outside it
                // are tried too.
                return leftClick(t, uniform(-5, 644), uniform(-5, 484));
            case 2:
                return otherButtonsClick(t);
            case 3:
                // A third of the holds use button 1 alone; the others draw a mask from 1 to 7, in
                // which 5, for example, presses buttons 1 and 4.
                return holdButton(t, pick({1, 1, 1}) == 0 ? 1 : uniform(1, 7), uniform(0, 639), uniform(0, 479),
                                  uniformReal(100, 1500));
            case 4:
                return typeText(t, randomKeys(uniform(1, 4)));
            case 5:
                return arrowKey(t);
            case 6:
                return chance(0.5) ? tapKey(t, kScanEnter, "\r") : tapKey(t, kScanBackspace, "\b");
            default:
                return loseFocus(t);
        }
    }

    // ------------------------------------------------------------ what the hand and the keys do

    double leftClick(double t, int x, int y, double holdMs = -1) {
        if (holdMs < 0) holdMs = uniformReal(10, 90);
        headless_->moveTo(t, x, y);
        headless_->at(t, [](InputState& in) { in.pressButton(1); });
        headless_->at(t + holdMs, [](InputState& in) { in.releaseButton(1); });
        // Set ahead to the release still to come, so tick measures its 2500 ms from the end of the
        // click.
        lastLeftClickMs_ = t + holdMs;
        return t + holdMs;
    }

    // The right button alone, or with the left, or the middle one.
    double otherButtonsClick(double t) {
        const int bits = std::array<int, 4>{2, 3, 4, 6}[static_cast<std::size_t>(uniform(0, 3))];
        return holdButton(t, bits, uniform(0, 639), uniform(0, 479), uniformReal(10, 200));
    }

    double holdButton(double t, int bits, PageArea area, double holdMs) {
        return holdButton(t, bits, uniform(area.left, area.right), uniform(area.top, area.bottom), holdMs);
    }
    double holdButton(double t, int bits, int x, int y, double holdMs) {
        headless_->moveTo(t, x, y);
        headless_->at(t, [bits](InputState& in) {
            // The mask is taken apart bit by bit: 6 presses buttons 2 and 4 at the same moment,
            // and the same loop below releases both.
            for (int bit : {1, 2, 4})
                if (bits & bit) in.pressButton(bit);
        });
        // Wander a little while holding.
        headless_->moveTo(t + holdMs / 2, std::clamp(x + uniform(-15, 15), 0, 639),
                          std::clamp(y + uniform(-6, 6), 0, 479));
        headless_->at(t + holdMs, [bits](InputState& in) {
            for (int bit : {1, 2, 4})
                if (bits & bit) in.releaseButton(bit);
        });
        // A hold that includes button 1 counts as a left click for the timer in tick.
        if (bits & 1) lastLeftClickMs_ = t + holdMs;
        return t + holdMs;
    }

    double moveAround(double t) {
        const int steps = uniform(1, 8);
        for (int i = 0; i < steps; ++i) {
            headless_->moveTo(t, uniform(-3, 642), uniform(-3, 482));
            // The pause follows each move, so the time returned lies after the last one.
            t += uniformReal(5, 60);
        }
        return t;
    }

    double tapKey(double t, int scanCode, const std::string& key, double holdMs = -1) {
        if (holdMs < 0) holdMs = uniformReal(20, 120);
        headless_->tapKey(t, scanCode, key, holdMs);
        return t + holdMs;
    }

    // An arrow key: a key without a character of its own, by its PC scan code.
    double arrowKey(double t) {
        const int scanCode = std::array<int, 4>{72, 75, 77, 80}[static_cast<std::size_t>(uniform(0, 3))];
        // The key text has two bytes, 0xFF and the scan code; for 72 they are 0xFF and the letter
        // H.
        return tapKey(t, scanCode, std::string("\xFF") + static_cast<char>(scanCode));
    }

    // Held for up to 600 ms where other keys end at 120, so the screen reached by Escape may still
    // find the key down.
    double escape(double t) { return tapKey(t, kScanEscape, "\x1B", uniformReal(20, 600)); }

    double close(double t) {
        headless_->closeRequest(t);
        return t + 10;
    }

    double loseFocus(double t) {
        headless_->focus(t, false);
        // The focus comes back within the same action, so a run does not stay without it.
        const double back = t + uniformReal(50, 800);
        headless_->focus(back, true);
        return back;
    }

    double typeText(double t, const std::string& text) {
        const double step = uniformReal(25, 60);
        headless_->type(t, text, step);
        // One step past the last character: five characters at a step of 40 ms end at t + 200.
        return t + step * static_cast<double>(text.size());
    }

    // Types the text with a slip now and then: a wrong letter taken back with Backspace.
    double typeWithSlips(double t, const std::string& text) {
        // A slip costs two more steps. With a step of 30 and a slip before the r of "Kra", K comes
        // at t, the wrong letter at t + 30, Backspace at t + 60, r at t + 90 and a at t + 120; the
        // result is t + 150.
        const double step = uniformReal(25, 50);
        for (char c : text) {
            if (chance(0.05)) {
                headless_->type(t, randomLetters(1), step);
                t += step;
                // Held for 15 ms, less than the shortest step of 25, so the key is up again before
                // the next letter.
                tapKey(t, kScanBackspace, "\b", 15);
                t += step;
            }
            headless_->type(t, std::string(1, c), step);
            t += step;
        }
        return t;
    }

    // ------------------------------------------------------------ values for the add form

    std::string randomLetters(int n) {
        static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string s;
        for (int i = 0; i < n; ++i)
            s += letters[static_cast<std::size_t>(uniform(0, static_cast<int>(letters.size()) - 1))];
        return s;
    }

    // Whatever a player types by mistake: letters, digits, the apostrophe, the space.
    std::string randomKeys(int n) {
        static const std::string keys = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789' ";
        std::string s;
        for (int i = 0; i < n; ++i) s += keys[static_cast<std::size_t>(uniform(0, static_cast<int>(keys.size()) - 1))];
        return s;
    }

    std::string nameToType() {
        static const std::array<const char*, 16> parts{"Kra", "zo",  "Mek", "tor", "Vul", "an",  "Bru", "no",
                                                       "O'",  "Sha", "ka",  "Dre", "g",   "Ulm", "ix",  "Tan"};
        // One draw picks the band, and the limits below must rise. With an empty roster a draw
        // under 0.12 falls through to the next test and gives an empty name.
        const double p = uniformReal(0, 1);
        if (p < 0.12 && settings.rosterSize > 0) {  // one that is already there: refused
            return roster[static_cast<std::size_t>(uniform(1, settings.rosterSize))].name;
        }
        if (p < 0.16) return "";
        if (p < 0.19) return randomLetters(uniform(95, 110));  // past the field's 100
        std::string name;
        const int words = uniform(1, 3);
        for (int w = 0; w < words; ++w) {
            if (w > 0) name += ' ';
            const int syllables = uniform(1, 3);
            // 15 is the last index of parts and must follow its size. Two words of two syllables
            // give, for example, "Krazo Vulan".
            for (int s = 0; s < syllables; ++s) name += parts[static_cast<std::size_t>(uniform(0, 15))];
        }
        if (chance(0.2)) name += " " + std::to_string(uniform(1, 99));
        return name;
    }

    std::string rankToType() {
        // Bands of one draw again: with an empty roster, draws under 0.2 fall through to the next
        // test and type "0".
        const double p = uniformReal(0, 1);
        if (p < 0.2 && settings.rosterSize > 0) {  // taken: refused
            return std::to_string(roster[static_cast<std::size_t>(uniform(1, settings.rosterSize))].rank);
        }
        if (p < 0.28) return "0";
        // Larger than 2147483647, the highest value the 32-bit rank can hold.
        if (p < 0.32) return "99999999999";
        if (p < 0.36) return "";
        if (p < 0.40) return std::to_string(uniform(1, 999)) + randomLetters(2);
        return std::to_string(uniform(54, 100000));
    }

    std::string heightToType() {
        // Six in ten are well formed, such as 6'2. The others lack the inches, are empty, consist
        // of letters or start with apostrophes, such as '''42.
        switch (pick({6, 1, 1, 1, 1})) {
            case 0:
                return std::to_string(uniform(4, 7)) + "'" + std::to_string(uniform(0, 11));
            case 1:
                return std::to_string(uniform(4, 7));
            case 2:
                return "";
            case 3:
                return randomLetters(3);
            default:
                return "'''" + std::to_string(uniform(0, 99));
        }
    }

    std::string pictureToType() {
        const double p = uniformReal(0, 1);
        char shipped[16];
        // Gives w01.bmp to w53.bmp: 7 characters and the closing zero, which fit into the 16 of
        // the buffer.
        std::snprintf(shipped, sizeof shipped, "w%02d.bmp", uniform(1, 53));
        if (p < 0.45) return shipped;
        if (p < 0.75) return "";  // the form makes it "null"
        if (p < 0.85) return "nothere.bmp";
        if (p < 0.90) return "..";
        return randomLetters(uniform(1, 8)) + (chance(0.5) ? ".bmp" : "");
    }

    // ------------------------------------------------------------ chance

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    double uniformReal(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng_); }
    // The draw starts at 0 and the comparison is strict, so chance(0) is never true.
    bool chance(double p) { return uniformReal(0, 1) < p; }
    // Returns the index of a weight with the probability weight / sum: pick({85, 5, 5, 5}) gives 0
    // in 85 of 100 draws. The order of the weights must match the case numbers in the caller's
    // switch.
    int pick(std::initializer_list<double> weights) {
        return static_cast<int>(std::discrete_distribution<int>(weights)(rng_));
    }

    // ------------------------------------------------------------ state

    // A run asked to end gets this long to reach ProgramExit: leaving a match, the gallery,
    // the options and the menu takes a few Escapes, and a turn pause may stand in the way.
    // (A match meant to be played out may hold the end back by kLongestPatientMatchMs.)
    static constexpr int kExitAllowanceSeconds = 420;
    static constexpr double kLongestWithoutLeftClickMs = 2500;
    static constexpr long long kFramesBetweenFullChecks = 1500;
    static constexpr double kWriteFailureChance = 0.05;
    static constexpr double kPruningRunChance = 0.25;
    // A match meant to be played out is given up after this long all the same.
    static constexpr double kLongestPatientMatchMs = 240000;

    SoakOptions options_;
    std::mt19937_64 rng_;
    SoakReport report_;
    // Counts all failures, also those whose text is not kept.
    std::size_t failureCount_ = 0;
    HeadlessBackend* headless_ = nullptr;

    double lastPresentMs_ = 0;
    bool gapReported_ = false;
    Screen screen_ = Screen::other;
    Screen lastScreen_ = Screen::other;
    int formField_ = 0;
    int fightsFoughtTyped_ = 0;  // what was typed last into the form's fights fought
    double lastLeftClickMs_ = 0;
    double plannedEndMs_ = 0;
    bool exiting_ = false;
    // Not reset by oneRun: it is read only while screen_ is a match, and onPresent draws it anew
    // on entering one. The same holds for matchStartMs_.
    bool patientMatch_ = false;
    bool pruningRun_ = false;
    double matchStartMs_ = 0;

    bool haveFingerprint_ = false;
    std::uint64_t fingerprint_ = 0;
    bool firstCheckOfRun_ = true;
    // Set by checkAfterExit and used up by the first full check of the next run.
    bool pendingReadBack_ = false;
    std::vector<RecordFields> leftBehind_;
    std::string agreedRosterText_;
    std::string agreedSettingsText_;
    std::map<std::string, std::vector<std::uint32_t>> pictureCache_;
};

}  // namespace

// There is no default label, so a compiler can warn when a Screen value is added without a name.
const char* screenName(Screen screen) {
    switch (screen) {
        case Screen::mainMenu:
            return "main menu";
        case Screen::singleMatch:
            return "single-player match";
        case Screen::doubleMatch:
            return "two-player match";
        case Screen::result:
            return "result screen";
        case Screen::options:
            return "options";
        case Screen::gallery:
            return "gallery";
        case Screen::addForm:
            return "add form";
        case Screen::credits:
            return "credits";
        case Screen::other:
            break;
    }
    return "other pages";
}

void makeScreenLooks() {
    ScreenLooks& l = screenLooks();
    test::withGameFonts([&l] {
        using test::Look;
        // Place, text and font must be those the game draws with. If the game moves one of these
        // texts, the look no longer matches and classifyPage may take the page for Screen::other.
        l.title = Look(210, 40, "KELTA", fontB1);
        l.galleryTitle = Look(150, 100, "GALLERY:", fontB1);
        l.creditsTitle = Look(250, 10, "CREDITS:");
        l.creditsLine = Look(100, 80, "For creating C++ and keeping it well updated, standard after standard.");
        l.addFormTitle = Look(8, 8, "Add New Wrestler :");
        l.resultLine = Look(40, 400, "Left Click to go to Menu..");
        l.cardsLeft1 = Look(20, 390, "Cards Left : ");
        l.cardsLeft2 = Look(500, 390, "Cards Left : ");
        // The text cursor is at the top left of a page the game has cleared.
        l.shutdownLine = Look::printed(1, 1, "Destroyed Images");
        // A lit item is drawn in capitals, so one look alone would lose the menu whenever the
        // pointer rests on the item.
        l.singlePlayer = {Look(200, kSinglePlayerRow, "Single Player"), Look(200, kSinglePlayerRow, "SINGLE PLAYER")};
        l.addWrestler = {Look(200, kAddWrestlerRow, "Add New Wrestler"),
                         Look(200, kAddWrestlerRow, "ADD NEW WRESTLER")};
        // The lit Back stands 2 rows higher than the plain one.
        l.back = {Look(200, kOptionsBackRow, "Back"), Look(200, kOptionsBackRow - 2, "BACK")};
        const std::array<const char*, 8> labels{"Name : ",   "Rank : ",   "Fight Fought : ", "Fight Won : ",
                                                "Weight : ", "Height : ", "Biceps : ",       "Image filename : "};
        // The labels stand 16 pixels apart: Name at y 32, Rank at 48, Image filename at 32 + 16 *
        // 7 = 144. Their order must match the case numbers in actAddForm.
        for (std::size_t i = 0; i < labels.size(); ++i)
            l.formLabels[i] = Look(8, 32 + 16 * static_cast<int>(i), labels[i]);
    });
}

// The order of the tests decides, because texts of two screens can stand on one page: first the
// add form, then a match, then the screens that need a page without match texts or title, and last
// the two that share the title block.
Screen classifyPage(const std::uint32_t* page, int pointerX, int pointerY, MatchMode matchMode) {
    const ScreenLooks& l = screenLooks();
    const auto shown = [&](const test::Look& look) { return lookShown(look, page, pointerX, pointerY); };
    const auto either = [&](const std::array<test::Look, 2>& looks) { return shown(looks[0]) || shown(looks[1]); };
    const bool title = shown(l.title);
    // The add form draws nothing where the shutdown lines stand.
    if (shown(l.addFormTitle) && !shown(l.shutdownLine)) return Screen::addForm;
    // Both piles must be seen. A page with just one of them counts neither as a match nor as
    // credits, result or gallery.
    if (shown(l.cardsLeft1) && shown(l.cardsLeft2)) {
        // The two kinds of match look alike to these tests, so the mode the game holds tells them
        // apart.
        return matchMode == MatchMode::twoPlayers ? Screen::doubleMatch : Screen::singleMatch;
    }
    // A match frame or the title block under another screen's text is not that screen.
    if (!shown(l.cardsLeft1) && !shown(l.cardsLeft2) && !title) {
        if (shown(l.creditsTitle) && shown(l.creditsLine)) return Screen::credits;
        if (shown(l.resultLine)) return Screen::result;
        if (shown(l.galleryTitle)) return Screen::gallery;
    }
    // Options and main menu share the title, so their items decide. Each item may be plain or lit,
    // which either allows for.
    if (title && either(l.addWrestler) && either(l.back)) return Screen::options;
    if (title && either(l.singlePlayer)) return Screen::mainMenu;
    return Screen::other;
}

std::string SoakReport::summary() const {
    std::ostringstream s;
    s << "virtual time        " << virtualMs / 60000.0 << " min\n"
      << "real time           " << realSeconds << " s\n"
      << "frames presented    " << frames << "\n"
      << "program runs        " << runs << " (" << cleanExits << " ended with status 0)\n"
      << "screens (visits / frames / virtual time on show):\n";
    // Starts at 1, because index 0 is Screen::other, for which no visits are counted and which
    // gets its own line below.
    for (int k = 1; k < kScreenKinds; ++k) {
        s << "  " << screenName(static_cast<Screen>(k)) << ": " << screenVisits[static_cast<std::size_t>(k)] << " / "
          << screenFrames[static_cast<std::size_t>(k)] << " / " << screenMs[static_cast<std::size_t>(k)] / 1000.0
          << " s\n";
    }
    s << "  other pages: " << screenFrames[0] << " frames / " << screenMs[0] / 1000.0 << " s\n"
      << "roster changes      " << rosterChanges << " (rosterSize from " << smallestRoster << " to " << largestRoster
      << ")\n"
      << "injected write failures " << injectedWriteFailures << "\n"
      << "full checks         " << fullChecks << " (read back across runs: " << readBackChecks << ")\n"
      << "longest frame gap   " << maxFrameGapMs << " virtual ms\n"
      << "failures            " << failures.size() << "\n";
    for (const std::string& f : failures) s << "  " << f << "\n";
    return s.str();
}

SoakReport runSoak(const SoakOptions& options) {
    // Each call begins with a new generator, report and picture cache; only the looks are shared
    // between calls, and run makes them anew.
    Soak soak(options);
    return soak.run();
}

}  // namespace kb::soak
