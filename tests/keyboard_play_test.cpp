// Play without a mouse: the whole game on the headless double, driven by keys alone and by a
// gamepad alone, screen by screen. One table: the screen, the keys pressed, what is shown.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "match/match_state.h"
#include "match/stat_selection.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "program_run.h"
#include "soak_driver.h"
#include "test_support.h"

namespace kb {
namespace {

using soak::Screen;
using test::ProgramRun;
using test::TextPlace;

// What the player does, one step every kStepMs.
enum class Act {
    up,
    down,
    left,
    right,
    enter,
    space,
    escape,
    downHeld,   // held for 600 ms, with the auto-repeat of a keyboard
    enterHeld,  // the same
    pointerMoves,
    padOut,  // the gamepad is pulled out and plugged in again (the keyboard: nothing)
};

// The values index the suffix table in caseName, so their order there and here must stay the same.
enum class Device { keyboard, gamepad, stick };

// A gamepad is connected at 10 ms, well before this, so the first step finds it present.
constexpr double kFirstStepMs = 300;
// The pause runs from the end of one hold to the start of the next step. With a 40 ms tap, steps
// that start at 300 are followed by steps at 590 and 880.
constexpr double kStepMs = 250;
// Must stay longer than the 250 ms after which perform starts the auto-repeat, or a held key would
// send no repeats at all.
constexpr double kHeldMs = 600;
// The connection, the taps and the stick moves must all name the same pad, so they share this id.
constexpr long kPad = 7;

// An arrow key types two characters, a 0xFF lead and then its scan code, where Enter, Space and
// Escape type one.
std::string arrowTyped(int scanCode) {
    return std::string(1, '\xFF') + static_cast<char>(scanCode);
}

// A tap needs both halves: the scan code for the key that goes down and up, and the characters it
// leaves to be read.
struct KeyOf {
    int scanCode;
    std::string typed;
};

// Held and short presses of one key give the same result; only perform tells them apart, by the
// time between press and release.
KeyOf keyOf(Act act) {
    switch (act) {
        case Act::up:
            return {kScanUp, arrowTyped(kScanUp)};
        case Act::down:
        case Act::downHeld:
            return {kScanDown, arrowTyped(kScanDown)};
        case Act::left:
            return {kScanLeft, arrowTyped(kScanLeft)};
        case Act::right:
            return {kScanRight, arrowTyped(kScanRight)};
        case Act::space:
            return {kScanSpace, " "};
        case Act::escape:
            return {kScanEscape, "\x1B"};
        // Enter and enterHeld land here. pointerMoves and padOut would too, but perform returns
        // before asking for a key.
        default:
            return {kScanEnter, "\r"};
    }
}

// The pad's counterpart of keyOf. East stands for Escape and south for Enter, so one table row can
// be played on either device.
PadControl padOf(Act act) {
    switch (act) {
        case Act::up:
            return PadControl::up;
        case Act::down:
        case Act::downHeld:
            return PadControl::down;
        case Act::left:
            return PadControl::left;
        case Act::right:
            return PadControl::right;
        case Act::escape:
            return PadControl::east;
        case Act::space:
            return PadControl::start;  // a pad has no Space: its other Enter
        default:
            return PadControl::south;
    }
}

// Schedules one step; returns when the next may come.
double perform(HeadlessBackend& h, Device device, Act act, double ms) {
    // The two acts that press nothing are handled first, because the key and button tables below
    // would turn them into Enter.
    if (act == Act::pointerMoves) {
        // The point lies left of the menu's labels, which start at x 200, so the row that uses it
        // expects the highlight from the keys to be gone.
        h.moveTo(ms, 10, 10);
        return ms + kStepMs;
    }
    if (act == Act::padOut) {
        // The pad returns under the same id 50 ms later. On the keyboard nothing is scheduled, yet
        // the step still takes its time, so the later steps of a row come at the same moments on
        // every device.
        if (device != Device::keyboard) {
            h.padConnected(ms, kPad, false);
            h.padConnected(ms + 50, kPad, true);
        }
        return ms + kStepMs;
    }
    const bool held = act == Act::downHeld || act == Act::enterHeld;
    const double holdMs = held ? kHeldMs : 40;
    // Decides what the stick can express. Enter, Space and Escape are not directions, so a stick
    // case sends those through the pad's buttons.
    const bool arrow =
        act == Act::up || act == Act::down || act == Act::left || act == Act::right || act == Act::downHeld;
    if (device == Device::keyboard) {
        const KeyOf key = keyOf(act);
        h.tapKey(ms, key.scanCode, key.typed, holdMs);
        // A keyboard repeats a held key's character.
        if (held) {
            // Repeats start 250 ms after the press and come every 30 ms, strictly before the
            // release: a 600 ms hold gives 12 of them, at 250, 280 and so on up to 580. Rows with
            // a held key expect them not to count as further steps.
            for (double t = ms + 250; t < ms + holdMs; t += 30) {
                // The characters are copied into the lambda because it runs during the game, long
                // after key has gone out of scope. Only characters are pushed; the key itself
                // stays down from the single tapKey.
                h.at(t, [typed = key.typed](InputState& in) { in.pushKey(typed); });
            }
        }
    } else if (device == Device::stick && arrow) {
        // Only the scan code is used here, as the name of the direction.
        const KeyOf key = keyOf(act);
        // The axis that is not meant gets a slight 0.1 lean, so Left becomes (-0.9, -0.1) and Down
        // (0.1, 0.9). The larger axis has to decide the direction.
        const double x = key.scanCode == kScanLeft ? -0.9 : key.scanCode == kScanRight ? 0.9 : 0.1;
        const double y = key.scanCode == kScanUp ? -0.9 : key.scanCode == kScanDown ? 0.9 : -0.1;
        h.padStick(ms, kPad, x, y);
        // Easing back from 0.9 to 0.36 keeps the stick just beyond a third of its travel. The rows
        // expect this to be neither a release nor a second step.
        h.padStick(ms + 20, kPad, 0.4 * x, 0.4 * y);  // past the third still holds
        h.padStick(ms + holdMs, kPad, 0, 0);
    } else {
        h.padTap(ms, kPad, padOf(act), holdMs);
    }
    // Counted from the release, not the press, so a long hold can't overlap the next step.
    return ms + holdMs + kStepMs;
}

// The trailing members have defaults, so a row can stop after the screen it expects. A row that
// needs a later member must fill those before it, with {} where there is nothing to say.
struct PlayRow {
    const char* screen;
    // Tested by its first character, so it must be a string and not null.
    const char* settings;  // "" for the shipped one
    std::vector<Act> acts;
    Screen shown;                       // what is on the screen after the last step
    std::vector<TextPlace> lit = {};    // texts that must be on that page
    std::vector<TextPlace> unlit = {};  // texts that must not
    // Runs inside the game loop while the match is still going, because the page alone does not
    // say which line is outlined.
    std::function<void()> check = {};   // the game's state, at the first page after the last step
    bool keyboardOnly = false;          // Space, a pointer: no gamepad stands for them
};

// The menu draws an item in capitals only while it is highlighted, so finding or missing these
// texts tells which item is lit. The places follow the menu's 26 pixel spacing.
const TextPlace kSinglePlayerLit{200, 216, "SINGLE PLAYER"};
const TextPlace kDoublePlayerLit{200, 242, "DOUBLE PLAYER"};
const TextPlace kOptionsLit{200, 268, "OPTIONS"};
const TextPlace kCreditsLit{200, 294, "CREDITS"};
const TextPlace kQuitLit{200, 320, "QUIT"};
// Used as the unlit list, this demands that no item at all is highlighted.
const std::vector<TextPlace> kNoMenuItemLit{kSinglePlayerLit, kDoublePlayerLit, kOptionsLit, kCreditsLit, kQuitLit};

// Rank is the first line of the turn card, Biceps the last.
std::function<void()> outlined(Player pile, StatKind stat) {
    // Captured by value, since the function is kept in a table row and called long after this call
    // has returned.
    return [pile, stat] {
        // Checked along with pile and stat, so that values left in them without an outlined line
        // can't pass.
        EXPECT_TRUE(match.hoveredStat.isLine());
        EXPECT_EQ(match.hoveredStat.pile, pile);
        EXPECT_EQ(match.hoveredStat.stat, stat);
    };
}

// Every walk starts from a menu with nothing lit, where the first Down lights the first item; the
// third Down therefore reaches Options.
const std::vector<Act> kToOptions{Act::down, Act::down, Act::down, Act::enter};
// The first four acts are kToOptions. In the options screen the highlight starts from nothing
// again, so five Downs light the fifth item.
const std::vector<Act> kToGallery{Act::down, Act::down, Act::down, Act::enter, Act::down,
                                  Act::down, Act::down, Act::down, Act::down,  Act::enter};

// Takes the walk by value, so the shared constants stay as they are and can be extended by many
// rows.
std::vector<Act> then(std::vector<Act> walk, const std::vector<Act>& more) {
    walk.insert(walk.end(), more.begin(), more.end());
    return walk;
}

// One card each with "1,0,2,0,0": the first round ends the match. No pause after a round.
constexpr const char* kOneCardEach = "1,0,2,0,0";
// Differs from kOneCardEach only in the third number, 53 for 2, so the match is not over after one
// round. Rows that begin with 0 instead still find the start message on the screen at the same
// moment.
constexpr const char* kQuickMatch = "1,0,53,0,0";

// The menu rows pin down the wrap: Down from nothing lights the first item and Up the last. Six
// Downs over five items come back to Single Player, and Up, Up, Down goes Quit, Credits, Quit.
const std::vector<PlayRow>& playRows() {
    // Built once and never changed, because the cases hold pointers to its elements. Positions
    // count too: playCases picks the stick's rows by number, so new rows are best added at the
    // end.
    static const std::vector<PlayRow> rows{
        {"main menu", "", {}, Screen::mainMenu, {}, kNoMenuItemLit},
        {"main menu", "", {Act::down}, Screen::mainMenu, {kSinglePlayerLit}, {kQuitLit}},
        {"main menu", "", {Act::up}, Screen::mainMenu, {kQuitLit}, {kSinglePlayerLit}},
        {"main menu",
         "",
         {Act::down, Act::down, Act::down, Act::down, Act::down, Act::down},
         Screen::mainMenu,
         {kSinglePlayerLit},
         {kQuitLit}},
        {"main menu", "", {Act::up, Act::up, Act::down}, Screen::mainMenu, {kQuitLit}, {kCreditsLit}},
        {"main menu", "", {Act::downHeld}, Screen::mainMenu, {kSinglePlayerLit}, {kDoublePlayerLit}},
        {"main menu", "", {Act::enter}, Screen::mainMenu, {}, kNoMenuItemLit},
        {"main menu", "", {Act::down, Act::pointerMoves}, Screen::mainMenu, {}, kNoMenuItemLit, {}, true},
        {"main menu", "", {Act::down, Act::down, Act::down, Act::down, Act::enter}, Screen::credits},
        {"credits",
         "",
         {Act::down, Act::down, Act::down, Act::down, Act::enter, Act::enter},
         Screen::mainMenu,
         {},
         kNoMenuItemLit},
        {"credits", "", {Act::down, Act::down, Act::down, Act::down, Act::enter, Act::space}, Screen::mainMenu},
        {"credits", "", {Act::down, Act::down, Act::down, Act::down, Act::enter, Act::escape}, Screen::mainMenu},
        {"main menu",
         "",
         {Act::down, Act::down, Act::down, Act::space},
         Screen::options,
         {},
         {{200, 216, "ALWAYS START FIRST : NO"}}},
        {"options", "", then(kToOptions, {Act::down}), Screen::options, {{200, 216, "ALWAYS START FIRST : NO"}}},
        {"options",
         "",
         then(kToOptions, {Act::down, Act::enter}),
         Screen::options,
         {{200, 216, "ALWAYS START FIRST : YES"}}},
        {"options",
         "",
         then(kToOptions, {Act::down, Act::down, Act::down, Act::down, Act::enterHeld}),
         Screen::options,
         {{200, 294, "TIME TO WAIT AFTER EACH TURN : 4"}}},
        {"options", "", then(kToOptions, {Act::up}), Screen::options, {{200, 398, "COMPUTER : NORMAL"}}},
        {"options", "", then(kToOptions, {Act::up, Act::enter}), Screen::options, {{200, 398, "COMPUTER : HARD"}}},
        {"options", "", then(kToOptions, {Act::up, Act::up}), Screen::options, {{200, 370, "BACK"}}},
        {"options", "", then(kToOptions, {Act::up, Act::up, Act::enter}), Screen::mainMenu, {}, kNoMenuItemLit},
        {"options", "", then(kToOptions, {Act::escape}), Screen::mainMenu},
        {"gallery", "", kToGallery, Screen::gallery, {{300, 200, "Grendal Stoke"}}},
        {"gallery", "", then(kToGallery, {Act::right}), Screen::gallery, {{300, 200, "Magnus Ferrow"}}},
        {"gallery", "", then(kToGallery, {Act::left}), Screen::gallery, {{300, 200, "Little Pim Rook"}}},
        {"gallery", "", then(kToGallery, {Act::down}), Screen::gallery, {{420, 420, "DEL WRESTLER?"}}},
        {"gallery",
         "",
         then(kToGallery, {Act::down, Act::down}),
         Screen::gallery,
         {{420, 170, "RESTORE TO DEFAULTS?"}}},
        {"gallery", "", then(kToGallery, {Act::up}), Screen::gallery, {{80, 420, "BACK"}}},
        {"gallery",
         "",
         then(kToGallery, {Act::down, Act::enterHeld}),
         Screen::gallery,
         {{80, 170, "No of wrestlers : 52"}, {300, 200, "Magnus Ferrow"}}},
        {"gallery", "", then(kToGallery, {Act::up, Act::enter}), Screen::options},
        {"gallery", "", then(kToGallery, {Act::escape}), Screen::options},
        // The start message stands its two seconds: the Enter that chose the match left no
        // character behind to cut it short, not even a held one's.
        {"single player match", "0,0,53,0,0", {Act::down, Act::enter}, Screen::other},
        {"single player match", "0,0,53,0,0", {Act::down, Act::enterHeld}, Screen::other},
        {"single player match",
         kQuickMatch,
         {Act::down, Act::enter},
         Screen::singleMatch,
         {},
         {},
         [] { EXPECT_FALSE(match.hoveredStat.isLine()); }},
        {"single player match",
         kQuickMatch,
         {Act::down, Act::enter, Act::down},
         Screen::singleMatch,
         {},
         {},
         outlined(Player::one, Rank)},
        {"single player match",
         kQuickMatch,
         {Act::down, Act::enter, Act::up},
         Screen::singleMatch,
         {},
         {},
         outlined(Player::one, Biceps)},
        {"single player match",
         kQuickMatch,
         {Act::down, Act::enter, Act::down, Act::down, Act::up},
         Screen::singleMatch,
         {},
         {},
         outlined(Player::one, Rank)},
        {"single player match",
         kQuickMatch,
         {Act::down, Act::enter, Act::padOut, Act::down},
         Screen::singleMatch,
         {},
         {},
         outlined(Player::one, Rank)},
        {"single player match", kOneCardEach, {Act::down, Act::enter, Act::down, Act::enter}, Screen::result},
        {"single player match", kOneCardEach, {Act::down, Act::enter, Act::down, Act::space}, Screen::result},
        {"single player match", kQuickMatch, {Act::down, Act::enter, Act::escape}, Screen::mainMenu},
        {"result screen", kOneCardEach, {Act::down, Act::enter, Act::down, Act::enter, Act::escape}, Screen::result},
        {"result screen", kOneCardEach, {Act::down, Act::enter, Act::down, Act::enter, Act::left}, Screen::result},
        {"result screen",
         kOneCardEach,
         {Act::down, Act::enter, Act::down, Act::enter, Act::enter},
         Screen::mainMenu,
         {},
         kNoMenuItemLit},
        {"result screen", kOneCardEach, {Act::down, Act::enter, Act::down, Act::enter, Act::space}, Screen::mainMenu},
        {"double player match",
         kOneCardEach,
         {Act::down, Act::down, Act::enter, Act::down},
         Screen::doubleMatch,
         {},
         {},
         outlined(Player::one, Rank)},
        {"double player match", kOneCardEach, {Act::down, Act::down, Act::enter, Act::up, Act::enter}, Screen::result},
        {"not enough wrestlers", "1,0,1,0,0", {Act::down, Act::enter, Act::enter}, Screen::mainMenu},
    };
    return rows;
}

// Small enough to copy freely; the row itself stays in the static table, which outlives every
// case.
struct PlayCase {
    const PlayRow* row;
    Device device;
    int index;
};

std::vector<PlayCase> playCases() {
    std::vector<PlayCase> cases;
    // Counts rows and not cases, so the keyboard and gamepad runs of one row carry the same number
    // in their names.
    int index = 0;
    for (const PlayRow& row : playRows()) {
        cases.push_back({&row, Device::keyboard, index});
        if (!row.keyboardOnly) cases.push_back({&row, Device::gamepad, index});
        ++index;
    }
    // The stick stands for the pad's arrows.
    cases.push_back({&playRows()[1], Device::stick, 1});
    // Rows 1 and 4 cover Down and Up in the main menu, 22 and 23 Right and Left in the gallery.
    // The pointer and the index are written separately and must agree, or the test's name points
    // to the wrong row.
    cases.push_back({&playRows()[4], Device::stick, 4});
    cases.push_back({&playRows()[22], Device::stick, 22});
    cases.push_back({&playRows()[23], Device::stick, 23});
    return cases;
}

// GoogleTest accepts only letters, digits and underscores in a name and wants each one unique.
// Many rows share a screen, so the number and the device set them apart: row 4 on the stick
// becomes main_menu_4_stick.
std::string caseName(const PlayCase& c) {
    std::string name = std::string(c.row->screen) + "_" + std::to_string(c.index);
    for (char& ch : name) {
        if (ch == ' ') ch = '_';
    }
    // In the order of Device, whose value is the index.
    const char* devices[] = {"_keys", "_gamepad", "_stick"};
    return name + devices[static_cast<int>(c.device)];
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PlayCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const PlayCase& c, std::ostream* out) {
    *out << caseName(c);
}

// Holds no state: each case builds its own folder and run in the test body.
class PlayWithoutMouse : public ::testing::TestWithParam<PlayCase> {};

// Everything is scheduled first and nothing happens until run.run(). For a single Down the press
// is at 300 ms, ms ends at 590, the check is due at 690, the page is kept at 890 and the program
// is told to end at 990.
TEST_P(PlayWithoutMouse, ShowsWhatTheTableSays) {
    const PlayCase& c = GetParam();
    const PlayRow& row = *c.row;
    test::GameFolder folder;
    folder.copyShipped();
    // After copyShipped, so that the row's settings replace the shipped ones and not the other way
    // round.
    if (*row.settings) folder.useSettings(row.settings);
    soak::makeScreenLooks();
    const std::vector<test::Look> lit = test::looksOf(row.lit);
    const std::vector<test::Look> unlit = test::looksOf(row.unlit);

    ProgramRun run;
    HeadlessBackend& script = run.script();
    // The stick belongs to the same pad, so both of those devices need it connected.
    if (c.device != Device::keyboard) script.padConnected(10, kPad, true);
    double ms = kFirstStepMs;
    // Each call returns the earliest time for the next step, which chains the acts without
    // overlap.
    for (const Act act : row.acts) ms = perform(script, c.device, act, ms);
    const double lookAt = ms + 300;
    run.keep(lookAt, "after");
    // Expectations inside a callback that is never called would pass unnoticed; this flag, tested
    // at the end, shows that it ran.
    bool checked = false;
    if (row.check) {
        // The lambda refers to locals of this test, which is sound because run.run() finishes
        // before they go.
        run.atFrame(ms + 100, [&] {
            row.check();
            checked = true;
        });
    }
    // The script has to end the program itself, since most rows leave it waiting in some screen.
    // It comes after lookAt so that the page is kept first.
    script.terminationRequest(lookAt + 100);
    EXPECT_EQ(run.run(), 0);

    const std::vector<std::uint32_t>& page = run.page("after");
    // Stops the test here, as the lines below read pixels from the page.
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(soak::classifyPage(page.data(), -100, -100, match.matchMode), row.shown);
    for (const test::Look& look : lit) EXPECT_TRUE(look.on(page)) << look.text << " is not shown";
    for (const test::Look& look : unlit) EXPECT_FALSE(look.on(page)) << look.text << " is shown";
    if (row.check) {
        EXPECT_TRUE(checked);
    }
}

// The cases are named by caseName and not by GoogleTest's running number, so a failure names its
// screen, row and device.
INSTANTIATE_TEST_SUITE_P(Table, PlayWithoutMouse, ::testing::ValuesIn(playCases()),
                         [](const ::testing::TestParamInfo<PlayCase>& param) { return caseName(param.param); });

// Two gamepads at one screen: each plays its own player's turns, the keyboard plays whoever's.
TEST(TwoGamepads, EachPlaysItsOwnPlayersTurns) {
    struct Case {
        const char* what;
        long padInTurn;  // the pad that presses Down in player 1's turn (0: the keyboard)
        // Whether that Down is expected to outline a line of the turn card.
        bool outlined;
    };
    const std::vector<Case> cases{
        {"player 1's pad", 1, true},
        {"player 2's pad", 2, false},
        {"the keyboard", 0, true},
    };
    // A new folder and a new run for each case, so no highlight or match carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::GameFolder folder;
        folder.copyShipped();
        folder.useSettings(kQuickMatch);
        ProgramRun run;
        HeadlessBackend& script = run.script();
        script.padConnected(10, 1, true);
        script.padConnected(20, 2, true);
        // One Down from each pad moves the same highlight: the first lights Single Player, the
        // second Double Player, and pad 2 then starts it.
        script.padTap(300, 1, PadControl::down);
        script.padTap(500, 2, PadControl::down);
        script.padTap(700, 2, PadControl::south);  // either pad runs the menu's items
        if (c.padInTurn == 0) {
            run.tap(1000, kScanDown, arrowTyped(kScanDown));
        } else {
            script.padTap(1000, c.padInTurn, PadControl::down);
        }
        bool checked = false;
        run.atFrame(1200, [&] {
            checked = true;
            // Needed for player 2's pad above all: no line would be outlined either if the match
            // had never started.
            EXPECT_EQ(match.matchMode, MatchMode::twoPlayers);
            EXPECT_EQ(match.hoveredStat.isLine(), c.outlined);
        });
        script.at(1300, [](InputState&) {});  // a moment of input: one more frame
        script.terminationRequest(1400);
        EXPECT_EQ(run.run(), 0);
        // Fails the case if no frame came at or after 1200 ms to run the expectations.
        EXPECT_TRUE(checked);
    }
}

}  // namespace
}  // namespace kb
