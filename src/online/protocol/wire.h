// The text form of everything online play sends or stores: lines of key=value, cards as one
// value, bytes as base64. Every reader here is strict and safe for any input.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "match/match_state.h"
#include "roster/wrestler.h"

namespace kb::online {

// The version of the protocol between game and match service. Both sides refuse a message
// of another version; the game then says so in plain words.
constexpr std::int32_t kProtocolVersion = 2;

// A player as the messages number him: 1 or 2, 0 for nobody.
std::int64_t playerNumber(Player player);
// The player numbered n by playerNumber; none for anything but 1 and 2.
Player playerNumbered(std::int64_t n);

// The largest message a device may send; anything longer is refused unread.
constexpr std::size_t kMaxClientMessage = 4096;
// The largest sequence number and time (milliseconds) a message or a record may hold; what
// is read beyond them is refused. Sequence numbers stay exact in a double, for the page.
constexpr std::int64_t kMaxSeq = std::int64_t{1} << 53;
constexpr std::int64_t kMaxTime = std::numeric_limits<std::int64_t>::max() / 2;

// A message: keys of lower-case letters and digits, values without a line break.
class Fields {
  public:
    void set(const std::string& key, const std::string& value);
    void set(const std::string& key, std::int64_t value);
    // The value, or nothing when the key is absent.
    std::optional<std::string> text(const std::string& key) const;
    // The value as a whole number from low to high, or nothing (absent, not a plain decimal
    // number, out of range).
    std::optional<std::int64_t> number(const std::string& key, std::int64_t low, std::int64_t high) const;
    bool has(const std::string& key) const { return values_.contains(key); }
    std::size_t size() const { return values_.size(); }

    // One "key=value" line per field.
    std::string encode() const;
    // Reads what encode wrote. Nothing when the bytes are longer than maxBytes, hold a NUL
    // byte, a line without '=', a key that is empty, too long or not lower-case letters and
    // digits, the same key twice, or more than maxFields fields.
    static std::optional<Fields> decode(std::string_view bytes, std::size_t maxBytes, std::size_t maxFields = 64);

  private:
    std::map<std::string, std::string> values_;
};

// A whole decimal number of at most 18 digits with an optional minus sign, from low to high.
std::optional<std::int64_t> parseNumber(std::string_view text, std::int64_t low, std::int64_t high);

std::string toBase64(std::span<const std::uint8_t> bytes);
// Nothing unless the text is canonical base64 of at most maxBytes bytes.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text, std::size_t maxBytes);

// A card as one value: picture, name and the seven numbers, comma separated, the two texts
// with every byte but letters, digits, space, apostrophe, full stop, '_' and '-' as %XX.
std::string cardText(const Wrestler& card);
// Reads cardText: nothing unless there are exactly nine items, texts of at most 255 bytes
// and numbers within 32 bits. The picture handle is left empty.
std::optional<Wrestler> cardFromText(std::string_view text);
// A pile as one value: cards joined by '/'.
std::string pileText(std::span<const Wrestler> cards);
std::optional<std::vector<Wrestler>> pileFromText(std::string_view text, std::size_t maxCards);

}  // namespace kb::online
