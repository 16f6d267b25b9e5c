#include "collecting_reporter.h"

#include <algorithm>

namespace bench {

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        const std::string& name = run.run_name.function_name;
        const std::size_t slash = name.find('/');
        const int pair = slash == std::string::npos ? 0 : std::stoi(name.substr(slash + 1));
        times[name.substr(0, slash)][pair] = run.GetAdjustedRealTime();
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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
