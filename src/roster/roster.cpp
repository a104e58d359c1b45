// The roster file: reading it, the record writer, and deleting, restoring and adding wrestlers.
#include "roster/roster.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "roster/pictures.h"
#include "roster/settings.h"
#include "ui/images.h"

namespace kb {

std::vector<Wrestler> roster(kMaxRosterSize + 1);

namespace {

const std::string kRosterPath = "data\\kelta_boskan_card.dat";
const std::string kShippedRosterPath = "data\\kelta_boskan_card_2.dat";

// What the last readRoster found beside the roster itself.
struct RosterFileState {
    // The file is there but could not be read (no permission, a folder in its place): a
    // delete or an add would replace the player's roster with the few records in memory.
    bool unreadable = false;
    // The bytes after the first kMaxRosterSize records of a hand-made file, kept as they are
    // through deleting and adding.
    std::string overflow;
};
RosterFileState rosterFile;

std::string encodeEntries(std::int32_t from, std::int32_t to, std::int32_t skipped = 0) {
    std::string out;
    for (std::int32_t i = from; i <= to; ++i) {
        if (i != skipped) writeRosterRecord(out, roster[static_cast<std::size_t>(i)]);
    }
    return out;
}

bool pathTaken(const std::string& gamePath) {
    std::error_code e;
    return std::filesystem::symlink_status(mapPath(gamePath), e).type() != std::filesystem::file_type::not_found;
}

// The common end of every roster change: the new roster file, then the roster read back
// from it (which brings rosterSize and the settings file up to date), then the pictures of
// the old roster swapped for new ones. Once the roster file is written the change is made:
// the settings file only follows it, so its failure cannot undo or unsay the change.
RosterChange commitRoster(const std::string& rosterText) {
    if (!writeDataFile(kRosterPath, rosterText)) return RosterChange::writeFailed;
    const std::int32_t oldSize = settings.rosterSize;
    readRoster();
    destroyImages(oldSize);
    loadPictures();
    return RosterChange::done;
}

}  // namespace

std::int32_t rosterEntries() {
    return std::clamp(settings.rosterSize, 0, kMaxRosterSize);
}

std::string heightText(std::int32_t feet, std::int32_t inches) {
    return numberToText(feet) + "'" + numberToText(inches);
}

void splitHeight(const std::string& text, std::int32_t& feet, std::int32_t& inches) {
    // Whatever stands second (normally the apostrophe) is skipped.
    feet = roundHalfEven(textToNumber(text.substr(0, 1)));
    inches = roundHalfEven(textToNumber(text.size() > 2 ? text.substr(2, 2) : std::string()));
}

Wrestler readRosterRecord(ItemReader& reader) {
    Wrestler w;
    w.pictureFile = reader.readStringItem();
    w.name = reader.readStringItem();
    w.rank = reader.readIntItem();
    w.fightsFought = reader.readIntItem();
    w.fightsWon = reader.readIntItem();
    w.weight = reader.readIntItem();
    const std::string height = reader.readStringItem();
    w.biceps = reader.readIntItem();
    splitHeight(height, w.heightFeet, w.heightInches);
    return w;
}

void writeRosterRecord(std::string& out, const Wrestler& wrestler) {
    writeRosterRecord(out, wrestler, heightText(wrestler.heightFeet, wrestler.heightInches));
}

void writeRosterRecord(std::string& out, const Wrestler& wrestler, const std::string& height) {
    writeStringItem(out, wrestler.pictureFile, false);
    writeStringItem(out, wrestler.name, false);
    writeIntItem(out, wrestler.rank, false);
    writeIntItem(out, wrestler.fightsFought, false);
    writeIntItem(out, wrestler.fightsWon, false);
    writeIntItem(out, wrestler.weight, false);
    writeStringItem(out, height, false);
    writeIntItem(out, wrestler.biceps, true);
}

std::int32_t rosterFileRecords() {
    std::string text;
    readDataFile(kRosterPath, text);
    return static_cast<std::int32_t>(std::min<std::size_t>(recordLines(text).size(), kMaxRosterSize));
}

void readRoster() {
    std::string text;
    const bool read = readDataFile(kRosterPath, text);  // a missing file is an empty roster
    rosterFile.unreadable = !read && pathTaken(kRosterPath);
    const std::vector<std::string_view> lines = recordLines(text);
    const std::size_t size = std::min<std::size_t>(lines.size(), kMaxRosterSize);
    for (std::size_t i = 1; i <= size; ++i) {
        Wrestler& entry = roster[i];
        const Image picture = entry.picture;  // the pictures are loadPictures' business
        ItemReader reader(lines[i - 1]);
        entry = readRosterRecord(reader);
        entry.picture = picture;
    }
    rosterFile.overflow.clear();
    if (size < lines.size()) {
        rosterFile.overflow = text.substr(static_cast<std::size_t>(lines[size].data() - text.data()));
    }
    if (settings.rosterSize != static_cast<std::int32_t>(size)) {
        settings.rosterSize = static_cast<std::int32_t>(size);
        writeSettings();  // follows the roster file; a failure here does no harm
    }
}

RosterChange deleteWrestler(std::int32_t entry) {
    const std::int32_t size = rosterEntries();
    if (entry < 1 || entry > size) return RosterChange::notFound;
    if (rosterFile.unreadable) return RosterChange::writeFailed;
    return commitRoster(encodeEntries(1, size, entry) + rosterFile.overflow);
}

RosterChange deleteWrestler(const std::string& name, std::int32_t rank) {
    const std::int32_t size = rosterEntries();
    for (std::int32_t i = 1; i <= size; ++i) {
        const Wrestler& entry = roster[static_cast<std::size_t>(i)];
        if (entry.name == name && entry.rank == rank) return deleteWrestler(i);
    }
    // Without a match there is nothing to delete: lowering the count anyway would drop
    // the last wrestler.
    return RosterChange::notFound;
}

std::optional<std::vector<Wrestler>> readShippedRoster() {
    std::string text;
    if (!readDataFile(kShippedRosterPath, text)) return std::nullopt;
    const std::vector<std::string_view> lines = recordLines(text);
    // A short shipped copy would put empty cards in place of the player's roster.
    if (lines.size() < static_cast<std::size_t>(kShippedRosterSize)) return std::nullopt;
    std::vector<Wrestler> shipped;
    shipped.reserve(kShippedRosterSize);
    for (std::int32_t i = 0; i < kShippedRosterSize; ++i) {
        ItemReader reader(lines[static_cast<std::size_t>(i)]);
        shipped.push_back(readRosterRecord(reader));
        if (reader.itemsPastEnd() > 0) return std::nullopt;
    }
    return shipped;
}

RosterChange replaceRoster(const std::vector<Wrestler>& wrestlers) {
    // Replacing the whole roster, an unreadable roster file is no reason to refuse, and
    // the records past the first thousand go with the rest.
    std::string out;
    for (const Wrestler& w : wrestlers) writeRosterRecord(out, w);
    return commitRoster(out);
}

RosterChange restoreDefaults() {
    const std::optional<std::vector<Wrestler>> shipped = readShippedRoster();
    if (!shipped) return RosterChange::shippedUnusable;
    return replaceRoster(*shipped);
}

RosterChange appendWrestler(const AddedWrestler& added) {
    const std::int32_t size = rosterEntries();
    if (size >= kMaxRosterSize) return RosterChange::rosterFull;
    if (rosterFile.unreadable) return RosterChange::writeFailed;
    Wrestler record;
    record.pictureFile = added.pictureFile;
    record.name = added.name;
    record.rank = added.rank;
    record.fightsFought = added.fightsFought;
    record.fightsWon = added.fightsWon;
    record.weight = added.weight;
    record.biceps = added.biceps;
    std::string out = encodeEntries(1, size);
    writeRosterRecord(out, record, added.heightText);  // the height stays as it was typed
    return commitRoster(out + rosterFile.overflow);
}

void removeInterruptedSaves() {
    for (const std::string& path : {kRosterPath, kSettingsPath}) removeInterruptedWrite(path);
}

void resetRosterState() {
    settings = Settings{};
    rosterFile = RosterFileState{};
    roster.assign(kMaxRosterSize + 1, Wrestler{});
    logoImage = Image{};
    pointerImages = {};
    rightArrowImage = Image{};
    leftArrowImage = Image{};
}

}  // namespace kb
