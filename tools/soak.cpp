// The long random-input soak: soak [virtual minutes] [seed] [game folder], figures on stdout.
//
// Runs the whole game on the headless double under seeded random input for the virtual
// time asked for (60 minutes unless told), checking as it goes (tests/support/soak_driver.h),
// and prints what it saw. Ends with status 0 when every check held, 1 when one failed, 2 on
// a bad argument. Build it with -DKB_SANITIZE=ON to run it under the sanitizers.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "soak_driver.h"

namespace {

// The shipped game folder of the source tree this tool was built from.
std::filesystem::path shippedGameFolder() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "game";
}

bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    kb::soak::SoakOptions options;
    options.virtualMinutes = 60;
    options.seed = 1;
    options.shippedFolder = shippedGameFolder();
    double number = 0;
    if (argc > 1) {
        if (!parseNumber(argv[1], number) || number <= 0) {
            std::cerr << "usage: soak [virtual minutes] [seed] [game folder]\n";
            return 2;
        }
        options.virtualMinutes = number;
    }
    if (argc > 2) {
        if (!parseNumber(argv[2], number) || number < 0) {
            std::cerr << "usage: soak [virtual minutes] [seed] [game folder]\n";
            return 2;
        }
        options.seed = static_cast<std::uint64_t>(number);
    }
    if (argc > 3) options.shippedFolder = std::filesystem::absolute(argv[3]);
    options.progress = [](const std::string& line) { std::cerr << line << std::endl; };

    std::cout << "soak: " << options.virtualMinutes << " virtual minutes, seed " << options.seed << ", game folder "
              << options.shippedFolder.string() << std::endl;
    kb::soak::SoakReport report;
    try {
        report = kb::soak::runSoak(options);
    } catch (const std::exception& e) {
        std::cerr << "soak: " << e.what() << "\n";
        return 2;
    }
    std::cout << report.summary();
    std::cout << (report.failures.empty() ? "every check held\n" : "CHECKS FAILED\n");
    return report.failures.empty() ? 0 : 1;
}
