// Fuzz target: the settings reader on any file, through the real file path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "roster/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("kb-settings-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "data");
        std::filesystem::current_path(folder);
        return true;
    }();
    (void)ready;
    FILE* f = std::fopen("data/options.ini", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    kb::readSettings();
    if (kb::settings.rosterSize < 0 || kb::settings.rosterSize > 1000) __builtin_trap();
    return 0;
}
