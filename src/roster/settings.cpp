// The settings file "data\options.ini": one record of five integers.
#include "roster/settings.h"

#include <algorithm>
#include <string>

#include "roster/records.h"
#include "roster/wrestler.h"

namespace kb {

Settings settings;

namespace {
const std::string kSettingsPath = "data\\options.ini";
}

void readSettings() {
    std::string text;
    // A missing file reads as no items at all: every setting becomes 0.
    readDataFile(kSettingsPath, text);
    ItemReader reader(text);
    settings.alwaysStartFirst = reader.readIntItem();
    settings.fullscreen = reader.readIntItem();
    // A hand-edited count beyond the roster's room (or below 0) must not send readRoster
    // or the pictures past the table.
    settings.rosterSize = std::clamp(reader.readIntItem(), 0, kMaxRosterSize);
    settings.cheaterMode = reader.readIntItem();
    settings.turnDelay = reader.readIntItem();
}

bool writeSettings() {
    std::string out;
    writeIntItem(out, settings.alwaysStartFirst, false);
    writeIntItem(out, settings.fullscreen, false);
    writeIntItem(out, settings.rosterSize, false);
    writeIntItem(out, settings.cheaterMode, false);
    writeIntItem(out, settings.turnDelay, true);
    return writeDataFile(kSettingsPath, out);
}

}  // namespace kb
