// The settings file "data\options.ini": one record of five integers.
#include "roster/settings.h"

#include <string>
#include <string_view>
#include <vector>

#include "roster/records.h"
#include "roster/roster.h"

namespace kb {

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
    return decoded;
}

std::string encodeSettings(const Settings& values) {
    std::string out;
    writeIntItem(out, values.alwaysStartFirst, false);
    writeIntItem(out, values.fullscreen, false);
    writeIntItem(out, values.rosterSize, false);
    writeIntItem(out, values.cheaterMode, false);
    writeIntItem(out, values.turnDelay, true);
    return out;
}

void readSettings() {
    std::string text;
    // A missing file reads as no items at all: every setting becomes 0.
    readDataFile(kSettingsPath, text);
    settings = decodeSettings(text);
    const std::int32_t storedSize = settings.rosterSize;

    // The roster file is the roster. A count here that says otherwise (the file went missing
    // or was garbled, or a save was cut between the two files) is brought up to date; should
    // that write fail, no harm is done, the roster file still decides at the next read.
    settings.rosterSize = rosterFileRecords();
    if (storedSize != settings.rosterSize) writeSettings();
}

bool writeSettings() {
    return writeDataFile(kSettingsPath, encodeSettings(settings));
}

}  // namespace kb
