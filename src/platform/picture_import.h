// Pictures from outside the game: PNG, JPEG and BMP files of any size decoded a row at a time
// and fitted to a card, the EXIF orientation of a photo, and the 24-bit BMP they are kept as.
//
// Every byte of such a file is outside input. The file's first bytes pick the decoder (PNG,
// JPEG or BMP; anything else is refused), its size and pixel count are capped before a pixel
// is decoded, and the decoders stream: no decoder holds the whole picture at its full size,
// so a photo of tens of megapixels decodes in a few megabytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kb {

// What an imported picture may be: the file at most 40 MiB, at most 50 million pixels.
constexpr std::int64_t kMaxImportFileSize = std::int64_t{40} << 20;
constexpr std::int64_t kMaxImportPixels = 50'000'000;
// What the JPEG decoder may take for its own buffers (a progressive photo keeps all its
// coefficients); past it the photo is refused instead of filling the memory.
constexpr std::int64_t kMaxDecoderMemory = std::int64_t{48} << 20;

// The BMP decoder of loadBitmap, giving whole rows instead of drawing: width and height of
// the picture, then sink(y, row) for each row wholly in the file (y counted from the top,
// width pixels 0xFFRRGGBB), in the order the file stores them. Same result as decodeBitmap.
int decodeBitmapRows(std::span<const std::uint8_t> bytes, int& width, int& height,
                     const std::function<void(int y, const std::uint32_t* row)>& sink);

// The size a BMP's header gives, without decoding a pixel; 0 when decodeBitmap would take the
// header, else its refusal (width and height 0).
int bitmapSize(std::span<const std::uint8_t> bytes, int& width, int& height);

// The orientation a JPEG's EXIF block (the payload of its APP1 segment, "Exif\0\0" and a TIFF
// header) gives, 1 to 8 as TIFF numbers them; 1 (as stored) when there is none or the block
// cannot be read.
int exifOrientation(std::span<const std::uint8_t> app1);

// Scales a picture to cover width x height exactly and centres it (a wide picture loses its
// sides, a tall one its top and bottom), averaging every source pixel by the area it covers.
// The crop may be moved from the centre by shiftX, shiftY pixels of the result (a positive
// shift shows more of the right or the bottom), as far as the picture reaches.
// The source is given as stored, row by row in any order, and turned upright by an EXIF
// orientation first. Transparent pixels are put over black. No pixel of the result is the
// see-through key colour: one would be nudged to its neighbour (green 1).
class PictureFitter {
  public:
    PictureFitter(int sourceWidth, int sourceHeight, int orientation, int width, int height, int shiftX = 0,
                  int shiftY = 0);
    // Row y (0 at the top, as stored) of sourceWidth pixels 0xAARRGGBB.
    void addRow(int y, const std::uint32_t* row);
    // Rows of 8-bit red, green, blue and alpha bytes, as a browser hands them over.
    void addRgbaRow(int y, const std::uint8_t* rgba);
    // The fitted picture, width x height opaque pixels, row-major.
    std::vector<std::uint32_t> result() const;

    // One source pixel's part in one target pixel, along one side.
    struct Share {
        int target;
        double weight;
    };

  private:
    void add(int u, int v, double r, double g, double b);

    int sourceWidth_, sourceHeight_, orientation_, width_, height_;
    std::vector<int> columnStart_, rowStart_;  // into the shares, per upright column and row
    std::vector<Share> columnShares_, rowShares_;
    std::vector<double> sums_;  // red, green, blue and weight of each target pixel
};

// Why a picture was not taken.
enum class PictureRead { ok, notAFile, tooLarge, notAPicture, broken };

// A picture file at a path of the system (not a game path), decoded by its signature and
// fitted to width x height into `out`. Only a regular file of at most kMaxImportFileSize is
// read (a folder, a pipe or a device is refused without waiting on it).
PictureRead fitPictureFile(const std::string& systemPath, int width, int height, std::vector<std::uint32_t>& out);
// The same with the crop moved from the centre (see PictureFitter).
PictureRead fitPictureFile(const std::string& systemPath, int width, int height, int shiftX, int shiftY,
                           std::vector<std::uint32_t>& out);
// The same from bytes in memory.
PictureRead fitPictureBytes(std::span<const std::uint8_t> bytes, int width, int height,
                            std::vector<std::uint32_t>& out);
// Pixels the browser decoded (8-bit RGBA, rows top to bottom, already upright), fitted.
PictureRead fitRgbaPixels(std::span<const std::uint8_t> rgba, int sourceWidth, int sourceHeight, int width, int height,
                          std::vector<std::uint32_t>& out);
// True when a regular file at this system path begins as a PNG or a JPEG file does.
bool fileLooksLikePngOrJpeg(const std::string& systemPath);

// A 24-bit bottom-up BMP with a 40-byte header of width x height pixels (0xAARRGGBB, alpha
// dropped): the form every BMP reader takes.
std::vector<std::uint8_t> encodeBmp24(std::span<const std::uint32_t> pixels, int width, int height);

}  // namespace kb
