// For the tests on a real X server: running a command, and screenshots of a window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kb::test {

// Runs a shell command and gives what it printed, without trailing line ends.
inline std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Runs a shell command that must succeed (xdotool, mostly); a failure fails the test.
inline void sh(const std::string& command) {
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The visible window titled `title` that process `pid` opened (on `display`, or the one of the
// environment when empty), or "" when none came within 20 seconds. Tied to the process, so a
// window of an earlier run that the X server has not yet destroyed is never taken for it; a
// search that meets a window as it goes away (xdotool then stops with BadWindow and prints
// nothing) is simply made again.
inline std::string windowOf(long pid, const std::string& title, const std::string& display = "") {
    const std::string command = (display.empty() ? "" : "DISPLAY=" + display + " ") +
                                "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" +
                                title + "$' 2>/dev/null | head -n1";
    for (int i = 0; i < 200; ++i) {
        const std::string id = run(command);
        if (!id.empty()) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

// A screenshot: what a person sees of the window's inside.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    // 0xFFRRGGBB at (x, y); 0 outside the picture.
    std::uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return 0xFF000000u | rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
    }
    // Pixels of a rectangle (corners included) that are not black.
    int lit(int x1, int y1, int x2, int y2) const {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += (at(x, y) & 0xFFFFFFu) != 0;
        return n;
    }
};

// Takes a screenshot of an X window by its id (xwd, turned into PPM by ImageMagick).
inline Shot screenshot(const std::string& window) {
    const std::string ppm = run("xwd -silent -id " + window + " | /usr/bin/convert xwd:- ppm:-");
    Shot shot;
    std::istringstream in(ppm);
    // The header is four numbers, with comment lines allowed between them.
    auto next = [&in]() {
        std::string token;
        while (in >> token && token[0] == '#') std::getline(in, token);
        return token;
    };
    if (next() != "P6") return shot;
    shot.width = std::atoi(next().c_str());
    shot.height = std::atoi(next().c_str());
    next();
    in.get();
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
    return shot;
}

}  // namespace kb::test
