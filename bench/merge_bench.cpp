// orvinta-count --merge, the whole program started as a script starts it: the reports of files
// of 10 shards of a count of 20,000 files in 100 folders (warm), merged in the order of one run,
// against the merge of the same rows from the report of one shard (--shard=1/1), which reads and
// writes each row once and compares none, as the merge in the shards' order did: "merge in
// order/merge". Then the same 10 shards of a million files (links to a hundred of them) in 1,000
// folders, for the ordered merge's peak memory beside that of the 20,000 files' merge: flat, one
// row a shard in memory. Makes its trees and reports in the temporary folder and removes them.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench_files.h"
#include "child_process.h"
#include "collecting_reporter.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 200;
constexpr int kShards = 10;
constexpr int kRounds = 9;

// A million links to the files in 1,000 folders.
bool linkMillion(const QString& root, const std::vector<QString>& files) {
    return bench::makeMillion(root, [&](const QByteArray& name, int number) {
        const QByteArray target = QFile::encodeName(files[number % files.size()]);
        return ::link(target.constData(), name.constData()) == 0;
    });
}

// The reports of files of shards 1 to n of a count of tree, in folder; empty when one failed.
std::vector<std::string> shardReports(const std::string& program, const std::string& tree, int n,
                                      const QString& folder) {
    std::vector<std::string> reports;
    for (int k = 1; k <= n; ++k) {
        reports.push_back(
            QFile::encodeName(folder + QStringLiteral("/shard-%1-of-%2.csv").arg(k).arg(n))
                .toStdString());
        const bench::Finished shard = bench::runProgram(
            {program, "-q", "-r", "--format=csv", "--report=files",
             "--shard=" + std::to_string(k) + "/" + std::to_string(n), "-o", reports.back(), tree});
        if (shard.status != 0) return {};
    }
    return reports;
}

std::vector<std::string> mergeOf(const std::string& program,
                                 const std::vector<std::string>& reports) {
    std::vector<std::string> command{program, "--merge", "--format=csv"};
    command.insert(command.end(), reports.begin(), reports.end());
    return command;
}

}  // namespace

int main() {
    try {
        const std::string program = ORVINTA_COUNT;
        const QString root = bench::defaultBenchFolder() + QStringLiteral("-merge");
        std::vector<QString> some;
        for (int folder = 0; folder < kFolders; ++folder) {
            const bench::BenchFiles files = bench::benchFiles(
                root + QStringLiteral("/folder%1").arg(folder, 3, 10, QLatin1Char('0')),
                kFilesPerFolder);
            if (folder == 0) some.assign(files.paths.begin(), files.paths.begin() + 100);
        }
        QTemporaryDir reports;
        if (!reports.isValid()) throw std::runtime_error("no temporary folder");
        const std::string tree = QFile::encodeName(root).toStdString();
        const std::vector<std::string> shards =
            shardReports(program, tree, kShards, reports.path());
        const std::vector<std::string> whole = shardReports(program, tree, 1, reports.path());
        if (shards.empty() || whole.empty()) {
            std::fprintf(stderr, "merge_bench: a shard's count failed\n");
            return 1;
        }
        const std::vector<std::string> inOrder = mergeOf(program, shards);
        const std::vector<std::string> plain = mergeOf(program, whole);
        // Warm: one of each first.
        if (bench::runProgram(inOrder).status != 0 || bench::runProgram(plain).status != 0) {
            std::fprintf(stderr, "merge_bench: a merge failed\n");
            return 1;
        }
        std::vector<double> ratios;
        std::vector<double> times;
        double peak = 0;
        for (int round = 0; round < kRounds; ++round) {
            const bench::Finished ordered = bench::runProgram(inOrder);
            const bench::Finished one = bench::runProgram(plain);
            if (ordered.status != 0 || one.status != 0) return 1;
            ratios.push_back(ordered.seconds / one.seconds);
            times.push_back(ordered.seconds);
            peak = std::max(peak, ordered.peakMebibytes);
        }
        std::printf("merge in order 10 shards of 20000 files seconds = %.3f\n",
                    bench::median(times));
        std::printf("merge in order/merge = %.2f   (goal <= 1.2)\n", bench::median(ratios));
        std::printf("merge in order 10 shards of 20000 files peak MiB = %.0f\n", peak);

        // Beside the files, on their file system, where links to them can be made.
        QTemporaryDir million(root + QStringLiteral("-million-XXXXXX"));
        if (!million.isValid() || !linkMillion(million.path(), some)) {
            std::fprintf(stderr, "merge_bench: cannot make the million files\n");
            return 1;
        }
        const std::vector<std::string> big = shardReports(
            program, QFile::encodeName(million.path()).toStdString(), kShards, reports.path());
        if (big.empty()) {
            std::fprintf(stderr, "merge_bench: the million files were not all counted\n");
            return 1;
        }
        const bench::Finished merged = bench::runProgram(mergeOf(program, big));
        if (merged.status != 0) {
            std::fprintf(stderr, "merge_bench: the million files' merge failed\n");
            return 1;
        }
        std::printf("merge in order 10 shards of 1000000 files peak MiB = %.0f\n",
                    merged.peakMebibytes);
        std::printf("merge in order 10 shards of 1000000 files seconds = %.1f\n", merged.seconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "merge_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
