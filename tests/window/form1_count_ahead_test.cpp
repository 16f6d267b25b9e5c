// The window's run with the real component while its files are counted ahead in worker threads,
// on a local folder: the run shows, logs and reports what a run that counts each file at its load
// does; a file changed after its count ahead is counted as it is at its load; a close in the
// middle of a run leaves no worker behind.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "imaging/page_count.h"
#include "support/qstring_printer.h"
#include "support/scripted_window.h"
#include "support/thread_count.h"
#include "support/tiff_writer.h"
#include "system/process_limits.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ScriptedWindow;
using testing_support::tasksOfThisProcess;

// The walk counter's own choice, with every file written here taken as settled long ago: a count
// made ahead stands for a file only once the file has been left alone for a few seconds, which
// no test waits for.
engine::WalkCounterOptions measured() {
    engine::WalkCounterOptions options;
    options.systemNs = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   (std::chrono::system_clock::now() + 10s).time_since_epoch())
            .count();
    };
    return options;
}

// Counting deep ahead from the first load, on a local folder whose files are always fast.
engine::WalkCounterOptions deep() {
    engine::WalkCounterOptions options = measured();
    options.fixedMode = engine::CountMode::Deep;
    return options;
}

// What a run left for the user: the captions it showed, its error log and its boxes, with the
// window's own log path taken out, so that the runs of two windows compare.
struct RunResult {
    QStringList captions;
    QByteArray log;
    QStringList boxes;

    bool operator==(const RunResult&) const = default;
};

void PrintTo(const RunResult& result, std::ostream* out) {
    *out << result.captions.join(u'|').toStdString() << "\n"
         << result.log.toStdString() << result.boxes.join(u'|').toStdString();
}

// Shows the window, which may start threads of Qt's, and chooses folder.
void showWithFolder(ScriptedWindow& window, const QString& folder) {
    EXPECT_TRUE(window.show());
    EXPECT_TRUE(window.chooseFolder(folder));
}

// A run of the shown window from a click on "Count 'em!"; atTheFirstYield runs at the run's
// first yield, after the load of its first file.
RunResult count(ScriptedWindow& window, std::function<void()> atTheFirstYield = {}) {
    if (atTheFirstYield) QTimer::singleShot(0, &window.form(), std::move(atTheFirstYield));
    window.count();
    const window::Form1& form = window.form();
    RunResult result;
    result.captions = {form.lblFiles().caption(), form.lblPages().caption(),
                       form.lblErrors().caption(), form.lblPercent().caption(),
                       form.lblDisplayPath().caption()};
    if (QFile log(window.errorLogPath()); log.open(QIODevice::ReadOnly)) result.log = log.readAll();
    for (const testing_support::ShownBox& box : window.boxes().shown) {
        result.boxes << QString(box.prompt).replace(window.errorLogPath(), QStringLiteral("LOG")) +
                            u'/' + box.title.value_or(QStringLiteral("(no title)"));
    }
    return result;
}

// The number lblFiles shows (" Files: 12"), 0 before the first.
qint64 filesShown(const window::Form1& form) {
    return form.lblFiles().caption().mid(QStringLiteral(" Files: ").size()).toLongLong();
}

// Which threads counted a run's files: the window's own (the loads), or the workers ahead of it.
struct CountingThreads {
    std::thread::id window = std::this_thread::get_id();
    std::atomic<int> atTheLoads{0};
    std::atomic<int> ahead{0};
};

// options, with the component's count noting which thread made each.
engine::WalkCounterOptions witnessed(engine::WalkCounterOptions options, CountingThreads& threads) {
    options.count = [&threads, now = options.systemNs](const engine::WalkFile& file) {
        ++(std::this_thread::get_id() == threads.window ? threads.atTheLoads : threads.ahead);
        const std::int64_t began = now();
        return engine::CountedFile{imaging::countPagesIn(*file.folder, file.name), began, {}};
    };
    return options;
}

// A run of the shown window whose files are to be counted ahead (its counts witnessed by
// threads), checking that they were: workers ran while it was under way and none outlives it,
// and, given a core of their own, they counted and loads used their counts: the window did not
// count every file itself (how many it counts again depends on the machine's load, and damaged
// files are always counted afresh). On one core the loads mostly come before the workers, and
// count their files themselves.
RunResult countCheckingItCountedAhead(ScriptedWindow& window, qint64 files,
                                      const CountingThreads& threads) {
    const int threadsBefore = tasksOfThisProcess();
    int threadsAtTheBox = 0;
    window.boxes().onShow = [&] { threadsAtTheBox = tasksOfThisProcess(); };
    const RunResult result = count(window);

    EXPECT_GT(threadsAtTheBox, threadsBefore) << "the workers ran";
    EXPECT_LE(testing_support::tasksOnceAtMost(threadsBefore), threadsBefore)
        << "no worker outlives the run";
    if (platform::usableCores() >= 2) {
        EXPECT_GT(threads.ahead, 0) << "the workers counted ahead";
        EXPECT_LT(threads.atTheLoads, files) << "loads used the counts made ahead";
    }
    return result;
}

QByteArray logLine(const QString& folder, const QByteArray& name) {
    return "Could not open file named: " + QFile::encodeName(folder) + '/' + name + "\r\n";
}

// A folder of scans written by the test, and what a run over it must show.
struct ScanFolder {
    QTemporaryDir dir;
    std::vector<QByteArray> names;
    qint64 files = 0;
    qint64 pages = 0;
    QByteArray log;  // the lines of a run, in the walk's order

    ScanFolder() = default;
    ScanFolder(const ScanFolder&) = delete;
    ScanFolder& operator=(const ScanFolder&) = delete;
    // Qt's removal would not find the names that are not UTF-8.
    ~ScanFolder() {
        for (const QByteArray& name : names)
            std::remove((QFile::encodeName(path()) + '/' + name).constData());
    }

    QString path() const { return dir.path(); }

    // Writes the file name (the file system's bytes) with write, which is given a path of ASCII
    // text, since the writers take Qt text; counted: its pages, none for damage.
    void add(const QByteArray& name, std::optional<int> counted,
             const std::function<void(const QString& path)>& write) {
        const QString written = dir.filePath(QStringLiteral("writing"));
        write(written);
        ASSERT_EQ(std::rename(QFile::encodeName(written).constData(),
                              (QFile::encodeName(path()) + '/' + name).constData()),
                  0);
        names.push_back(name);
        ++files;
        if (counted) {
            pages += *counted;
        } else {
            log += logLine(path(), name);
        }
    }

    // The captions of a run over the folder, and its closing box.
    QStringList captions() const {
        return {QStringLiteral(" Files: %1").arg(files), QStringLiteral(" Pages: %1").arg(pages),
                QStringLiteral(" Errors: %1").arg(log.count('\n')), QStringLiteral("100%"),
                QStringLiteral(" Done counting in ") + path()};
    }
};

// Good files of every kind, damaged ones and names that are not UTF-8, in an order where the
// damage falls now inside a batch of the workers, now at its edge. Names sort as they are made.
void writeMixedScans(ScanFolder& folder) {
    using testing_support::TiffOptions;
    for (int i = 0; i < 240; ++i) {
        QByteArray name = QByteArray::number(1000 + i);
        if (i % 13 == 5) name += "-caf\xE9";  // Latin-1: not UTF-8
        if (i % 13 == 9) name += "-\xFF\xFE";
        name += i % 7 == 3 ? ".TIFF" : ".tif";
        const int pages = 1 + i % 4;
        switch (i % 12) {
            case 8:
                folder.add(name, std::nullopt, [&](const QString& path) {
                    testing_support::writeTiff(path, pages);
                    testing_support::truncateFile(path, 20);
                });
                break;
            case 9:
                folder.add(name, std::nullopt, [](const QString& path) {
                    testing_support::writeBytes(path, QByteArrayLiteral("scanned on a Tuesday"));
                });
                break;
            case 10:
                folder.add(name, std::nullopt, [](const QString& path) {
                    testing_support::writeBytes(path, QByteArray());
                });
                break;
            case 11:
                folder.add(name, std::nullopt, [](const QString& path) {
                    testing_support::writeTiff(path, 2);
                    testing_support::setNextDirectory(
                        path, 1, testing_support::directoryOffsets(path).front());
                });
                break;
            default:
                folder.add(name, pages, [&](const QString& path) {
                    testing_support::writeTiff(
                        path, pages, TiffOptions{.bigEndian = i % 3 == 1, .bigTiff = i % 5 == 2});
                });
        }
    }
    // What no walk takes: a pipe, a folder and a hidden file.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.dir.filePath(QStringLiteral("pipe.tif"))).constData(),
                     0600),
              0);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.tif")));
    testing_support::writeTiff(folder.dir.filePath(QStringLiteral(".hidden.tif")), 1);
}

// A long walk of fast files, the last one damaged.
void writeLongScans(ScanFolder& folder) {
    const QByteArray threePages = testing_support::tiffBytes(3);
    for (int i = 0; i < 1500; ++i) {
        folder.add("long" + QByteArray::number(10000 + i) + ".tif", 3,
                   [&](const QString& path) { testing_support::writeBytes(path, threePages); });
    }
    folder.add("long99999.tif", std::nullopt,
               [](const QString& path) { testing_support::writeBytes(path, QByteArray()); });
}

// Files that one test changes during a run; two pages each.
void writeChangingScans(ScanFolder& folder) {
    for (int i = 0; i < 100; ++i) {
        folder.add("scan" + QByteArray::number(100 + i) + ".tif", 2,
                   [](const QString& path) { testing_support::writeTiff(path, 2); });
    }
}

class Form1CountAheadTest : public ::testing::Test {
protected:
    // Written once for all the tests.
    static void SetUpTestSuite() {
        mixed_ = new ScanFolder;
        writeMixedScans(*mixed_);
        changing_ = new ScanFolder;
        writeChangingScans(*changing_);
        long_ = new ScanFolder;
        writeLongScans(*long_);
    }
    static void TearDownTestSuite() {
        delete mixed_;
        delete changing_;
        delete long_;
    }

    static ScanFolder* mixed_;
    static ScanFolder* changing_;
    static ScanFolder* long_;
};

ScanFolder* Form1CountAheadTest::mixed_ = nullptr;
ScanFolder* Form1CountAheadTest::changing_ = nullptr;
ScanFolder* Form1CountAheadTest::long_ = nullptr;

TEST_F(Form1CountAheadTest, ARunShowsLogsAndReportsWhatARunThatCountsAtTheLoadDoes) {
    ScriptedWindow atTheLoad(ScriptedWindow::Component::Real, measured());
    showWithFolder(atTheLoad, mixed_->path());
    const RunResult expected = count(atTheLoad);
    EXPECT_EQ(expected.captions, mixed_->captions());
    EXPECT_EQ(expected.log, mixed_->log);
    EXPECT_EQ(
        expected.boxes,
        QStringList{
            QStringLiteral("%1 Errors written to LOG/(no title)").arg(mixed_->log.count('\n'))});

    CountingThreads threads;
    ScriptedWindow ahead(ScriptedWindow::Component::Real, witnessed(deep(), threads));
    showWithFolder(ahead, mixed_->path());
    EXPECT_EQ(countCheckingItCountedAhead(ahead, mixed_->files, threads), expected);
}

TEST_F(Form1CountAheadTest, AFileChangedAfterItsCountAheadIsCountedAsItIsAtItsLoad) {
    const QString folder = changing_->path();
    const auto path = [&](int index) {
        return folder + QStringLiteral("/scan%1.tif").arg(100 + index);
    };
    ScriptedWindow ahead(ScriptedWindow::Component::Real, deep());
    // The first file's load handed every later one to the workers, which have counted them all
    // well before the wait is over.
    showWithFolder(ahead, folder);
    const RunResult countedAhead = count(ahead, [&] {
        std::this_thread::sleep_for(300ms);
        testing_support::writeTiff(path(99), 5);
        testing_support::truncateFile(path(98), 20);
        ASSERT_TRUE(QFile::remove(path(97)));
        ASSERT_TRUE(QFile::remove(path(96)));
        ASSERT_EQ(mkfifo(QFile::encodeName(path(96)).constData(), 0600), 0);
    });

    EXPECT_EQ(countedAhead.captions,
              (QStringList{" Files: 100", " Pages: 197", " Errors: 3", "100%",
                           QStringLiteral(" Done counting in ") + folder}));
    EXPECT_EQ(countedAhead.log, logLine(folder, "scan196.tif") + logLine(folder, "scan197.tif") +
                                    logLine(folder, "scan198.tif"));
}

// What the program does on its own: a long walk of fast files, on a machine of several cores, is
// counted ahead on the other cores.
TEST_F(Form1CountAheadTest, ALongWalkOfFastFilesIsCountedOnTheOtherCores) {
    if (platform::usableCores() < 2) GTEST_SKIP() << "one core: every file counted in place";
    CountingThreads threads;
    ScriptedWindow window(ScriptedWindow::Component::Real, witnessed(measured(), threads));
    showWithFolder(window, long_->path());
    const RunResult result = countCheckingItCountedAhead(window, long_->files, threads);

    EXPECT_EQ(result.captions, long_->captions());
    EXPECT_EQ(result.log, long_->log);
    EXPECT_EQ(result.boxes, QStringList{QStringLiteral("1 Errors written to LOG/(no title)")});
}

TEST_F(Form1CountAheadTest, ClosingTheWindowMidRunLeavesNoWorker) {
    ScanFolder many;
    const QByteArray threePages = testing_support::tiffBytes(3);
    for (int i = 0; i < 3000; ++i)
        testing_support::writeBytes(many.dir.filePath(QStringLiteral("%1.tif").arg(10000 + i)),
                                    threePages);

    ScriptedWindow ahead(ScriptedWindow::Component::Real, deep());
    showWithFolder(ahead, many.path());
    const int threadsBefore = tasksOfThisProcess();
    int threadsDuringTheRun = 0;
    // At a yield in the middle of the run, while the workers are busy with the files ahead.
    QTimer midRun;
    QObject::connect(&midRun, &QTimer::timeout, &ahead.form(), [&] {
        if (filesShown(ahead.form()) < 1000) return;
        midRun.stop();
        threadsDuringTheRun = tasksOfThisProcess();
        ahead.form().close();
    });
    midRun.start(0);
    // As the program runs: the click comes from the event loop, which ends with the window.
    QTimer::singleShot(0, &ahead.form(), [&] { ahead.count(); });
    QTimer giveUp;  // bounds the wait should the run not end
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, qApp, &QApplication::quit);
    giveUp.start(20000);
    QApplication::exec();

    EXPECT_TRUE(giveUp.isActive()) << "the event loop ended with the window";
    EXPECT_FALSE(ahead.form().isCounting());
    EXPECT_GT(threadsDuringTheRun, threadsBefore) << "the workers counted ahead";
    EXPECT_LE(testing_support::tasksOnceAtMost(threadsBefore), threadsBefore)
        << "no worker outlives the run";
    EXPECT_LT(filesShown(ahead.form()), 3000) << "the run ended at the close";
    EXPECT_TRUE(ahead.boxes().shown.empty());
}

}  // namespace
