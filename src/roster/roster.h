// The roster file "data\kelta_boskan_card.dat" and the operations that read or rewrite it.
//
// The roster file is the roster: rosterSize is the number of its records (one a line, at
// most kMaxRosterSize are read), and the settings file's count follows it. Memory and file
// are one roster: the records and their count change together, only when the file was read
// whole (a read that fails changes nothing), and a file changed on the disk is read again
// before the roster is shown or dealt. Every change is one read-modify-write under the data
// lock: the file as it is now is read, the one change applied (the lines it does not touch
// kept byte for byte), the whole file rewritten safely, and the roster written becomes the one in memory (pictures
// reloaded, the settings file's count brought in line). A change is made exactly when the roster file took it: when
// that write fails, roster, rosterSize, both files and the pictures stay as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "roster/records.h"
#include "roster/wrestler.h"

namespace kb {

// Wrestlers in the shipped copy "data\kelta_boskan_card_2.dat".
constexpr std::int32_t kShippedRosterSize = 53;

// What a roster change came to; the calling screen may say so.
enum class RosterChange {
    done,             // files, roster and pictures hold the change
    notFound,         // deleteWrestler: no such entry (nothing changed)
    alreadyGone,      // deleteWrestler: the file no longer holds that record; nothing was
                      // written, and the roster in memory is the file's as it now stands
    rosterFull,       // appendWrestler: the roster already holds kMaxRosterSize wrestlers
    shippedUnusable,  // restoreDefaults: the shipped copy is missing or short (nothing changed)
    nameTaken,        // appendWrestler: the roster file holds that name by now (nothing changed)
    rankTaken,        // appendWrestler: the roster file holds that rank by now (nothing changed)
    writeFailed,      // the roster file could not be written (or read before): nothing changed
};

// Reads the roster file, one record a line, into roster entries 1 to rosterSize (every field
// but picture) and sets rosterSize to the number of records read. A missing file is an empty
// roster; missing items of a line give empty strings and zeros, extra items are passed
// over. False, with the roster as it was, when the file is there but cannot be read whole
// (it is then never written over by a delete or an add). Pictures are not touched.
bool readRoster();
// Reads the roster file again, records and pictures, when it is not the file last read (its
// size, modification time or identity differ) or the last read failed; true when the roster
// changed. A read that fails changes nothing.
bool refreshRoster();
// The number of records in the roster file now, at most kMaxRosterSize, counted line by line
// (0 when there is none; the roster in memory's when it cannot be read).
std::int32_t rosterFileRecords();
// The number of records the roster in memory holds (what rosterSize must be).
std::int32_t rosterRecordsInMemory();

// Reads one roster record (eight items) and splits its height text (see splitHeight).
// The picture is left as a default (no image) handle.
Wrestler readRosterRecord(ItemReader& reader);
// Appends one roster record as a line of eight items; the height text is made from
// heightFeet and heightInches (heightText).
void writeRosterRecord(std::string& out, const Wrestler& wrestler);
// The same with this height text instead (the add form stores the height as typed).
void writeRosterRecord(std::string& out, const Wrestler& wrestler, const std::string& height);
// The roster entries in use now, 1 to this; never past the end of the table.
std::int32_t rosterEntries();

// The height text of the file: feet, an apostrophe, inches ("6'5", "6'10", "0'0").
std::string heightText(std::int32_t feet, std::int32_t inches);
// Feet from the text's first character, inches from its third and fourth (those that
// exist), each by textToNumber rounded half to even: "6'10" -> 6, 10; "10'2" -> 1, 0.
void splitHeight(const std::string& text, std::int32_t& feet, std::int32_t& inches);

// Removes the record of roster entry `entry` (1 to rosterSize) from the roster file as it is
// now (every other line written back byte for byte): the record at that place when it is still the one shown, otherwise
// the first record equal to it in every item. Its picture goes with it when it is one of the player's own that no other
// record names. notFound when there is no such entry; alreadyGone when the file holds no such record any more;
// writeFailed, with nothing changed, when the roster file could not be read or written or another copy of the game kept
// the data lock.
RosterChange deleteWrestler(std::int32_t entry);

// The first 53 records of the shipped copy "data\kelta_boskan_card_2.dat"; nothing when it
// is missing or holds fewer than 53 complete records.
std::optional<std::vector<Wrestler>> readShippedRoster();
// readShippedRoster, then the whole roster replaced by it, the shipped copy's bytes of its
// 53 records written as they are, even when the roster file could not be read: rosterSize
// becomes 53. shippedUnusable, with
// nothing changed, when the shipped copy is unusable; writeFailed, with nothing changed,
// when the roster cannot be written.
RosterChange restoreDefaults();

// A new wrestler as the add-wrestler form collects him: the eight items of a roster record,
// the height as the player typed it ("6'10"), which the file keeps unchanged.
struct AddedWrestler {
    std::string pictureFile;
    std::string name;
    std::int32_t rank = 0;
    std::int32_t fightsFought = 0;
    std::int32_t fightsWon = 0;
    std::int32_t weight = 0;
    std::string heightText;
    std::int32_t biceps = 0;
};

// Appends `added` as the last roster entry; rosterSize grows by one. A picture of the player's
// own (ownPicture, a card's pixels, when not empty) is kept first in "sprites\" under a new
// name, under the same lock, and that name is the record's pictureFile. rosterFull when the
// roster already holds kMaxRosterSize wrestlers; nameTaken or rankTaken when the roster file
// as it is under the lock holds that name or rank already (the roster in memory is then the
// file's); writeFailed, with nothing changed (no picture kept either), when the picture or
// the roster file could not be written, the roster file read, or it would pass the size cap.
RosterChange appendWrestler(const AddedWrestler& added, const std::vector<std::uint32_t>& ownPicture = {});
// Whether the roster file as it is now holds a wrestler of that name, or of that rank (the
// roster in memory when the file cannot be read).
bool rosterHoldsName(const std::string& name);
bool rosterHoldsRank(std::int32_t rank);

// Removes what a save cut short (a crash, a kill) left beside the data files, under the data lock.
void removeInterruptedSaves();

// Puts settings and every roster entry (picture handles included) back to their
// start-up values. Handles are forgotten, not released: pair it with resetPlatformState.
void resetRosterState();

}  // namespace kb
