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
    // "family/round", by family and round.
    std::map<std::string, std::map<int, double>> times;

private:
    Clock clock_;
};

using BenchmarkLoop = std::function<void(benchmark::State&)>;

struct NamedLoop {
    std::string family;
    BenchmarkLoop loop;
};

// Registers rounds of runs named "a/0", "b/0", "a/1", "b/1", ..., one run of each loop per round,
// that run in this order: each round gives one ratio of any two of them, and the machine's
// slower and faster moments then touch all alike.
void registerAlternatingRounds(int rounds, const std::vector<NamedLoop>& loops,
                               benchmark::TimeUnit unit, Clock clock);

// The same for two loops, whose rounds are pairs.
void registerAlternatingPairs(int pairs, const std::string& a, const BenchmarkLoop& loopA,
                              const std::string& b, const BenchmarkLoop& loopB,
                              benchmark::TimeUnit unit, Clock clock);

// The median of values, which must not be empty.
double median(std::vector<double> values);

// The median of one family's times, over its rounds; the times must not be empty.
double median(const std::map<int, double>& times);

// The ratios a/b of the rounds that ran both, in round order.
std::vector<double> pairRatios(const std::map<int, double>& a, const std::map<int, double>& b);

}  // namespace bench
