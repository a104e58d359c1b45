// Entry point of KELTA BOSKAN: makes the backend of this build, finds the game folder and
// hands over to start-up.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "shell/game_folder.h"
#include "shell/startup.h"

namespace {

// The descriptors the game can hold at once: the three standard ones, the display's
// connection and what the window library opens beside it, the data lock and a file being
// read, and online play's connection. Fewer would end in a misleading complaint (no
// display answers), so a limit that low is said as what it is.
constexpr int kDescriptorsNeeded = 16;

bool enoughDescriptors(std::string& problem) {
#ifndef __EMSCRIPTEN__
    std::vector<int> taken;
    int error = 0;
    while (taken.size() + 3 < static_cast<std::size_t>(kDescriptorsNeeded)) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            break;
        }
        taken.push_back(fd);
    }
    for (const int fd : taken) ::close(fd);
    if (error == EMFILE || error == ENFILE) {
        problem = std::string("out of file descriptors (") + std::strerror(error) + "): the game needs " +
                  std::to_string(kDescriptorsNeeded) + " open files at once; raise the limit (ulimit -n)";
        return false;
    }
#else
    (void)problem;
#endif
    return true;
}

}  // namespace

int main() {
    // The game takes no command-line arguments; whatever is passed is ignored.
    std::string problem;
    if (!enoughDescriptors(problem)) {
        std::fprintf(stderr, "KELTA BOSKAN cannot start: %s\n", problem.c_str());
        return 1;
    }
    // The backend comes first: in a browser, making it is what puts the game folder there.
    kb::installBackend(kb::makeGameBackend("KELTA BOSKAN"));
    if (kb::enterGameFolder(problem).empty()) {
        // Without its folder the game would only show a black window.
        std::fprintf(stderr, "KELTA BOSKAN cannot start: %s\n", problem.c_str());
        return 1;
    }
    kb::startGame();
}
