// Fuzz target: the BMP decoder, fed any bytes, drawing onto a page-sized buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<std::uint32_t> page(static_cast<std::size_t>(kb::kPageWidth) * kb::kPageHeight);
    kb::decodeBitmap({data, size}, page.data(), kb::kPageWidth, kb::kPageHeight);
    // A small page as well, so that pictures larger than the page are cut in both directions.
    static std::vector<std::uint32_t> small(16 * 8);
    kb::decodeBitmap({data, size}, small.data(), 16, 8);
    return 0;
}
