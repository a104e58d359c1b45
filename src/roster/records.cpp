// The text record encoding of the data files: item readers, item writers, number conversions.
#include "roster/records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kb {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Value of c as a digit of base 2, 8 or 16, or -1.
int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

// "&H", "&O", "&B" (either case) at the start of text: the base, else 0.
int prefixBase(std::string_view text) {
    if (text.size() < 2 || text[0] != '&') return 0;
    switch (text[1]) {
        case 'H':
        case 'h':
            return 16;
        case 'O':
        case 'o':
            return 8;
        case 'B':
        case 'b':
            return 2;
        default:
            return 0;
    }
}

std::string_view skipSpaces(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    return text.substr(i);
}

// Whole-number reading for integer items. "&H", "&O" and "&B" numbers are bit patterns: their
// low 32 bits are the value, so &HFFFFFFFF is -1. A decimal number beyond the 32-bit range
// is taken as the nearest 32-bit value (as a typed number is), never wrapped round.
std::int32_t integerValue(std::string_view text) {
    text = skipSpaces(text);
    if (const int base = prefixBase(text)) {
        std::uint32_t value = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const int d = digitValue(text[i], base);
            if (d < 0) break;
            value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
        }
        return static_cast<std::int32_t>(value);
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Past 2^31 the value is at its bound whatever digits follow.
    constexpr std::int64_t kBeyond = std::int64_t{1} << 31;
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = std::min(value * 10 + (text[i] - '0'), kBeyond);
    }
    if (negative) value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// ---------------------------------------------------------------- reading

RecordCursor::RecordCursor(std::string_view bytes) : bytes_(bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
}

bool RecordCursor::next(std::string_view& line) {
    while (pos_ < bytes_.size()) {
        std::size_t end = pos_;
        while (end < bytes_.size() && bytes_[end] != '\n' && bytes_[end] != '\r') ++end;
        const std::string_view candidate = bytes_.substr(pos_, end - pos_);
        if (end + 1 < bytes_.size() && bytes_[end] == '\r' && bytes_[end + 1] == '\n') ++end;
        pos_ = end + 1;
        if (candidate.find_first_not_of(" \t") != std::string_view::npos) {
            line = candidate;
            return true;
        }
    }
    return false;
}

std::vector<std::string_view> recordLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    RecordCursor cursor(bytes);
    std::string_view line;
    while (cursor.next(line)) lines.push_back(line);
    return lines;
}

std::string_view firstRecordLine(std::string_view bytes) {
    RecordCursor cursor(bytes);
    std::string_view line;
    return cursor.next(line) ? line : std::string_view();
}

ItemReader::ItemReader(std::string_view bytes) : bytes_(bytes) {}

bool ItemReader::atLineEnd() const {
    return pos_ < bytes_.size() && (bytes_[pos_] == '\n' || bytes_[pos_] == '\r');
}

void ItemReader::consumeLineEnd() {
    if (bytes_[pos_] == '\r' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
}

void ItemReader::skipBlanks() {
    while (pos_ < bytes_.size() && isBlank(bytes_[pos_])) ++pos_;
}

// After an item that did not end on its own separator: one comma or line end may still
// follow the blanks; anything else begins the next item.
void ItemReader::skipToNextItem() {
    skipBlanks();
    if (pos_ >= bytes_.size()) return;
    if (bytes_[pos_] == ',')
        ++pos_;
    else if (atLineEnd())
        consumeLineEnd();
}

std::string ItemReader::collect(std::size_t limit, bool integerItem) {
    skipBlanks();
    std::string item;
    if (pos_ >= bytes_.size()) {
        ++itemsPastEnd_;
        return item;
    }
    bool quoted = bytes_[pos_] == '"';
    if (quoted) ++pos_;
    while (pos_ < bytes_.size()) {
        // A line end closes the item even inside quotes: no item spans two lines.
        if (atLineEnd()) {
            consumeLineEnd();
            return item;
        }
        const char c = bytes_[pos_];
        if (quoted && c == '"') {
            ++pos_;
            if (!integerItem) {
                skipToNextItem();
                return item;
            }
            // For a number the quotes only group characters: "12" is 12.
            quoted = false;
            continue;
        }
        if (!quoted && c == ',') {
            ++pos_;
            return item;
        }
        if (!quoted && isBlank(c)) {
            skipToNextItem();
            return item;
        }
        // Only the first `limit` characters are kept. The rest of an overlong item is passed
        // over rather than read as the next items: a hand-edited giant name must not shift
        // every later item of the file, which the next rewrite would make permanent.
        if (item.size() < limit) item += c;
        ++pos_;
    }
    return item;
}

std::string ItemReader::readStringItem() {
    return collect(kStringItemLimit, false);
}

std::int32_t ItemReader::readIntItem() {
    return integerItemValue(collect(kIntItemLimit, true));
}

std::int32_t integerItemValue(std::string_view text) {
    if (text.find('.') != std::string_view::npos) return roundHalfEven(textToNumber(text));
    return integerValue(text);
}

// ---------------------------------------------------------------- writing

void writeIntItem(std::string& out, std::int32_t value, bool last) {
    out += numberToText(value);
    out += last ? "\r\n" : ",";
}

void writeStringItem(std::string& out, const std::string& text, bool last) {
    std::string stored;
    stored.reserve(text.size());
    for (const char c : text) {
        if (c != '"' && c != '\r' && c != '\n') stored += c;
    }
    out += '"';
    out += stored;
    out += '"';
    // The empty item stands alone; the reader tells it from what follows by its quotes.
    if (stored.empty()) return;
    out += last ? "\r\n" : ",";
}

// ---------------------------------------------------------------- files

bool readDataFile(const std::string& gamePath, std::string& text, FileStamp* stamp) {
    std::vector<std::uint8_t> bytes;
    const bool ok = readWholeFile(gamePath, bytes, kMaxDataFileSize, stamp);
    text.assign(bytes.begin(), bytes.end());
    return ok;
}

bool writeDataFile(const std::string& gamePath, const std::string& text) {
    // A file the game could not read back would be a file lost at the next start.
    if (static_cast<std::int64_t>(text.size()) > kMaxDataFileSize) return false;
    // Held already by a read-modify-write around it; taken here for a file written blind.
    const DataLock lock(kDataLockPath);
    if (!lock.held() || sameFile(gamePath, kShippedRosterPath)) return false;
    return writeWholeFile(
        gamePath, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// ---------------------------------------------------------------- numbers

double textToNumber(std::string_view text) {
    text = skipSpaces(text);
    if (text.empty()) return 0.0;
    if (const int base = prefixBase(text)) {
        double value = 0.0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const int d = digitValue(text[i], base);
            if (d < 0) break;
            value = value * base + d;
        }
        return value;
    }

    // The longest beginning that is a decimal number: sign, digits, fraction, exponent.
    std::size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    const std::size_t intStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    const std::size_t intEnd = i;
    std::size_t fracStart = i;
    std::size_t fracEnd = i;
    if (i < text.size() && text[i] == '.') {
        fracStart = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        fracEnd = i;
    }
    if (intStart == intEnd && fracStart == fracEnd) return 0.0;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j++] == '-';
        }
        if (j < text.size() && isDigit(text[j])) {
            for (; j < text.size() && isDigit(text[j]); ++j) {
                if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[j] - '0');
            }
            if (negativeExponent) exponent = -exponent;
            i = j;
        }
    }

    // strtod rather than from_chars: some C++ libraries the game is built with have no
    // floating-point from_chars. The game never sets a locale, so the decimal point is '.'.
    const std::string number(text.substr(intStart, i - intStart));
    double value = std::strtod(number.c_str(), nullptr);
    bool hasNonZeroDigit = false;
    for (std::size_t k = intStart; k < fracEnd; ++k) hasNonZeroDigit |= text[k] >= '1' && text[k] <= '9';
    // Out of a double's range: infinity for too large, zero for a number that is not zero.
    if (std::isinf(value) || (value == 0.0 && hasNonZeroDigit)) {
        // Too large or too small for a double: find which from the leading digit's place.
        long long place = 0;
        bool found = false;
        for (std::size_t k = intStart; k < intEnd && !found; ++k) {
            if (text[k] != '0') {
                place = static_cast<long long>(intEnd - k) - 1;
                found = true;
            }
        }
        for (std::size_t k = fracStart; k < fracEnd && !found; ++k) {
            if (text[k] != '0') {
                place = -static_cast<long long>(k - fracStart) - 1;
                found = true;
            }
        }
        value = found && place + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

std::string numberToText(std::int32_t value) {
    return std::to_string(value);
}

std::int32_t roundHalfEven(double value) {
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    if (std::isnan(value)) return 0;
    if (value >= kHighest) return std::numeric_limits<std::int32_t>::max();
    if (value <= kLowest) return std::numeric_limits<std::int32_t>::min();
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<std::int32_t>(whole);
}

}  // namespace kb
