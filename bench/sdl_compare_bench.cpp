// Our BMP loader against SDL's own on the same card picture, and presenting a page on the
// real window (needs an X server: scripts/bench.sh runs it inside Xvfb).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "platform/backend.h"
#include "platform/platform.h"

namespace kb {
namespace {

const char* kCard = KB_GAME_DIR "/sprites/w01.bmp";

void BM_OurLoadBitmapCard(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    readWholeFile(kCard, bytes);
    std::vector<std::uint32_t> page(static_cast<std::size_t>(kPageWidth) * kPageHeight);
    for (auto _ : state) {
        // The whole of loadBitmap: the file read and the decode onto the page.
        readWholeFile(kCard, bytes);
        benchmark::DoNotOptimize(decodeBitmap(bytes, page.data(), kPageWidth, kPageHeight));
    }
}
BENCHMARK(BM_OurLoadBitmapCard)->Unit(benchmark::kMicrosecond);

void BM_SdlLoadBmpAndConvertCard(benchmark::State& state) {
    for (auto _ : state) {
        SDL_Surface* loaded = SDL_LoadBMP(kCard);
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        benchmark::DoNotOptimize(argb->pixels);
        SDL_FreeSurface(argb);
        SDL_FreeSurface(loaded);
    }
}
BENCHMARK(BM_SdlLoadBmpAndConvertCard)->Unit(benchmark::kMicrosecond);

void BM_SdlPresentPage(benchmark::State& state) {
    resetPlatformState();
    installBackend(makeSdlBackend("KELTA BOSKAN benchmark"));
    openScreen(640, 480, 32, 2, 0);
    setPages(1, 0);
    std::uint32_t colour = 0xFF000000u;
    for (auto _ : state) {
        // A page that changes every frame, so that every present uploads and renders.
        drawBox(100, 100, 300, 300, ++colour, BoxKind::filled);
        readMouse();
        copyPage();
    }
}
BENCHMARK(BM_SdlPresentPage)->Unit(benchmark::kMicrosecond);

// A game waiting for a click presents the same page again and again.
void BM_SdlPresentUnchangedPage(benchmark::State& state) {
    drawBox(100, 100, 300, 300, 0xFFFF0000u, BoxKind::filled);
    copyPage();
    for (auto _ : state) {
        readMouse();
        copyPage();
    }
}
BENCHMARK(BM_SdlPresentUnchangedPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kb
