// The add-wrestler form: labels, one text field per value, the three checks, the append.
#include "screens/add_wrestler.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "font/font.h"
#include "platform/platform.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "screens/text_entry.h"
#include "ui/waits.h"

namespace kb {

namespace {

// Where the refusals of a check stand; erased again before the step is asked anew.
constexpr int kMessageX = 20;
constexpr int kMessageY = 200;

void label(int x, int y, const char* text) {
    drawText(x, y, text, font1, 1, 1);
}

bool nameTaken(const std::string& name) {
    for (std::int32_t i = 1; i <= rosterEntries(); ++i)
        if (roster[static_cast<std::size_t>(i)].name == name) return true;
    return false;
}

bool rankTaken(std::int32_t rank) {
    for (std::int32_t i = 1; i <= rosterEntries(); ++i)
        if (roster[static_cast<std::size_t>(i)].rank == rank) return true;
    return false;
}

// One value of the form: its field, then the wait for Enter's release so that the same
// press does not also end the next field. False when the player cancelled.
bool askValue(int target, int x, int y) {
    enterText(target, x, y);
    waitWhileEnterHeld();
    return entryCancelled != 1;
}

void refuse(const char* message, int pauseMs) {
    label(kMessageX, kMessageY, message);
    copyPage();
    pause(pauseMs);
    drawLine(kMessageX, kMessageY, 640, kMessageY + 10, 0, BoxKind::filled);
}

// A step without a check: its label, then its field.
bool askPlain(const char* caption, int labelY, int target, int fieldX) {
    label(8, labelY, caption);
    return askValue(target, fieldX, labelY);
}

// A step whose value must pass `accepted`: asked again, with an empty field, until it does.
template <typename Check>
bool askChecked(const char* caption, int labelY, int target, int fieldX, Check accepted,
                const char* refusal, int refusalPauseMs) {
    while (true) {
        if (!askPlain(caption, labelY, target, fieldX)) return false;
        if (accepted()) return true;
        refuse(refusal, refusalPauseMs);
    }
}

// The eight values in the form's order; false as soon as one of them is cancelled. The
// labels stay on the page as the form goes on.
bool askAllValues() {
    if (!askChecked(
            "Name : ", 32, NameEntry, 64, [] { return !nameTaken(addedName); },
            "Name Already Exists!", 1000))
        return false;
    if (!askChecked(
            "Rank : ", 48, RankEntry, 64, [] { return !rankTaken(addedRank); },
            "Rank Already Exists!", 2000))
        return false;
    if (!askPlain("Fight Fought : ", 64, FightsFoughtEntry, 128)) return false;
    if (!askChecked(
            "Fight Won : ", 80, FightsWonEntry, 102,
            [] { return addedFightsWon <= addedFightsFought; },
            "Fights Won Cannot Be Greater Than Fights Fought!", 2000))
        return false;
    if (!askPlain("Weight : ", 96, WeightEntry, 80)) return false;
    if (!askPlain("Height : ", 112, HeightEntry, 80)) return false;
    if (!askPlain("Biceps : ", 128, BicepsEntry, 80)) return false;
    label(8, 144, "Image filename : (In filename.bmp format)");
    label(8, 152, "Just Press Enter for default image.");
    // The field gets a line of its own below the hint: opened on the hint's line, its black
    // line would wipe the hint out before it could be read.
    return askValue(PictureFileEntry, 8, 168);
}

// A short word to the player before the form gives up; the work page is left cleared.
void giveUp(const char* message) {
    drawText(100, 120, message, font1, 1, 1);
    copyPage();
    pause(2000);
    clearPage();
}

}  // namespace

void addWrestler() {
    clearAddedWrestler();
    clearPage();
    setPages(1, 0);
    label(8, 8, "Add New Wrestler :");

    // There is no room for one more: say so before the player types anything.
    if (rosterEntries() >= kMaxRosterSize) {
        giveUp("Roster Is Full!");
        return;
    }

    label(8, 16, "Press Escape to cancel at any time.");
    const bool complete = askAllValues();
    if (!complete) {
        clearPage();
        return;
    }

    // "null" names no picture file, so the wrestler gets the missing-image picture.
    if (addedPictureFile.empty()) addedPictureFile = "null";

    clearPage();
    setPages(1, 0);
    label(100, 100, "Adding Wrestler...");
    copyPage();
    const RosterChange change =
        appendWrestler(addedPictureFile, addedName, addedRank, addedFightsFought, addedFightsWon,
                       addedWeight, addedHeightText, addedBiceps);
    switch (change) {
        case RosterChange::done:
            clearPage();
            label(252, 100, "DONE!");
            copyPage();
            pause(1000);
            clearPage();
            break;
        case RosterChange::rosterFull:
            giveUp("Roster Is Full!");
            break;
        default:
            giveUp("Could Not Save Wrestler!");
            break;
    }
}

}  // namespace kb
