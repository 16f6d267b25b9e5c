// orvinta-count counting in every worker gives the very bytes that counting one file at a time
// gives, on standard output and standard error, run after run: a tree of good and damaged files,
// long enough for the workers to take over. Also under ThreadSanitizer (scripts/test).
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "cli/count_command.h"
#include "cli/options.h"
#include "support/tiff_writer.h"

namespace {

// Builds one folder tree, counts it with a single job, and holds that run's exit status and both
// output streams as the reference for eight further runs with other job counts. countTree sends
// the command's two streams to files beside the tree, not inside it, so they are never counted,
// and reads them back into an Output. This repeats for three pairs of report kind and format, the
// last one with the Decode check.
struct Output {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A file that cannot be opened gives a word instead of an empty array, so a lost stream is not
// mistaken for an empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

Output countTree(const QTemporaryDir& work, cli::Options options) {
    const QString outPath = work.filePath(QStringLiteral("out"));
    const QString errPath = work.filePath(QStringLiteral("err"));
    const int out = ::open(QFile::encodeName(outPath).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(QFile::encodeName(errPath).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The inner block destroys the command before its descriptors are closed and the files are
    // read back. O_TRUNC above empties both files first, so nothing of an earlier run remains in
    // them.
    Output output;
    {
        options.progress = cli::ProgressChoice::Never;
        cli::CountCommand command(std::move(options), {out, err});
        output.status = command.run();
    }
    ::close(out);
    ::close(err);
    output.out = contents(outPath);
    output.err = contents(errPath);
    return output;
}

// Six folders of 400 files of 1 to 3 pages, some cut short, some not TIFF at all, some empty,
// and a folder inside one of them.
QString writeTree(const QTemporaryDir& work) {
    const QString root = work.filePath(QStringLiteral("tree"));
    for (int folder = 0; folder < 6; ++folder) {
        const QString path = root + QStringLiteral("/box%1").arg(folder) +
                             (folder == 5 ? QStringLiteral("/inner") : QString());
        EXPECT_TRUE(QDir().mkpath(path));
        for (int file = 0; file < 400; ++file) {
            const QString name = path + QStringLiteral("/scan%1.tif").arg(file, 3, 10, QChar('0'));
            // In each folder files 13, 110, 207 and 304 are plain text, 7, 138 and 269 are empty,
            // and 5, 94, 183, 272 and 361 are cut to 200 bytes.
            if (file % 97 == 13) {
                testing_support::writeBytes(name, "not a TIFF file\n");
            } else if (file % 131 == 7) {
                testing_support::writeBytes(name, {});
            } else {
                testing_support::writeTiff(name, 1 + (file + folder) % 3);
                if (file % 89 == 5) testing_support::truncateFile(name, 200);
            }
        }
    }
    return root;
}

TEST(ParallelCountTest, GivesTheBytesOfCountingOneFileAtATimeOnEveryRun) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString root = writeTree(work);
    struct Report {
        cli::ReportKind kind;
        cli::ReportFormat format;
        imaging::Check check;
    };
    const Report reports[] = {
        {cli::ReportKind::Folders, cli::ReportFormat::Text, imaging::Check::Count},
        {cli::ReportKind::Files, cli::ReportFormat::Csv, imaging::Check::Count},
        {cli::ReportKind::Files, cli::ReportFormat::Json, imaging::Check::Decode},
    };
    for (const Report& report : reports) {
        cli::Options options;
        options.paths = {root};
        options.recursive = true;
        options.report = report.kind;
        options.format = report.format;
        options.check = report.check;
        cli::Options inPlace = options;
        inPlace.jobs = 1;
        const Output expected = countTree(work, inPlace);
        ASSERT_EQ(expected.status, cli::kExitFailures);
        // File 13 of a folder is one of the plain text ones. Finding its name here shows that the
        // reference holds real error lines, so the comparisons of err below do not just match
        // empty with empty.
        ASSERT_TRUE(expected.err.contains("scan013.tif")) << expected.err.left(300).constData();
        for (int run = 0; run < 8; ++run) {
            cli::Options parallel = options;
            // Even runs ask for 0 jobs and odd runs for 3, four runs of each.
            parallel.jobs = run % 2 == 0 ? 0 : 3;
            const Output output = countTree(work, parallel);
            ASSERT_EQ(output.status, expected.status) << "run " << run;
            ASSERT_EQ(output.out, expected.out) << "run " << run;
            ASSERT_EQ(output.err, expected.err) << "run " << run;
        }
    }
}

}  // namespace
