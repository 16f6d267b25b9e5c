// The whole count run through the window against the imaging component alone, on the shared
// folder of generated files, warm cache, in one benchmark run: a click on "Count 'em!" in the
// shown window with the real component, against load + page count + path read of every file in
// the same order. Prints the time per file of each and, last, their ratio on the window system
// in use ("run/component offscreen" or "run/component xcb").
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include <QString>

#include <benchmark/benchmark.h>

#include "bench_application.h"
#include "bench_files.h"
#include "bench_window.h"
#include "collecting_reporter.h"
#include "imaging/img_admin.h"
#include "platform/dir_enumeration.h"

namespace {

using imaging::DispId;

// What a run does with the component for each file, without the run.
std::int64_t componentPass(imaging::ImgAdmin& admin, const std::vector<QString>& paths) {
    std::int64_t pages = 0;
    for (const QString& path : paths) {
        try {
            admin.put(DispId::ImageFile, path);
        } catch (const imaging::AutomationError&) {
        }
        pages += imaging::toInt32(admin.get(DispId::PageCount));
        benchmark::DoNotOptimize(imaging::toText(admin.get(DispId::ImageFile)));
    }
    return pages;
}

// Whether the last run counted every file and page and had nothing to report.
bool countedAll(const bench::BenchWindow& window, const bench::BenchFiles& files) {
    const window::Form1& form = window.form();
    return form.lblFiles().caption() ==
               QStringLiteral(" Files: ") + QString::number(files.paths.size()) &&
           form.lblPages().caption() == QStringLiteral(" Pages: ") + QString::number(files.pages) &&
           form.lblErrors().caption() == QStringLiteral(" Errors: 0") &&
           form.lblPercent().caption() == QStringLiteral("100%") && window.boxes().empty();
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchApplication application(argc, argv);
    const std::string platform = application.platformName().toStdString();
    try {
        const bench::BenchFiles files = bench::benchFiles();
        bench::BenchWindow window;
        window.chooseFolder(files.folder);
        // As in a run: the files are looked up in the folder that a walk of it holds open.
        platform::DirEnumeration walk;
        walk.dir(files.folder + QStringLiteral("/*.tif"), platform::kNormalFiles);
        imaging::ImgAdmin admin([&walk](const QString& folder) { return walk.walkFolder(folder); });

        // One pass of each warms the cache and shows that both count every page.
        window.count();
        if (!countedAll(window, files) || componentPass(admin, files.paths) != files.pages) {
            std::fprintf(stderr, "run_bench: the run or the component miscounted\n");
            return 1;
        }

        // Each iteration is one pass over the whole folder. The two run in alternation, pair after
        // pair, and each pair gives one ratio: the machine's slower and faster moments then touch
        // both alike. Real time, since the run's time includes waiting on the window system.
        const auto runLoop = [&](benchmark::State& state) {
            for (auto _ : state) window.count();
        };
        const auto componentLoop = [&](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(componentPass(admin, files.paths));
        };
        bench::registerAlternatingPairs(15, "run", runLoop, "component", componentLoop,
                                        benchmark::kMillisecond, bench::Clock::Real);
        benchmark::Initialize(&argc, argv);
        bench::CollectingReporter reporter(bench::Clock::Real);
        benchmark::RunSpecifiedBenchmarks(&reporter);

        const std::vector<double> ratios =
            bench::pairRatios(reporter.times["run"], reporter.times["component"]);
        if (ratios.empty() || !countedAll(window, files)) return 1;
        const auto perFile = [&](const std::map<int, double>& milliseconds) {
            return bench::median(milliseconds) * 1000.0 / static_cast<double>(files.paths.size());
        };
        std::printf("run us per file %s = %.2f\n", platform.c_str(),
                    perFile(reporter.times["run"]));
        std::printf("component us per file %s = %.2f\n", platform.c_str(),
                    perFile(reporter.times["component"]));
        std::printf("run/component %s = %.2f\n", platform.c_str(), bench::median(ratios));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "run_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
