// Fuzz target: the settings decoder on any bytes, and the writer's round trip: whatever values
// a file gives, writing them and reading the result back gives the same values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "roster/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const kb::Settings decoded = kb::decodeSettings(bytes);
    if (kb::decodeSettings(kb::encodeSettings(decoded)) != decoded) __builtin_trap();
    return 0;
}
