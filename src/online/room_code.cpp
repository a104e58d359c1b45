// Room codes: random, easy to read aloud, compared without regard to letter case.
#include "online/room_code.h"

#include <array>
#include <cstdint>

#include "online/secure_box.h"

namespace kb::online {

std::string newRoomCode() {
    std::array<std::uint8_t, kRoomCodeLength> bytes{};
    randomBytes(bytes);
    std::string code;
    // 256 is a multiple of 32, so every symbol is equally likely.
    for (const std::uint8_t b : bytes) code += kRoomCodeSymbols[b % kRoomCodeSymbols.size()];
    return code;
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
