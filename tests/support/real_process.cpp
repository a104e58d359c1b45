// One start of a real program for the window suites.
#include "real_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

// Starts a program with fork and exec, watches for its end and gathers what it writes to standard
// error. The constructor builds the argument and environment arrays in the parent; the child sets
// up its folder and descriptors and then calls exec. After that the parent polls: waitForEnd
// alternates collect, which drains the pipe, with running, which reaps the child and stores its
// status.
extern char** environ;

namespace kb::test {

namespace {

using namespace std::chrono_literals;

// The suite's environment with the changes made: built before the fork, so that the child
// does nothing between fork and exec but move file descriptors.
std::vector<std::string> environmentFor(const Environment& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool changed = false;
        for (const auto& change : changes) changed = changed || change.first == name;
        if (!changed) entries.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (value) entries.push_back(name + "=" + *value);
    return entries;
}

// The pointers lead into the strings of texts, which must therefore stay unchanged until exec; the
// closing null marks the end of the array.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

RealProcess::RealProcess(const ProgramStart& start) {
    std::vector<std::string> arguments{start.program};
    arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> environment = environmentFor(start.environment);
    const std::vector<char*> argv = pointersTo(arguments);
    const std::vector<char*> envp = pointersTo(environment);
    const std::string folder = start.folder.string();

    int pipeEnds[2] = {-1, -1};
    if (start.errors == ErrorOutput::kept && pipe(pipeEnds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(99);
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        if (start.errors == ErrorOutput::kept) {
            dup2(pipeEnds[1], 2);
            close(pipeEnds[0]);
        } else if (start.errors == ErrorOutput::discarded) {
            dup2(devnull, 2);
        }
        execvpe(argv[0], argv.data(), envp.data());
        // Reached only when exec fails. The test then sees exit status 98, or 99 when the working
        // folder could not be entered.
        _exit(98);
    }
    if (start.errors != ErrorOutput::kept) return;
    close(pipeEnds[1]);
    errors_ = pipeEnds[0];
    // Non-blocking, so that collect returns on an empty pipe instead of waiting for a child that
    // still runs.
    fcntl(errors_, F_SETFL, O_NONBLOCK);
}

RealProcess::~RealProcess() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (errors_ >= 0) close(errors_);
}

std::optional<int> RealProcess::waitForEnd(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        collect();
        if (!running()) {
            // Once more after the end, since the child may have written between the first collect
            // and its exit.
            collect();
            return status_;
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

int RealProcess::exitStatus(std::chrono::milliseconds limit) {
    const std::optional<int> status = waitForEnd(limit);
    if (!status) return -1;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -2;
}

bool RealProcess::running() {
    if (pid_ <= 0 || ended_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    // A child can be reaped only once: ended_ keeps later calls from waiting again and the
    // destructor from signalling a pid that may belong to another process by then.
    ended_ = true;
    status_ = status;
    return false;
}

const std::string& RealProcess::errors() {
    collect();
    return errorText_;
}

void RealProcess::collect() {
    char buffer[4096];
    ssize_t n;
    while (errors_ >= 0 && (n = read(errors_, buffer, sizeof buffer)) > 0)
        errorText_.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace kb::test
