// The checks of image data against what they are measured by. Extents against the plain count of
// the same 20,000 files, warm, one file after the other through countPagesIn; the same on pages
// of many strips, whose offsets and byte counts lie outside the directory's window; and the
// extents as libtiff's own reading of the directories would check them (all of a directory read,
// with its arrays, or with the arrays loaded when asked). Decode of 2,000 scanned files of
// several pages spread over every core, a file a task, against tiffinfo -D run on each in turn.
// And orvinta-count --verify=decode, the whole program, against `xargs -P CORES -n 8 tiffinfo -D`
// over the same files, on pages of grey in Deflate and of bilevel in Group 4 ("verify
// decode/parallel tiffinfo"), on the cores that BENCH_CPUS leaves it; "verify_bench
// --parallel-tiffinfo" measures only that.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <tiffio.h>

#include <benchmark/benchmark.h>

#include "bench_files.h"
#include "child_process.h"
#include "collecting_reporter.h"
#include "imaging/page_count.h"
#include "system/folder.h"
#include "verify_files.h"

extern char** environ;

namespace {

using imaging::Check;

struct Folder {
    bench::BenchFiles files;
    std::vector<QByteArray> names;  // in the file system's bytes
    std::vector<QByteArray> paths;  // in the file system's bytes
    platform::Folder folder;
};

void openFolder(Folder& folder, bench::BenchFiles files) {
    folder.files = std::move(files);
    for (const QString& path : folder.files.paths) {
        folder.names.push_back(QFile::encodeName(QFileInfo(path).fileName()));
        folder.paths.push_back(QFile::encodeName(path));
    }
    if (folder.folder.open(QFile::encodeName(folder.files.folder)) != 0) {
        throw std::runtime_error("cannot open " + folder.files.folder.toStdString());
    }
}

// The pages of every file with the check, or -1 when one fails.
std::int64_t pagesWith(const Folder& folder, Check check) {
    std::int64_t pages = 0;
    for (const QByteArray& name : folder.names) {
        const imaging::PageCount count = imaging::countPagesIn(folder.folder, name, check);
        if (!count.ok()) {
            std::fprintf(stderr, "verify_bench: %s: %s\n", name.constData(),
                         qPrintable(*count.failure()));
            return -1;
        }
        pages += count.pages();
    }
    return pages;
}

int keepQuiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// The extents check as libtiff's reading of each directory gives it: pages, or 0 on a failure.
// deferred: the arrays are loaded only as each offset and byte count is asked for.
std::int64_t libtiffExtents(const QByteArray& path, bool deferred) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, keepQuiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 16 * 1024 * 1024);
    TIFF* tiff = TIFFOpenExt(path.constData(), deferred ? "rmcD" : "rmc", options);
    TIFFOpenOptionsFree(options);
    if (!tiff) return 0;
    const std::uint64_t size = TIFFGetSizeProc(tiff)(TIFFClientdata(tiff));
    std::int64_t pages = 0;
    bool ok = true;
    do {
        ++pages;
        const std::uint32_t striles =
            TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
        for (std::uint32_t i = 0; i < striles && ok; ++i) {
            const std::uint64_t offset = TIFFGetStrileOffset(tiff, i);
            const std::uint64_t bytes = TIFFGetStrileByteCount(tiff, i);
            ok = bytes != 0 && offset < size && bytes <= size - offset;
        }
    } while (ok && TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return ok ? pages : 0;
}

// Extents and the others against the count of the same files, one file per iteration, in
// alternating rounds; prints "verify NAME/count" for each.
void compareWithCount(const Folder& folder, const std::string& suffix, bool withLibtiff) {
    const auto loop = [&folder](Check check) {
        return [&folder, check](benchmark::State& state) {
            std::size_t i = 0;
            for (auto _ : state) {
                benchmark::DoNotOptimize(
                    imaging::countPagesIn(folder.folder, folder.names[i], check).pages());
                if (++i == folder.names.size()) i = 0;
            }
        };
    };
    const auto libtiffLoop = [&folder](bool deferred) {
        return [&folder, deferred](benchmark::State& state) {
            std::size_t i = 0;
            for (auto _ : state) {
                benchmark::DoNotOptimize(libtiffExtents(folder.paths[i], deferred));
                if (++i == folder.paths.size()) i = 0;
            }
        };
    };
    std::vector<bench::NamedLoop> loops{{"count" + suffix, loop(Check::Count)},
                                        {"extents" + suffix, loop(Check::Extents)}};
    if (withLibtiff) {
        loops.push_back({"libtiff" + suffix, libtiffLoop(false)});
        loops.push_back({"deferred" + suffix, libtiffLoop(true)});
    }
    bench::registerAlternatingRounds(9, loops, benchmark::kMicrosecond, bench::Clock::Cpu);
}

// How long decoding every file takes on `workers` threads, each taking the next file.
double decodeSeconds(const Folder& folder, unsigned workers, std::int64_t& pages) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::int64_t> total{0};
    std::atomic<bool> failed{false};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < folder.names.size(); i = next++) {
                const imaging::PageCount count =
                    imaging::countPagesIn(folder.folder, folder.names[i], Check::Decode);
                if (!count.ok()) failed = true;
                total += count.pages();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    pages = failed ? -1 : total.load();
    return took.count();
}

// How long tiffinfo -D takes on every file in turn, its output thrown away; -1 when it fails.
double tiffinfoSeconds(const std::string& tiffinfo, const Folder& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (const QByteArray& file : folder.paths) {
        char option[] = "-D";
        std::string program = tiffinfo;
        char* argv[] = {program.data(), option, const_cast<char*>(file.constData()), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, tiffinfo.c_str(), &actions, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ok = false;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    return ok ? took.count() : -1;
}

// orvinta-count --verify=decode against tiffinfo -D on every core, in interleaved rounds; prints
// the median ratio. False when either fails.
bool compareWithParallelTiffinfo(const std::string& tiffinfo, const char* name,
                                 bench::ScanKind kind, const QString& folderName) {
    const bench::BenchFiles files =
        bench::fourPageFiles(bench::defaultBenchFolder() + folderName, 180, kind);
    const std::string list = QFile::encodeName(files.folder).toStdString() + ".paths";
    {
        QFile out(QString::fromStdString(list));
        if (!out.open(QIODevice::WriteOnly)) return false;
        for (const QString& path : files.paths) out.write(QFile::encodeName(path) + '\0');
    }
    const std::string cores = std::to_string(bench::usableCores());
    const std::vector<std::string> count = {ORVINTA_COUNT, "--verify=decode", "-q",
                                            QFile::encodeName(files.folder).toStdString()};
    const std::vector<std::string> xargs = {"xargs", "-0", "-P", cores, "-n", "8", tiffinfo, "-D"};
    if (bench::runProgram(count).status != 0 || bench::runProgram(xargs, list).status != 0) {
        std::fprintf(stderr, "verify_bench: orvinta-count or tiffinfo failed on %s\n",
                     qPrintable(files.folder));
        return false;
    }
    std::vector<double> ratios;
    std::vector<double> counts;
    std::vector<double> theirs;
    // Five rounds: a whole run on every core takes 0.1-0.2 s, and one round's ratio moves by
    // 0.1 with what else the machine does.
    for (int round = 0; round < 5; ++round) {
        bench::Finished mine;
        bench::Finished other;
        if (round % 2 == 1) other = bench::runProgram(xargs, list);
        mine = bench::runProgram(count);
        if (round % 2 == 0) other = bench::runProgram(xargs, list);
        if (mine.status != 0 || other.status != 0) return false;
        counts.push_back(mine.seconds);
        theirs.push_back(other.seconds);
        ratios.push_back(mine.seconds / other.seconds);
    }
    std::printf("verify decode %s s for %zu pages = %.2f\n", name,
                static_cast<std::size_t>(files.pages), bench::median(counts));
    std::printf("verify tiffinfo -D -P %s %s s = %.2f\n", cores.c_str(), name,
                bench::median(theirs));
    std::printf("verify decode/parallel tiffinfo %s = %.2f (goal <= 1.0 on 2 and on all cores)\n",
                name, bench::median(ratios));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--parallel-tiffinfo") {
        const QString tiffinfo = QStandardPaths::findExecutable(QStringLiteral("tiffinfo"));
        if (tiffinfo.isEmpty()) return 1;
        return compareWithParallelTiffinfo(tiffinfo.toStdString(), "grey deflate",
                                           bench::ScanKind::GreyDeflate,
                                           QStringLiteral("-grey-deflate")) &&
                       compareWithParallelTiffinfo(tiffinfo.toStdString(), "g4",
                                                   bench::ScanKind::Group4,
                                                   QStringLiteral("-group4"))
                   ? 0
                   : 1;
    }
    Folder plain;
    Folder striped;
    Folder scanned;
    try {
        openFolder(plain, bench::benchFiles());
        openFolder(striped, bench::stripedFiles(
                                bench::defaultBenchFolder() + QStringLiteral("-striped"), 2000));
        openFolder(scanned, bench::scannedFiles(
                                bench::defaultBenchFolder() + QStringLiteral("-scanned"), 2000));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "verify_bench: %s\n", error.what());
        return 1;
    }
    // One pass of each warms the cache and shows that every check passes every file.
    for (const Folder* folder : {&plain, &striped}) {
        for (const Check check : {Check::Count, Check::Extents}) {
            const std::int64_t pages = pagesWith(*folder, check);
            if (pages != folder->files.pages) {
                std::fprintf(stderr, "verify_bench: counted %lld pages in %s, not %lld\n",
                             static_cast<long long>(pages), qPrintable(folder->files.folder),
                             static_cast<long long>(folder->files.pages));
                return 1;
            }
        }
    }

    compareWithCount(plain, "", true);
    compareWithCount(striped, " striped", true);
    benchmark::Initialize(&argc, argv);
    bench::CollectingReporter reporter(bench::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string suffix : {"", " striped"}) {
        const auto& count = reporter.times["count" + suffix];
        const std::vector<double> extents =
            bench::pairRatios(reporter.times["extents" + suffix], count);
        const std::vector<double> libtiff =
            bench::pairRatios(reporter.times["libtiff" + suffix], count);
        const std::vector<double> deferred =
            bench::pairRatios(reporter.times["deferred" + suffix], count);
        if (extents.empty()) {
            std::fprintf(stderr, "verify_bench: no ratios\n");
            return 1;
        }
        const std::string where = suffix.empty() ? "" : " (arrays outside the window)";
        std::printf("verify count us per file%s = %.2f\n", where.c_str(), bench::median(count));
        std::printf("verify extents/count%s = %.2f\n", where.c_str(), bench::median(extents));
        // Left out by a --benchmark_filter.
        if (libtiff.empty() || deferred.empty()) continue;
        std::printf("verify extents by libtiff's directories/count%s = %.2f\n", where.c_str(),
                    bench::median(libtiff));
        std::printf("verify extents by libtiff's deferred directories/count%s = %.2f\n",
                    where.c_str(), bench::median(deferred));
    }

    const QString tiffinfo = QStandardPaths::findExecutable(QStringLiteral("tiffinfo"));
    if (tiffinfo.isEmpty()) {
        std::fprintf(stderr, "verify_bench: tiffinfo (libtiff-tools) is not installed\n");
        return 1;
    }
    const unsigned cores = bench::usableCores();
    std::int64_t pages = 0;
    decodeSeconds(scanned, cores, pages);  // warms the cache
    if (pages != scanned.files.pages) {
        std::fprintf(stderr, "verify_bench: decode counted %lld pages, not %lld\n",
                     static_cast<long long>(pages), static_cast<long long>(scanned.files.pages));
        return 1;
    }
    std::vector<double> ratios;
    std::vector<double> decodeTimes;
    std::vector<double> tiffinfoTimes;
    for (int round = 0; round < 3; ++round) {
        const double decode = decodeSeconds(scanned, cores, pages);
        const double reference = tiffinfoSeconds(tiffinfo.toStdString(), scanned);
        if (reference <= 0 || pages != scanned.files.pages) {
            std::fprintf(stderr, "verify_bench: tiffinfo -D or the decode failed\n");
            return 1;
        }
        decodeTimes.push_back(decode);
        tiffinfoTimes.push_back(reference);
        ratios.push_back(decode / reference);
    }
    std::printf("cores = %u\n", cores);
    std::printf("verify decode s for 2,000 files = %.2f\n", bench::median(decodeTimes));
    std::printf("verify tiffinfo -D s for 2,000 files = %.2f\n", bench::median(tiffinfoTimes));
    std::printf("verify decode/tiffinfo = %.3f\n", bench::median(ratios));
    std::printf("verify decode/tiffinfo goal = %.3f\n", 1.0 / (0.6 * cores));

    if (!compareWithParallelTiffinfo(tiffinfo.toStdString(), "grey deflate",
                                     bench::ScanKind::GreyDeflate,
                                     QStringLiteral("-grey-deflate")) ||
        !compareWithParallelTiffinfo(tiffinfo.toStdString(), "g4", bench::ScanKind::Group4,
                                     QStringLiteral("-group4"))) {
        return 1;
    }
    return 0;
}
