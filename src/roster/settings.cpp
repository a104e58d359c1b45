// The settings file "data\options.ini": one record of six integers.
#include "roster/settings.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "roster/records.h"
#include "roster/roster.h"

namespace kb {

namespace {

constexpr std::int32_t kEasyLevel = 1;
constexpr std::int32_t kNormalLevel = 2;
constexpr std::int32_t kExpertLevel = 4;

}  // namespace

Settings settings;

Settings decodeSettings(std::string_view bytes) {
    const std::vector<std::string_view> lines = recordLines(bytes);
    ItemReader reader(lines.empty() ? std::string_view() : lines.front());
    Settings decoded;
    decoded.alwaysStartFirst = reader.readIntItem();
    decoded.fullscreen = reader.readIntItem();
    decoded.rosterSize = reader.readIntItem();
    decoded.cheaterMode = reader.readIntItem();
    decoded.turnDelay = reader.readIntItem();
    const std::int32_t level = reader.readIntItem();
    decoded.computerLevel = level >= kEasyLevel && level <= kExpertLevel ? level : kNormalLevel;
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

void readSettings() {
    refreshRoster();
    std::string text;
    // A missing file reads as no items at all: every setting becomes 0.
    readDataFile(kSettingsPath, text);
    settings = decodeSettings(text);
    // The roster decides the count. A settings file that says otherwise (it went missing or
    // was garbled, or a save was cut between the two files) is brought up to date; should
    // that write fail, no harm is done, the roster still decides at the next read.
    const std::int32_t storedSize = settings.rosterSize;
    settings.rosterSize = rosterRecordsInMemory();
    if (storedSize != settings.rosterSize) writeRosterCount();
}

namespace {

// One read-modify-write of the settings file: what it holds now, `change` applied, the count
// of the roster file as it is now, written back.
template <typename Change>
bool saveSettings(Change change) {
    const DataLock lock(kDataLockPath);
    if (!lock.held()) return false;
    // A settings file there but unreadable for a moment gives no items to keep: this copy's
    // own values stand in for them rather than zeros.
    std::string text;
    Settings saved = readDataFile(kSettingsPath, text) || !pathTaken(kSettingsPath) ? decodeSettings(text) : settings;
    change(saved);
    saved.rosterSize = rosterFileRecords();
    return writeDataFile(kSettingsPath, encodeSettings(saved));
}

}  // namespace

bool writeSettings() {
    return saveSettings([](Settings& saved) {
        saved.alwaysStartFirst = settings.alwaysStartFirst;
        saved.fullscreen = settings.fullscreen;
        saved.cheaterMode = settings.cheaterMode;
        saved.turnDelay = settings.turnDelay;
        saved.computerLevel = settings.computerLevel;
    });
}

bool writeRosterCount() {
    return saveSettings([](Settings&) {});
}

}  // namespace kb
