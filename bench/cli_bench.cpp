// orvinta-count as a script runs it, the whole program started once per count, on generated
// files with a warm cache: 20,000 files in 100 folders against the reference reader over the
// same files ("cli warm/reference"), 2,000 of them against exiftool's recursive CSV of PageCount
// ("cli/exiftool", when exiftool is installed), the 20,000 files' report of files as an xlsx
// workbook against the same as CSV ("xlsx/csv"), and a tree of 1,000,000 empty files in 1,000
// folders, for the program's peak memory and time, with a CSV report and with an xlsx report of
// every file. Makes the last one in the temporary folder and removes it again.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench_files.h"
#include "collecting_reporter.h"
#include "program_run.h"
#include "reference_reader.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 200;
constexpr int kExiftoolFolders = 10;  // 2,000 files
constexpr int kRounds = 9;

using bench::Finished;
using bench::runProgram;

bool onPath(const char* program) {
    return runProgram({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

// The least work that counts every page of the files, in order.
double referenceSeconds(const std::vector<QByteArray>& paths, std::int64_t pages) {
    const auto start = std::chrono::steady_clock::now();
    std::int64_t counted = 0;
    for (const QByteArray& path : paths) counted += bench::referencePageCount(path.constData());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return counted == pages ? seconds : -1;
}

// The million empty files, each a failure ("the file is empty") that the program names.
bool writeMillion(const QString& root) {
    for (int folder = 0; folder < 1000; ++folder) {
        const QString path = root + QStringLiteral("/box%1").arg(folder, 4, 10, QLatin1Char('0'));
        if (!QDir().mkpath(path)) return false;
        const QByteArray prefix = QFile::encodeName(path) + "/scan";
        for (int file = 0; file < 1000; ++file) {
            const QByteArray name =
                prefix + QByteArray::number(file).rightJustified(4, '0') + ".tif";
            const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (descriptor < 0) return false;
            ::close(descriptor);
        }
    }
    return true;
}

}  // namespace

int main() {
    try {
        const std::string program = ORVINTA_COUNT;
        const QString root = bench::defaultBenchFolder() + QStringLiteral("-cli");
        // a/ holds the 2,000 files that exiftool reads too; b/ the rest.
        std::vector<QByteArray> paths;
        std::int64_t pages = 0;
        for (int folder = 0; folder < kFolders; ++folder) {
            const QString path =
                root + (folder < kExiftoolFolders ? QStringLiteral("/a") : QStringLiteral("/b")) +
                QStringLiteral("/folder%1").arg(folder, 3, 10, QLatin1Char('0'));
            const bench::BenchFiles files = bench::benchFiles(path, kFilesPerFolder);
            for (const QString& file : files.paths) paths.push_back(QFile::encodeName(file));
            pages += files.pages;
        }
        const std::string tree = QFile::encodeName(root).toStdString();
        const std::vector<std::string> count = {program, "-r", "--format=csv", tree};
        // Warm: one of each first, which also shows that both count every file.
        if (runProgram(count).status != 0 || referenceSeconds(paths, pages) < 0) {
            std::fprintf(stderr, "cli_bench: the program or the reader miscounted\n");
            return 1;
        }
        std::vector<double> ratios;
        std::vector<double> programTimes;
        std::vector<double> referenceTimes;
        for (int round = 0; round < kRounds; ++round) {
            const Finished run = runProgram(count);
            const double reference = referenceSeconds(paths, pages);
            if (run.status != 0 || reference <= 0) return 1;
            programTimes.push_back(run.seconds);
            referenceTimes.push_back(reference);
            ratios.push_back(run.seconds / reference);
        }
        std::printf("cli us per file = %.2f\n",
                    bench::median(programTimes) * 1e6 / static_cast<double>(paths.size()));
        std::printf("cli reference us per file = %.2f\n",
                    bench::median(referenceTimes) * 1e6 / static_cast<double>(paths.size()));
        std::printf("cli warm/reference = %.2f\n", bench::median(ratios));

        // The workbook against CSV, both of every file, both into a file.
        const std::string sheet = QFile::encodeName(root).toStdString() + "-report";
        const std::vector<std::string> csvReport = {
            program, "-r", "--report=files", "--format=csv", "-o", sheet + ".csv", tree};
        const std::vector<std::string> xlsxReport = {
            program, "-r", "--report=files", "--format=xlsx", "-o", sheet + ".xlsx", tree};
        std::vector<double> xlsxRatios;
        for (int round = 0; round < kRounds; ++round) {
            const Finished csv = runProgram(csvReport);
            const Finished xlsx = runProgram(xlsxReport);
            if (csv.status != 0 || xlsx.status != 0) return 1;
            xlsxRatios.push_back(xlsx.seconds / csv.seconds);
        }
        QFile::remove(root + QStringLiteral("-report.csv"));
        QFile::remove(root + QStringLiteral("-report.xlsx"));
        std::printf("xlsx/csv = %.2f\n", bench::median(xlsxRatios));

        if (onPath("exiftool")) {
            const std::string part = tree + "/a";
            const std::vector<std::string> exiftool = {"exiftool", "-r", "-csv", "-PageCount",
                                                       part};
            runProgram(exiftool);
            std::vector<double> exiftoolRatios;
            for (int round = 0; round < 3; ++round) {
                const Finished mine = runProgram({program, "-r", "--format=csv", part});
                const Finished theirs = runProgram(exiftool);
                if (mine.status != 0 || theirs.status != 0) return 1;
                exiftoolRatios.push_back(mine.seconds / theirs.seconds);
            }
            std::printf("cli/exiftool = %.4f\n", bench::median(exiftoolRatios));
        } else {
            std::fprintf(stderr, "cli_bench: no exiftool, so cli/exiftool is not measured\n");
        }

        QTemporaryDir million;
        if (!million.isValid() || !writeMillion(million.path())) {
            std::fprintf(stderr, "cli_bench: cannot write the million files\n");
            return 1;
        }
        const Finished big = runProgram(
            {program, "-r", "-q", "--format=csv", QFile::encodeName(million.path()).toStdString()});
        // Every file is empty, so every one is an error: status 1.
        if (big.status != 1) {
            std::fprintf(stderr, "cli_bench: the million files were not counted as errors\n");
            return 1;
        }
        std::printf("cli 1000000 files in 1000 folders peak MiB = %.0f\n", big.peakMebibytes);
        std::printf("cli 1000000 files in 1000 folders seconds = %.1f\n", big.seconds);
        // A row for each of the million files, in a workbook: libxlsxwriter's constant memory
        // keeps it flat, against the same rows as CSV.
        const std::string millionRoot = QFile::encodeName(million.path()).toStdString();
        const Finished bigCsv = runProgram({program, "-r", "-q", "--report=files", "--format=csv",
                                            "-o", millionRoot + "/report.csv", millionRoot});
        const Finished bigXlsx = runProgram({program, "-r", "-q", "--report=files", "--format=xlsx",
                                             "-o", millionRoot + "/report.xlsx", millionRoot});
        if (bigCsv.status != 1 || bigXlsx.status != 1) {
            std::fprintf(stderr, "cli_bench: the million files' reports were not written\n");
            return 1;
        }
        std::printf("cli 1000000 files report csv peak MiB = %.0f\n", bigCsv.peakMebibytes);
        std::printf("cli 1000000 files report xlsx peak MiB = %.0f\n", bigXlsx.peakMebibytes);
        std::printf("cli 1000000 files report xlsx seconds = %.1f\n", bigXlsx.seconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cli_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
