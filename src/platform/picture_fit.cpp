// Fitting an outside picture to a card and the EXIF orientation of a photo. The decoders that
// feed the fitter are in picture_decoders.cpp; the 24-bit BMP a fitted picture is kept as is
// written in bmp.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/picture_import.h"
#include "platform/platform.h"

namespace kb {

// ---------------------------------------------------------------- EXIF orientation

int exifOrientation(std::span<const std::uint8_t> app1) {
    // "Exif", two zero bytes, then a TIFF file in either byte order: its first folder of tags.
    static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (app1.size() < 6 + 8 || !std::equal(kExif, kExif + 6, app1.begin())) return 1;
    const std::span<const std::uint8_t> tiff = app1.subspan(6);
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        little = true;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        little = false;
    } else {
        return 1;
    }
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? (tiff[at] | tiff[at + 1] << 8) : (tiff[at] << 8 | tiff[at + 1]);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? (u16(at) | u16(at + 2) << 16) : (u16(at) << 16 | u16(at + 2));
    };
    if (u16(2) != 42) return 1;
    const std::uint64_t ifd = u32(4);
    if (ifd + 2 > tiff.size()) return 1;
    const std::uint32_t entries = u16(static_cast<std::size_t>(ifd));
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t at = ifd + 2 + std::uint64_t{i} * 12;
        if (at + 12 > tiff.size()) return 1;
        const auto e = static_cast<std::size_t>(at);
        if (u16(e) != 0x0112) continue;
        // A SHORT, one of it, kept in the first two bytes of the value field.
        if (u16(e + 2) != 3 || u32(e + 4) != 1) return 1;
        const std::uint32_t value = u16(e + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

// ---------------------------------------------------------------- the fitter

namespace {

// How the pixels of one upright line (columns or rows, `source` of them) share themselves
// out among `target` pixels when scaled by `scale` and offset by `start` source pixels: for
// each source pixel, the target pixels it overlaps and by how much.
void shareOut(int source, int target, double scale, double start, std::vector<int>& firstShare,
              std::vector<PictureFitter::Share>& shares) {
    firstShare.assign(static_cast<std::size_t>(source) + 1, 0);
    shares.clear();
    for (int s = 0; s < source; ++s) {
        firstShare[static_cast<std::size_t>(s)] = static_cast<int>(shares.size());
        // The source pixel covers [s, s + 1); in target pixels that is this span.
        const double from = (s - start) * scale;
        const double to = (s + 1 - start) * scale;
        const int first = std::max(0, static_cast<int>(std::floor(from)));
        const int last = std::min(target - 1, static_cast<int>(std::ceil(to)) - 1);
        for (int t = first; t <= last; ++t) {
            const double overlap = std::min(to, t + 1.0) - std::max(from, static_cast<double>(t));
            if (overlap > 1e-9) shares.push_back({t, overlap});
        }
    }
    firstShare[static_cast<std::size_t>(source)] = static_cast<int>(shares.size());
}

}  // namespace

PictureFitter::PictureFitter(int sourceWidth, int sourceHeight, int orientation, int width, int height, int shiftX,
                             int shiftY)
    : sourceWidth_(std::max(sourceWidth, 1)),
      sourceHeight_(std::max(sourceHeight, 1)),
      orientation_(orientation >= 1 && orientation <= 8 ? orientation : 1),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)) {
    // Orientations 5 to 8 turn the picture on its side.
    const bool turned = orientation_ >= 5;
    const int uprightWidth = turned ? sourceHeight_ : sourceWidth_;
    const int uprightHeight = turned ? sourceWidth_ : sourceHeight_;
    // Cover: the larger of the two scales, so that the other side overflows and is cut evenly.
    const double scale =
        std::max(static_cast<double>(width_) / uprightWidth, static_cast<double>(height_) / uprightHeight);
    // The crop's corner in source pixels: centred, moved by the shift, kept on the picture.
    const double roomX = uprightWidth - width_ / scale;
    const double roomY = uprightHeight - height_ / scale;
    const double startX = std::clamp(roomX / 2 + shiftX / scale, 0.0, std::max(roomX, 0.0));
    const double startY = std::clamp(roomY / 2 + shiftY / scale, 0.0, std::max(roomY, 0.0));
    shareOut(uprightWidth, width_, scale, startX, columnStart_, columnShares_);
    shareOut(uprightHeight, height_, scale, startY, rowStart_, rowShares_);
    sums_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0.0);
}

void PictureFitter::add(int u, int v, double r, double g, double b) {
    const int rowEnd = rowStart_[static_cast<std::size_t>(v) + 1];
    const int columnEnd = columnStart_[static_cast<std::size_t>(u) + 1];
    for (int i = rowStart_[static_cast<std::size_t>(v)]; i < rowEnd; ++i) {
        const Share& row = rowShares_[static_cast<std::size_t>(i)];
        double* line = sums_.data() + static_cast<std::size_t>(row.target) * width_ * 4;
        for (int j = columnStart_[static_cast<std::size_t>(u)]; j < columnEnd; ++j) {
            const Share& column = columnShares_[static_cast<std::size_t>(j)];
            const double w = row.weight * column.weight;
            double* sum = line + static_cast<std::size_t>(column.target) * 4;
            sum[0] += w * r;
            sum[1] += w * g;
            sum[2] += w * b;
            sum[3] += w;
        }
    }
}

namespace {

// Where stored pixel (x, y) stands once the picture is upright (TIFF's orientation numbers).
void upright(int orientation, int x, int y, int w, int h, int& u, int& v) {
    switch (orientation) {
        case 2:
            u = w - 1 - x, v = y;
            break;  // mirrored
        case 3:
            u = w - 1 - x, v = h - 1 - y;
            break;  // upside down
        case 4:
            u = x, v = h - 1 - y;
            break;  // mirrored upside down
        case 5:
            u = y, v = x;
            break;  // mirrored, on its left side
        case 6:
            u = h - 1 - y, v = x;
            break;  // on its left side: turn clockwise
        case 7:
            u = h - 1 - y, v = w - 1 - x;
            break;  // mirrored, on its right side
        case 8:
            u = y, v = w - 1 - x;
            break;  // on its right side: turn anticlockwise
        default:
            u = x, v = y;
            break;
    }
}

}  // namespace

void PictureFitter::addRow(int y, const std::uint32_t* row) {
    if (y < 0 || y >= sourceHeight_) return;
    for (int x = 0; x < sourceWidth_; ++x) {
        const std::uint32_t p = row[x];
        // Put over black: a see-through pixel counts as black, a half one as half its colour.
        const double alpha = static_cast<double>(p >> 24) / 255.0;
        int u = 0;
        int v = 0;
        upright(orientation_, x, y, sourceWidth_, sourceHeight_, u, v);
        add(u, v, alpha * ((p >> 16) & 0xFF), alpha * ((p >> 8) & 0xFF), alpha * (p & 0xFF));
    }
}

void PictureFitter::addRgbaRow(int y, const std::uint8_t* rgba) {
    if (y < 0 || y >= sourceHeight_) return;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(sourceWidth_));
    for (int x = 0; x < sourceWidth_; ++x) {
        const std::uint8_t* p = rgba + static_cast<std::size_t>(x) * 4;
        row[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(p[3]) << 24 |
                                           static_cast<std::uint32_t>(p[0]) << 16 |
                                           static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
    addRow(y, row.data());
}

std::vector<std::uint32_t> PictureFitter::result() const {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width_) * height_, kBlack);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double* sum = sums_.data() + i * 4;
        if (sum[3] <= 0) continue;  // no row of the file reached it (a file cut short)
        auto channel = [&](int c) {
            return static_cast<std::uint32_t>(std::clamp(std::lround(sum[c] / sum[3]), 0L, 255L));
        };
        std::uint32_t colour = kBlack | channel(0) << 16 | channel(1) << 8 | channel(2);
        // A photo's own magenta would show the page through it.
        if (isKeyColour(colour)) colour |= 0x00000100u;
        out[i] = colour;
    }
    return out;
}

PictureRead fitRgbaPixels(std::span<const std::uint8_t> rgba, int sourceWidth, int sourceHeight, int width, int height,
                          std::vector<std::uint32_t>& out) {
    out.clear();
    if (sourceWidth <= 0 || sourceHeight <= 0) return PictureRead::broken;
    if (std::int64_t{sourceWidth} * sourceHeight > kMaxImportPixels) return PictureRead::tooLarge;
    if (rgba.size() < static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight) * 4)
        return PictureRead::broken;
    PictureFitter fitter(sourceWidth, sourceHeight, 1, width, height);
    for (int y = 0; y < sourceHeight; ++y)
        fitter.addRgbaRow(y, rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(sourceWidth) * 4);
    out = fitter.result();
    return PictureRead::ok;
}

}  // namespace kb
