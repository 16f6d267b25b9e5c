// orvinta-count as a script runs it, the whole program started once per count, on generated
// files with a warm cache, in interleaved rounds (the machine is shared: medians of the rounds'
// ratios): 20,000 files in 100 folders against the parallel reader of the same files given their
// list ("cli warm/parallel"), against itself counting one file at a time ("cli warm/inplace") and
// against the reference reader in this process ("cli warm/reference"), with the processor time
// per file of each; 2,000 of them against exiftool's recursive CSV of PageCount ("cli/exiftool",
// when exiftool is installed); the same tree as ten shards one after another against one run
// ("cli shards/one", on 200,000 files in 1,000 folders; the 20,000 files for information); the
// 20,000 files' report of files as an xlsx workbook against the same as CSV ("xlsx files/csv
// files"); and a tree of 1,000,000 empty files in 1,000 folders against the parallel reader ("cli
// million/parallel"), with the program's peak memory, and with a CSV report and with an xlsx report
// of every file; the delivery report in HTML of the 20,000 files against their bill as CSV
// ("html/count"), and of the million files, with its peak memory. Makes the last one in the
// temporary folder and removes it again. BENCH_CPUS (scripts/bench) pins the cores;
// CLI_BENCH_WARM_ONLY=1 ends it after the warm lines, for a quicker look.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench_files.h"
#include "child_process.h"
#include "collecting_reporter.h"
#include "reference_reader.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 200;
constexpr int kExiftoolFolders = 10;  // 2,000 files
constexpr int kRounds = 9;
constexpr int kMillionRounds = 3;
constexpr int kShardRounds = 5;
constexpr int kShardFolders = 1000;

using bench::Finished;
using bench::runProgram;

// One line of a figure against its goal.
void printFigure(const std::string& name, double value, const char* goal) {
    std::printf("%s = %.2f (goal %s)\n", name.c_str(), value, goal);
}

// Writes paths, one a line, for the parallel reader's --paths-from.
bool writeList(const QString& file, const std::vector<QByteArray>& paths) {
    std::ofstream out(QFile::encodeName(file).toStdString(), std::ios::binary);
    for (const QByteArray& path : paths) out << path.toStdString() << '\n';
    return static_cast<bool>(out);
}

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

// The tree that shards are measured on, 200,000 files in 1,000 folders of 200, below root:
// folder K's files are hard links to those of the warm tree's folder K mod 100 (given in files,
// 200 a folder), so that it costs neither the disk nor the time to write them. Made once, then
// reused (a hidden stamp, written last, tells).
bool linkShardTree(const QString& root, const std::vector<QByteArray>& files) {
    const QString stamp = root + QStringLiteral("/.complete-v1");
    if (QFile::exists(stamp)) return true;
    QDir(root).removeRecursively();
    for (int folder = 0; folder < kShardFolders; ++folder) {
        const QString path =
            root + QStringLiteral("/folder%1").arg(folder, 4, 10, QLatin1Char('0'));
        if (!QDir().mkpath(path)) return false;
        const QByteArray prefix = QFile::encodeName(path) + "/file";
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const QByteArray& target =
                files[static_cast<std::size_t>((folder % kFolders) * kFilesPerFolder + file)];
            const QByteArray name =
                prefix + QByteArray::number(file).rightJustified(5, '0') + ".tif";
            if (::link(target.constData(), name.constData()) != 0) return false;
        }
    }
    QFile done(stamp);
    return done.open(QIODevice::WriteOnly);
}

// 1,000 small files in folder, as many from each of the writers (ImageMagick, tiffcp, Pillow,
// and model, the tests' own writer's), each writer's file copied: made once, then reused.
bool makeSmallBatch(const QString& folder, const QByteArray& model) {
    const QString stamp = folder + QStringLiteral("/.complete-v1");
    if (QFile::exists(stamp)) return true;
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) return false;
    const std::string at = QFile::encodeName(folder).toStdString();
    const std::vector<std::vector<std::string>> writers = {
        {"convert", "rose:", "-compress", "LZW", at + "/magick.tif"},
        {"tiffcp", "-c", "zip", model.toStdString(), at + "/tiffcp.tif"},
        {"python3", "-c",
         "import sys\nfrom PIL import Image\n"
         "Image.new('L', (64, 48), 128).save(sys.argv[1], compression='tiff_deflate')",
         at + "/pillow.tif"},
        {"cp", model.toStdString(), at + "/model.tif"}};
    // A writer that is missing (Pillow, say) is left out, as the tests leave it out.
    std::vector<QString> made;
    for (const auto& writer : writers) {
        if (runProgram(writer).status == 0)
            made.push_back(QFile::decodeName(QByteArray::fromStdString(writer.back())));
    }
    if (made.empty()) return false;
    const int copies = 1000 / static_cast<int>(made.size());
    for (const QString& file : made) {
        for (int copy = 0; copy < copies; ++copy) {
            const QString name =
                file.chopped(4) + QStringLiteral("%1.tif").arg(copy, 4, 10, QLatin1Char('0'));
            if (!QFile::copy(file, name)) return false;
        }
        QFile::remove(file);
    }
    QFile done(stamp);
    return done.open(QIODevice::WriteOnly);
}

// The million empty files, each a failure ("the file is empty") that the program names; their
// paths in the order of the count go to list, one a line, as they are made: held in this
// process, they would count in the peak memory of the programs it starts (which begin as a copy
// of it), and the allocator keeps them after they are freed.
bool writeMillion(const QString& root, std::ostream& list) {
    return bench::makeMillion(root, [&](const QByteArray& name, int) {
        const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor < 0) return false;
        ::close(descriptor);
        list << name.toStdString() << '\n';
        return true;
    });
}

// Times of one kind of run over the rounds.
struct Runs {
    std::vector<double> seconds;
    std::vector<double> processorSeconds;
    std::vector<double> peakMebibytes;

    void add(const Finished& run) {
        seconds.push_back(run.seconds);
        processorSeconds.push_back(run.processorSeconds);
        peakMebibytes.push_back(run.peakMebibytes);
    }
};

std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> result;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) result.push_back(a[i] / b[i]);
    return result;
}

double perFile(const std::vector<double>& seconds, std::size_t files) {
    return bench::median(seconds) * 1e6 / static_cast<double>(files);
}

}  // namespace

int main() {
    try {
        const std::string program = ORVINTA_COUNT;
        const std::string parallelReaders = PARALLEL_READERS;
        const QString root = bench::defaultBenchFolder() + QStringLiteral("-cli");
        std::printf("cli cores = %u\n", bench::usableCores());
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
        QTemporaryDir lists;
        const QString warmList = lists.filePath(QStringLiteral("warm"));
        if (!lists.isValid() || !writeList(warmList, paths)) {
            std::fprintf(stderr, "cli_bench: cannot write the list of files\n");
            return 1;
        }
        const std::string tree = QFile::encodeName(root).toStdString();
        const std::vector<std::string> count = {program, "-r", "--format=csv", tree};
        const std::vector<std::string> inPlace = {program, "-r", "-j", "1", "--format=csv", tree};
        const std::vector<std::string> parallel = {parallelReaders, "--paths-from",
                                                   warmList.toStdString()};
        // Warm: one of each first, which also shows that both count every file.
        if (runProgram(count).status != 0 || runProgram(parallel).status != 0 ||
            referenceSeconds(paths, pages) < 0) {
            std::fprintf(stderr, "cli_bench: the program or the reader miscounted\n");
            return 1;
        }
        Runs counts;
        Runs inPlaceCounts;
        Runs parallelReads;
        std::vector<double> referenceTimes;
        for (int round = 0; round < kRounds; ++round) {
            // The order turns from round to round, so that no kind always follows another.
            for (int k = 0; k < 4; ++k) {
                switch ((k + round) % 4) {
                    case 0:
                        counts.add(runProgram(count));
                        break;
                    case 1:
                        inPlaceCounts.add(runProgram(inPlace));
                        break;
                    case 2:
                        parallelReads.add(runProgram(parallel));
                        break;
                    case 3:
                        referenceTimes.push_back(referenceSeconds(paths, pages));
                        break;
                }
            }
            if (referenceTimes.back() <= 0) return 1;
        }
        const std::size_t files = paths.size();
        std::printf("cli us per file = %.2f\n", perFile(counts.seconds, files));
        std::printf("cli in place us per file = %.2f\n", perFile(inPlaceCounts.seconds, files));
        std::printf("parallel reader us per file = %.2f\n", perFile(parallelReads.seconds, files));
        std::printf("cli reference us per file = %.2f\n", perFile(referenceTimes, files));
        std::printf("cli warm/reference = %.2f\n",
                    bench::median(ratios(counts.seconds, referenceTimes)));
        printFigure("cli warm/parallel",
                    bench::median(ratios(counts.seconds, parallelReads.seconds)),
                    "<= 1.2 on all cores");
        std::printf("cli warm processor us per file = %.2f\n",
                    perFile(counts.processorSeconds, files));
        std::printf("parallel reader processor us per file = %.2f\n",
                    perFile(parallelReads.processorSeconds, files));
        printFigure("cli warm/inplace",
                    bench::median(ratios(counts.seconds, inPlaceCounts.seconds)),
                    "<= 1.0 on 1 and 2 cores");
        std::printf("cli warm in place processor us per file = %.2f\n",
                    perFile(inPlaceCounts.processorSeconds, files));
        printFigure("cli warm processor/inplace",
                    bench::median(ratios(counts.processorSeconds, inPlaceCounts.processorSeconds)),
                    "<= 1.5");
        std::printf("cli warm peak MiB = %.0f\n", bench::median(counts.peakMebibytes));
        if (const char* only = std::getenv("CLI_BENCH_WARM_ONLY"); only && *only == '1') return 0;

        // The same tree as ten shards one after another, their times summed: what the shards
        // repeat is the listing of the whole tree and the program's start. At the sizes
        // docs/cluster.md advises shards for (200,000 files in 1,000 folders), against one run;
        // the 20,000 files' figure for information.
        constexpr int kShards = 10;
        const auto shardsAgainstOne = [&](const std::string& shardTree, int rounds) {
            std::vector<double> shardRatios;
            const std::vector<std::string> whole = {program, "-r", "--format=csv", shardTree};
            for (int round = 0; round < rounds; ++round) {
                double shards = 0;
                for (int shard = 1; shard <= kShards; ++shard) {
                    const Finished part = runProgram(
                        {program, "-r", "--format=csv",
                         "--shard=" + std::to_string(shard) + "/" + std::to_string(kShards),
                         shardTree});
                    if (part.status != 0) return -1.0;
                    shards += part.seconds;
                }
                const Finished one = runProgram(whole);
                if (one.status != 0) return -1.0;
                shardRatios.push_back(shards / one.seconds);
            }
            return bench::median(shardRatios);
        };
        const QString shardRoot = root + QStringLiteral("-shards");
        if (!linkShardTree(shardRoot, paths)) {
            std::fprintf(stderr, "cli_bench: cannot make the tree of 200,000 files\n");
            return 1;
        }
        const std::string shardTree = QFile::encodeName(shardRoot).toStdString();
        runProgram({program, "-r", "--format=csv", shardTree});  // warms the tree's names
        const double bigShards = shardsAgainstOne(shardTree, kShardRounds);
        const double smallShards = shardsAgainstOne(tree, kShardRounds);
        if (bigShards < 0 || smallShards < 0) return 1;
        printFigure("cli shards/one", bigShards, "<= 1.2, 200,000 files in 1,000 folders");
        std::printf("cli shards/one 20000 files = %.2f\n", smallShards);

        // 1,000 files named, then their folder, whose files are then all repeats left out:
        // against the same with -j 1.
        {
            const QString namedRoot = root + QStringLiteral("-named");
            std::vector<std::string> named = {program, "--format=csv"};
            QDir().mkpath(namedRoot);
            for (std::size_t file = 0; file < 1000; ++file) {
                const QByteArray name = QFile::encodeName(namedRoot) + "/file" +
                                        QByteArray::number(static_cast<qulonglong>(file)) + ".tif";
                if (!QFile::exists(QFile::decodeName(name)) &&
                    ::link(paths[file].constData(), name.constData()) != 0) {
                    std::fprintf(stderr, "cli_bench: cannot make the named files\n");
                    return 1;
                }
                named.push_back(name.toStdString());
            }
            named.push_back(QFile::encodeName(namedRoot).toStdString());
            std::vector<std::string> namedInPlace = named;
            namedInPlace.insert(namedInPlace.begin() + 1, {"-j", "1"});
            std::vector<double> namedRatios;
            for (int round = 0; round < kShardRounds; ++round) {
                const Finished spreadRun = runProgram(named);
                const Finished inPlaceRun = runProgram(namedInPlace);
                if (spreadRun.status != 0 || inPlaceRun.status != 0) return 1;
                namedRatios.push_back(spreadRun.seconds / inPlaceRun.seconds);
            }
            printFigure("named and folder/-j 1", bench::median(namedRatios), "<= 1.0");
        }

        // A small batch of small files from several writers (ImageMagick, tiffcp, Pillow, this
        // program's own tests' writer), 1,000 in one folder, against one tiffinfo over them.
        {
            const QString batch = root + QStringLiteral("-batch");
            if (!makeSmallBatch(batch, paths.front())) {
                std::fprintf(stderr, "cli_bench: cannot make the small batch\n");
                return 1;
            }
            std::vector<std::string> tiffinfo = {"tiffinfo"};
            for (const QString& name :
                 QDir(batch).entryList({QStringLiteral("*.tif")}, QDir::Files, QDir::Name)) {
                tiffinfo.push_back(
                    QFile::encodeName(batch + QLatin1Char('/') + name).toStdString());
            }
            const std::vector<std::string> batchCount = {program, "--format=csv",
                                                         QFile::encodeName(batch).toStdString()};
            std::vector<double> batchRatios;
            for (int round = 0; round < kShardRounds; ++round) {
                const Finished mine = runProgram(batchCount);
                const Finished theirs = runProgram(tiffinfo);
                if (mine.status != 0 || theirs.status != 0) return 1;
                batchRatios.push_back(mine.seconds / theirs.seconds);
            }
            printFigure("cli small batch/tiffinfo", bench::median(batchRatios), "<= 1.0");
        }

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
        printFigure("xlsx files/csv files", bench::median(xlsxRatios), "<= 1.5");

        // The delivery report in HTML against the same count's bill as CSV, both into a file:
        // what the page costs beyond the count (every file's row, the lists, the page at the end).
        const std::vector<std::string> paperCsv = {
            program, "-r", "--report=paper", "--format=csv", "-o", sheet + ".csv", tree};
        const std::vector<std::string> paperHtml = {
            program, "-r", "--report=paper", "--format=html", "-o", sheet + ".html", tree};
        std::vector<double> htmlRatios;
        for (int round = 0; round < kRounds; ++round) {
            const bool htmlFirst = round % 2 == 1;
            const Finished page = htmlFirst ? runProgram(paperHtml) : Finished{};
            const Finished csv = runProgram(paperCsv);
            const Finished html = htmlFirst ? page : runProgram(paperHtml);
            if (csv.status != 0 || html.status != 0) return 1;
            htmlRatios.push_back(html.seconds / csv.seconds);
        }
        QFile::remove(root + QStringLiteral("-report.csv"));
        QFile::remove(root + QStringLiteral("-report.html"));
        printFigure("html/count", bench::median(htmlRatios), "<= 1.15");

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
        const QString millionList = lists.filePath(QStringLiteral("million"));
        {
            std::ofstream list(QFile::encodeName(millionList).toStdString(), std::ios::binary);
            if (!million.isValid() || !writeMillion(million.path(), list) || !list.flush()) {
                std::fprintf(stderr, "cli_bench: cannot write the million files\n");
                return 1;
            }
        }
        const std::vector<std::string> millionCount = {
            program, "-r", "-q", "--format=csv", QFile::encodeName(million.path()).toStdString()};
        const std::vector<std::string> millionParallel = {parallelReaders, "--paths-from",
                                                          millionList.toStdString()};
        // Many processes at once, each with its table of descriptors: tiffdump on every file, 4,000
        // to a process, one process a core. Every file is empty, so tiffdump fails on each.
        const std::vector<std::string> millionTiffdumps = {
            "sh", "-c",
            "find \"$1\" -name '*.tif' -print0 | xargs -0 -P" +
                std::to_string(bench::usableCores()) +
                " -n4000 tiffdump -m 1 >/dev/null 2>&1; exit 0",
            "sh", QFile::encodeName(million.path()).toStdString()};
        Runs big;
        Runs bigParallel;
        Runs bigTiffdumps;
        for (int round = 0; round < kMillionRounds; ++round) {
            // In turns: the reader first in every other round.
            Finished read;
            if (round % 2 == 1) read = runProgram(millionParallel);
            const Finished run = runProgram(millionCount);
            if (round % 2 == 0) read = runProgram(millionParallel);
            bigTiffdumps.add(runProgram(millionTiffdumps));
            // Every file is empty, so every one is an error: status 1.
            if (run.status != 1 || read.status != 0) {
                std::fprintf(stderr, "cli_bench: the million files were not counted as errors\n");
                return 1;
            }
            big.add(run);
            bigParallel.add(read);
        }
        std::printf("cli 1000000 files in 1000 folders peak MiB = %.0f\n",
                    bench::median(big.peakMebibytes));
        std::printf("cli 1000000 files in 1000 folders seconds = %.1f\n",
                    bench::median(big.seconds));
        std::printf("parallel reader 1000000 files seconds = %.1f\n",
                    bench::median(bigParallel.seconds));
        printFigure("cli million/parallel", bench::median(ratios(big.seconds, bigParallel.seconds)),
                    "<= 1.2, peak memory flat");
        printFigure("cli million/xargs tiffdump",
                    bench::median(ratios(big.seconds, bigTiffdumps.seconds)), "<= 1.0");
        // A row for each of the million files, in a workbook: libxlsxwriter's constant memory
        // keeps it flat, against the same rows as CSV.
        const std::string millionRoot = QFile::encodeName(million.path()).toStdString();
        const Finished bigCsv = runProgram({program, "-r", "-q", "--report=files", "--format=csv",
                                            "-o", millionRoot + "/report.csv", millionRoot});
        const Finished bigXlsx = runProgram({program, "-r", "-q", "--report=files", "--format=xlsx",
                                             "-o", millionRoot + "/report.xlsx", millionRoot});
        // The million files in a delivery report: each one a file not counted, of which the page
        // keeps the first 200.
        const Finished bigHtml = runProgram({program, "-r", "-q", "--report=paper", "--format=html",
                                             "-o", millionRoot + "/report.html", millionRoot});
        if (bigCsv.status != 1 || bigXlsx.status != 1 || bigHtml.status != 1) {
            std::fprintf(stderr, "cli_bench: the million files' reports were not written\n");
            return 1;
        }
        std::printf("cli 1000000 files report csv peak MiB = %.0f\n", bigCsv.peakMebibytes);
        std::printf("cli 1000000 files report xlsx peak MiB = %.0f\n", bigXlsx.peakMebibytes);
        std::printf("cli 1000000 files report xlsx seconds = %.1f\n", bigXlsx.seconds);
        std::printf("cli 1000000 files report html peak MiB = %.0f\n", bigHtml.peakMebibytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cli_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
