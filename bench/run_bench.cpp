// The whole count run through the window against the imaging component alone and against the
// reference reader, on the shared folder of generated files, warm cache, in one benchmark run: a
// click on "Count 'em!" in the shown window with the real component, against load + page count +
// path read of every file in the same order, and against the least work that counts the pages of
// every file; and against the same window counting every file at its load ("window
// warm/inplace"), with the processor time per file of both and their ratio ("window warm
// processor/inplace"). Prints the time per file of each and
// their ratios on the window system in use ("run/component offscreen", "warm run/reference xcb",
// ...).
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include "bench_application.h"
#include "bench_files.h"
#include "collecting_reporter.h"
#include "engine/count_mode.h"
#include "engine/walk_counter.h"
#include "imaging/img_admin.h"
#include "reference_reader.h"
#include "shown_counts.h"
#include "support/scripted_window.h"
#include "system/dir_enumeration.h"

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

// The least work that counts every page, in the same order.
std::int64_t referencePass(const std::vector<QByteArray>& encodedPaths) {
    std::int64_t pages = 0;
    for (const QByteArray& path : encodedPaths)
        pages += bench::referencePageCount(path.constData());
    return pages;
}

// Whether the last run counted every file and page and had nothing to report.
bool countedAll(const testing_support::ScriptedWindow& window, const bench::BenchFiles& files) {
    const bench::ShownCounts shown = bench::shownCounts(window.form());
    return shown.files == static_cast<qint64>(files.paths.size()) && shown.pages == files.pages &&
           shown.errors == 0 && window.form().lblPercent().caption() == QStringLiteral("100%") &&
           window.boxes().shown.empty();
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchApplication application(argc, argv);
    const std::string platform = application.platformName().toStdString();
    try {
        const bench::BenchFiles files = bench::benchFiles();
        testing_support::ScriptedWindow window(testing_support::ScriptedWindow::Component::Real);
        engine::WalkCounterOptions inPlace;
        inPlace.fixedMode = engine::CountMode::InPlace;
        testing_support::ScriptedWindow inPlaceWindow(
            testing_support::ScriptedWindow::Component::Real, std::move(inPlace));
        if (!window.show() || !window.chooseFolder(files.folder) || !inPlaceWindow.show() ||
            !inPlaceWindow.chooseFolder(files.folder)) {
            std::fprintf(stderr, "run_bench: the window did not appear or take the folder\n");
            return 1;
        }
        // As in a run: the files are looked up in the folder that a walk of it holds open.
        platform::DirEnumeration walk;
        walk.dir(files.folder + QStringLiteral("/*.tif"), platform::kNormalFiles);
        imaging::ImgAdmin admin([&walk](const QString& folder) { return walk.walkFolder(folder); });
        std::vector<QByteArray> encodedPaths;
        for (const QString& path : files.paths) encodedPaths.push_back(QFile::encodeName(path));

        // One pass of each warms the cache and shows that all three count every page.
        window.count();
        inPlaceWindow.count();
        if (!countedAll(window, files) || !countedAll(inPlaceWindow, files) ||
            componentPass(admin, files.paths) != files.pages ||
            referencePass(encodedPaths) != files.pages) {
            std::fprintf(stderr, "run_bench: the run, the component or the reader miscounted\n");
            return 1;
        }

        // Each iteration is one pass over the whole folder. The three run in alternation, round
        // after round, and each round gives one ratio of two of them: the machine's slower and
        // faster moments then touch all alike. Real time, since the run's time includes waiting on
        // the window system.
        // The processor time of the whole process (every thread) over the runs of each window.
        struct ProcessorTime {
            double seconds = 0;
            long runs = 0;
        };
        ProcessorTime runTime;
        ProcessorTime inPlaceTime;
        const auto timed = [](ProcessorTime& total, auto&& body) {
            const std::clock_t begin = std::clock();
            body();
            total.seconds += static_cast<double>(std::clock() - begin) / CLOCKS_PER_SEC;
            ++total.runs;
        };
        const auto runLoop = [&](benchmark::State& state) {
            for (auto _ : state) timed(runTime, [&] { window.count(); });
        };
        const auto inPlaceLoop = [&](benchmark::State& state) {
            for (auto _ : state) timed(inPlaceTime, [&] { inPlaceWindow.count(); });
        };
        const auto componentLoop = [&](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(componentPass(admin, files.paths));
        };
        const auto referenceLoop = [&](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(referencePass(encodedPaths));
        };
        bench::registerAlternatingRounds(15,
                                         {{"run", runLoop},
                                          {"inplace", inPlaceLoop},
                                          {"component", componentLoop},
                                          {"reference", referenceLoop}},
                                         benchmark::kMillisecond, bench::Clock::Real);
        benchmark::Initialize(&argc, argv);
        bench::CollectingReporter reporter(bench::Clock::Real);
        benchmark::RunSpecifiedBenchmarks(&reporter);

        const std::vector<double> ratios =
            bench::pairRatios(reporter.times["run"], reporter.times["component"]);
        const std::vector<double> referenceRatios =
            bench::pairRatios(reporter.times["run"], reporter.times["reference"]);
        const std::vector<double> inPlaceRatios =
            bench::pairRatios(reporter.times["run"], reporter.times["inplace"]);
        if (ratios.empty() || referenceRatios.empty() || inPlaceRatios.empty() ||
            !countedAll(window, files) || !countedAll(inPlaceWindow, files))
            return 1;
        const auto perFile = [&](const std::map<int, double>& milliseconds) {
            return bench::median(milliseconds) * 1000.0 / static_cast<double>(files.paths.size());
        };
        std::printf("run us per file %s = %.2f\n", platform.c_str(),
                    perFile(reporter.times["run"]));
        std::printf("component us per file %s = %.2f\n", platform.c_str(),
                    perFile(reporter.times["component"]));
        std::printf("reference us per file %s = %.2f\n", platform.c_str(),
                    perFile(reporter.times["reference"]));
        std::printf("run/component %s = %.2f\n", platform.c_str(), bench::median(ratios));
        std::printf("warm run/reference %s = %.2f\n", platform.c_str(),
                    bench::median(referenceRatios));
        const auto processorPerFile = [&](const ProcessorTime& total) {
            return total.seconds * 1e6 / static_cast<double>(total.runs) /
                   static_cast<double>(files.paths.size());
        };
        std::printf("window warm processor us per file %s = %.2f\n", platform.c_str(),
                    processorPerFile(runTime));
        std::printf("window in place processor us per file %s = %.2f\n", platform.c_str(),
                    processorPerFile(inPlaceTime));
        std::printf("window warm processor/inplace %s = %.2f (goal <= 1.5)\n", platform.c_str(),
                    processorPerFile(runTime) / processorPerFile(inPlaceTime));
        std::printf("window warm/inplace %s = %.2f (goal <= 1.0 on 1 and 2 cores)\n",
                    platform.c_str(), bench::median(inPlaceRatios));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "run_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
