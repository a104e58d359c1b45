// Start-up, fonts and roster rewrites, with the shipped roster and with 1000 wrestlers.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "font/font.h"
#include "platform/platform.h"
#include "roster/pictures.h"
#include "roster/records.h"
#include "roster/roster.h"
#include "roster/settings.h"
#include "shell/game_state.h"
#include "shell/main_menu.h"

namespace kb {
namespace {

// Memory a benchmark frees stays with the process, so that a repeated start-up or roster
// change reuses it the way a running game does, instead of paying the kernel for fresh pages
// each time (the first start in a fresh process pays for them: measured on its own below).
const bool kFreedMemoryStays = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
}();

// Start-up up to the first frame of the main menu (Escape held from the start ends the
// menu after that frame).
void startUpToFirstMenuFrame() {
    HeadlessBackend& headless = test::startHeadlessGame();
    headless.keyPress(0, kScanEscape, "\x1B");
    headless.keyRelease(15, kScanEscape);
    runMainMenu();
}

// The paths of the card pictures of the roster as start-up reads it.
std::vector<std::string> picturePaths() {
    std::vector<std::string> paths;
    for (std::int32_t i = 1; i <= settings.rosterSize; ++i)
        paths.push_back("sprites\\" + roster[static_cast<std::size_t>(i)].pictureFile);
    return paths;
}

// Reads and decodes one card picture into a buffer that holds opaque black.
bool readAndDecode(const std::string& path, std::vector<std::uint8_t>& bytes, std::vector<std::uint32_t>& picture) {
    std::fill(picture.begin(), picture.end(), kBlack);
    return readWholeFile(path, bytes) &&
           decodeBitmap(bytes, picture.data(), kCardPictureWidth, kCardPictureHeight) == 0;
}

// Start-up in a process that already holds the memory of an earlier start-up: what the
// game's own work costs, apart from the kernel handing out fresh pages.
void BM_StartUpToFirstMenuFrame(benchmark::State& state) {
    bench::ShippedFolder folder(static_cast<int>(state.range(0)));
    startUpToFirstMenuFrame();
    for (auto _ : state) startUpToFirstMenuFrame();
    state.counters["peak_rss_MB"] = static_cast<double>(bench::peakMemoryKb()) / 1024.0;
}
BENCHMARK(BM_StartUpToFirstMenuFrame)->Arg(53)->Arg(1000)->Unit(benchmark::kMillisecond);

// Its floor: reading and decoding the same files, each into one reused 120 x 180 buffer;
// no page, no image.
void BM_ReadAndDecodePictures(benchmark::State& state) {
    bench::ShippedFolder folder(static_cast<int>(state.range(0)));
    test::startHeadlessGame();
    const std::vector<std::string> paths = picturePaths();
    std::vector<std::uint32_t> picture(kCardPictureWidth * kCardPictureHeight);
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        for (const std::string& path : paths) {
            if (!readAndDecode(path, bytes, picture)) state.SkipWithError("picture did not load");
            benchmark::DoNotOptimize(picture.data());
        }
    }
}
BENCHMARK(BM_ReadAndDecodePictures)->Arg(53)->Arg(1000)->Unit(benchmark::kMillisecond);

// Runs the work in a child process and waits for it: a start as the player has it, where
// every page of memory the game holds is new to the process.
// The parent gives its free memory back first, so that the child cannot reuse it.
template <typename Work>
void inFreshProcess(benchmark::State& state, Work work) {
    malloc_trim(0);
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError("child failed");
}

void BM_StartUpInFreshProcess(benchmark::State& state) {
    bench::ShippedFolder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) inFreshProcess(state, startUpToFirstMenuFrame);
}
BENCHMARK(BM_StartUpInFreshProcess)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::minTime(3))
    ->UseRealTime();

// Its floor: in a fresh process, reading and decoding the same files into pictures that
// are all kept, as the game must keep them.
void BM_ReadAndDecodeInFreshProcess(benchmark::State& state) {
    bench::ShippedFolder folder(static_cast<int>(state.range(0)));
    test::startHeadlessGame();
    const std::vector<std::string> paths = picturePaths();
    resetGameState();
    for (auto _ : state) {
        inFreshProcess(state, [&paths] {
            std::vector<std::vector<std::uint32_t>> pictures(paths.size());
            std::vector<std::uint8_t> bytes;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                pictures[i].resize(kCardPictureWidth * kCardPictureHeight);
                if (!readAndDecode(paths[i], bytes, pictures[i])) _exit(1);
            }
            benchmark::DoNotOptimize(pictures.data());
        });
    }
}
BENCHMARK(BM_ReadAndDecodeInFreshProcess)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::minTime(3))
    ->UseRealTime();

void BM_LoadFonts(benchmark::State& state) {
    bench::ShippedFolder folder;
    test::startHeadlessGame();
    for (auto _ : state) loadFonts();
}
BENCHMARK(BM_LoadFonts)->Unit(benchmark::kMillisecond);

// Deleting the last wrestler of 1000: both files rewritten, roster read back, every
// picture reloaded. The wrestler is put back untimed.
void BM_DeleteWrestler(benchmark::State& state) {
    bench::ShippedFolder folder(static_cast<int>(state.range(0)));
    test::startHeadlessGame();
    for (auto _ : state) {
        const Wrestler last = roster[static_cast<std::size_t>(settings.rosterSize)];
        if (test::deleteWrestlerNamed(last.name, last.rank) != RosterChange::done) state.SkipWithError("delete failed");
        state.PauseTiming();
        appendWrestler({last.pictureFile, last.name, last.rank, last.fightsFought, last.fightsWon, last.weight,
                        heightText(last.heightFeet, last.heightInches), last.biceps});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteWrestler)->Arg(53)->Arg(1000)->Unit(benchmark::kMillisecond);

// The add form's rewrite: appending one wrestler to a roster of 999 (it becomes 1000).
void BM_AppendWrestler(benchmark::State& state) {
    bench::ShippedFolder folder(static_cast<int>(state.range(0)) - 1);
    test::startHeadlessGame();
    for (auto _ : state) {
        if (appendWrestler({"null", "Newcomer", 5000, 10, 5, 200, "6'1", 20}) != RosterChange::done)
            state.SkipWithError("append failed");
        state.PauseTiming();
        test::deleteWrestlerNamed("Newcomer", 5000);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendWrestler)->Arg(53)->Arg(1000)->Unit(benchmark::kMillisecond);

// Restoring the shipped roster of 53 over a roster of 1000: every picture of the 1000
// released, the 53 loaded. The roster of 1000 is put back untimed.
void BM_RestoreShippedRoster(benchmark::State& state) {
    bench::ShippedFolder folder(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> rosterFile;
    std::vector<std::uint8_t> optionsFile;
    if (!readWholeFile("data\\kelta_boskan_card.dat", rosterFile) || !readWholeFile("data\\options.ini", optionsFile))
        state.SkipWithError("no data files");
    test::startHeadlessGame();
    for (auto _ : state) {
        if (restoreDefaults() != RosterChange::done) state.SkipWithError("restore failed");
        state.PauseTiming();
        writeWholeFile("data\\kelta_boskan_card.dat", rosterFile);
        writeWholeFile("data\\options.ini", optionsFile);
        test::startHeadlessGame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestoreShippedRoster)->Arg(1000)->Unit(benchmark::kMillisecond);

// Start-up to the first menu frame with both data files full of junk lines: at the size cap
// (read, nothing usable in it) and past it (not read at all). The shipped pictures and fonts
// are there as usual.
void BM_StartUpWithJunkDataFiles(benchmark::State& state) {
    bench::ShippedFolder folder(0);
    const auto size = static_cast<std::size_t>(state.range(0));
    std::string junk;
    junk.reserve(size);
    while (junk.size() + 41 <= size) junk += "junk line that is no record at all ,,,\r\n";
    junk.resize(size, 'x');
    writeWholeFile("data\\kelta_boskan_card.dat",
                   std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()));
    writeWholeFile("data\\options.ini",
                   std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()));
    for (auto _ : state) test::startHeadlessGame();
}
BENCHMARK(BM_StartUpWithJunkDataFiles)
    ->Arg(kMaxDataFileSize)
    ->Arg(std::int64_t{32} << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kb
