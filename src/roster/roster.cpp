// The roster file: reading it, the record writer, and deleting, restoring and adding wrestlers.
#include "roster/roster.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "roster/pictures.h"
#include "roster/settings.h"

namespace kb {

std::vector<Wrestler> roster(kMaxRosterSize + 1);

namespace {

const std::string kRosterPath = "data\\kelta_boskan_card.dat";

// What memory holds of the roster file beside the records themselves.
struct RosterFileState {
    // The last read of the file failed (no permission, a folder in its place, too big): the
    // roster in memory is not the file's, and a delete or an add must not write it back.
    bool unreadable = false;
    // Which file the roster in memory came from, to tell when it changed on the disk.
    FileStamp stamp;
    // Entries 1 to this hold the roster file as last read or written.
    std::int32_t records = 0;
};
RosterFileState rosterFile;

// The roster file as one read found it: its records (no pictures), each record's own bytes
// as they stand in the file, the bytes after the records taken (blank lines, the records
// past the thousandth of a hand-made file), and the stamp of the bytes read. A change
// writes back every line it does not touch byte for byte: the game's record writer would
// re-encode what a player typed by hand (a height "10'2", a number "1e3", a long item).
struct RosterFileContents {
    std::vector<Wrestler> records;
    // Per record: the bytes before its line (a byte-order mark, blank lines), then the line
    // and its line end; `lineAt` says where the line starts.
    std::vector<std::string> bytes;
    std::vector<std::size_t> lineAt;
    std::string rest;
    FileStamp stamp;
};

void parseRoster(const std::string& text, RosterFileContents& contents) {
    contents.records.clear();
    contents.bytes.clear();
    contents.lineAt.clear();
    RecordCursor cursor(text);
    std::string_view line;
    std::size_t from = 0;
    while (contents.records.size() < static_cast<std::size_t>(kMaxRosterSize) && cursor.next(line)) {
        ItemReader reader(line);
        contents.records.push_back(readRosterRecord(reader));
        contents.bytes.push_back(text.substr(from, cursor.end() - from));
        contents.lineAt.push_back(static_cast<std::size_t>(line.data() - text.data()) - from);
        from = cursor.end();
    }
    contents.rest = text.substr(from);
}

// Every line ends in a line end, so that a record appended never joins the last one.
void endLine(std::string& out) {
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
}

// The file's bytes again, but for the record at `left` (none when past the end), whose line
// goes while the blank lines before it stay.
std::string keptBytes(const RosterFileContents& contents, std::size_t left = std::string::npos) {
    std::string out;
    for (std::size_t i = 0; i < contents.bytes.size(); ++i) {
        if (i == left) {
            out += contents.bytes[i].substr(0, contents.lineAt[i]);
        } else {
            out += contents.bytes[i];
            endLine(out);
        }
    }
    out += contents.rest;
    endLine(out);
    return out;
}

// False when the file is there but cannot be read whole (the roster in memory is then marked
// as not the file's); a missing file is an empty roster.
bool readRosterFile(RosterFileContents& contents) {
    std::string text;
    if (!readDataFile(kRosterPath, text, &contents.stamp)) {
        if (pathTaken(kRosterPath)) {
            rosterFile.unreadable = true;
            return false;
        }
        contents.stamp = FileStamp{};
    }
    parseRoster(text, contents);
    return true;
}

// The records read become the roster in memory, count and records together. The entries'
// picture handles stay where they are, for the pictures to be swapped afterwards.
void takeRoster(RosterFileContents& contents) {
    const auto size = static_cast<std::int32_t>(contents.records.size());
    for (std::int32_t i = 1; i <= size; ++i) {
        Wrestler& entry = roster[static_cast<std::size_t>(i)];
        const Image picture = entry.picture;
        entry = std::move(contents.records[static_cast<std::size_t>(i - 1)]);
        entry.picture = picture;
    }
    rosterFile.unreadable = false;
    rosterFile.stamp = contents.stamp;
    rosterFile.records = size;
    settings.rosterSize = size;
}

// The same, then the pictures of the old roster swapped for new ones.
void takeRosterWithPictures(RosterFileContents& contents) {
    const std::int32_t oldSize = settings.rosterSize;
    takeRoster(contents);
    destroyImages(oldSize);
    loadPictures();
}

// After a change, the settings file's count follows the roster file (should that write fail,
// the roster file still decides at the next read).
void takeChangedRoster(RosterFileContents& contents) {
    const std::int32_t oldSize = settings.rosterSize;
    takeRosterWithPictures(contents);
    if (oldSize != settings.rosterSize) writeRosterCount();
}

// The common end of every roster change: the new roster file, then the roster it holds
// taken into memory. Once the roster file is written the change is made.
RosterChange commitRoster(const std::string& rosterText) {
    // writeDataFile refuses a file past the cap: the game could not read it back.
    if (!writeDataFile(kRosterPath, rosterText)) return RosterChange::writeFailed;
    RosterFileContents written;
    parseRoster(rosterText, written);
    written.stamp = fileStampOf(kRosterPath);  // no other copy writes while the lock is held
    takeChangedRoster(written);
    return RosterChange::done;
}

// Every item a roster record stores: the same record, wherever it stands in the file.
bool sameRecord(const Wrestler& a, const Wrestler& b) {
    return a.pictureFile == b.pictureFile && a.name == b.name && a.rank == b.rank && a.fightsFought == b.fightsFought &&
           a.fightsWon == b.fightsWon && a.weight == b.weight && a.heightFeet == b.heightFeet &&
           a.heightInches == b.heightInches && a.biceps == b.biceps;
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
    if (!readDataFile(kRosterPath, text)) return pathTaken(kRosterPath) ? rosterFile.records : 0;
    RecordCursor cursor(text);
    std::string_view line;
    std::int32_t count = 0;
    while (count < kMaxRosterSize && cursor.next(line)) ++count;
    return count;
}

std::int32_t rosterRecordsInMemory() {
    return rosterFile.records;
}

bool readRoster() {
    RosterFileContents contents;
    if (!readRosterFile(contents)) return false;
    takeRoster(contents);
    return true;
}

bool refreshRoster() {
    if (!rosterFile.unreadable && fileStampOf(kRosterPath) == rosterFile.stamp) return false;
    RosterFileContents contents;
    if (!readRosterFile(contents)) return false;
    takeRosterWithPictures(contents);
    return true;
}

RosterChange deleteWrestler(std::int32_t entry) {
    if (entry < 1 || entry > rosterEntries()) return RosterChange::notFound;
    const Wrestler shown = roster[static_cast<std::size_t>(entry)];
    const DataLock lock(kDataLockPath);
    if (!lock.held()) return RosterChange::writeFailed;
    RosterFileContents contents;
    if (!readRosterFile(contents)) return RosterChange::writeFailed;
    // The record shown goes: from its own place when it is still there, else its first
    // double, as the file may have changed since it was shown.
    std::vector<Wrestler>& records = contents.records;
    const auto place = static_cast<std::size_t>(entry - 1);
    auto gone = records.end();
    if (place < records.size() && sameRecord(records[place], shown)) {
        gone = records.begin() + static_cast<std::ptrdiff_t>(place);
    } else {
        gone = std::find_if(records.begin(), records.end(), [&](const Wrestler& w) { return sameRecord(w, shown); });
    }
    if (gone == records.end()) {
        // Someone else took him out already: nothing is written, and the roster shown is
        // the file's from now on.
        takeChangedRoster(contents);
        return RosterChange::alreadyGone;
    }
    const std::string picture = gone->pictureFile;
    const RosterChange change = commitRoster(keptBytes(contents, static_cast<std::size_t>(gone - records.begin())));
    // The bytes past the thousandth record are kept as they are; they may name it too.
    if (change == RosterChange::done && contents.rest.find(picture) == std::string::npos)
        removeOwnPictureUnlessNamed(picture, std::span<const Wrestler>(roster).subspan(1, rosterEntries()));
    return change;
}

namespace {

// The shipped copy's first 53 records and their bytes as they stand in it (each line with
// its line end); nothing when it is missing or holds fewer than 53 complete records.
std::optional<std::vector<Wrestler>> readShipped(std::string* bytes) {
    std::string text;
    if (!readDataFile(kShippedRosterPath, text)) return std::nullopt;
    RecordCursor cursor(text);
    std::string_view line;
    std::vector<Wrestler> shipped;
    shipped.reserve(kShippedRosterSize);
    // A short shipped copy would put empty cards in place of the player's roster.
    while (shipped.size() < static_cast<std::size_t>(kShippedRosterSize)) {
        if (!cursor.next(line)) return std::nullopt;
        ItemReader reader(line);
        shipped.push_back(readRosterRecord(reader));
        if (reader.itemsPastEnd() > 0) return std::nullopt;
    }
    if (bytes) {
        *bytes = text.substr(0, cursor.end());
        endLine(*bytes);
    }
    return shipped;
}

// A record that holds this name, and one that holds this rank: what the append refuses and
// the add form asks about.
auto holdingName(const std::string& name) {
    return [&name](const Wrestler& w) { return w.name == name; };
}
auto holdingRank(std::int32_t rank) {
    return [rank](const Wrestler& w) { return w.rank == rank; };
}

}  // namespace

std::optional<std::vector<Wrestler>> readShippedRoster() {
    return readShipped(nullptr);
}

RosterChange restoreDefaults() {
    std::string shippedBytes;
    if (!readShipped(&shippedBytes)) return RosterChange::shippedUnusable;
    // Replacing the whole roster, an unreadable or oversized roster file is no reason to
    // refuse (this is the player's way out of a damaged file), and the records past the
    // first thousand go with the rest. The shipped copy's own bytes are written, so that
    // the restored file is the shipped one.
    const DataLock lock(kDataLockPath);
    if (!lock.held()) return RosterChange::writeFailed;
    return commitRoster(shippedBytes);
}

RosterChange appendWrestler(const AddedWrestler& added, const std::vector<std::uint32_t>& ownPicture) {
    if (rosterEntries() >= kMaxRosterSize) return RosterChange::rosterFull;
    const DataLock lock(kDataLockPath);
    if (!lock.held()) return RosterChange::writeFailed;
    RosterFileContents contents;
    if (!readRosterFile(contents)) return RosterChange::writeFailed;
    if (contents.records.size() >= static_cast<std::size_t>(kMaxRosterSize)) {
        takeChangedRoster(contents);  // filled up by someone else meanwhile
        return RosterChange::rosterFull;
    }
    const std::vector<Wrestler>& records = contents.records;
    if (std::any_of(records.begin(), records.end(), holdingName(added.name))) {
        takeChangedRoster(contents);  // the file decides what the form checks next
        return RosterChange::nameTaken;
    }
    if (std::any_of(records.begin(), records.end(), holdingRank(added.rank))) {
        takeChangedRoster(contents);
        return RosterChange::rankTaken;
    }
    Wrestler record;
    record.pictureFile = added.pictureFile;
    record.name = added.name;
    record.rank = added.rank;
    record.fightsFought = added.fightsFought;
    record.fightsWon = added.fightsWon;
    record.weight = added.weight;
    record.biceps = added.biceps;
    if (!ownPicture.empty()) {
        record.pictureFile = storeOwnPicture(ownPicture);
        if (record.pictureFile.empty()) return RosterChange::writeFailed;
    }
    std::string out = keptBytes(contents);
    writeRosterRecord(out, record, added.heightText);  // the height stays as it was typed
    const RosterChange change = commitRoster(out);
    // A picture no record names would only take room.
    if (change != RosterChange::done && !ownPicture.empty())
        removeOwnPictureUnlessNamed(record.pictureFile, contents.records);
    return change;
}

namespace {

// The roster file as it is now, or the roster in memory where the file cannot be read.
template <typename Match>
bool rosterHolds(Match match) {
    std::string text;
    if (readDataFile(kRosterPath, text) || !pathTaken(kRosterPath)) {
        RosterFileContents contents;
        parseRoster(text, contents);
        return std::any_of(contents.records.begin(), contents.records.end(), match);
    }
    for (std::int32_t i = 1; i <= rosterEntries(); ++i)
        if (match(roster[static_cast<std::size_t>(i)])) return true;
    return false;
}

}  // namespace

bool rosterHoldsName(const std::string& name) {
    return rosterHolds(holdingName(name));
}

bool rosterHoldsRank(std::int32_t rank) {
    return rosterHolds(holdingRank(rank));
}

void removeInterruptedSaves() {
    // A temporary file beside a data file may be another copy's save under way; it is
    // only left over when this copy holds the lock.
    const DataLock lock(kDataLockPath);
    if (!lock.held()) return;
    for (const std::string& path : {kRosterPath, kSettingsPath}) removeInterruptedWrite(path);
}

void resetRosterState() {
    settings = Settings{};
    forgetSettingsFile();
    rosterFile = RosterFileState{};
    roster.assign(kMaxRosterSize + 1, Wrestler{});
}

}  // namespace kb
