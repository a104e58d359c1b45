// Room codes: random, easy to read aloud, compared without regard to letter case.
#include "online/protocol/room_code.h"

#include <array>
#include <cstdint>

#include "online/protocol/secure_box.h"
#include "online/protocol/subjects.h"

namespace kb::online {

namespace {

constexpr std::size_t kTokenLength = 26;  // 130 bits

// N symbols drawn from the room codes' alphabet; 256 is a multiple of 32, so every symbol is
// equally likely.
template <std::size_t N>
std::string randomSymbols() {
    std::array<std::uint8_t, N> bytes{};
    randomBytes(bytes);
    std::string symbols;
    for (const std::uint8_t b : bytes) symbols += kRoomCodeSymbols[b % kRoomCodeSymbols.size()];
    return symbols;
}

}  // namespace

std::string newRoomCode() {
    return randomSymbols<kRoomCodeLength>();
}

std::string newToken() {
    return randomSymbols<kTokenLength>();
}

bool plainToken(std::string_view token) {
    if (token.size() != kTokenLength) return false;
    for (const char c : token) {
        if (kRoomCodeSymbols.find(c) == std::string_view::npos) return false;
    }
    return true;
}

std::optional<std::string> normalRoomCode(std::string_view typed) {
    std::string code;
    for (const char c : typed) {
        if (c == ' ') continue;
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (kRoomCodeSymbols.find(upper) == std::string_view::npos) return std::nullopt;
        code += upper;
        if (code.size() > kRoomCodeLength) return std::nullopt;
    }
    if (code.size() != kRoomCodeLength) return std::nullopt;
    return code;
}

}  // namespace kb::online
