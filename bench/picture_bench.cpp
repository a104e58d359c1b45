// A player's own photo: a 12-megapixel JPEG made into the stored 120 x 180 card picture,
// against decoding the same JPEG alone at full size.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/picture_import.h"
#include "platform/platform.h"
#include "scratch_game.h"
#include "ui/images.h"

namespace kb {
namespace {

// 12 megapixels; run once as a test of the test command, a smaller photo does.
const int kPhotoWidth = bench::runOnce() ? 400 : 4000;
const int kPhotoHeight = bench::runOnce() ? 300 : 3000;

// A photo-like picture (smooth light, edges, fine grain) as a phone writes it: baseline
// JPEG, quality 90, colour subsampled.
std::string makePhoto(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kPhotoWidth;
    info.image_height = kPhotoHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(kPhotoWidth) * 3);
    std::uint32_t grain = 12345;
    for (int y = 0; y < kPhotoHeight; ++y) {
        for (int x = 0; x < kPhotoWidth; ++x) {
            grain = grain * 1664525u + 1013904223u;
            const int noise = static_cast<int>(grain >> 28) - 8;
            const double light = 0.5 + 0.5 * std::sin(x / 300.0) * std::cos(y / 240.0);
            const bool edge = ((x / 250) + (y / 250)) % 2 == 0;
            auto clamp = [](double v) { return static_cast<JSAMPLE>(std::fmin(255.0, std::fmax(0.0, v))); };
            row[static_cast<std::size_t>(x) * 3] = clamp(200 * light + (edge ? 40 : 0) + noise);
            row[static_cast<std::size_t>(x) * 3 + 1] = clamp(160 * light + noise);
            row[static_cast<std::size_t>(x) * 3 + 2] = clamp(120 * (1 - light) + (edge ? 0 : 30) + noise);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return path;
}

// Made at the first call, in a folder of its own that is the working folder from then on and
// goes, photo and all, when the program ends.
const std::string& photo() {
    static const test::GameFolder folder;
    static const std::string path = makePhoto((folder.path() / "photo.jpg").string());
    return path;
}

// The baseline: libjpeg-turbo decoding every pixel of the photo, row by row, as the fitter
// is fed, and nothing more.
void BM_DecodePhotoAtFullSize(benchmark::State& state) {
    std::vector<std::uint32_t> row(kPhotoWidth);
    for (auto _ : state) {
        std::FILE* file = std::fopen(photo().c_str(), "rb");
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row.data())};
            jpeg_read_scanlines(&info, rows, 1);
        }
        benchmark::DoNotOptimize(row.data());
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
    }
    state.counters["megapixels"] = kPhotoWidth * kPhotoHeight / 1e6;
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(photo())) / 1e6;
}
BENCHMARK(BM_DecodePhotoAtFullSize)->Unit(benchmark::kMillisecond);

// What the add form does with it: read, decode at the reduced scale, fit, keep as a 24-bit
// BMP written safely into a sprites folder.
void BM_PhotoToStoredCardPicture(benchmark::State& state) {
    // The photo first, so that the game folder below is the working folder the picture is
    // kept in.
    const std::string& source = photo();
    // A game folder of its own, the working folder as the game's is: the game writes only
    // inside it.
    const test::GameFolder folder;
    const std::string stored = "sprites\\own-00000000.bmp";
    for (auto _ : state) {
        std::vector<std::uint32_t> fitted;
        if (fitPictureFile(source, kCardPictureWidth, kCardPictureHeight, fitted) != PictureRead::ok) {
            state.SkipWithError("the photo did not decode");
            break;
        }
        const std::vector<std::uint8_t> bmp = encodeBmp24(fitted, kCardPictureWidth, kCardPictureHeight);
        if (!writeNewFile(stored, bmp)) {
            state.SkipWithError("the picture could not be kept");
            break;
        }
        state.PauseTiming();
        std::filesystem::remove(folder.path() / "sprites" / "own-00000000.bmp");
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = static_cast<double>(bench::peakMemoryKb()) / 1024.0;
}
BENCHMARK(BM_PhotoToStoredCardPicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kb
