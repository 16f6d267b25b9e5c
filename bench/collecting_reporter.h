// Two benchmarks run in alternating pairs, and a Google Benchmark reporter that keeps the time of
// every run and prints nothing, so that a benchmark program prints only its own "name = value"
// figures.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

// Which of a run's times is measured and kept.
enum class Clock {
    Real,  // wall time: what a run spends waiting on the window system counts too
    Cpu,   // user and system time of the process: steadier on a shared machine
};

class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    explicit CollectingReporter(Clock clock = Clock::Real) : clock_(clock) {}

    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override;

    // The time per iteration, in the benchmark's unit, of every run of a benchmark named
    // "family/pair", by family and pair.
    std::map<std::string, std::map<int, double>> times;

private:
    Clock clock_;
};

using BenchmarkLoop = std::function<void(benchmark::State&)>;

// Registers pairs of runs named "a/0", "b/0", "a/1", "b/1", ... that run in this order: each pair
// gives one ratio, and the machine's slower and faster moments then touch both alike.
void registerAlternatingPairs(int pairs, const std::string& a, const BenchmarkLoop& loopA,
                              const std::string& b, const BenchmarkLoop& loopB,
                              benchmark::TimeUnit unit, Clock clock);

// The median of values, which must not be empty.
double median(std::vector<double> values);

// The median of one family's times, over its pairs; the times must not be empty.
double median(const std::map<int, double>& times);

// The ratios a/b of the pairs that ran both, in pair order.
std::vector<double> pairRatios(const std::map<int, double>& a, const std::map<int, double>& b);

}  // namespace bench
