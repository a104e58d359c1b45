// Decoding outside pictures for the fitter: PNG through libpng, JPEG through libjpeg-turbo
// (at a reduced DCT scale when the photo is much larger than the card), BMP through our own
// decoder. The file's first bytes pick the decoder. The browser decodes with its own
// decoder and hands the pixels over (fitRgbaPixels), so its build has no PNG or JPEG here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/picture_import.h"
#include "platform/platform.h"

#ifndef __EMSCRIPTEN__
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#endif

namespace kb {

namespace {

enum class Kind { png, jpeg, bmp, other };

Kind kindOf(std::span<const std::uint8_t> first) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (first.size() >= 8 && std::equal(kPng, kPng + 8, first.begin())) return Kind::png;
    if (first.size() >= 3 && first[0] == 0xFF && first[1] == 0xD8 && first[2] == 0xFF) return Kind::jpeg;
    if (first.size() >= 2 && first[0] == 'B' && first[1] == 'M') return Kind::bmp;
    return Kind::other;
}

// The card a picture is fitted to: its size, and how far the player moved the crop.
struct Target {
    int width;
    int height;
    int shiftX = 0;
    int shiftY = 0;
};

bool tooManyPixels(std::int64_t width, std::int64_t height) {
    return width <= 0 || height <= 0 || width * height > kMaxImportPixels;
}

PictureRead fitBmp(std::span<const std::uint8_t> bytes, const Target& target, std::vector<std::uint32_t>& out) {
    int sourceWidth = 0;
    int sourceHeight = 0;
    if (bitmapSize(bytes, sourceWidth, sourceHeight) != 0) return PictureRead::broken;
    // Checked before a pixel is decoded: a 1-bit picture packs eight pixels in a byte.
    if (tooManyPixels(sourceWidth, sourceHeight)) return PictureRead::tooLarge;
    PictureFitter fitter(sourceWidth, sourceHeight, 1, target.width, target.height, target.shiftX, target.shiftY);
    const int r = decodeBitmapRows(bytes, sourceWidth, sourceHeight,
                                   [&](int y, const std::uint32_t* row) { fitter.addRow(y, row); });
    if (r != 0) return PictureRead::broken;
    out = fitter.result();
    return PictureRead::ok;
}

#ifndef __EMSCRIPTEN__

// ---------------------------------------------------------------- JPEG

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the one function that set the jump, which holds nothing that needs destroying.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool endedEarly = false;
};

[[noreturn]] void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpegMessage(j_common_ptr info, int level) {
    // Of the warnings, only a file cut short matters: libjpeg fills the rest in grey and
    // goes on, and the player would get half a picture.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegErrors*>(info->err)->endedEarly = true;
}

struct JpegRun {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    std::optional<PictureFitter> fitter;
    std::vector<std::uint32_t> row;
    PictureRead failure = PictureRead::broken;
    Target target{0, 0};
};

int orientationOf(jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        const int o = exifOrientation({m->data, m->data_length});
        if (o != 1) return o;
    }
    return 1;
}

// The scale in eighths: the smallest at which the photo, upright, still has twice the pixels
// of the card along the side that decides the cover, so that the averaging has some to do.
int scaleInEighths(int sourceWidth, int sourceHeight, int orientation, int width, int height) {
    const bool turned = orientation >= 5;
    const double w = turned ? sourceHeight : sourceWidth;
    const double h = turned ? sourceWidth : sourceHeight;
    const double cover = std::max(width / w, height / h);
    return std::clamp(static_cast<int>(std::ceil(cover * 16)), 1, 8);
}

// Everything that can jump back; false when libjpeg gave up.
bool runJpeg(JpegRun& run, std::FILE* file) {
    run.info.err = jpeg_std_error(&run.errors.manager);
    run.errors.manager.error_exit = jpegFailed;
    run.errors.manager.emit_message = jpegMessage;
    if (setjmp(run.errors.jump)) return false;
    jpeg_create_decompress(&run.info);
    // A progressive photo keeps every coefficient until its last scan: past this, refused.
    run.info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_stdio_src(&run.info, file);
    jpeg_save_markers(&run.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&run.info, TRUE);
    if (tooManyPixels(run.info.image_width, run.info.image_height)) {
        run.failure = PictureRead::tooLarge;
        return false;
    }
    const int orientation = orientationOf(run.info);
    run.info.scale_num = static_cast<unsigned>(scaleInEighths(static_cast<int>(run.info.image_width),
                                                              static_cast<int>(run.info.image_height), orientation,
                                                              run.target.width, run.target.height));
    run.info.scale_denom = 8;
    // One 0xAARRGGBB a pixel, as the fitter takes them. A print shop's CMYK photo comes as
    // CMYK and is turned to light below.
    const bool cmyk = run.info.jpeg_color_space == JCS_CMYK || run.info.jpeg_color_space == JCS_YCCK;
    run.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&run.info);
    const auto outWidth = static_cast<int>(run.info.output_width);
    const auto outHeight = static_cast<int>(run.info.output_height);
    run.fitter.emplace(outWidth, outHeight, orientation, run.target.width, run.target.height, run.target.shiftX,
                       run.target.shiftY);
    run.row.resize(static_cast<std::size_t>(outWidth));
    while (run.info.output_scanline < run.info.output_height) {
        const int y = static_cast<int>(run.info.output_scanline);
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(run.row.data())};
        if (jpeg_read_scanlines(&run.info, rows, 1) != 1) return false;
        if (cmyk) {
            // Adobe's CMYK JPEGs, which nearly all are, store the inks inverted: each byte is
            // already how much light passes, so red is the cyan byte times the black byte.
            const bool inverted = run.info.saw_Adobe_marker;
            for (std::uint32_t& p : run.row) {
                const auto* ink = reinterpret_cast<const std::uint8_t*>(&p);
                auto light = [&](int i) {
                    const unsigned c = inverted ? ink[i] : 255u - ink[i];
                    const unsigned k = inverted ? ink[3] : 255u - ink[3];
                    return (c * k + 127) / 255;
                };
                p = 0xFF000000u | light(0) << 16 | light(1) << 8 | light(2);
            }
        }
        run.fitter->addRow(y, run.row.data());
    }
    jpeg_finish_decompress(&run.info);
    return !run.errors.endedEarly;
}

PictureRead fitJpeg(std::FILE* file, const Target& target, std::vector<std::uint32_t>& out) {
    auto run = std::make_unique<JpegRun>();
    run->target = target;
    const bool ok = runJpeg(*run, file);
    jpeg_destroy_decompress(&run->info);
    if (!ok) return run->failure;
    out = run->fitter->result();
    return PictureRead::ok;
}

// ---------------------------------------------------------------- PNG

struct PngRun {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::optional<PictureFitter> fitter;
    std::vector<std::uint32_t> pixels;
    std::vector<png_bytep> rows;
    PictureRead failure = PictureRead::broken;
    Target target{0, 0};
};

[[noreturn]] void pngFailed(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

bool runPng(PngRun& run, std::FILE* file) {
    run.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarning);
    if (!run.png) return false;
    run.info = png_create_info_struct(run.png);
    if (!run.info) return false;
    if (setjmp(png_jmpbuf(run.png))) return false;
    png_init_io(run.png, file);
    // Text and other chunks may not hold the memory the picture itself is allowed.
    png_set_chunk_malloc_max(run.png, std::size_t{8} << 20);
    png_read_info(run.png, run.info);
    const png_uint_32 w = png_get_image_width(run.png, run.info);
    const png_uint_32 h = png_get_image_height(run.png, run.info);
    if (tooManyPixels(w, h)) {
        run.failure = PictureRead::tooLarge;
        return false;
    }
    // Whatever the file holds comes out as blue, green, red, alpha: 0xAARRGGBB in memory.
    png_set_expand(run.png);
    png_set_strip_16(run.png);
    png_set_gray_to_rgb(run.png);
    png_set_bgr(run.png);
    png_set_filler(run.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(run.png);
    png_read_update_info(run.png, run.info);
    if (png_get_rowbytes(run.png, run.info) != std::size_t{w} * 4) return false;
    const auto sw = static_cast<int>(w);
    const auto sh = static_cast<int>(h);
    run.fitter.emplace(sw, sh, 1, run.target.width, run.target.height, run.target.shiftX, run.target.shiftY);
    if (passes == 1) {
        run.pixels.resize(w);
        for (int y = 0; y < sh; ++y) {
            png_read_row(run.png, reinterpret_cast<png_bytep>(run.pixels.data()), nullptr);
            run.fitter->addRow(y, run.pixels.data());
        }
    } else {
        // An interlaced picture only comes whole after its last pass, so it is held whole:
        // within the decoders' memory, or refused.
        if (std::int64_t{sw} * sh * 4 > kMaxDecoderMemory) {
            run.failure = PictureRead::tooLarge;
            return false;
        }
        run.pixels.resize(std::size_t{w} * h);
        run.rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y)
            run.rows[y] = reinterpret_cast<png_bytep>(run.pixels.data() + std::size_t{y} * w);
        png_read_image(run.png, run.rows.data());
        for (int y = 0; y < sh; ++y) run.fitter->addRow(y, run.pixels.data() + static_cast<std::size_t>(y) * w);
    }
    return true;
}

PictureRead fitPng(std::FILE* file, const Target& target, std::vector<std::uint32_t>& out) {
    auto run = std::make_unique<PngRun>();
    run->target = target;
    const bool ok = runPng(*run, file);
    png_destroy_read_struct(run->png ? &run->png : nullptr, run->info ? &run->info : nullptr, nullptr);
    if (!ok) return run->failure;
    out = run->fitter->result();
    return PictureRead::ok;
}

#endif  // __EMSCRIPTEN__

// The picture in an open stream, by the kind its first bytes gave.
PictureRead fitStream(Kind kind, std::FILE* file, const Target& target, std::vector<std::uint32_t>& out) {
#ifndef __EMSCRIPTEN__
    if (kind == Kind::jpeg) return fitJpeg(file, target, out);
    if (kind == Kind::png) return fitPng(file, target, out);
#else
    (void)kind, (void)file, (void)target, (void)out;
#endif
    return PictureRead::notAPicture;
}

// A picture file opened for reading: its descriptor (the caller's to close), its size and the
// kind its first bytes give. No descriptor when the path cannot be opened or is no regular file.
struct OpenedPicture {
    int fd = -1;
    off_t size = 0;
    Kind kind = Kind::other;
};

OpenedPicture openPicture(const std::string& systemPath) {
    // Non-blocking, so that a named pipe cannot hold the game up before fstat turns it away.
    const int fd = ::open(systemPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    std::uint8_t first[8] = {};
    const ssize_t got = ::pread(fd, first, sizeof first, 0);
    return {fd, info.st_size, got > 0 ? kindOf({first, static_cast<std::size_t>(got)}) : Kind::other};
}

}  // namespace

bool fileLooksLikePngOrJpeg(const std::string& systemPath) {
    const OpenedPicture opened = openPicture(systemPath);
    if (opened.fd < 0) return false;
    ::close(opened.fd);
    return opened.kind == Kind::png || opened.kind == Kind::jpeg;
}

PictureRead fitPictureBytes(std::span<const std::uint8_t> bytes, int width, int height,
                            std::vector<std::uint32_t>& out) {
    out.clear();
    if (static_cast<std::int64_t>(bytes.size()) > kMaxImportFileSize) return PictureRead::tooLarge;
    const Kind kind = kindOf(bytes.first(std::min<std::size_t>(bytes.size(), 8)));
    if (kind == Kind::other) return PictureRead::notAPicture;
    if (kind == Kind::bmp) return fitBmp(bytes, Target{width, height}, out);
    std::FILE* file = ::fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
    if (!file) return PictureRead::broken;
    const PictureRead r = fitStream(kind, file, Target{width, height}, out);
    std::fclose(file);
    if (r != PictureRead::ok) out.clear();
    return r;
}

PictureRead fitPictureFile(const std::string& systemPath, int width, int height, std::vector<std::uint32_t>& out) {
    return fitPictureFile(systemPath, width, height, 0, 0, out);
}

PictureRead fitPictureFile(const std::string& systemPath, int width, int height, int shiftX, int shiftY,
                           std::vector<std::uint32_t>& out) {
    const Target target{width, height, shiftX, shiftY};
    out.clear();
    const auto [fd, size, kind] = openPicture(systemPath);
    if (fd < 0) return PictureRead::notAFile;
    if (size > kMaxImportFileSize) {
        ::close(fd);
        return PictureRead::tooLarge;
    }
    if (kind == Kind::other) {
        ::close(fd);
        return PictureRead::notAPicture;
    }
    if (kind == Kind::bmp) {
        // A BMP is decoded from memory; the cap keeps that within bounds.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        bytes.resize(done);
        return fitBmp(bytes, target, out);
    }
    // PNG and JPEG stream from the file: the decoder holds a few rows, not the file.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return PictureRead::broken;
    }
    const PictureRead r = fitStream(kind, file, target, out);
    std::fclose(file);
    if (r != PictureRead::ok) out.clear();
    return r;
}

}  // namespace kb
