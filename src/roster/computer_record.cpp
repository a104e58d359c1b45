// The record of matches against the computer: its file, read and added to under the data lock.
#include "roster/computer_record.h"

#include <algorithm>
#include <limits>

#include "platform/platform.h"
#include "roster/records.h"
#include "roster/settings.h"

namespace kb {

namespace {

std::size_t slotOf(std::int32_t level) {
    return static_cast<std::size_t>(knownComputerLevel(level) - kEasyComputerLevel);
}

// One more, but never past the largest number the file can hold.
std::int32_t onePlus(std::int32_t value) {
    return value == std::numeric_limits<std::int32_t>::max() ? value : value + 1;
}

}  // namespace

LevelRecord& ComputerRecord::of(std::int32_t level) {
    return levels[slotOf(level)];
}

const LevelRecord& ComputerRecord::of(std::int32_t level) const {
    return levels[slotOf(level)];
}

ComputerRecord decodeComputerRecord(std::string_view bytes) {
    ItemReader reader(firstRecordLine(bytes));
    ComputerRecord record;
    for (LevelRecord& level : record.levels) {
        for (std::int32_t* item : {&level.won, &level.lost, &level.streak, &level.longest}) {
            *item = std::max(reader.readIntItem(), 0);
        }
    }
    return record;
}

std::string encodeComputerRecord(const ComputerRecord& record) {
    std::string out;
    for (std::size_t i = 0; i < record.levels.size(); ++i) {
        const LevelRecord& level = record.levels[i];
        const bool lastLevel = i + 1 == record.levels.size();
        writeIntItem(out, level.won, false);
        writeIntItem(out, level.lost, false);
        writeIntItem(out, level.streak, false);
        writeIntItem(out, level.longest, lastLevel);
    }
    return out;
}

ComputerRecord readComputerRecord() {
    std::string text;
    readDataFile(kRecordPath, text);
    return decodeComputerRecord(text);
}

bool recordComputerMatch(std::int32_t level, bool won) {
    const DataLock lock(kDataLockPath);
    if (!lock.held()) return false;
    std::string text;
    // A record there that cannot be read just now is not written over with one match.
    if (!readDataFile(kRecordPath, text) && pathTaken(kRecordPath)) return false;
    ComputerRecord record = decodeComputerRecord(text);
    LevelRecord& at = record.of(level);
    if (won) {
        at.won = onePlus(at.won);
        at.streak = onePlus(at.streak);
        at.longest = std::max(at.longest, at.streak);
    } else {
        at.lost = onePlus(at.lost);
        at.streak = 0;
    }
    return writeDataFile(kRecordPath, encodeComputerRecord(record));
}

std::string recordText(const LevelRecord& record) {
    return "   Won " + numberToText(record.won) + " Lost " + numberToText(record.lost);
}

}  // namespace kb
