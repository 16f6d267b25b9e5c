// The imaging component against the reference reader on the same folder of generated files,
// warm cache, in one run: load + page count + path read per file, against the least work that
// counts the pages. Prints the CPU time per file of each (user and system) and, last, the ratio.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include "bench_files.h"
#include "imaging/img_admin.h"
#include "reference_reader.h"

namespace {

using imaging::DispId;

// Keeps the CPU time per file of every run, by benchmark and pair, and prints nothing.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // Named "component/3": the third pair's run of the component.
            const std::string& name = run.run_name.function_name;
            const std::size_t slash = name.find('/');
            times[name.substr(0, slash)][std::stoi(name.substr(slash + 1))] =
                run.GetAdjustedCPUTime();
        }
    }

    std::map<std::string, std::map<int, double>> times;  // microseconds per file
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::int64_t componentPages(imaging::ImgAdmin& admin, const QString& path) {
    try {
        admin.put(DispId::ImageFile, path);
    } catch (const imaging::AutomationError&) {
    }
    const std::int32_t pages = imaging::toInt32(admin.get(DispId::PageCount));
    benchmark::DoNotOptimize(imaging::toText(admin.get(DispId::ImageFile)));
    return pages;
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchFiles files;
    try {
        files = bench::benchFiles();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "img_admin_bench: %s\n", error.what());
        return 1;
    }
    std::vector<QByteArray> encodedPaths;
    for (const QString& path : files.paths) encodedPaths.push_back(QFile::encodeName(path));
    imaging::ImgAdmin admin;

    // One pass of each warms the cache and shows that both count every page.
    std::int64_t componentTotal = 0;
    std::int64_t referenceTotal = 0;
    for (std::size_t i = 0; i < files.paths.size(); ++i) {
        componentTotal += componentPages(admin, files.paths[i]);
        referenceTotal += bench::referencePageCount(encodedPaths[i].constData());
    }
    if (componentTotal != files.pages || referenceTotal != files.pages) {
        std::fprintf(stderr, "img_admin_bench: counted %lld and %lld pages, not %lld\n",
                     static_cast<long long>(componentTotal), static_cast<long long>(referenceTotal),
                     static_cast<long long>(files.pages));
        return 1;
    }

    // Each iteration is one file, taken in turn. The two run in alternation, pair after pair, and
    // each pair gives one ratio: the machine's slower and faster moments then touch both alike.
    const auto componentLoop = [&](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(componentPages(admin, files.paths[i]));
            if (++i == files.paths.size()) i = 0;
        }
    };
    const auto referenceLoop = [&](benchmark::State& state) {
        std::size_t i = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(bench::referencePageCount(encodedPaths[i].constData()));
            if (++i == encodedPaths.size()) i = 0;
        }
    };
    constexpr int kPairs = 15;
    for (int pair = 0; pair < kPairs; ++pair) {
        char name[32];
        std::snprintf(name, sizeof name, "component/%d", pair);
        benchmark::RegisterBenchmark(name, componentLoop)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.3);
        std::snprintf(name, sizeof name, "reference/%d", pair);
        benchmark::RegisterBenchmark(name, referenceLoop)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.3);
    }
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<double> componentTimes, referenceTimes, ratios;
    for (const auto& [pair, a] : reporter.times["component"]) {
        const auto b = reporter.times["reference"].find(pair);
        if (b == reporter.times["reference"].end()) continue;
        componentTimes.push_back(a);
        referenceTimes.push_back(b->second);
        ratios.push_back(a / b->second);
    }
    if (ratios.empty()) return 1;
    std::printf("component us per file = %.2f\n", median(componentTimes));
    std::printf("reference us per file = %.2f\n", median(referenceTimes));
    std::printf("component/reference = %.2f\n", median(ratios));
    return 0;
}
