// The text record encoding of the data files, and the number <-> text conversions they share.
//
// A data file holds one record a line; a record is a run of items separated by commas.
// Reading works on a whole file in memory (recordLines, then an ItemReader on each line),
// writing appends to a string that is then written whole (readDataFile, writeDataFile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kb {

// Longest item the readers collect; the rest of a longer item is left for the next one.
constexpr std::size_t kStringItemLimit = 4096;
constexpr std::size_t kIntItemLimit = 22;

// The records of a data file's bytes, one a line, in file order. CR LF, a lone LF and a lone
// CR each end a line; blank lines (nothing but spaces and tabs) hold no record; a UTF-8
// byte-order mark at the very start is not part of the first record. The views point into
// `bytes`. One odd line is one odd record: it never moves the records after it.
std::vector<std::string_view> recordLines(std::string_view bytes);
// The first of those records, or an empty view when the bytes hold none: the one record of
// the files that keep a single one.
std::string_view firstRecordLine(std::string_view bytes);

// The same records one at a time, without a list of every line: a file of many odd lines
// costs no more memory than its bytes.
class RecordCursor {
  public:
    // `bytes` must outlive the cursor.
    explicit RecordCursor(std::string_view bytes);
    // The next record's line (a view into the bytes); false when there is none left.
    bool next(std::string_view& line);
    // Where the bytes after the last line given (its line end included) begin.
    std::size_t end() const { return pos_ < bytes_.size() ? pos_ : bytes_.size(); }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Takes items one after another from a record's line (or any bytes: a line end there
// separates items as a comma does). Past the end of the bytes every item reads as "" or 0,
// and items after those asked for are never looked at. Safe for any bytes.
class ItemReader {
  public:
    // Keeps its own copy of the bytes.
    explicit ItemReader(std::string_view bytes);

    // The next item as a string: a quoted item ends at its closing quote (commas and
    // blanks inside it are kept), an unquoted one at a comma, line end, space or tab.
    std::string readStringItem();
    // The next item as a signed 32-bit integer ("12", "\"12\"", "-7", "&H1F", "2.5" -> 2). A
    // decimal number beyond the 32-bit range gives the nearest bound.
    std::int32_t readIntItem();

    // How many items so far were asked for after the bytes had run out (read as ""/0).
    // A reader that says 0 here has read only items that were really in the file.
    int itemsPastEnd() const { return itemsPastEnd_; }

  private:
    std::string collect(std::size_t limit, bool integerItem);
    bool atLineEnd() const;
    void consumeLineEnd();
    void skipBlanks();
    void skipToNextItem();

    std::string bytes_;
    std::size_t pos_ = 0;
    int itemsPastEnd_ = 0;
};

// Appends an integer item: decimal text, then "," or CR LF when it is the record's last.
void writeIntItem(std::string& out, std::int32_t value, bool last);
// Appends a string item: the text in double quotes, then "," or CR LF when last. The empty
// string is the two bytes "" with no ending at all (the reader still splits it right).
// Double quotes, CR and LF cannot be stored inside an item and are left out, so that a
// record always keeps its number of items.
void writeStringItem(std::string& out, const std::string& text, bool last);

// The value an integer item's collected text stands for (the rules of readIntItem).
std::int32_t integerItemValue(std::string_view text);

// The number at the start of a text: leading spaces skipped, "&H"/"&O"/"&B" prefixes in
// base 16/8/2, otherwise the longest decimal number in the usual notation ("1e3" is
// 1000, "12abc" 12); no number gives 0.
double textToNumber(std::string_view text);

// Decimal text of the value, "-" before a negative one, no blank, no leading zeros.
std::string numberToText(std::int32_t value);

// The longest text the game ever puts in an item (the add form's field) and the longest
// roster record that can then be written: three such texts quoted, five integers at full
// 32-bit width, commas and CR LF.
constexpr std::int64_t kLongestTextItem = 100;
constexpr std::int64_t kLongestRosterRecord = 3 * (kLongestTextItem + 3) + 5 * 11 + 4 + 2;
// The largest data file read: a full roster of the longest records, and as much again for
// the records past the thousandth that a hand-made file may hold and that are kept. A bigger
// file holds nothing the game can use; it is not read, as if unreadable, and never written over.
constexpr std::int64_t kMaxDataFileSize = 2 * 1000 * kLongestRosterRecord;

// The data files whole, through the facility (paths as the game names them, "data\options.ini").
// readDataFile gives false and an empty text when the file cannot be read; writeDataFile
// replaces the file safely (old bytes or new ones, never half) and gives false on failure.
// writeDataFile is the one way a data file is written (a picture the game stores is a new
// file of its own, writeNewFile): under the data lock (taken when not held already), inside
// the game folder only, never past its reader's cap, never through the shipped roster. A
// change that depends on what the file holds reads it again inside its own DataLock, then
// writes.
bool readDataFile(const std::string& gamePath, std::string& text, FileStamp* stamp = nullptr);
bool writeDataFile(const std::string& gamePath, const std::string& text);

// The shipped copy of the roster, read only to restore it. No data file is ever written
// through it, not even by way of a link.
inline const std::string kShippedRosterPath = "data\\kelta_boskan_card_2.dat";
// Where the copies of the game sharing one folder take turns (DataLock).
inline const std::string kDataLockPath = "data\\kelta_boskan.lock";

// A real number stored into an integer: nearest integer, an exact half to the even
// neighbour (2.5 -> 2, 3.5 -> 4). Values beyond the 32-bit range give the nearest bound,
// NaN gives 0.
std::int32_t roundHalfEven(double value);

}  // namespace kb
