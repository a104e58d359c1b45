// Fits a picture file to a card as the add form does and writes the 24-bit BMP it would
// keep: `fit_picture PICTURE [OUT.bmp]`. Prints what came of it, the time and the process's
// peak memory, for looking at a player's file and at the decoders' memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/picture_import.h"
#include "ui/images.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PICTURE [OUT.bmp]\n", argv[0]);
        return 2;
    }
    static const char* const kOutcomes[] = {"ok", "not a file", "too large", "not a picture", "broken"};
    std::vector<std::uint32_t> fitted;
    const auto start = std::chrono::steady_clock::now();
    const kb::PictureRead r = kb::fitPictureFile(argv[1], kb::kCardPictureWidth, kb::kCardPictureHeight, fitted);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %s in %.1f ms, peak memory %.1f MB\n", argv[1], kOutcomes[static_cast<int>(r)], ms,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    if (r == kb::PictureRead::ok && argc > 2) {
        const std::vector<std::uint8_t> bmp = kb::encodeBmp24(fitted, kb::kCardPictureWidth, kb::kCardPictureHeight);
        std::ofstream(argv[2], std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    }
    return r == kb::PictureRead::ok ? 0 : 1;
}
