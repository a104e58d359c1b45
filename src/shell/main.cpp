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

// Besides the three standard ones, the game needs a descriptor for the display's connection
// and one for the file it reads or the data lock it holds (it runs with five in all). With
// fewer the window library fails first and says no display answers, which would send the
// player looking in the wrong place.
bool enoughDescriptors(std::string& problem) {
#ifndef __EMSCRIPTEN__
    constexpr int kFreeDescriptorsNeeded = 2;
    std::vector<int> taken;
    int error = 0;
    while (taken.size() < static_cast<std::size_t>(kFreeDescriptorsNeeded)) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            break;
        }
        taken.push_back(fd);
    }
    for (const int fd : taken) ::close(fd);
    if (error == EMFILE || error == ENFILE) {
        problem = std::string("out of file descriptors (") + std::strerror(error) +
                  "); raise the limit of open files (ulimit -n)";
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
