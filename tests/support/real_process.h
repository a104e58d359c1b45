// One start of a real program (the game, or an X server) for the window suites: its working
// folder, arguments and environment, its standard error kept, its end waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kb::test {

// Names set (a value) or taken out (nothing) of the started program's environment; every
// other name is passed on as it is.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Where the started program's standard error goes. Its standard output goes nowhere.
enum class ErrorOutput {
    kept,       // read by the test through errors()
    passedOn,   // the suite's own, so that a sanitizer's report shows in the test's log
    discarded,  // nowhere
};

struct ProgramStart {
    std::string program;  // a path, or a name looked up in PATH
    std::vector<std::string> arguments;
    std::filesystem::path folder;  // the working folder; empty keeps the suite's
    Environment environment;
    ErrorOutput errors = ErrorOutput::kept;
};

// The running program. It is killed (SIGKILL) and waited for when the object goes, unless it
// has already ended.
class RealProcess {
  public:
    explicit RealProcess(const ProgramStart& start);
    ~RealProcess();
    RealProcess(const RealProcess&) = delete;
    RealProcess& operator=(const RealProcess&) = delete;

    // -1 when it could not be started.
    pid_t pid() const { return pid_; }
    // The wait status once it has ended, or nothing when it is still running after `limit`.
    std::optional<int> waitForEnd(std::chrono::milliseconds limit);
    // Its exit status when it ends within `limit`; -2 when a signal ended it, -1 when it runs on.
    int exitStatus(std::chrono::milliseconds limit);
    // False once it has ended (or never started).
    bool running();
    // What it wrote to its standard error so far (ErrorOutput::kept).
    const std::string& errors();

  private:
    void collect();

    pid_t pid_ = -1;
    int errors_ = -1;
    bool ended_ = false;
    std::optional<int> status_;  // the wait status, once it has ended
    std::string errorText_;
};

}  // namespace kb::test
