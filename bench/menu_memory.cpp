// The game's own memory at the main menu on the headless backend, against what it must
// hold: its pictures and the two pages. Usage: menu_memory ROSTER_SIZE
//
// Counted with mallinfo2, so only what the game allocates through the C and C++ heaps
// counts, not the window system's libraries (there are none on the headless backend).
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "platform/platform.h"
#include "roster/pictures.h"
#include "shell/main_menu.h"

namespace {

double inUseMb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kb;
    const int size = argc > 1 ? std::atoi(argv[1]) : 53;
    const double atStart = inUseMb();
    bench::ShippedFolder folder(size);
    HeadlessBackend& headless = test::startHeadlessGame();
    headless.keyPress(0, kScanEscape, "\x1B");
    headless.keyRelease(15, kScanEscape);
    runMainMenu();
    const double atMenu = inUseMb();

    const double picture = kCardPictureWidth * kCardPictureHeight * 4 / 1e6;
    const double pictures = (size + 1) * picture + 4 * kPointerCell * kPointerCell * 4 / 1e6;
    const double pages = 2 * kPageWidth * kPageHeight * 4 / 1e6;
    const double presented = kPageWidth * kPageHeight * 4 / 1e6;
    std::printf(
        "memory at the menu, %4d wrestlers (headless, mallinfo2): in use %6.1f MB; must hold "
        "%6.1f MB (pictures %.1f + pages %.1f); ratio %.2f\n",
        size, atMenu, pictures + pages, pictures, pages, atMenu / (pictures + pages));
    std::printf(
        "  of the rest: %.1f MB before start-up (runtime, program-wide tables), %.1f MB the "
        "headless double's copy of the last page shown, %.1f MB other\n",
        atStart, presented, atMenu - pictures - pages - atStart - presented);
    // A fresh process pays the kernel once for every page it touches first.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  page faults of this whole process (a fresh start): %ld\n", usage.ru_minflt);
    return 0;
}
