#include "collecting_reporter.h"

#include <algorithm>

namespace bench {

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        const std::string& name = run.run_name.function_name;
        const std::size_t slash = name.find('/');
        const int pair = slash == std::string::npos ? 0 : std::stoi(name.substr(slash + 1));
        times[name.substr(0, slash)][pair] =
            clock_ == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    }
}

void registerAlternatingPairs(int pairs, const std::string& a, const BenchmarkLoop& loopA,
                              const std::string& b, const BenchmarkLoop& loopB,
                              benchmark::TimeUnit unit, Clock clock) {
    const auto add = [&](const std::string& family, const BenchmarkLoop& loop, int pair) {
        const std::string name = family + "/" + std::to_string(pair);
        benchmark::internal::Benchmark* benchmark =
            benchmark::RegisterBenchmark(name.c_str(), loop)->Unit(unit)->MinTime(0.3);
        if (clock == Clock::Real) benchmark->UseRealTime();
    };
    for (int pair = 0; pair < pairs; ++pair) {
        add(a, loopA, pair);
        add(b, loopB, pair);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double median(const std::map<int, double>& times) {
    std::vector<double> values;
    for (const auto& [pair, time] : times) values.push_back(time);
    return median(std::move(values));
}

std::vector<double> pairRatios(const std::map<int, double>& a, const std::map<int, double>& b) {
    std::vector<double> ratios;
    for (const auto& [pair, timeA] : a) {
        const auto timeB = b.find(pair);
        if (timeB != b.end()) ratios.push_back(timeA / timeB->second);
    }
    return ratios;
}

}  // namespace bench
