// Our own BMP decoder: uncompressed 1, 4, 8 (with a colour table), 24 and 32-bit pictures.
//
// Every size in the header is outside input. Sizes are computed in 64 bits, dimensions are
// capped, and every byte read is checked against the end of the buffer, so no header can
// make us read or write outside our buffers.
#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace kb {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::int64_t kMaxDimension = 1 << 16;  // far beyond any picture of the game

enum BmpResult : int {
    bmpOk = 0,
    bmpNotBmp = 2,
    bmpUnsupported = 3,
    bmpTruncated = 4,
};

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t argb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

}  // namespace

int decodeBitmap(std::span<const std::uint8_t> bytes, std::uint32_t* page, int pageWidth, int pageHeight) {
    if (bytes.size() < kFileHeaderSize + kInfoHeaderSize) return bmpNotBmp;
    if (bytes[0] != 'B' || bytes[1] != 'M') return bmpNotBmp;
    const std::uint32_t pixelOffset = u32(bytes, 10);
    const std::uint32_t headerSize = u32(bytes, 14);
    if (headerSize != kInfoHeaderSize) return bmpUnsupported;
    const std::int64_t width = static_cast<std::int32_t>(u32(bytes, 18));
    const std::int64_t signedHeight = static_cast<std::int32_t>(u32(bytes, 22));
    const std::uint16_t planes = u16(bytes, 26);
    const std::uint16_t bits = u16(bytes, 28);
    const std::uint32_t compression = u32(bytes, 30);
    const std::uint32_t coloursUsed = u32(bytes, 46);

    // Rows are stored bottom-up; a negative height (top-down) is a form we do not take.
    if (width <= 0 || signedHeight <= 0 || width > kMaxDimension || signedHeight > kMaxDimension) return bmpUnsupported;
    if (planes != 1 || compression != 0) return bmpUnsupported;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return bmpUnsupported;
    const std::int64_t height = signedHeight;

    // Colour table: straight after the information header, four bytes an entry.
    std::uint32_t palette[256];
    std::fill(std::begin(palette), std::end(palette), kBlack);
    if (bits <= 8) {
        const std::int64_t maxEntries = std::int64_t{1} << bits;
        const std::int64_t entries = coloursUsed == 0 ? maxEntries : std::min<std::int64_t>(coloursUsed, maxEntries);
        const std::size_t tableStart = kFileHeaderSize + kInfoHeaderSize;
        if (tableStart + static_cast<std::uint64_t>(entries) * 4 > bytes.size()) return bmpTruncated;
        for (std::int64_t i = 0; i < entries; ++i) {
            const std::size_t at = tableStart + static_cast<std::size_t>(i) * 4;
            palette[i] = argb(bytes[at + 2], bytes[at + 1], bytes[at]);
        }
    }
    if (pixelOffset > bytes.size()) return bmpTruncated;

    const std::int64_t rowBytes = ((width * bits + 31) / 32) * 4;
    const std::int64_t available = static_cast<std::int64_t>(bytes.size()) - pixelOffset;
    const std::int64_t completeRows = std::min(height, available / rowBytes);
    const std::int64_t visibleWidth = std::min<std::int64_t>(width, pageWidth);

    for (std::int64_t stored = 0; stored < completeRows; ++stored) {
        const std::int64_t y = height - 1 - stored;  // bottom-up
        if (y >= pageHeight) continue;
        const std::uint8_t* row = bytes.data() + pixelOffset + stored * rowBytes;
        std::uint32_t* out = page + y * pageWidth;
        for (std::int64_t x = 0; x < visibleWidth; ++x) {
            switch (bits) {
                case 32:
                case 24: {
                    const std::uint8_t* p = row + x * (bits / 8);
                    out[x] = argb(p[2], p[1], p[0]);
                    break;
                }
                case 8:
                    out[x] = palette[row[x]];
                    break;
                case 4:
                    out[x] = palette[(row[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0F];
                    break;
                default:
                    out[x] = palette[(row[x / 8] >> (7 - x % 8)) & 0x01];
                    break;
            }
        }
    }
    return completeRows == height ? bmpOk : bmpTruncated;
}

}  // namespace kb
