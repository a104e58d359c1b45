// The roster file "data\kelta_boskan_card.dat" and the operations that read or rewrite it.
//
// Every change goes the same way: the whole roster file is rewritten, then the settings
// file with the new rosterSize, then the roster is read back and the pictures reloaded.
// When the roster file (or the settings file after it) cannot be written, the change is
// taken back: roster, rosterSize, both files and the pictures stay as they were.
#pragma once

#include <cstdint>
#include <string>

#include "roster/records.h"
#include "roster/wrestler.h"

namespace kb {

// Wrestlers in the shipped copy "data\kelta_boskan_card_2.dat".
constexpr std::int32_t kShippedRosterSize = 53;

// What a roster change came to; the calling screen may say so.
enum class RosterChange {
    done,             // files, roster and pictures hold the change
    notFound,         // deleteWrestler: no entry with that name and rank (nothing changed)
    rosterFull,       // appendWrestler: the roster already holds kMaxRosterSize wrestlers
    shippedUnusable,  // restoreDefaults: the shipped copy is missing or short (nothing changed)
    writeFailed,      // a file could not be written; nothing changed
};

// Reads records 1 to settings.rosterSize of the roster file into roster entries 1 to
// rosterSize, every field but picture. A missing file or missing items give new records
// (empty strings, zeros).
void readRoster();

// Reads one roster record (eight items) and splits its height text (see splitHeight).
// The picture is left as a default (no image) handle.
Wrestler readRosterRecord(ItemReader& reader);
// Appends one roster record as a line of eight items; the height text is made from
// heightFeet and heightInches (heightText).
void writeRosterRecord(std::string& out, const Wrestler& wrestler);

// The height text of the file: feet, an apostrophe, inches ("6'5", "6'10", "0'0").
std::string heightText(std::int32_t feet, std::int32_t inches);
// Feet from the text's first character, inches from its third and fourth (those that
// exist), each by textToNumber rounded half to even: "6'10" -> 6, 10; "10'2" -> 1, 0.
void splitHeight(const std::string& text, std::int32_t& feet, std::int32_t& inches);

// Removes the first roster entry whose name (exact bytes) and rank both match, rewrites
// the files and reloads the roster and pictures. Clears the work page once the roster
// file is written. notFound when no entry matches or the roster is empty.
RosterChange deleteWrestler(const std::string& name, std::int32_t rank);

// Replaces the roster by the 53 records of "data\kelta_boskan_card_2.dat", rewritten
// record by record, and sets rosterSize to 53. Blanks the screen (clearPage, copyPage)
// before writing. shippedUnusable, with nothing changed, when the shipped copy is missing
// or holds fewer than 53 complete records.
RosterChange restoreDefaults();

// Appends a new wrestler, given as the eight items the add-wrestler form collected (the
// height text as typed, stored unchanged), as the last roster entry; rosterSize grows by
// one. rosterFull when the roster already holds kMaxRosterSize wrestlers.
RosterChange appendWrestler(const std::string& pictureFile, const std::string& name,
                            std::int32_t rank, std::int32_t fightsFought, std::int32_t fightsWon,
                            std::int32_t weight, const std::string& typedHeightText,
                            std::int32_t biceps);

// Puts settings, every roster entry and the logo, pointer and arrow handles back to their
// start-up values. Handles are forgotten, not released: pair it with resetPlatformState.
void resetRosterState();

}  // namespace kb
