/*
 * Registers benchmarks named "family/round", takes those names apart again to file each time under
 * its family and round, and reduces the times to medians and ratios. Registration and reporter
 * share only this name format, so a change to it in registerAlternatingRounds needs the same
 * change in ReportRuns.
 */
#include "collecting_reporter.h"

#include <algorithm>

namespace bench {

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Aggregates and failed runs are skipped, so a round can be missing from times.
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        const std::string& name = run.run_name.function_name;
        const std::size_t slash = name.find('/');
        // "component/12" gives family "component" and round 12; the cut is at the first slash, so
        // a family's own name must not contain one.
        const int round = slash == std::string::npos ? 0 : std::stoi(name.substr(slash + 1));
        times[name.substr(0, slash)][round] =
            clock_ == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    }
}

void registerAlternatingRounds(int rounds, const std::vector<NamedLoop>& loops,
                               benchmark::TimeUnit unit, Clock clock) {
    for (int round = 0; round < rounds; ++round) {
        for (const NamedLoop& loop : loops) {
            const std::string name = loop.family + "/" + std::to_string(round);
            benchmark::internal::Benchmark* benchmark =
                benchmark::RegisterBenchmark(name.c_str(), loop.loop)->Unit(unit)->MinTime(0.3);
            // Wall time then also decides how many iterations fill the 0.3 seconds; without this
            // call, processor time does.
            if (clock == Clock::Real) benchmark->UseRealTime();
        }
    }
}

void registerAlternatingPairs(int pairs, const std::string& a, const BenchmarkLoop& loopA,
                              const std::string& b, const BenchmarkLoop& loopB,
                              benchmark::TimeUnit unit, Clock clock) {
    registerAlternatingRounds(pairs, {{a, loopA}, {b, loopB}}, unit, clock);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // For 4, 1, 3, 2 the sorted middle is index 2, which gives (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double median(const std::map<int, double>& times) {
    std::vector<double> values;
    for (const auto& [round, time] : times) values.push_back(time);
    return median(std::move(values));
}

std::vector<double> pairRatios(const std::map<int, double>& a, const std::map<int, double>& b) {
    std::vector<double> ratios;
    for (const auto& [round, timeA] : a) {
        const auto timeB = b.find(round);
        if (timeB != b.end()) ratios.push_back(timeA / timeB->second);
    }
    return ratios;
}

}  // namespace bench
