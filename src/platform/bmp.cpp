// Our own BMP decoder: every uncompressed form that ordinary tools write; and the 24-bit BMP
// a fitted card picture is kept as.
//
// Headers: OS/2's 12 bytes, the Windows information header (40 bytes) and its longer
// versions (52, 56, 108, 124 bytes: the colour masks, then colour space and profile fields we
// do not need). Pixels: 1, 4 and 8 bits with a colour table, 16 bits (5-5-5 unless masks say
// otherwise), 24 bits, 32 bits (blue, green, red, unused unless masks say otherwise), rows
// bottom-up or, with a negative height, top-down. Compressed pixels (run lengths, JPEG or PNG
// inside) are refused.
//
// Every size in the header is outside input. Sizes are computed in 64 bits, dimensions are
// capped, and every byte read is checked against the end of the buffer, so no header can
// make us read or write outside our buffers.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/picture_import.h"
#include "platform/platform.h"

namespace kb {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2 1.x
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::int64_t kMaxDimension = 1 << 16;  // far beyond any picture of the game

// Compression values of the information header that mean plain pixels.
constexpr std::uint32_t kPlainPixels = 0;
constexpr std::uint32_t kBitFields = 3;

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

std::uint32_t argb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0xFF000000u | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// One colour mask of a 16 or 32-bit picture: where its bits are and how to widen them to 8.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t top = 0;  // the largest value the channel holds once shifted down

    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        top = mask >> shift;
    }
    std::uint32_t take(std::uint32_t pixel) const {
        if (top == 0) return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<std::uint32_t>((v * 255 + top / 2) / top);
    }
};

// Everything the header says about the pixels, once checked.
struct BitmapLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t pixelOffset = 0;
    std::int64_t rowBytes = 0;
    bool masked = false;  // 16 and 32 bits: the three channels below hold the colours
    Channel red, green, blue;
    std::uint32_t palette[256];
};

int readLayout(std::span<const std::uint8_t> bytes, BitmapLayout& out) {
    if (bytes.size() < kFileHeaderSize + 4) return bmpNotBmp;
    if (bytes[0] != 'B' || bytes[1] != 'M') return bmpNotBmp;
    out.pixelOffset = u32(bytes, 10);
    const std::uint32_t headerSize = u32(bytes, 14);
    const bool core = headerSize == kCoreHeaderSize;
    // The known Windows header versions all begin with the 40 bytes we read; a size in
    // between or beyond is no header any tool writes.
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return bmpUnsupported;
    if (bytes.size() < kFileHeaderSize + headerSize) return bmpNotBmp;

    std::uint32_t compression = kPlainPixels;
    std::uint32_t coloursUsed = 0;
    std::uint16_t planes = 0;
    std::int64_t signedHeight = 0;
    if (core) {
        out.width = u16(bytes, 18);
        signedHeight = u16(bytes, 20);
        planes = u16(bytes, 22);
        out.bits = u16(bytes, 24);
    } else {
        out.width = static_cast<std::int32_t>(u32(bytes, 18));
        signedHeight = static_cast<std::int32_t>(u32(bytes, 22));
        planes = u16(bytes, 26);
        out.bits = u16(bytes, 28);
        compression = u32(bytes, 30);
        coloursUsed = u32(bytes, 46);
    }
    out.topDown = signedHeight < 0;
    out.height = out.topDown ? -signedHeight : signedHeight;
    if (out.width <= 0 || out.height <= 0 || out.width > kMaxDimension || out.height > kMaxDimension)
        return bmpUnsupported;
    if (planes != 1) return bmpUnsupported;
    const int bits = out.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return bmpUnsupported;
    // Run lengths, JPEG and PNG inside (1, 2, 4, 5) and anything newer are refused; masks
    // only make sense for 16 and 32 bits. A top-down picture cannot be compressed anyway.
    if (compression != kPlainPixels && !(compression == kBitFields && (bits == 16 || bits == 32)))
        return bmpUnsupported;

    out.masked = bits == 16 || bits == 32;
    if (compression == kBitFields) {
        // The masks end the 52-byte and longer headers; after a 40-byte one they follow it.
        const std::size_t at = kFileHeaderSize + kInfoHeaderSize;
        if (bytes.size() < at + 12) return bmpTruncated;
        out.red = Channel(u32(bytes, at));
        out.green = Channel(u32(bytes, at + 4));
        out.blue = Channel(u32(bytes, at + 8));
    } else if (bits == 16) {
        out.red = Channel(0x7C00);
        out.green = Channel(0x03E0);
        out.blue = Channel(0x001F);
    } else if (bits == 32) {
        out.red = Channel(0x00FF0000);
        out.green = Channel(0x0000FF00);
        out.blue = Channel(0x000000FF);
    }

    // Colour table: straight after the header (and a 40-byte header's masks), four bytes an
    // entry, three for OS/2's.
    std::fill(std::begin(out.palette), std::end(out.palette), kBlack);
    if (bits <= 8) {
        const std::int64_t maxEntries = std::int64_t{1} << bits;
        const std::int64_t entries = coloursUsed == 0 ? maxEntries : std::min<std::int64_t>(coloursUsed, maxEntries);
        const std::size_t entrySize = core ? 3 : 4;
        const std::size_t tableStart = kFileHeaderSize + headerSize;
        if (tableStart + static_cast<std::uint64_t>(entries) * entrySize > bytes.size()) return bmpTruncated;
        for (std::int64_t i = 0; i < entries; ++i) {
            const std::size_t at = tableStart + static_cast<std::size_t>(i) * entrySize;
            out.palette[i] = argb(bytes[at + 2], bytes[at + 1], bytes[at]);
        }
    }
    if (out.pixelOffset > bytes.size()) return bmpTruncated;
    out.rowBytes = ((out.width * bits + 31) / 32) * 4;
    return bmpOk;
}

// Decodes the first `visibleWidth` pixels of one stored row.
void decodeRow(const BitmapLayout& l, const std::uint8_t* row, std::int64_t visibleWidth, std::uint32_t* out) {
    switch (l.bits) {
        case 32:
            for (std::int64_t x = 0; x < visibleWidth; ++x) {
                const std::uint8_t* p = row + x * 4;
                const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
                out[x] = argb(l.red.take(v), l.green.take(v), l.blue.take(v));
            }
            break;
        case 24:
            for (std::int64_t x = 0; x < visibleWidth; ++x) {
                const std::uint8_t* p = row + x * 3;
                out[x] = argb(p[2], p[1], p[0]);
            }
            break;
        case 16:
            for (std::int64_t x = 0; x < visibleWidth; ++x) {
                const std::uint32_t v =
                    static_cast<std::uint32_t>(row[x * 2]) | static_cast<std::uint32_t>(row[x * 2 + 1]) << 8;
                out[x] = argb(l.red.take(v), l.green.take(v), l.blue.take(v));
            }
            break;
        case 8:
            for (std::int64_t x = 0; x < visibleWidth; ++x) out[x] = l.palette[row[x]];
            break;
        case 4:
            for (std::int64_t x = 0; x < visibleWidth; ++x)
                out[x] = l.palette[(row[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0F];
            break;
        default:
            for (std::int64_t x = 0; x < visibleWidth; ++x) out[x] = l.palette[(row[x / 8] >> (7 - x % 8)) & 0x01];
            break;
    }
}

// The rows wholly in the file, in the order they are stored; `sink(y, stored row)` for each.
template <typename Sink>
int forEachStoredRow(std::span<const std::uint8_t> bytes, const BitmapLayout& l, Sink sink) {
    const std::int64_t available = static_cast<std::int64_t>(bytes.size()) - l.pixelOffset;
    const std::int64_t completeRows = std::min(l.height, available / l.rowBytes);
    for (std::int64_t stored = 0; stored < completeRows; ++stored) {
        const std::int64_t y = l.topDown ? stored : l.height - 1 - stored;
        sink(y, bytes.data() + l.pixelOffset + stored * l.rowBytes);
    }
    return completeRows == l.height ? bmpOk : bmpTruncated;
}

}  // namespace

int decodeBitmap(std::span<const std::uint8_t> bytes, std::uint32_t* page, int pageWidth, int pageHeight) {
    BitmapLayout layout;
    if (const int r = readLayout(bytes, layout); r != bmpOk) return r;
    const std::int64_t visibleWidth = std::min<std::int64_t>(layout.width, pageWidth);
    return forEachStoredRow(bytes, layout, [&](std::int64_t y, const std::uint8_t* row) {
        if (y < pageHeight) decodeRow(layout, row, visibleWidth, page + y * pageWidth);
    });
}

int bitmapSize(std::span<const std::uint8_t> bytes, int& width, int& height) {
    BitmapLayout layout;
    width = height = 0;
    if (const int r = readLayout(bytes, layout); r != bmpOk) return r;
    width = static_cast<int>(layout.width);
    height = static_cast<int>(layout.height);
    return bmpOk;
}

int decodeBitmapRows(std::span<const std::uint8_t> bytes, int& width, int& height,
                     const std::function<void(int y, const std::uint32_t* row)>& sink) {
    BitmapLayout layout;
    width = height = 0;
    if (const int r = readLayout(bytes, layout); r != bmpOk) return r;
    width = static_cast<int>(layout.width);
    height = static_cast<int>(layout.height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(layout.width));
    return forEachStoredRow(bytes, layout, [&](std::int64_t y, const std::uint8_t* row) {
        decodeRow(layout, row, layout.width, pixels.data());
        sink(static_cast<int>(y), pixels.data());
    });
}

// ---------------------------------------------------------------- writing

std::vector<std::uint8_t> encodeBmp24(std::span<const std::uint32_t> pixels, int width, int height) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t offset = kFileHeaderSize + kInfoHeaderSize;
    const std::size_t size = offset + rowBytes * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> b(size, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<std::uint32_t>(size), 4);
    put(10, static_cast<std::uint32_t>(offset), 4);
    put(kFileHeaderSize, kInfoHeaderSize, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(height)), 4);
    put(38, 2835, 4);  // 72 dots an inch, as most tools write
    put(42, 2835, 4);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.data() + offset + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
            row[x * 3] = static_cast<std::uint8_t>(p);
            row[x * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
            row[x * 3 + 2] = static_cast<std::uint8_t>(p >> 16);
        }
    }
    return b;
}

}  // namespace kb
