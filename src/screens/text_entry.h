// The one-line text field of the add-wrestler form and the values it fills in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kb {

// The wrestler being typed in by the add-wrestler form. enterText stores into one of
// them; they keep their last values until the next form starts.
extern std::string addedPictureFile;    // target 1
extern std::string addedName;           // target 2
extern std::int32_t addedRank;          // target 3
extern std::int32_t addedFightsFought;  // target 4
extern std::int32_t addedFightsWon;     // target 5
extern std::int32_t addedWeight;        // target 6
extern std::string addedHeightText;     // target 7, stored as typed ("6'10")
extern std::int32_t addedBiceps;        // target 8

// 1 when Escape ended the latest entry, 0 from the moment an entry starts.
extern std::int32_t entryCancelled;

// Characters a field holds at most; further ones are ignored.
constexpr std::size_t kEntryLimit = 100;

// Targets of enterText, as the form numbers its values.
enum EntryTarget : int {
    PictureFileEntry = 1,
    NameEntry = 2,
    RankEntry = 3,
    FightsFoughtEntry = 4,
    FightsWonEntry = 5,
    WeightEntry = 6,
    HeightEntry = 7,
    BicepsEntry = 8,
};

// Empties the eight added-wrestler values (zeros and empty strings).
void clearAddedWrestler();
// Start-up values of everything here: the eight values emptied and entryCancelled 0.
void resetTextEntryState();

// Runs a text field whose line (641 x 11 pixels) has its top-left corner at (x, y) on the
// work page, showing each pass on the visible page, until Enter is held by a press that
// began while the field was open (the text is stored into `target`) or Escape is typed
// (entryCancelled becomes 1, nothing stored). Letters, digits, the apostrophe and the space are
// taken, the full stop too for the picture file name; Backspace removes the last character. Keys
// waiting before the field opens and after it closes are thrown away. Numeric targets store
// textToNumber of the text, rounded half to even; a target outside 1 to 8 stores nothing.
void enterText(int target, int x, int y);

}  // namespace kb
