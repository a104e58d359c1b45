// The roster file: reading it, the record writer, and deleting, restoring and adding wrestlers.
#include "roster/roster.h"

#include <algorithm>
#include <filesystem>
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

// The entries that make up the roster now; never past the end of the table.
std::int32_t rosterEntries() {
    return std::clamp(settings.rosterSize, 0, kMaxRosterSize);
}

std::string encodeEntries(std::int32_t from, std::int32_t to, std::int32_t skipped = 0) {
    std::string out;
    for (std::int32_t i = from; i <= to; ++i) {
        if (i != skipped) writeRosterRecord(out, roster[static_cast<std::size_t>(i)]);
    }
    return out;
}

// The common end of every roster change: the new roster file, then the settings with the
// new size, then the roster read back and the pictures of the old roster swapped for new
// ones. Both files must keep agreeing, so a settings file that cannot be written takes
// the roster file back to what it was.
RosterChange commitRoster(const std::string& rosterText, std::int32_t newSize,
                          bool clearAfterWrite) {
    std::string previous;
    const bool hadFile = readDataFile(kRosterPath, previous);
    if (!writeDataFile(kRosterPath, rosterText)) return RosterChange::writeFailed;
    if (clearAfterWrite) clearPage();

    const std::int32_t oldSize = settings.rosterSize;
    settings.rosterSize = newSize;
    if (!writeSettings()) {
        settings.rosterSize = oldSize;
        if (hadFile) {
            writeDataFile(kRosterPath, previous);
        } else {
            std::error_code ignored;
            std::filesystem::remove(mapPath(kRosterPath), ignored);
        }
        return RosterChange::writeFailed;
    }

    readRoster();
    destroyImages(oldSize);
    loadPictures();
    return RosterChange::done;
}

}  // namespace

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
    writeStringItem(out, wrestler.pictureFile, false);
    writeStringItem(out, wrestler.name, false);
    writeIntItem(out, wrestler.rank, false);
    writeIntItem(out, wrestler.fightsFought, false);
    writeIntItem(out, wrestler.fightsWon, false);
    writeIntItem(out, wrestler.weight, false);
    writeStringItem(out, heightText(wrestler.heightFeet, wrestler.heightInches), false);
    writeIntItem(out, wrestler.biceps, true);
}

void readRoster() {
    std::string text;
    readDataFile(kRosterPath, text);  // a missing file gives new records
    ItemReader reader(text);
    const std::int32_t size = rosterEntries();
    for (std::int32_t i = 1; i <= size; ++i) {
        Wrestler& entry = roster[static_cast<std::size_t>(i)];
        const Image picture = entry.picture;  // the pictures are loadPictures' business
        entry = readRosterRecord(reader);
        entry.picture = picture;
    }
}

RosterChange deleteWrestler(const std::string& name, std::int32_t rank) {
    const std::int32_t size = rosterEntries();
    std::int32_t found = 0;
    for (std::int32_t i = 1; i <= size && found == 0; ++i) {
        const Wrestler& entry = roster[static_cast<std::size_t>(i)];
        if (entry.name == name && entry.rank == rank) found = i;
    }
    // Without a match there is nothing to delete: lowering the count anyway would drop
    // the last wrestler. With two alike only the first goes.
    if (found == 0) return RosterChange::notFound;
    return commitRoster(encodeEntries(1, size, found), size - 1, true);
}

RosterChange restoreDefaults() {
    std::string text;
    if (!readDataFile(kShippedRosterPath, text)) return RosterChange::shippedUnusable;
    ItemReader reader(text);
    std::vector<Wrestler> shipped;
    shipped.reserve(kShippedRosterSize);
    for (std::int32_t i = 0; i < kShippedRosterSize; ++i) {
        shipped.push_back(readRosterRecord(reader));
    }
    // A short shipped copy would put empty cards in place of the player's roster.
    if (reader.itemsPastEnd() > 0) return RosterChange::shippedUnusable;

    clearPage();
    copyPage();
    std::string out;
    for (const Wrestler& w : shipped) writeRosterRecord(out, w);
    return commitRoster(out, kShippedRosterSize, false);
}

RosterChange appendWrestler(const std::string& pictureFile, const std::string& name,
                            std::int32_t rank, std::int32_t fightsFought, std::int32_t fightsWon,
                            std::int32_t weight, const std::string& typedHeightText,
                            std::int32_t biceps) {
    const std::int32_t size = rosterEntries();
    if (size >= kMaxRosterSize) return RosterChange::rosterFull;
    std::string out = encodeEntries(1, size);
    writeStringItem(out, pictureFile, false);
    writeStringItem(out, name, false);
    writeIntItem(out, rank, false);
    writeIntItem(out, fightsFought, false);
    writeIntItem(out, fightsWon, false);
    writeIntItem(out, weight, false);
    writeStringItem(out, typedHeightText, false);
    writeIntItem(out, biceps, true);
    return commitRoster(out, size + 1, false);
}

void resetRosterState() {
    settings = Settings{};
    roster.assign(kMaxRosterSize + 1, Wrestler{});
    logoImage = Image{};
    pointerImages = {};
    rightArrowImage = Image{};
    leftArrowImage = Image{};
}

}  // namespace kb
