// Helpers shared by the tests: running as another user, BMP fixtures, picture files and page
// inspection.
#include "test_support.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "shell/game_state.h"
#include "shell/startup.h"

namespace kb::test {

namespace fs = std::filesystem;

// Root can read and write whatever the file modes forbid, so under root the body runs in a forked
// child that gives up root first; any other user runs it in place. What the body changes in memory
// is then lost to the caller, and its failures come back only as an exit status. The folder's new
// owner stays afterwards.
void asUnprivileged(const GameFolder& folder, const std::function<void()>& body) {
    if (geteuid() != 0) {
        body();
        return;
    }
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNoGroup = 65534;
    // Ownership is handed over while the process is still root. lchown changes a symbolic link
    // itself, so nothing the link points to outside the folder changes owner.
    ASSERT_EQ(chown(folder.path().c_str(), kNobody, kNoGroup), 0);
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
        ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNoGroup), 0) << entry.path();
    // Output still buffered here would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups go before the user id, since after setuid the process may no longer change them.
        // Status 2 keeps a failed switch apart from a failed body, which gives 1.
        if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) _exit(2);
        // Changing the user id clears the dumpable flag, which leaves the process's own /proc
        // entries to root; setting it gives them back.
        prctl(PR_SET_DUMPABLE, 1);
        body();
        // _exit skips the stdio flush, along with the exit handlers and destructors that belong to
        // the parent.
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged run ended by a signal: " << status;
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not become user nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged run failed (its failures are above)";
}

// pixel(x, y) counts y from the top and gives 0xRRGGBB at 24 or 32 bits, or a palette index at
// fewer. Below 24, bits must divide 8.
std::vector<std::uint8_t> makeBmp(int width, int height, int bits, const std::function<std::uint32_t(int, int)>& pixel,
                                  const std::vector<std::uint32_t>& palette) {
    // Rows are padded to whole 4-byte units: 3 pixels at 24 bits need 9 bytes and take 12.
    const int rowBytes = ((width * bits + 31) / 32) * 4;
    const int paletteBytes = bits <= 8 ? static_cast<int>(palette.size()) * 4 : 0;
    const int offset = 14 + 40 + paletteBytes;
    const int fileSize = offset + rowBytes * height;
    std::vector<std::uint8_t> b(static_cast<std::size_t>(fileSize), 0);
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](int at, std::uint32_t v) {
        b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v);
        b[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(v >> 8);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(fileSize));
    put32(10, static_cast<std::uint32_t>(offset));
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    // A positive height means the rows are stored bottom up, as the pixel loop below writes them.
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, static_cast<std::uint32_t>(bits));
    put32(46, bits <= 8 ? static_cast<std::uint32_t>(palette.size()) : 0);
    for (std::size_t i = 0; bits <= 8 && i < palette.size(); ++i) {
        // Written low byte first, 0xRRGGBB lands as blue, green, red and a zero reserved byte.
        put32(54 + static_cast<int>(i) * 4, palette[i] & 0x00FFFFFFu);
    }
    for (int y = 0; y < height; ++y) {
        const int row = offset + (height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = pixel(x, y);
            if (bits >= 24) {
                const int at = row + x * (bits / 8);
                b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v);
                b[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(v >> 8);
                b[static_cast<std::size_t>(at + 2)] = static_cast<std::uint8_t>(v >> 16);
                if (bits == 32) b[static_cast<std::size_t>(at + 3)] = static_cast<std::uint8_t>(v >> 24);
            } else {
                const int perByte = 8 / bits;
                const int at = row + x / perByte;
                // The leftmost pixel takes the highest bits: at 4 bits, x 0 shifts by 4 and x 1 by
                // 0. The OR relies on the buffer starting as zeros.
                const int shift = (perByte - 1 - x % perByte) * bits;
                b[static_cast<std::size_t>(at)] |= static_cast<std::uint8_t>((v & ((1u << bits) - 1)) << shift);
            }
        }
    }
    return b;
}

// A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> pictureFile(const std::string& name) {
    std::ifstream in(std::string(KB_SOURCE_DIR) + "/tests/pictures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The largest difference in any one of the three colour bytes, the top byte ignored: 0x102030
// against 0x122530 gives 5.
int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

HeadlessBackend& freshScreen() {
    HeadlessBackend& headless = installHeadless();
    openScreen(640, 480, 32, 2, 0);
    setPages(1, 0);
    return headless;
}

// Both corners are included, so 10, 10 to 19, 19 covers 100 pixels; all 32 bits must match.
int countColour(const std::uint32_t* page, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (pixelAt(page, x, y) == colour) ++n;
    return n;
}

int countLit(const std::uint32_t* page, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const std::uint32_t c = pixelAt(page, x, y);
            if (c != kBlack && c != 0) ++n;
        }
    return n;
}

void savePpm(const std::string& path, const std::uint32_t* page) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kPageWidth << " " << kPageHeight << "\n255\n";
    for (int i = 0; i < kPageWidth * kPageHeight; ++i) {
        const std::uint32_t c = page[i];
        const char rgb[3] = {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
        out.write(rgb, 3);
    }
}

// Returns an empty string on a match, otherwise a message for the test to show. With
// KB_UPDATE_GOLDEN set to exactly 1 it writes the page as the new picture and compares nothing.
std::string compareGolden(const std::string& name, const std::uint32_t* page) {
    const fs::path file = fs::path(KB_SOURCE_DIR) / "tests" / "golden" / (name + ".bmp");
    const char* update = std::getenv("KB_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        fs::create_directories(file.parent_path());
        const auto bytes = makeBmp(kPageWidth, kPageHeight, 24, [&](int x, int y) { return pixelAt(page, x, y); });
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return "";
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return "no golden picture " + file.string() + " (render it with KB_UPDATE_GOLDEN=1)";
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint32_t> golden(static_cast<std::size_t>(kPageWidth) * kPageHeight, 0);
    if (decodeBitmap(bytes, golden.data(), kPageWidth, kPageHeight) != 0) return "unreadable golden " + file.string();
    int differing = 0;
    int firstX = -1;
    int firstY = -1;
    // The 24-bit file keeps no top byte, so the page's is forced to 0xFF before it is compared
    // with the decoded pixel.
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x)
            if ((pixelAt(page, x, y) | 0xFF000000u) != pixelAt(golden.data(), x, y)) {
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ from " + file.string() + ", first at (" +
           std::to_string(firstX) + ", " + std::to_string(firstY) + ")";
}

// All copies are started before the first is waited for, so they run side by side. Only the body's
// return value reaches the parent, 0 meaning success.
void inForkedCopies(int copies, const std::function<int(int copy)>& body) {
    std::vector<pid_t> started;
    for (int copy = 0; copy < copies; ++copy) {
        const pid_t pid = ::fork();
        if (pid < 0) {
            ADD_FAILURE() << "could not start copy " << copy;
            // Leaves only the starting loop; copies already running are still waited for below.
            break;
        }
        // The child must end here, or it would go on forking and return into the test runner.
        if (pid == 0) ::_exit(body(copy));
        started.push_back(pid);
    }
    for (const pid_t pid : started) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) {
            ADD_FAILURE() << "a copy could not be waited for";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy's work failed";
    }
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* now = std::getenv(name_.c_str())) {
        had_ = true;
        // Copied, because a later setenv may invalidate the pointer getenv gave.
        old_ = now;
    }
    set(value);
}

// had_ tells a variable that was unset from one that was empty, so each comes back as it was,
// however often set was called meanwhile.
ScopedEnv::~ScopedEnv() {
    if (had_) {
        ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

// Null removes the variable, while an empty string leaves it set but empty.
void ScopedEnv::set(const char* value) {
    if (value) {
        ::setenv(name_.c_str(), value, 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

}  // namespace kb::test
