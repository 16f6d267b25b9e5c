// One count run through the real window over a folder: "run_folder [--in-place] FOLDER [LOG]". The
// folder is chosen through the window's "Choose a folder..." and counted by a click on "Count
// 'em!", as a user does, with whatever the window puts together for the run. Prints the run's time
// from the click to its end, the numbers it showed and how many message boxes, so that a script can
// time it on a share or a cold disk and check it against another reader:
//   seconds = 1.234
//   files = 2000
//   pages = 6000
//   errors = 0
//   boxes = 0
// and copies the run's error log to LOG (an empty file when nothing was logged), to compare the
// logs of two runs. --in-place: every file counted at its load, nothing ahead, to compare with.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include <QFile>
#include <QFileInfo>

#include "bench_application.h"
#include "shown_counts.h"
#include "support/scripted_window.h"

int main(int argc, char** argv) {
    const bool inPlace = argc > 1 && std::strcmp(argv[1], "--in-place") == 0;
    char** arguments = argv + (inPlace ? 1 : 0);
    const int count = argc - (inPlace ? 1 : 0);
    if (count != 2 && count != 3) {
        std::fprintf(stderr, "usage: run_folder [--in-place] FOLDER [LOG]\n");
        return 2;
    }
    const QString folder = QFile::decodeName(arguments[1]);
    const QString logCopy = count == 3 ? QFile::decodeName(arguments[2]) : QString();
    bench::BenchApplication application(argc, argv);
    try {
        engine::WalkCounterOptions counting;
        if (inPlace) counting.fixedMode = engine::CountMode::InPlace;
        testing_support::ScriptedWindow window(testing_support::ScriptedWindow::Component::Real,
                                               std::move(counting));
        if (!window.show() || !window.chooseFolder(folder)) {
            std::fprintf(stderr, "run_folder: the window did not appear or take the folder\n");
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        window.count();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

        const bench::ShownCounts shown = bench::shownCounts(window.form());
        std::printf("seconds = %.3f\n", seconds.count());
        std::printf("files = %lld\n", static_cast<long long>(shown.files));
        std::printf("pages = %lld\n", static_cast<long long>(shown.pages));
        std::printf("errors = %lld\n", static_cast<long long>(shown.errors));
        std::printf("boxes = %zu\n", window.boxes().shown.size());
        if (!logCopy.isEmpty()) {
            QFile::remove(logCopy);
            const bool copied = QFileInfo::exists(window.errorLogPath())
                                    ? QFile::copy(window.errorLogPath(), logCopy)
                                    : QFile(logCopy).open(QIODevice::WriteOnly);
            if (!copied) {
                std::fprintf(stderr, "run_folder: cannot write %s\n", arguments[2]);
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "run_folder: %s\n", error.what());
        return 1;
    }
    return 0;
}
