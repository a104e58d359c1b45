// The record of the player's matches against the computer, level by level, in "data\record.ini".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kb {

inline const std::string kRecordPath = "data\\record.ini";

// The player's matches against the computer at one level.
struct LevelRecord {
    std::int32_t won = 0;
    std::int32_t lost = 0;
    std::int32_t streak = 0;   // matches won since the last lost one
    std::int32_t longest = 0;  // the longest such run there ever was
    friend bool operator==(const LevelRecord&, const LevelRecord&) = default;
};

// Levels 1 Easy, 2 Normal, 3 Hard, 4 Expert, at [level - 1].
struct ComputerRecord {
    std::array<LevelRecord, 4> levels{};

    // The record of a stored level number; a number outside 1 to 4 is Normal's, as it plays.
    LevelRecord& of(std::int32_t level);
    const LevelRecord& of(std::int32_t level) const;
    friend bool operator==(const ComputerRecord&, const ComputerRecord&) = default;
};

// The file is one record of sixteen integers: for each level in turn won, lost, streak and
// longest ("3,7,0,2,..." CR LF). Missing items read as 0, and so does a negative one (only a
// hand-edited file holds one). Pure; safe for any bytes.
ComputerRecord decodeComputerRecord(std::string_view bytes);
std::string encodeComputerRecord(const ComputerRecord& record);

// The record as "data\record.ini" holds it now; all 0 when there is none.
ComputerRecord readComputerRecord();

// Adds one match at `level`, won or lost, to the file: read again and written back under the
// data lock, so that a match another copy of the game recorded meanwhile is kept. False when
// it could not be saved (the file is then as it was).
bool recordComputerMatch(std::int32_t level, bool won);

// The record as the options screen shows it after the level: "   Won 3 Lost 7".
std::string recordText(const LevelRecord& record);

}  // namespace kb
