// Room codes: what a host reads out to a friend.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kb::online {

// Digits and capitals without 0, O, 1 and I: 32 symbols, five bits each.
inline constexpr std::string_view kRoomCodeSymbols = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::size_t kRoomCodeLength = 8;  // 40 bits

// A new code from the system's random generator.
std::string newRoomCode();

// The code as the service keeps it: capitals, spaces dropped. Nothing unless what is left is
// kRoomCodeLength symbols of kRoomCodeSymbols, so letter case never matters and nothing but
// a code can reach a subject or a key.
std::optional<std::string> normalRoomCode(std::string_view typed);

}  // namespace kb::online
