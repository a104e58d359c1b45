// The benchmarks' main: Google Benchmark's own, except that a benchmark that reports an
// error, or a filter that matches none, fails the program, and that KB_BENCH_ONCE=1 runs
// every benchmark once, as the test command does to keep them working.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

// Shows every run as the chosen format does, and keeps the errors.
class ErrorsKept : public benchmark::BenchmarkReporter {
  public:
    explicit ErrorsKept(benchmark::BenchmarkReporter& shown) : shown_(shown) {}

    bool ReportContext(const Context& context) override { return shown_.ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) errors.push_back(run.benchmark_name() + ": " + run.error_message);
        shown_.ReportRuns(runs);
    }
    void Finalize() override { shown_.Finalize(); }

    std::vector<std::string> errors;

  private:
    benchmark::BenchmarkReporter& shown_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    // Given first, so that a minimum time on the command line still wins.
    std::string leastTime = "--benchmark_min_time=" + std::to_string(kb::bench::kLeastSeconds);
    if (kb::bench::runOnce()) arguments.insert(arguments.begin() + 1, leastTime.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    const std::unique_ptr<benchmark::BenchmarkReporter> shown(benchmark::CreateDefaultDisplayReporter());
    ErrorsKept reporter(*shown);
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& error : reporter.errors) std::fprintf(stderr, "benchmark failed: %s\n", error.c_str());
    if (ran == 0) std::fprintf(stderr, "no benchmark matched\n");
    return reporter.errors.empty() && ran > 0 ? 0 : 1;
}
