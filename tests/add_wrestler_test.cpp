// The add-wrestler form, typed into on the headless double, with real roster and settings files.
#include "screens/add_wrestler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "font/font.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "screen_fixture.h"
#include "screens/text_entry.h"
#include "test_support.h"

namespace kb {
namespace {

using test::kThreeWrestlers;
using test::Look;

const std::string kRosterPath = "data/kelta_boskan_card.dat";
const std::string kSettingsPath = "data/options.ini";

class AddWrestler : public test::ScreenFixture {
  protected:
    void start(const std::string& rosterFile, const std::string& settingsFile) {
        folder_.copyShipped();
        folder_.write(kRosterPath, rosterFile);
        folder_.write(kSettingsPath, settingsFile);
        headless_ = &test::startHeadlessGame();
        headless_->setTimeLimitMs(120000);
        t_ = headless_->nowMs() + 50;
        headless_->onPresent = [this](const std::uint32_t* page, double ms) { notePresent(page, ms); };
    }

    // The first present after `ms`: how long a message stood on the screen.
    double nextPresentAfter(double ms) const {
        for (double p : times_)
            if (p > ms) return p;
        return -1;
    }

    // Types one value and holds Enter; the next value is typed once the field has closed.
    void field(const std::string& text) {
        headless_->type(t_, text, 25);
        t_ += 25.0 * static_cast<double>(text.size()) + 30;
        headless_->tapKey(t_, kScanEnter, "\r", 40);
        t_ += 120;
    }
    void wait(double ms) { t_ += ms; }
    void escape() {
        headless_->tapKey(t_, kScanEscape, "\x1B", 40);
        t_ += 120;
    }
    void values(const std::vector<std::string>& typed) {
        for (const std::string& v : typed) field(v);
    }

    double t_ = 0;
};

TEST_F(AddWrestler, AddsTheWrestlerLastAndBringsFilesAndPicturesInLine) {
    start(kThreeWrestlers, "1,0,3,0,4\r\n");
    struct Case {
        std::vector<std::string> typed;  // name, rank, fought, won, weight, height, biceps, picture
        std::string line;
        std::int32_t feet, inches;
    };
    const std::vector<Case> cases{
        {{"Zed Quill", "77", "30", "20", "250", "6'10", "22", ""},
         "\"null\",\"Zed Quill\",77,30,20,250,\"6'10\",22\r\n",
         6,
         10},
        // Numbers are read as typed numbers are: the leading number, an exponent, the
        // nearest 32-bit value; a full stop is not taken outside the picture file name.
        {{"Num Rules", "4.5", "99999999999", "1e3", "12ab", "6'1", "007", ""},
         "\"null\",\"Num Rules\",45,2147483647,1000,12,\"6'1\",7\r\n",
         6,
         1},
        {{"Yan O'Dell", "8", "5", "5", "0", "65", "abc", "w07.bmp"},
         "\"w07.bmp\",\"Yan O'Dell\",8,5,5,0,\"65\",0\r\n",
         6,
         0},
    };
    const std::size_t adding = watch(Look(100, 100, "Adding Wrestler..."));
    const std::size_t done = watch(Look(252, 100, "DONE!"));
    std::string expectedRoster = kThreeWrestlers;
    std::int32_t size = 3;
    for (const Case& c : cases) {
        values(c.typed);
        addWrestler();
        ++size;
        expectedRoster += c.line;
        EXPECT_EQ(folder_.read(kRosterPath), expectedRoster);
        EXPECT_EQ(folder_.read(kSettingsPath), "1,0," + std::to_string(size) + ",0,4,2\r\n");
        ASSERT_EQ(settings.rosterSize, size);
        const Wrestler& added = roster[static_cast<std::size_t>(size)];
        EXPECT_EQ(added.name, c.typed[0]);
        EXPECT_EQ(added.heightFeet, c.feet);
        EXPECT_EQ(added.heightInches, c.inches);
        EXPECT_TRUE(imageAlive(added.picture));
        EXPECT_TRUE(imageAlive(roster[1].picture));
        // The form returns with the work page cleared.
        EXPECT_EQ(test::countLit(pagePixels(workPage()), 0, 0, 639, 479), 0);
        if (size == 4) {
            // "DONE!" stands for a second, then the form returns.
            EXPECT_NEAR(headless_->nowMs() - seenAt(done), 1000, 30);
        }
        t_ = headless_->nowMs() + 50;
    }
    EXPECT_GT(seenAt(adding), 0);
    EXPECT_GE(seenAt(done), seenAt(adding));
    // The picture named "null" is the missing-image picture, the one named w07.bmp is not.
    const auto missing = imagePixels(roster[4].picture);
    const auto own = imagePixels(roster[6].picture);
    ASSERT_EQ(missing.size(), own.size());
    EXPECT_FALSE(std::equal(missing.begin(), missing.end(), own.begin()));
}

TEST_F(AddWrestler, RefusesTakenNamesAndRanksAndMoreWinsThanFights) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    const std::size_t nameTaken = watch(Look(20, 200, "Name Already Exists!"));
    const std::size_t rankTaken = watch(Look(20, 200, "Rank Already Exists!"));
    const std::size_t tooManyWins = watch(Look(20, 200, "Fights Won Cannot Be Greater Than Fights Fought!"));
    field("Alpha One");
    wait(1200);
    field("alpha one");  // the same name in other letters is another name
    field("2");
    wait(2200);
    field("9");
    field("10");
    field("11");
    wait(2200);
    values({"10", "200", "5'9", "15", "w02.bmp"});
    addWrestler();

    EXPECT_EQ(folder_.read(kRosterPath), kThreeWrestlers + "\"w02.bmp\",\"alpha one\",9,10,10,200,\"5'9\",15\r\n");
    ASSERT_GT(seenAt(nameTaken), 0);
    ASSERT_GT(seenAt(rankTaken), 0);
    ASSERT_GT(seenAt(tooManyWins), 0);
    // Each message stands for its pause, then the step is asked again.
    EXPECT_NEAR(nextPresentAfter(seenAt(nameTaken)) - seenAt(nameTaken), 1000, 30);
    EXPECT_NEAR(nextPresentAfter(seenAt(rankTaken)) - seenAt(rankTaken), 2000, 30);
    EXPECT_NEAR(nextPresentAfter(seenAt(tooManyWins)) - seenAt(tooManyWins), 2000, 30);
}

// A phone's or a Steam Deck's keyboard is asked for while each field is open and put away
// between them: over a refusal's message and once the form is done it is not there.
TEST_F(AddWrestler, TheScreenKeyboardStandsOnlyWhileAFieldIsOpen) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    const std::size_t nameTaken = watch(Look(20, 200, "Name Already Exists!"));
    field("Alpha One");
    wait(1200);
    values({"Delta Four", "9", "10", "10", "200", "5'9", "15", "w02.bmp"});
    addWrestler();

    const auto& changes = headless_->typingChanges();
    const auto wantedAt = [&changes](double ms) {
        bool wanted = false;
        for (const auto& [when, now] : changes) {
            if (when <= ms) wanted = now;
        }
        return wanted;
    };
    // Nine fields (the name twice): each opened and closed once.
    ASSERT_EQ(changes.size(), 18u);
    for (std::size_t i = 0; i < changes.size(); ++i) EXPECT_EQ(changes[i].second, i % 2 == 0);
    ASSERT_GT(seenAt(nameTaken), 0);
    EXPECT_FALSE(wantedAt(seenAt(nameTaken) + 500));
    EXPECT_FALSE(headless_->typingWanted());
}

// Another copy of the game adds while this form is open: the checks go by the roster file as
// it is when the value is typed, not by the roster this copy read before.
TEST_F(AddWrestler, ChecksGoByTheRosterFileAsItIsWhenTyped) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    const std::string otherCopys = kThreeWrestlers + "\"w04.bmp\",\"Alpha\",901,1,1,1,\"6'0\",1\r\n";
    headless_->at(t_ + 10, [&](InputState&) { folder_.write(kRosterPath, otherCopys); });
    const std::size_t nameTaken = watch(Look(20, 200, "Name Already Exists!"));
    const std::size_t rankTaken = watch(Look(20, 200, "Rank Already Exists!"));
    wait(100);
    field("Alpha");
    wait(1200);
    field("Beta");
    field("901");
    wait(2200);
    values({"902", "10", "5", "200", "5'9", "15", ""});
    addWrestler();
    EXPECT_GT(seenAt(nameTaken), 0);
    EXPECT_GT(seenAt(rankTaken), 0);
    EXPECT_EQ(folder_.read(kRosterPath), otherCopys + "\"null\",\"Beta\",902,10,5,200,\"5'9\",15\r\n");
    EXPECT_EQ(settings.rosterSize, 5);
}

// The other copy adds after this form's checks passed: the save finds the clash under the
// data lock, shows the form again as typed with the step's message, and asks for that value
// alone; the other copy's wrestler stays.
TEST_F(AddWrestler, AClashFoundAtTheSaveAsksAgainForThatValueAlone) {
    struct Case {
        const char* name;
        std::string otherLine;  // what the other copy adds while the form is open
        const char* message;
        int pauseMs;
        std::string retyped;  // the one value typed again
        std::string savedLine;
    };
    const std::vector<Case> cases{
        {"name", "\"w04.bmp\",\"Gamma\",950,1,1,1,\"6'0\",1\r\n", "Name Already Exists!", 1000, "Delta",
         "\"w02.bmp\",\"Delta\",903,30,20,250,\"6'2\",17\r\n"},
        {"rank", "\"w04.bmp\",\"Omega\",903,1,1,1,\"6'0\",1\r\n", "Rank Already Exists!", 2000, "904",
         "\"w02.bmp\",\"Gamma\",904,30,20,250,\"6'2\",17\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(kThreeWrestlers, "0,0,3,0,3\r\n");
        times_.clear();
        const Look message(20, 200, c.message);
        // Every value as typed stands on the form while the message is shown.
        const std::vector<Look> typedValues{Look(64, 32, "Gamma"), Look(64, 48, "903"),    Look(128, 64, "30"),
                                            Look(102, 80, "20"),   Look(80, 96, "250"),    Look(80, 112, "6'2"),
                                            Look(80, 128, "17"),   Look(8, 184, "w02.bmp")};
        double messageAt = -1;
        bool formShown = false;
        headless_->onPresent = [&](const std::uint32_t* page, double ms) {
            notePresent(page, ms);
            if (messageAt < 0 && message.shownIn(page)) {
                messageAt = ms;
                formShown = std::all_of(typedValues.begin(), typedValues.end(),
                                        [page](const Look& l) { return l.shownIn(page); });
            }
        };
        values({"Gamma", "903", "30", "20"});
        headless_->at(t_, [&](InputState&) { folder_.write(kRosterPath, kThreeWrestlers + c.otherLine); });
        values({"250", "6'2", "17", "w02.bmp"});
        t_ += 800 + c.pauseMs;  // typed once the message has gone
        field(c.retyped);
        addWrestler();
        EXPECT_GT(messageAt, 0);
        EXPECT_TRUE(formShown);
        EXPECT_NEAR(nextPresentAfter(messageAt) - messageAt, c.pauseMs, 30);
        EXPECT_EQ(folder_.read(kRosterPath), kThreeWrestlers + c.otherLine + c.savedLine);
        EXPECT_EQ(settings.rosterSize, 5);
        resetRosterState();
    }
}

// Enter pressed to cut a refusal short belongs to the refusal: the step asked again waits for
// an Enter pressed while its own field is open, whether the first Enter was a quick tap or is
// still held when the field opens.
TEST_F(AddWrestler, EnterThatCutsARefusalShortDoesNotFinishTheStepAskedAgain) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    const std::size_t nameTaken = watch(Look(20, 200, "Name Already Exists!"));
    const std::size_t rankTaken = watch(Look(20, 200, "Rank Already Exists!"));
    const std::size_t tooManyWins = watch(Look(20, 200, "Fights Won Cannot Be Greater Than Fights Fought!"));
    struct Case {
        double holdMs;  // how long the Enter that cuts each refusal short is held
        std::string name, rank;
    };
    const std::vector<Case> cases{{20, "Delta Four", "9"}, {400, "Echo Five", "12"}};
    std::string expected = kThreeWrestlers;
    for (const Case& c : cases) {
        const auto dismiss = [&] {
            wait(300);  // the refusal is on the screen
            headless_->tapKey(t_, kScanEnter, "\r", c.holdMs);
            t_ += c.holdMs + 150;
        };
        field("Alpha One");
        dismiss();
        field(c.name);
        field("2");
        dismiss();
        field(c.rank);
        field("10");
        field("11");
        dismiss();
        values({"10", "200", "5'9", "15", "w02.bmp"});
        addWrestler();
        expected += "\"w02.bmp\",\"" + c.name + "\"," + c.rank + ",10,10,200,\"5'9\",15\r\n";
        EXPECT_EQ(folder_.read(kRosterPath), expected) << "Enter held " << c.holdMs << " ms";
        t_ = headless_->nowMs() + 50;
    }
    // Each refusal was cut short by its Enter, long before its own pause was over.
    ASSERT_GT(seenAt(nameTaken), 0);
    ASSERT_GT(seenAt(rankTaken), 0);
    ASSERT_GT(seenAt(tooManyWins), 0);
    EXPECT_LT(nextPresentAfter(seenAt(rankTaken)) - seenAt(rankTaken), 1000);
}

TEST_F(AddWrestler, EscapeInAnyFieldWritesNothingAndTheNextFormWorks) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    const std::string roster0 = folder_.read(kRosterPath);
    const std::string settings0 = folder_.read(kSettingsPath);
    for (int cancelledField = 1; cancelledField <= 8; cancelledField += 7) {
        const std::vector<std::string> all{"New One", "50", "10", "5", "200", "6'1", "12"};
        for (int i = 1; i < cancelledField; ++i) field(all[static_cast<std::size_t>(i - 1)]);
        headless_->type(t_, "ab", 25);
        t_ += 80;
        escape();
        addWrestler();
        EXPECT_EQ(folder_.read(kRosterPath), roster0) << "Escape in field " << cancelledField;
        EXPECT_EQ(folder_.read(kSettingsPath), settings0);
        EXPECT_EQ(settings.rosterSize, 3);
        EXPECT_EQ(test::countLit(pagePixels(workPage()), 0, 0, 639, 479), 0);
        t_ = headless_->nowMs() + 50;
    }
    values({"New One", "50", "10", "5", "200", "6'1", "12", ""});
    addWrestler();
    EXPECT_EQ(settings.rosterSize, 4);
    EXPECT_EQ(folder_.read(kRosterPath), roster0 + "\"null\",\"New One\",50,10,5,200,\"6'1\",12\r\n");
}

TEST_F(AddWrestler, AnEmptyRosterTakesAnyNameAndRankButStillChecksTheWins) {
    start("", "0,0,0,0,3\r\n");
    const std::size_t tooManyWins = watch(Look(20, 200, "Fights Won Cannot Be Greater Than Fights Fought!"));
    values({"", "0", "1", "2"});
    wait(2200);
    values({"1", "0", "", "0", ""});
    addWrestler();
    EXPECT_GT(seenAt(tooManyWins), 0);
    EXPECT_EQ(folder_.read(kRosterPath), "\"null\",\"\"0,1,1,0,\"\"0\r\n");
    EXPECT_EQ(folder_.read(kSettingsPath), "0,0,1,0,3,2\r\n");
    EXPECT_EQ(settings.rosterSize, 1);
}

TEST_F(AddWrestler, AFullRosterIsSaidAndNothingIsAsked) {
    std::string full;
    for (int i = 1; i <= kMaxRosterSize; ++i)
        full += "\"null\",\"W" + std::to_string(i) + "\"," + std::to_string(i) + ",1,1,1,\"6'0\",1\r\n";
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    // The form only counts the roster, so the thousand pictures need not be loaded.
    folder_.write(kRosterPath, full);
    folder_.write(kSettingsPath, "0,0,1000,0,3\r\n");
    readRoster();
    readSettings();
    ASSERT_EQ(settings.rosterSize, kMaxRosterSize);
    const std::size_t isFull = watch(Look(100, 120, "Roster Is Full!"));
    const std::size_t nameLabel = watch(Look(8, 32, "Name : "));
    values({"One Too Many", "1001", "1", "1", "1", "6'0", "1", ""});
    const double began = headless_->nowMs();
    addWrestler();
    EXPECT_GE(seenAt(isFull), 0);
    EXPECT_LT(seenAt(nameLabel), 0);
    EXPECT_LT(headless_->nowMs() - began, 2100);  // shown for a moment, no value asked
    EXPECT_EQ(folder_.read(kRosterPath), full);
    EXPECT_EQ(folder_.read(kSettingsPath), "0,0,1000,0,3\r\n");
    EXPECT_EQ(settings.rosterSize, kMaxRosterSize);
}

TEST_F(AddWrestler, AFailedWriteIsSaidAndChangesNothing) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    const std::size_t failed = watch(Look(100, 120, "Could Not Save Wrestler!"));
    const std::size_t done = watch(Look(252, 100, "DONE!"));
    values({"Zed Quill", "77", "30", "20", "250", "6'10", "22", ""});
    failNextWrites(1);
    addWrestler();
    failNextWrites(0);
    EXPECT_GT(seenAt(failed), 0);
    EXPECT_LT(seenAt(done), 0);
    EXPECT_EQ(folder_.read(kRosterPath), kThreeWrestlers);
    EXPECT_EQ(folder_.read(kSettingsPath), "0,0,3,0,3\r\n");
    EXPECT_EQ(settings.rosterSize, 3);
    EXPECT_EQ(roster[3].name, "Charlie Three");
    EXPECT_TRUE(imageAlive(roster[3].picture));
}

TEST_F(AddWrestler, GoldenFormAtThePictureStep) {
    start(kThreeWrestlers, "0,0,3,0,3\r\n");
    values({"Zed Quill", "77", "30", "20", "250", "6'10", "22"});
    headless_->type(t_, "w05.bmp", 25);
    std::vector<std::uint32_t> shot;
    headless_->at(t_ + 300, [&](InputState&) { shot = headless_->lastPresented(); });
    t_ += 320;
    escape();
    addWrestler();
    ASSERT_FALSE(shot.empty());
    // The hints keep all of their ink: the field opens on the line below them.
    Look hint(8, 152, "Just Press Enter for default image.");
    EXPECT_TRUE(hint.inkShownIn(shot.data()));
    EXPECT_TRUE(Look(8, 168, "or type a path, or drop a picture").inkShownIn(shot.data()));
    EXPECT_TRUE(Look(8, 184, "w05.bmp").shownIn(shot.data()));
    EXPECT_EQ(test::compareGolden("add_form", shot.data()), "");
}

}  // namespace
}  // namespace kb
