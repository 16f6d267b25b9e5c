// The imaging component against the reference reader on the same folder of generated files,
// warm cache, in one run: load + page count + path read per file, against the least work that
// counts the pages. Prints the CPU time per file of each (user and system) and, last, the ratio.
#include <cstdio>
#include <exception>
#include <vector>

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include "bench_files.h"
#include "collecting_reporter.h"
#include "imaging/img_admin.h"
#include "reference_reader.h"
#include "system/dir_enumeration.h"

namespace {

using imaging::DispId;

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
    // As in a run: the files are looked up in the folder that a walk of it holds open.
    platform::DirEnumeration walk;
    walk.dir(files.folder + QStringLiteral("/*.tif"), platform::kNormalFiles);
    imaging::ImgAdmin admin([&walk](const QString& folder) { return walk.walkFolder(folder); });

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
    bench::registerAlternatingPairs(15, "component", componentLoop, "reference", referenceLoop,
                                    benchmark::kMicrosecond, bench::Clock::Cpu);
    benchmark::Initialize(&argc, argv);
    bench::CollectingReporter reporter(bench::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const std::vector<double> ratios =
        bench::pairRatios(reporter.times["component"], reporter.times["reference"]);
    if (ratios.empty()) return 1;
    std::printf("component us per file = %.2f\n", bench::median(reporter.times["component"]));
    std::printf("reference us per file = %.2f\n", bench::median(reporter.times["reference"]));
    std::printf("component/reference = %.2f (goal <= 1.15)\n", bench::median(ratios));
    return 0;
}
