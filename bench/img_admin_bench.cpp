// The imaging component against the reference reader on the same folder of generated files,
// warm cache, in one run: load + page count + path read per file, against the least work that
// counts the pages. Prints the time per file of each and, last, their ratio.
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

// Keeps the time per iteration of every repetition, by benchmark, and prints nothing.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            }
        }
    }

    std::map<std::string, std::vector<double>> times;  // microseconds per file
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
    std::int64_t component = 0;
    std::int64_t reference = 0;
    for (std::size_t i = 0; i < files.paths.size(); ++i) {
        component += componentPages(admin, files.paths[i]);
        reference += bench::referencePageCount(encodedPaths[i].constData());
    }
    if (component != files.pages || reference != files.pages) {
        std::fprintf(stderr, "img_admin_bench: counted %lld and %lld pages, not %lld\n",
                     static_cast<long long>(component), static_cast<long long>(reference),
                     static_cast<long long>(files.pages));
        return 1;
    }

    // Each iteration is one file, taken in turn; every repetition walks on through the folder.
    benchmark::RegisterBenchmark(
        "component",
        [&](benchmark::State& state) {
            std::size_t i = 0;
            for (auto _ : state) {
                benchmark::DoNotOptimize(componentPages(admin, files.paths[i]));
                if (++i == files.paths.size()) i = 0;
            }
        })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(
        "reference",
        [&](benchmark::State& state) {
            std::size_t i = 0;
            for (auto _ : state) {
                benchmark::DoNotOptimize(bench::referencePageCount(encodedPaths[i].constData()));
                if (++i == encodedPaths.size()) i = 0;
            }
        })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();

    // Repetitions of the two in random order, so that neither has the machine's better moments.
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, {repetitions.data(), interleaving.data()});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto& times = reporter.times;
    if (!times.count("component") || !times.count("reference")) return 1;
    const double a = median(times.at("component"));
    const double b = median(times.at("reference"));
    std::printf("component us per file = %.2f\n", a);
    std::printf("reference us per file = %.2f\n", b);
    std::printf("component/reference = %.2f\n", a / b);
    return 0;
}
