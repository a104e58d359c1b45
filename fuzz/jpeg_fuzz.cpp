// Fuzz target: any bytes as a JPEG file (its first marker put in front when missing),
// decoded by libjpeg-turbo with its EXIF orientation and fitted to a card.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        bytes.insert(bytes.begin(), {0xFF, 0xD8, 0xFF});
    std::vector<std::uint32_t> fitted;
    kb::fitPictureBytes(bytes, 120, 180, fitted);
    return 0;
}
