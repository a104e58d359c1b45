// The add-wrestler form: labels, one text field per value, the three checks, the append.
#include "screens/add_wrestler.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "font/font.h"
#include "platform/platform.h"
#include "roster/records.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "screens/picture_step.h"
#include "screens/text_entry.h"
#include "ui/waits.h"

namespace kb {

namespace {

// The number a typed value stands for, as every numeric item of the form takes it.
std::int32_t typedNumber(const std::string& text) {
    return roundHalfEven(textToNumber(text));
}

// One value of the form: its field, then the wait for Enter's release so that the same
// press does not also end the next field. Nothing when the player cancelled.
std::optional<std::string> askValue(int x, int y, FieldKind kind = FieldKind::plain) {
    std::optional<std::string> typed = enterText(x, y, kind);
    waitWhileEnterHeld();
    return typed;
}

// One step of the form: where its label and field stand, and the refusal when a check
// turns the value down.
struct Step {
    const char* caption;
    int labelY;
    int fieldX;
    const char* refusal = nullptr;
    int refusalPauseMs = 0;
};

// A step without a check: its label, then its field.
std::optional<std::string> askPlain(const Step& step) {
    drawText(8, step.labelY, step.caption);
    return askValue(step.fieldX, step.labelY);
}

// The checks go by the roster file as it is now: another copy may have added meanwhile.
bool nameTaken(const std::string& name) {
    return rosterHoldsName(name);
}

bool rankTaken(const std::string& typed) {
    return rosterHoldsRank(typedNumber(typed));
}

// What the player typed into each field, as typed, to show the form again.
struct TypedValues {
    std::string name, rank, fought, won, weight, height, biceps, picture;
};

constexpr Step kNameStep{"Name : ", 32, 64, "Name Already Exists!", 1000};
constexpr Step kRankStep{"Rank : ", 48, 64, "Rank Already Exists!", 2000};
constexpr Step kFoughtStep{"Fight Fought : ", 64, 128};
constexpr Step kWonStep{"Fight Won : ", 80, 102, "Fights Won Cannot Be Greater Than Fights Fought!", 2000};
constexpr Step kWeightStep{"Weight : ", 96, 80};
constexpr Step kHeightStep{"Height : ", 112, 80};
constexpr Step kBicepsStep{"Biceps : ", 128, 80};

// A step whose value must pass `accepted`: asked again, with an empty field, until it does.
template <typename Check>
std::optional<std::string> askChecked(const Step& step, Check accepted) {
    while (true) {
        std::optional<std::string> typed = askPlain(step);
        if (!typed || accepted(*typed)) return typed;
        showFormRefusal(step.refusal, step.refusalPauseMs);
    }
}

// The eight values in the form's order into `added`; false as soon as one of them is
// cancelled. The labels stay on the page as the form goes on.
bool askAllValues(AddedWrestler& added, TypedValues& values, std::vector<std::uint32_t>& ownPicture) {
    const auto name = askChecked(kNameStep, [](const std::string& typed) { return !nameTaken(typed); });
    if (!name) return false;
    added.name = *name;
    const auto rank = askChecked(kRankStep, [](const std::string& typed) { return !rankTaken(typed); });
    if (!rank) return false;
    added.rank = typedNumber(*rank);
    values.name = *name;
    values.rank = *rank;
    const auto fought = askPlain(kFoughtStep);
    if (!fought) return false;
    added.fightsFought = typedNumber(*fought);
    values.fought = *fought;
    const auto won =
        askChecked(kWonStep, [&added](const std::string& typed) { return typedNumber(typed) <= added.fightsFought; });
    if (!won) return false;
    added.fightsWon = typedNumber(*won);
    values.won = *won;
    const auto weight = askPlain(kWeightStep);
    if (!weight) return false;
    added.weight = typedNumber(*weight);
    values.weight = *weight;
    const auto height = askPlain(kHeightStep);
    if (!height) return false;
    added.heightText = *height;
    values.height = *height;
    const auto biceps = askPlain(kBicepsStep);
    if (!biceps) return false;
    added.biceps = typedNumber(*biceps);
    values.biceps = *biceps;
    // The field gets a line of its own below the hints: opened on the hint's line, its black
    // line would wipe the hint out before it could be read.
    std::optional<PictureChoice> picture = askPicture();
    if (!picture) return false;
    added.pictureFile = std::move(picture->pictureFile);
    ownPicture = std::move(picture->ownPicture);
    values.picture = std::move(picture->typed);
    return true;
}

// The form as the player left it, every value as typed, for a step to be asked again.
void drawFilledForm(const TypedValues& typed) {
    clearPage();
    setPages(1, 0);
    drawText(8, 8, "Add New Wrestler :");
    drawText(8, 16, "Press Escape to cancel at any time.");
    const std::pair<Step, const std::string&> shown[] = {
        {kNameStep, typed.name},     {kRankStep, typed.rank},     {kFoughtStep, typed.fought}, {kWonStep, typed.won},
        {kWeightStep, typed.weight}, {kHeightStep, typed.height}, {kBicepsStep, typed.biceps},
    };
    for (const auto& [step, value] : shown) {
        drawText(8, step.labelY, step.caption);
        drawText(step.fieldX, step.labelY, value);
    }
    drawPictureHints();
    drawText(8, kPictureFieldY, shownPart(typed.picture, 8));
}

// Another copy added the same name or rank while the form was open (found again under the
// data lock): the form comes back as typed, says so, and asks for that value alone. False
// when the player cancels.
bool askClashAgain(RosterChange clash, AddedWrestler& added, TypedValues& typed) {
    drawFilledForm(typed);
    const Step& step = clash == RosterChange::nameTaken ? kNameStep : kRankStep;
    showFormRefusal(step.refusal, step.refusalPauseMs);
    std::optional<std::string> again;
    if (clash == RosterChange::nameTaken) {
        again = askChecked(step, [](const std::string& t) { return !nameTaken(t); });
        if (again) added.name = typed.name = *again;
    } else {
        again = askChecked(step, [](const std::string& t) { return !rankTaken(t); });
        if (again) {
            added.rank = typedNumber(*again);
            typed.rank = *again;
        }
    }
    return again.has_value();
}

// A short word to the player before the form gives up; the work page is left cleared.
void giveUp(const char* message) {
    drawText(100, 120, message);
    copyPage();
    pause(2000);
    clearPage();
}

}  // namespace

ScreenEnd addWrestler() {
    AddedWrestler added;
    std::vector<std::uint32_t> ownPicture;
    clearPage();
    setPages(1, 0);
    drawText(8, 8, "Add New Wrestler :");

    // There is no room for one more: say so before the player types anything.
    if (rosterEntries() >= kMaxRosterSize) {
        giveUp("Roster Is Full!");
        return ScreenEnd::left;
    }

    drawText(8, 16, "Press Escape to cancel at any time.");
    TypedValues typed;
    const bool complete = askAllValues(added, typed, ownPicture);
    if (!complete) {
        clearPage();
        return ScreenEnd::left;
    }

    // "null" names no picture file, so the wrestler gets the missing-image picture.
    if (added.pictureFile.empty()) added.pictureFile = "null";

    RosterChange change = RosterChange::done;
    while (true) {
        clearPage();
        setPages(1, 0);
        drawText(100, 100, "Adding Wrestler...");
        copyPage();
        change = appendWrestler(added, ownPicture);
        if (change != RosterChange::nameTaken && change != RosterChange::rankTaken) break;
        if (!askClashAgain(change, added, typed)) {
            clearPage();
            return ScreenEnd::left;
        }
    }
    switch (change) {
        case RosterChange::done:
            clearPage();
            drawText(252, 100, "DONE!");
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
    return ScreenEnd::left;
}

}  // namespace kb
