// orvinta-count's reports of what each page is, against its report of files, the whole program
// started once per report as a script starts it, on 20,000 scanned files (300 per inch, every
// fifth with a thumbnail after each page) in 100 folders with a warm cache, the reports in turn
// in each round: "pages report/count" (--report=pages against --report=files, both CSV) and
// "paper report/count" (--report=paper against the same), "paper xlsx/count" (the bill as a
// workbook against the same), "paper per batch/count" (the bill of the whole tree, -s, against
// the same) and "require/count" (the report of files with eight acceptance rules, all of which
// the files pass, against the same). Then a million
// such files (links to a hundred of them, as a file system allows at most some 65,000 links to one
// file) in 1,000 folders with --report=paper, in CSV and as a workbook, for the program's peak
// memory beside that of the report of folders on the same tree. Makes the last tree in the
// temporary folder and removes it again.
#include <unistd.h>

#include <cstdio>
#include <exception>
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
constexpr int kRounds = 9;

// A million links to the files in 1,000 folders.
bool linkMillion(const QString& root, const std::vector<QString>& files) {
    return bench::makeMillion(root, [&](const QByteArray& name, int number) {
        const QByteArray target = QFile::encodeName(files[number % files.size()]);
        return ::link(target.constData(), name.constData()) == 0;
    });
}

}  // namespace

int main() {
    try {
        const std::string program = ORVINTA_COUNT;
        const QString root = bench::defaultBenchFolder() + QStringLiteral("-scanned");
        std::vector<QString> some;
        for (int folder = 0; folder < kFolders; ++folder) {
            const bench::BenchFiles files = bench::benchFiles(
                root + QStringLiteral("/folder%1").arg(folder, 3, 10, QLatin1Char('0')),
                kFilesPerFolder, true);
            if (folder == 0) some.assign(files.paths.begin(), files.paths.begin() + 100);
        }
        const std::string tree = QFile::encodeName(root).toStdString();
        const auto report = [&](const char* kind) {
            return std::vector<std::string>{program, "-r", "--format=csv",
                                            std::string("--report=") + kind, tree};
        };
        const std::vector<std::string> files = report("files");
        const std::vector<std::string> pages = report("pages");
        const std::vector<std::string> paper = report("paper");
        const std::string workbook = tree + "-bill.xlsx";
        const std::vector<std::string> paperXlsx{
            program, "-r", "--report=paper", "--format=xlsx", "-o", workbook, tree};
        const std::vector<std::string> perBatch{program,          "-r", "-s", "--format=csv",
                                                "--report=paper", tree};
        const std::vector<std::string> require = [&] {
            std::vector<std::string> command = files;
            command.insert(command.begin() + 1,
                           {"--require=resolution >= 300", "--require=colour = bilevel, grey",
                            "--require=bits = 1, 8", "--require=compression = none, lzw, ccitt-g4",
                            "--require=paper = A4, other", "--require=pages <= 500",
                            "--require=other-images <= 5", "--require=same-size = folder"});
            return command;
        }();
        // Warm: one of each first.
        for (const auto* command : {&files, &pages, &paper, &paperXlsx, &perBatch, &require}) {
            if (bench::runProgram(*command).status != 0) {
                std::fprintf(stderr, "reports_bench: %s failed\n", command->back().c_str());
                return 1;
            }
        }
        std::vector<double> pagesRatios;
        std::vector<double> paperRatios;
        std::vector<double> requireRatios;
        std::vector<double> xlsxRatios;
        std::vector<double> batchRatios;
        std::vector<double> countTimes;
        for (int round = 0; round < kRounds; ++round) {
            const bench::Finished count = bench::runProgram(files);
            const bench::Finished byPage = bench::runProgram(pages);
            const bench::Finished bill = bench::runProgram(paper);
            const bench::Finished checked = bench::runProgram(require);
            const bench::Finished book = bench::runProgram(paperXlsx);
            const bench::Finished batch = bench::runProgram(perBatch);
            if (count.status != 0 || byPage.status != 0 || bill.status != 0 ||
                checked.status != 0 || book.status != 0 || batch.status != 0)
                return 1;
            xlsxRatios.push_back(book.seconds / count.seconds);
            batchRatios.push_back(batch.seconds / count.seconds);
            requireRatios.push_back(checked.seconds / count.seconds);
            countTimes.push_back(count.seconds);
            pagesRatios.push_back(byPage.seconds / count.seconds);
            paperRatios.push_back(bill.seconds / count.seconds);
        }
        std::printf("reports count us per file = %.2f\n",
                    bench::median(countTimes) * 1e6 / (kFolders * kFilesPerFolder));
        std::printf("pages report/count = %.2f (goal <= 1.15)\n", bench::median(pagesRatios));
        std::printf("paper report/count = %.2f\n", bench::median(paperRatios));
        std::printf("require/count = %.2f (goal <= 1.1)\n", bench::median(requireRatios));
        std::printf("paper xlsx/count = %.2f (goal <= 1.2)\n", bench::median(xlsxRatios));
        std::printf("paper per batch/count = %.2f (goal <= 1.1)\n", bench::median(batchRatios));
        QFile::remove(QString::fromStdString(workbook));

        // Beside the files, on their file system, where links to them can be made.
        QTemporaryDir million(root + QStringLiteral("-million-XXXXXX"));
        if (!million.isValid() || !linkMillion(million.path(), some)) {
            std::fprintf(stderr, "reports_bench: cannot make the million files\n");
            return 1;
        }
        const std::string big = QFile::encodeName(million.path()).toStdString();
        const bench::Finished bill =
            bench::runProgram({program, "-r", "-q", "--format=csv", "--report=paper", big});
        const bench::Finished count = bench::runProgram({program, "-r", "-q", "--format=csv", big});
        const std::string bigWorkbook = big + "-bill.xlsx";
        const bench::Finished book = bench::runProgram(
            {program, "-r", "-q", "--format=xlsx", "--report=paper", "-o", bigWorkbook, big});
        QFile::remove(QString::fromStdString(bigWorkbook));
        if (bill.status != 0 || count.status != 0 || book.status != 0) {
            std::fprintf(stderr, "reports_bench: the million files were not all counted\n");
            return 1;
        }
        std::printf("paper report 1000000 files in 1000 folders peak MiB = %.0f\n",
                    bill.peakMebibytes);
        std::printf("paper report 1000000 files in 1000 folders seconds = %.1f\n", bill.seconds);
        std::printf("folders report 1000000 files in 1000 folders peak MiB = %.0f\n",
                    count.peakMebibytes);
        std::printf("paper xlsx 1000000 files in 1000 folders peak MiB = %.0f\n",
                    book.peakMebibytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "reports_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
