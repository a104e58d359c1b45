// Lines of key=value, cards as one value and base64, read strictly.
#include "online/protocol/wire.h"

#include <array>
#include <charconv>
#include <limits>

namespace kb::online {

std::int64_t playerNumber(Player player) {
    return numberOf(player);
}

Player playerNumbered(std::int64_t n) {
    if (n == 1) return Player::one;
    if (n == 2) return Player::two;
    return Player::none;
}

namespace {

// A key of 16 characters passes and one of 17 makes decode refuse the whole message.
constexpr std::size_t kMaxKeyLength = 16;
// Counted in bytes after unescaping: 255 bytes that all need escaping arrive as 765 characters.
constexpr std::size_t kMaxCardText = 255;
constexpr int kCardItems = 9;

bool keyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Comma, slash and percent sign are missing here on purpose: they separate items, separate cards
// and start an escape. Adding one of them would make splitOn cut inside a name or make an escape
// ambiguous.
bool plainCardCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\'' ||
           c == '.' || c == '_' || c == '-';
}

std::string escapeCardText(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // Where char is signed, a byte above 127 would be negative and the shift below would index
        // outside kHex. The byte C3 must give index 12 and then 3, written as %C3.
        const auto c = static_cast<unsigned char>(ch);
        if (plainCardCharacter(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Lower-case digits give -1, so unescapeCardText refuses %c3 and takes %C3, the form
// escapeCardText writes.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescapeCardText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must be inside the text: "%4" has i + 2 = 2 with size 2 and is refused,
            // "%41" has size 3 and gives the byte 0x41.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (plainCardCharacter(static_cast<unsigned char>(c))) {
            out += c;
        } else {
            return std::nullopt;
        }
        // Checked after each byte, so an overlong text is dropped at byte 256 instead of being
        // built to its end.
        if (out.size() > kMaxCardText) return std::nullopt;
    }
    return out;
}

// Gives one part more than there are separators, empty ones included: "a,,b" gives three parts and
// an empty text gives one empty part. The parts point into text, which must outlive them.
std::vector<std::string_view> splitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

void Fields::set(const std::string& key, const std::string& value) {
    values_[key] = value;
}

void Fields::set(const std::string& key, std::int64_t value) {
    values_[key] = std::to_string(value);
}

std::optional<std::string> Fields::text(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::int64_t> Fields::number(const std::string& key, std::int64_t low, std::int64_t high) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return parseNumber(found->second, low, high);
}

std::string Fields::encode() const {
    std::string out;
    for (const auto& [key, value] : values_) {
        out += key;
        out += '=';
        out += value;
        out += '\n';
    }
    return out;
}

std::optional<Fields> Fields::decode(std::string_view bytes, std::size_t maxBytes, std::size_t maxFields) {
    if (bytes.size() > maxBytes) return std::nullopt;
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    Fields fields;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // The last line may lack its line break. An empty line elsewhere has no '=' and is refused
        // below, while an empty message gives Fields with nothing in it.
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        // The first '=' ends the key, so a value may hold more of them, as padded base64 does:
        // "box=SGk=" is the key box with the value "SGk=".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0 || equals > kMaxKeyLength) return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        for (const char c : key) {
            if (!keyCharacter(c)) return std::nullopt;
        }
        const std::string keyText(key);
        if (fields.values_.contains(keyText)) return std::nullopt;
        if (fields.values_.size() >= maxFields) return std::nullopt;
        fields.values_[keyText] = std::string(line.substr(equals + 1));
    }
    return fields;
}

std::optional<std::int64_t> parseNumber(std::string_view text, std::int64_t low, std::int64_t high) {
    // An int64 holds any number of 18 digits, so neither the conversion nor the change of sign
    // below can overflow.
    constexpr std::size_t kMaxDigits = 18;
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;
    // A plus sign, a space or a second minus sign is refused here. Leading zeros pass, so "007"
    // reads as 7.
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < low || value > high) return std::nullopt;
    return value;
}

namespace {

constexpr std::string_view kBase64Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
    const std::size_t at = kBase64Letters.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

// Written out here (not OpenSSL's) so that the browser's build, which has no OpenSSL, reads and
// writes the same text.
std::string toBase64(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Four letters for each started group of three bytes: 4 bytes give 4 * (6 / 3) = 8 letters.
    out.reserve(4 * ((bytes.size() + 2) / 3));
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Bytes missing from the last group count as zero, and '=' then takes the place of the
        // letters they would fill. The bytes 48 69 make the group 486900, whose six-bit values 18,
        // 6 and 36 give "SGk=".
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                    (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (left > 2 ? std::uint32_t{bytes[i + 2]} : 0);
        out += kBase64Letters[(group >> 18) & 63];
        out += kBase64Letters[(group >> 12) & 63];
        out += left > 1 ? kBase64Letters[(group >> 6) & 63] : '=';
        out += left > 2 ? kBase64Letters[group & 63] : '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text, std::size_t maxBytes) {
    // A first bound, before memory is reserved; up to two bytes of the last group may be padding.
    // With maxBytes 1024, 342 groups count as 1026 and pass. The exact size is checked at the end.
    if (text.size() % 4 != 0 || text.size() / 4 * 3 > maxBytes + 2) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding counts in the last group alone. Anywhere else '=' reaches base64Value, which
        // gives -1, and the text is refused.
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // One '=' has to be the last letter, so "SG=k" is refused.
        if (padding == 1 && text[i + 2] == '=') return std::nullopt;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            // Padded places count as zero bits to keep the group 24 bits wide, so the shifts below
            // find the bytes where toBase64 put them.
            const int value = j >= 4 - static_cast<std::size_t>(padding) ? 0 : base64Value(text[i + j]);
            if (value < 0) return std::nullopt;
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
    }
    // Only the canonical text of the bytes (no stray bits in the last letter) is taken.
    if (out.size() > maxBytes || toBase64(out) != text) return std::nullopt;
    return out;
}

std::string cardText(const Wrestler& card) {
    std::string out = escapeCardText(card.pictureFile) + ',' + escapeCardText(card.name);
    for (const std::int32_t value :
         {card.rank, card.fightsFought, card.fightsWon, card.weight, card.heightFeet, card.heightInches, card.biceps}) {
        out += ',';
        out += std::to_string(value);
    }
    return out;
}

std::optional<Wrestler> cardFromText(std::string_view text) {
    const std::vector<std::string_view> items = splitOn(text, ',');
    if (items.size() != kCardItems) return std::nullopt;
    Wrestler card;
    const std::optional<std::string> picture = unescapeCardText(items[0]);
    const std::optional<std::string> name = unescapeCardText(items[1]);
    if (!picture || !name) return std::nullopt;
    card.pictureFile = *picture;
    card.name = *name;
    // The order must be the one cardText writes, since the numbers carry no names. Swapping two
    // here or there would exchange them without any error.
    std::array<std::int32_t*, 7> numbers{&card.rank,       &card.fightsFought, &card.fightsWon, &card.weight,
                                         &card.heightFeet, &card.heightInches, &card.biceps};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // The numbers start at the third item, after picture and name. The 32-bit limits make the
        // cast below exact.
        const std::optional<std::int64_t> value = parseNumber(items[i + 2], std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max());
        if (!value) return std::nullopt;
        *numbers[i] = static_cast<std::int32_t>(*value);
    }
    return card;
}

std::string pileText(std::span<const Wrestler> cards) {
    std::string out;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        // Neither the texts (escaped) nor the numbers can hold a slash, so pileFromText can split
        // on it before it looks at a card.
        if (i > 0) out += '/';
        out += cardText(cards[i]);
    }
    return out;
}

std::optional<std::vector<Wrestler>> pileFromText(std::string_view text, std::size_t maxCards) {
    std::vector<Wrestler> cards;
    // splitOn would give one empty part for an empty text, which cardFromText refuses; an empty
    // pile has to read back as no cards.
    if (text.empty()) return cards;
    for (const std::string_view part : splitOn(text, '/')) {
        // Tested before the next card is parsed, so a pile of exactly maxCards passes and one more
        // card refuses the whole pile.
        if (cards.size() >= maxCards) return std::nullopt;
        std::optional<Wrestler> card = cardFromText(part);
        if (!card) return std::nullopt;
        cards.push_back(std::move(*card));
    }
    return cards;
}

}  // namespace kb::online
