// One count run through the window over a folder of 1,000,000 names: empty "*.tif" files, so
// every one fails to load and is written to the error log. Shows that nothing grows per file:
// the enumeration holds the names of the folder and nothing else does. Prints the peak memory
// of the whole program, the growth of its memory while the run goes through the files, and the
// run's time. Makes its folders in the temporary folder and removes them again.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_application.h"
#include "support/scripted_window.h"

namespace {

constexpr int kNames = 1000000;

double mebibytes(double kibibytes) {
    return kibibytes / 1024.0;
}

// The memory the program holds now (resident), in KiB, or nothing where the system does not say.
std::optional<double> residentKibibytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> fields = status.readAll().split(' ');
    if (fields.size() < 2) return std::nullopt;
    return fields[1].toDouble() * static_cast<double>(getpagesize()) / 1024.0;
}

// Writes kNames empty files; returns false when one cannot be made.
bool writeEmptyFiles(const QTemporaryDir& folder) {
    for (int i = 0; i < kNames; ++i) {
        QFile file(folder.filePath(QStringLiteral("scan%1.tif").arg(i, 7, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly)) return false;
    }
    return true;
}

// The error log of one run over the folder: one line per file, each the prefix, the path and
// CR LF.
qint64 expectedLogSize(const QTemporaryDir& folder) {
    const qint64 line = QStringLiteral("Could not open file named: ").size() +
                        folder.filePath(QStringLiteral("scan0000000.tif")).toLocal8Bit().size() + 2;
    return line * kNames;
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchApplication application(argc, argv);
    try {
        QTemporaryDir folder;
        if (!folder.isValid() || !writeEmptyFiles(folder)) {
            std::fprintf(stderr, "million_names_bench: cannot write %d files\n", kNames);
            return 1;
        }
        testing_support::ScriptedWindow window(testing_support::ScriptedWindow::Component::Real);
        if (!window.show() || !window.chooseFolder(folder.path())) {
            std::fprintf(stderr,
                         "million_names_bench: the window did not appear or take the folder\n");
            return 1;
        }

        // The memory while the run goes through the files, read at its yields: once a tenth of
        // the files are done, and at the last reading.
        std::optional<double> early;
        std::optional<double> late;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, &sampler, [&] {
            const QString files = window.form().lblFiles().caption();
            const int done = files.mid(files.lastIndexOf(QLatin1Char(' ')) + 1).toInt();
            if (done < kNames / 10) return;
            const std::optional<double> now = residentKibibytes();
            if (!early) early = now;
            late = now;
        });
        sampler.start(50);

        const auto start = std::chrono::steady_clock::now();
        window.count();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        sampler.stop();

        const window::Form1& form = window.form();
        const QString count = QString::number(kNames);
        const bool countedAll =
            form.lblFiles().caption() == QStringLiteral(" Files: ") + count &&
            form.lblErrors().caption() == QStringLiteral(" Errors: ") + count &&
            window.boxes().shown.size() == 1 &&
            window.boxes().shown.front().prompt ==
                count + QStringLiteral(" Errors written to ") + window.errorLogPath() &&
            QFileInfo(window.errorLogPath()).size() == expectedLogSize(folder);
        if (!countedAll) {
            std::fprintf(stderr, "million_names_bench: the run did not log every file once\n");
            return 1;
        }

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("run %d names peak MiB = %.0f\n", kNames,
                    mebibytes(static_cast<double>(usage.ru_maxrss)));
        if (early && late)
            std::printf("run %d names growth MiB = %.1f\n", kNames, mebibytes(*late - *early));
        std::printf("run %d names seconds = %.1f\n", kNames, seconds.count());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "million_names_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
