// Fuzz target: any bytes as a PNG file (the signature put in front when missing), decoded by
// libpng and fitted to a card, as a player's own picture is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size < 8 || !std::equal(kSignature, kSignature + 8, data))
        bytes.insert(bytes.begin(), kSignature, kSignature + 8);
    std::vector<std::uint32_t> fitted;
    kb::fitPictureBytes(bytes, 120, 180, fitted);
    return 0;
}
