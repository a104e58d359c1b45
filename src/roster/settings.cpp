// The settings file "data\options.ini": one record of six integers.
#include "roster/settings.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "roster/records.h"
#include "roster/roster.h"

namespace kb {

Settings settings;

Settings decodeSettings(std::string_view bytes) {
    ItemReader reader(firstRecordLine(bytes));
    Settings decoded;
    decoded.alwaysStartFirst = reader.readIntItem();
    decoded.fullscreen = reader.readIntItem();
    decoded.rosterSize = reader.readIntItem();
    decoded.cheaterMode = reader.readIntItem();
    decoded.turnDelay = reader.readIntItem();
    decoded.computerLevel = knownComputerLevel(reader.readIntItem());
    return decoded;
}

std::string encodeSettings(const Settings& values) {
    std::string out;
    writeIntItem(out, values.alwaysStartFirst, false);
    writeIntItem(out, values.fullscreen, false);
    writeIntItem(out, values.rosterSize, false);
    writeIntItem(out, values.cheaterMode, false);
    writeIntItem(out, values.turnDelay, false);
    writeIntItem(out, values.computerLevel, true);
    return out;
}

namespace {

// The five settings the player sets, as this copy last took them from the file or gave them
// to it: a save writes only the items this copy changed since, so that another copy's
// changes meanwhile stay.
Settings settingsInFile;

// The settings file as it is now: its values, or nothing when it is there but cannot be
// read whole (no permission for a moment, a folder in its place). A missing file is empty.
std::optional<Settings> readSettingsFile() {
    std::string text;
    if (!readDataFile(kSettingsPath, text) && pathTaken(kSettingsPath)) return std::nullopt;
    return decodeSettings(text);
}

}  // namespace

void readSettings() {
    refreshRoster();
    const std::optional<Settings> read = readSettingsFile();
    // A file that cannot be read changes nothing: memory keeps what the file last held.
    settings = read ? *read : settingsInFile;
    if (read) settingsInFile = *read;
    // The roster decides the count. A settings file that says otherwise (it went missing or
    // was garbled, or a save was cut between the two files) is brought up to date; should
    // that write fail, no harm is done, the roster still decides at the next read.
    const std::int32_t storedSize = settings.rosterSize;
    settings.rosterSize = rosterRecordsInMemory();
    if (read && storedSize != settings.rosterSize) writeRosterCount();
}

namespace {

// One read-modify-write of the settings file: what it holds now, `change` applied, the count
// of the roster file as it is now, written back. A file there but unreadable is never
// written over: its items could not be kept. Nothing when nothing was written.
template <typename Change>
std::optional<Settings> saveSettings(Change change) {
    const DataLock lock(kDataLockPath);
    if (!lock.held()) return std::nullopt;
    std::optional<Settings> saved = readSettingsFile();
    if (!saved) return std::nullopt;
    change(*saved);
    saved->rosterSize = rosterFileRecords();
    if (!writeDataFile(kSettingsPath, encodeSettings(*saved))) return std::nullopt;
    return saved;
}

// The item goes into the file only when this copy changed it since it last read or wrote it.
void takeChanged(std::int32_t& saved, std::int32_t mine, std::int32_t known) {
    if (mine != known) saved = mine;
}

}  // namespace

bool writeSettings() {
    const Settings known = settingsInFile;
    const std::optional<Settings> saved = saveSettings([&known](Settings& inFile) {
        takeChanged(inFile.alwaysStartFirst, settings.alwaysStartFirst, known.alwaysStartFirst);
        takeChanged(inFile.fullscreen, settings.fullscreen, known.fullscreen);
        takeChanged(inFile.cheaterMode, settings.cheaterMode, known.cheaterMode);
        takeChanged(inFile.turnDelay, settings.turnDelay, known.turnDelay);
        takeChanged(inFile.computerLevel, settings.computerLevel, known.computerLevel);
    });
    if (!saved) return false;
    // Memory is the file again, the other copy's items included (as the next read would give).
    const std::int32_t size = settings.rosterSize;
    settings = *saved;
    settings.rosterSize = size;
    settingsInFile = *saved;
    return true;
}

bool writeRosterCount() {
    // The player's unsaved choices (the options screen is open around a delete) stay his.
    return saveSettings([](Settings&) {}).has_value();
}

void forgetSettingsFile() {
    settingsInFile = Settings{};
}

}  // namespace kb
