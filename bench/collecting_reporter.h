// A Google Benchmark reporter that keeps the time of every run and prints nothing, so that a
// benchmark program prints only its own "name = value" figures.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override;

    // The real time per iteration, in the benchmark's unit, of every run of a benchmark named
    // "family/pair", by family and pair.
    std::map<std::string, std::map<int, double>> times;
};

// The median of values, which must not be empty.
double median(std::vector<double> values);

// The ratios a/b of the pairs that ran both, in pair order.
std::vector<double> pairRatios(const std::map<int, double>& a, const std::map<int, double>& b);

}  // namespace bench
