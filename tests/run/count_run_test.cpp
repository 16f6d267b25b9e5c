// The count run on real temporary folders: what the window shows during and after a run, the
// error log beside the program, and the closing boxes. The scripted component fails wherever a
// case needs it to.
#include "run/count_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "controls/frame_clock.h"
#include "controls/label.h"
#include "controls/picture_box.h"
#include "imaging/img_admin.h"
#include "support/fixed_application_info.h"
#include "support/qstring_printer.h"
#include "support/recording_message_box.h"
#include "support/scripted_component.h"
#include "support/tiff_writer.h"
#include "system/application_info.h"
#include "system/dir_enumeration.h"
#include "system/error.h"

namespace {

using testing_support::RecordingMessageBox;
using testing_support::ScriptedComponent;

const QString kLogPrefix = QStringLiteral("Could not open file named: ");

// An enumeration whose folder changes just before its second walk starts: between the run's
// counting pass and the walk that hands out the names.
class FolderChangingEnumeration : public platform::DirEnumeration {
public:
    using platform::DirEnumeration::dir;
    QString dir(const QString& pattern, int attributes) override {
        if (++walks_ == 2 && beforeSecondWalk) beforeSecondWalk();
        return platform::DirEnumeration::dir(pattern, attributes);
    }

    std::function<void()> beforeSecondWalk;

private:
    int walks_ = 0;
};

// What the window showed at one yield.
struct Shown {
    QString files;
    QString pages;
    QString errors;
    QString status;
    QString percent;
    float bar;
};

class CountRunTest : public ::testing::Test {
protected:
    CountRunTest() { lblPath_.setCaption(folder_.path()); }

    QString path(const QString& name) const { return folder_.path() + QStringLiteral("/") + name; }

    // An empty file in the folder whose page count the component answers.
    void addFile(const QString& name, imaging::Variant pages) {
        addUnreadableFile(name);
        component_.pages[path(name)] = std::move(pages);
    }

    // An empty file in the folder that the component cannot load.
    void addUnreadableFile(const QString& name) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }

    void run() {
        run::countRun({lblPath_, lblDisplayPath_, lblFiles_, lblPages_, lblErrors_, lblPercent_,
                       lblProg_, pBox_},
                      {*imgAdmin_, dir_, boxes_, application_, [this] {
                           shown_.push_back(current());
                           return keepWindowOpen_;
                       }});
    }

    Shown current() const {
        return {lblFiles_.caption(),       lblPages_.caption(),   lblErrors_.caption(),
                lblDisplayPath_.caption(), lblPercent_.caption(), lblProg_.width()};
    }

    // What an earlier run left on the window; a run that counts nothing must leave it.
    void showEarlierRun() {
        lblFiles_.setCaption(QStringLiteral(" Files: 7"));
        lblPages_.setCaption(QStringLiteral(" Pages: 9"));
        lblErrors_.setCaption(QStringLiteral(" Errors: 2"));
        lblPercent_.setCaption(QStringLiteral("100%"));
        lblDisplayPath_.setCaption(QStringLiteral(" earlier"));
        lblProg_.setWidth(2415);
    }

    void expectEarlierCounts() const {
        EXPECT_EQ(lblFiles_.caption(), QStringLiteral(" Files: 7"));
        EXPECT_EQ(lblPages_.caption(), QStringLiteral(" Pages: 9"));
        EXPECT_EQ(lblErrors_.caption(), QStringLiteral(" Errors: 2"));
        EXPECT_EQ(lblPercent_.caption(), QStringLiteral("100%"));
        EXPECT_EQ(lblProg_.width(), 2415.0f);
    }

    QString logPath() const { return appFolder_.path() + QStringLiteral("/errors.txt"); }

    // The log's lines without their CR LF; none when it does not exist.
    QStringList logLines() const {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromLocal8Bit(log.readAll()).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeLast(), QString()) << "the last line ends in CR LF";
        return lines;
    }

    QString donePath() const { return QStringLiteral(" Done counting in ") + folder_.path(); }

    QTemporaryDir folder_;     // the chosen folder
    QTemporaryDir appFolder_;  // the program's folder, where the log goes
    platform::FrameClock clock_;
    platform::PictureBox pBox_{nullptr, QStringLiteral("PBox"), {4800, 3360, 2415, 255}, clock_};
    platform::Label lblProg_{
        pBox_.clientArea(), QStringLiteral("lblProg"), {0, 0, 15, 255}, clock_};
    platform::Label lblPath_{nullptr, QStringLiteral("lblPath"), {3360, 240, 1335, 255}, clock_};
    platform::Label lblDisplayPath_{
        nullptr, QStringLiteral("lblDisplayPath"), {0, 3360, 4335, 255}, clock_};
    platform::Label lblFiles_{nullptr,
                              QStringLiteral("lblFiles"),
                              {240, 720, 2415, 255},
                              clock_,
                              QStringLiteral(" Files:")};
    platform::Label lblPages_{nullptr,
                              QStringLiteral("lblPages"),
                              {240, 360, 2415, 255},
                              clock_,
                              QStringLiteral(" Pages:")};
    platform::Label lblErrors_{nullptr,
                               QStringLiteral("lblErrors"),
                               {240, 1080, 2415, 255},
                               clock_,
                               QStringLiteral(" Errors:")};
    platform::Label lblPercent_{
        nullptr, QStringLiteral("lblPercent"), {4320, 3360, 495, 255}, clock_};
    ScriptedComponent component_;
    imaging::Automation* imgAdmin_ = &component_;
    FolderChangingEnumeration dir_;
    RecordingMessageBox boxes_;
    testing_support::FixedApplicationInfo application_{appFolder_.path()};
    bool keepWindowOpen_ = true;
    std::vector<Shown> shown_;
};

TEST_F(CountRunTest, ThreeFilesShowTheirCountsAndProgressAsTheyGo) {
    addFile(QStringLiteral("a.tif"), 1);
    addFile(QStringLiteral("b.tif"), 2);
    addFile(QStringLiteral("c.tif"), 3);
    run();

    ASSERT_EQ(shown_.size(), 3u);
    const char* const percents[] = {"33%", "66%", "100%"};  // truncated, not rounded
    const char* const pages[] = {" Pages: 1", " Pages: 3", " Pages: 6"};
    const char* const names[] = {"a.tif", "b.tif", "c.tif"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown_[i].files, QStringLiteral(" Files: ") + QString::number(i + 1));
        EXPECT_EQ(shown_[i].pages, QString::fromLatin1(pages[i]));
        EXPECT_EQ(shown_[i].errors, QStringLiteral(" Errors: 0"));
        EXPECT_EQ(shown_[i].status,
                  QStringLiteral(" Counting pages in: ") + path(QString::fromLatin1(names[i])));
        EXPECT_EQ(shown_[i].percent, QString::fromLatin1(percents[i]));
        EXPECT_FLOAT_EQ(shown_[i].bar, 805.0f * (i + 1));
    }
    EXPECT_EQ(shown_[2].bar, 2415.0f) << "the bar ends exactly as wide as PBox";
    EXPECT_EQ(lblDisplayPath_.caption(), donePath());
    EXPECT_EQ(component_.loads,
              (std::vector{path(QStringLiteral("a.tif")), path(QStringLiteral("b.tif")),
                           path(QStringLiteral("c.tif"))}));
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_FALSE(QFile::exists(logPath()));
}

// The share is taken in double precision and only the width stored in single: for the first of
// seven files, single precision throughout gives 345.000031.
TEST_F(CountRunTest, BarIsTheExactShareOfTheFrame) {
    for (const char* name : {"a.tif", "b.tif", "c.tif", "d.tif", "e.tif", "f.tif", "g.tif"})
        addFile(QString::fromLatin1(name), 1);
    run();

    const float expected[] = {345, 690, 1035, 1380, 1725, 2070, 2415};
    ASSERT_EQ(shown_.size(), std::size(expected));
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        EXPECT_EQ(shown_[i].bar, expected[i])
            << "after file " << i + 1 << ": " << std::setprecision(9) << shown_[i].bar;
    }
}

TEST_F(CountRunTest, FolderEndingInTheSeparatorGetsTwoBeforeEachName) {
    const QString folder = folder_.path() + QStringLiteral("/");
    lblPath_.setCaption(folder);
    addUnreadableFile(QStringLiteral("a.tif"));
    component_.pages[folder + QStringLiteral("/a.tif")] = 2;
    run();

    EXPECT_EQ(component_.loads, std::vector{folder + QStringLiteral("/a.tif")});
    EXPECT_EQ(lblPages_.caption(), QStringLiteral(" Pages: 2"));
    EXPECT_EQ(lblDisplayPath_.caption(), QStringLiteral(" Done counting in ") + folder);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(CountRunTest, FolderWithoutTiffsShowsTheBoxAndLeavesTheCounts) {
    showEarlierRun();
    addUnreadableFile(QStringLiteral("a.txt"));
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("tif")));
    run();

    ASSERT_EQ(boxes_.shown.size(), 1u) << "no error report follows";
    EXPECT_EQ(boxes_.shown[0].prompt, QStringLiteral("There are no tiffs in this directory"));
    EXPECT_EQ(boxes_.shown[0].title, QStringLiteral("Ooops!"));
    EXPECT_EQ(lblDisplayPath_.caption(), donePath());
    expectEarlierCounts();
    EXPECT_TRUE(component_.loads.empty());
    EXPECT_TRUE(shown_.empty());
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(CountRunTest, CountsRegularFilesOnlyWhateverTheCaseOfTheirNames) {
    addFile(QStringLiteral("B.TIF"), 1);
    addFile(QStringLiteral("c.tiff"), 1);
    addUnreadableFile(QStringLiteral(".hidden.tif"));
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("folder.tif")));
    ASSERT_EQ(mkfifo(QFile::encodeName(path(QStringLiteral("pipe.tif"))).constData(), 0600), 0);
    run();

    EXPECT_EQ(component_.loads,
              (std::vector{path(QStringLiteral("B.TIF")), path(QStringLiteral("c.tiff"))}));
    EXPECT_EQ(lblFiles_.caption(), QStringLiteral(" Files: 2"));
    EXPECT_EQ(lblErrors_.caption(), QStringLiteral(" Errors: 0"));
    EXPECT_EQ(shown_.back().percent, QStringLiteral("100%"));
}

TEST_F(CountRunTest, DamagedTiffAmongGoodOnesIsLoggedAndAddsNothing) {
    imaging::ImgAdmin component;
    imgAdmin_ = &component;
    testing_support::writeTiff(path(QStringLiteral("a.tif")), 3);
    testing_support::writeBytes(path(QStringLiteral("b.tif")), QByteArrayLiteral("II*\0garbage"));
    testing_support::writeTiff(path(QStringLiteral("c.tif")), 2, {.bigEndian = true});
    run();

    EXPECT_EQ(logLines(), QStringList{kLogPrefix + path(QStringLiteral("b.tif"))});
    EXPECT_EQ(lblFiles_.caption(), QStringLiteral(" Files: 3"));
    EXPECT_EQ(lblPages_.caption(), QStringLiteral(" Pages: 5"));
    EXPECT_EQ(lblErrors_.caption(), QStringLiteral(" Errors: 1"));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt, QStringLiteral("1 Errors written to ") + logPath());
}

// A failure at one statement of the run, among the files a (1 page), b (2) and c (4).
struct FailureCase {
    std::string name;
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
    std::function<void(ScriptedComponent&, const QString& folder)> script;
    std::vector<const char*> logged;  // the names in the log's lines, in order
    const char* pages;                // lblPages at the end
    std::vector<const char*> errors;  // lblErrors after each file
};

const FailureCase kFailureCases[] = {
    {"LoadFails",
     [](ScriptedComponent& c, const QString& folder) { c.pages.erase(folder + "/b.tif"); },
     {"b.tif"},
     " Pages: 5",
     {" Errors: 0", " Errors: 1", " Errors: 1"}},
    // The run goes on to read the pages of whatever the component holds; that fails too.
    {"LoadAndPageCountFail",
     [](ScriptedComponent& c, const QString& folder) {
         c.pages.erase(folder + "/b.tif");
         c.failPageCountOf = folder + "/b.tif";
     },
     {"b.tif", "b.tif"},
     " Pages: 5",
     {" Errors: 0", " Errors: 2", " Errors: 2"}},
    {"PageCountIsNotANumber",
     [](ScriptedComponent& c, const QString& folder) {
         c.pages[folder + "/b.tif"] = QStringLiteral("two");
     },
     {"b.tif"},
     " Pages: 5",
     {" Errors: 0", " Errors: 1", " Errors: 1"}},
    // The status line of a comes after its errors label, so the label shows it one file later.
    {"StatusLineFails",
     [](ScriptedComponent& c, const QString&) { c.failImageFileRead = 1; },
     {"a.tif"},
     " Pages: 7",
     {" Errors: 0", " Errors: 1", " Errors: 1"}},
    // The recovery cannot read the component's image file either: it logs the path it was given.
    {"ImageFileUnreadableInTheRecovery",
     [](ScriptedComponent& c, const QString& folder) {
         c.pages.erase(folder + "/b.tif");
         c.failImageFileRead = 2;  // a's status line is the first read
     },
     {"b.tif"},
     " Pages: 5",
     {" Errors: 0", " Errors: 1", " Errors: 1"}},
};

class CountRunFailureTest : public CountRunTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CountRunFailureTest, IsLoggedCountedAndTheRunGoesOn) {
    const FailureCase& c = GetParam();
    addFile(QStringLiteral("a.tif"), 1);
    addFile(QStringLiteral("b.tif"), 2);
    addFile(QStringLiteral("c.tif"), 4);
    c.script(component_, folder_.path());
    run();

    QStringList expectedLog;
    for (const char* name : c.logged) expectedLog << kLogPrefix + path(QString::fromLatin1(name));
    EXPECT_EQ(logLines(), expectedLog);
    EXPECT_EQ(lblPages_.caption(), QString::fromLatin1(c.pages));
    ASSERT_EQ(shown_.size(), 3u);
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        EXPECT_EQ(shown_[i].errors, QString::fromLatin1(c.errors[i])) << "after file " << i + 1;
    }
    EXPECT_EQ(lblFiles_.caption(), QStringLiteral(" Files: 3"));
    EXPECT_EQ(lblDisplayPath_.caption(), donePath());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt,
              QString::number(c.logged.size()) + QStringLiteral(" Errors written to ") + logPath());
    EXPECT_EQ(boxes_.shown[0].title, std::nullopt) << "the application title shows";
}

INSTANTIATE_TEST_SUITE_P(Statements, CountRunFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& test) { return test.param.name; });

TEST_F(CountRunTest, LogGetsExactBytesAfterWhatItHeld) {
    {
        QFile log(logPath());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("from an earlier run\r\n");
    }
    // Every character that a text reader may take for the end of a line, or show as nothing,
    // becomes "?"; each failure stays one line. In the order the walk gives the names.
    const struct {
        const char16_t* name;
        const char16_t* logged;
    } names[] = {
        {u"a\r\n\tb.tif", u"a???b.tif"},
        {u"b\u007F.tif", u"b?.tif"},  // DEL
        {u"c\u0085.tif", u"c?.tif"},  // NEL, a C1 control
        {u"d\u009B.tif", u"d?.tif"},  // CSI, another
        {u"e\u2028.tif", u"e?.tif"},  // line separator
        {u"f\u2029.tif", u"f?.tif"},  // paragraph separator
        {u"\u00e9t\u00e9.tif", u"\u00e9t\u00e9.tif"},
    };
    QByteArray expected = "from an earlier run\r\n";
    for (const auto& n : names) {
        addUnreadableFile(QString::fromUtf16(n.name));
        expected += (kLogPrefix + path(QString::fromUtf16(n.logged))).toUtf8() + "\r\n";
    }
    run();

    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), expected);
}

// File names are bytes. Two names that are not UTF-8, and a third that Qt would decode and encode
// as if it were either of them, are each counted as the file they are; a damaged file whose name
// is not UTF-8 is logged with its own bytes. The same under every locale (see CMakeLists.txt).
TEST_F(CountRunTest, NamesThatAreNotUtf8AreCountedAndLoggedAsThemselves) {
    if (const char* codeset = std::getenv("ORVINTA_EXPECTED_CODESET")) {
        ASSERT_STREQ(nl_langinfo(CODESET), codeset) << "the locale did not take effect";
    }
    imaging::ImgAdmin component([this](const QString& folder) { return dir_.walkFolder(folder); });
    imgAdmin_ = &component;
    const QByteArray folder = QFile::encodeName(folder_.path()) + '/';
    const struct {
        QByteArray name;
        int pages;  // 0: damaged
    } files[] = {
        {"bad\xFF.tif", 5}, {"bad\xFE.tif", 5}, {"bad\xEF\xBF\xBD.tif", 1}, {"only\xFF.tif", 0}};
    // QTemporaryDir goes through Qt's names and could not remove these.
    const auto remove = qScopeGuard([&] {
        for (const auto& file : files) unlink((folder + file.name).constData());
    });
    for (const auto& file : files) {
        const QString written = path(QStringLiteral("written"));
        if (file.pages > 0)
            testing_support::writeTiff(written, file.pages);
        else
            testing_support::writeBytes(written, QByteArrayLiteral("II*\0garbage"));
        ASSERT_EQ(rename(QFile::encodeName(written).constData(), (folder + file.name).constData()),
                  0);
    }
    run();

    EXPECT_EQ(lblFiles_.caption(), QStringLiteral(" Files: 4"));
    EXPECT_EQ(lblPages_.caption(), QStringLiteral(" Pages: 11"));
    EXPECT_EQ(lblErrors_.caption(), QStringLiteral(" Errors: 1"));
    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "Could not open file named: " + folder + "only\xFF.tif\r\n");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt, QStringLiteral("1 Errors written to ") + logPath());

    // The status line held the last name as it is, and shows its byte that is not UTF-8 as
    // U+FFFD.
    const QString status = QStringLiteral(" Counting pages in: ") + path(QStringLiteral("only"));
    ASSERT_EQ(shown_.size(), 4u);
    EXPECT_EQ(shown_.back().status, status + QChar(0xDCFF) + QStringLiteral(".tif"));
    lblDisplayPath_.setCaption(shown_.back().status);
    clock_.flush();
    EXPECT_EQ(qobject_cast<QLabel*>(lblDisplayPath_.widget())->text(),
              status + QChar(QChar::ReplacementCharacter) + QStringLiteral(".tif"));
}

// Removes the tree at name in the folder parent, relative to it all the way down: its paths may be
// longer than any path the system takes whole.
void removeTreeAt(int parent, const char* name) {
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        if (DIR* listing = fdopendir(dup(folder))) {
            std::vector<std::string> entries;
            while (const dirent* entry = readdir(listing)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    entries.emplace_back(entry->d_name);
            }
            closedir(listing);
            for (const std::string& entry : entries) {
                if (unlinkat(folder, entry.c_str(), 0) != 0) removeTreeAt(folder, entry.c_str());
            }
        }
        close(folder);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// A folder whose path is 4,085 bytes, which the chooser returns; the path of the file in it is
// longer than the longest path the system opens whole.
TEST_F(CountRunTest, CountsAFileInAFolderNearTheLongestPath) {
    imaging::ImgAdmin component([this](const QString& folder) { return dir_.walkFolder(folder); });
    imgAdmin_ = &component;
    const QString fileName = QStringLiteral("the-file-whose-whole-path-is-4129-bytes.tif");
    ASSERT_EQ(fileName.size(), 43);
    QString deep = folder_.path();
    int folder = open(QFile::encodeName(deep).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const auto removeDeep = qScopeGuard([&] {
        const int top = open(QFile::encodeName(folder_.path()).constData(), O_RDONLY | O_DIRECTORY);
        removeTreeAt(top, "d");
        close(top);
    });
    while (deep.size() < 4085) {
        const int length = std::min<int>(200, 4085 - static_cast<int>(deep.size()) - 1);
        const QByteArray part = deep == folder_.path() ? QByteArray("d") : QByteArray(length, 'd');
        ASSERT_EQ(mkdirat(folder, part.constData(), 0700), 0);
        const int inner = openat(folder, part.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        ASSERT_GE(inner, 0);
        folder = inner;
        deep += QLatin1Char('/') + QString::fromLatin1(part);
    }
    ASSERT_EQ(deep.size(), 4085);
    testing_support::writeTiff(path(QStringLiteral("short.tif")), 2);
    ASSERT_EQ(renameat(AT_FDCWD, QFile::encodeName(path(QStringLiteral("short.tif"))).constData(),
                       folder, QFile::encodeName(fileName).constData()),
              0);
    close(folder);
    ASSERT_EQ((deep + QLatin1Char('/') + fileName).size(), 4129);

    lblPath_.setCaption(deep);
    run();

    EXPECT_EQ(lblFiles_.caption(), QStringLiteral(" Files: 1"));
    EXPECT_EQ(lblPages_.caption(), QStringLiteral(" Pages: 2"));
    EXPECT_EQ(lblErrors_.caption(), QStringLiteral(" Errors: 0"));
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0].prompt.toStdString();
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(CountRunTest, TwoRunsEachCountFromZeroWhileTheLogKeepsBoth) {
    addFile(QStringLiteral("a.tif"), 3);
    addUnreadableFile(QStringLiteral("b.tif"));
    run();
    run();

    ASSERT_EQ(boxes_.shown.size(), 2u);
    const QString report = QStringLiteral("1 Errors written to ") + logPath();
    EXPECT_EQ(boxes_.shown[0].prompt, report);
    EXPECT_EQ(boxes_.shown[1].prompt, report);
    EXPECT_EQ(lblPages_.caption(), QStringLiteral(" Pages: 3"));
    EXPECT_EQ(lblErrors_.caption(), QStringLiteral(" Errors: 1"));
    EXPECT_EQ(logLines(), QStringList(2, kLogPrefix + path(QStringLiteral("b.tif"))));
}

TEST_F(CountRunTest, CountsPagesPastTheOld16BitLimit) {
    addFile(QStringLiteral("a.tif"), 20000);
    addFile(QStringLiteral("b.tif"), 20000);
    addFile(QStringLiteral("c.tif"), 32767);
    run();

    EXPECT_EQ(lblPages_.caption(), QStringLiteral(" Pages: 72767"));
    EXPECT_EQ(lblErrors_.caption(), QStringLiteral(" Errors: 0"));
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(CountRunTest, LogThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    // A folder in the log's place: it can be neither opened nor written, even by root.
    ASSERT_TRUE(QDir(appFolder_.path()).mkdir(QStringLiteral("errors.txt")));
    addUnreadableFile(QStringLiteral("a.tif"));
    addFile(QStringLiteral("b.tif"), 2);
    addUnreadableFile(QStringLiteral("c.tif"));
    run();

    EXPECT_EQ(lblFiles_.caption(), QStringLiteral(" Files: 3"));
    EXPECT_EQ(lblPages_.caption(), QStringLiteral(" Pages: 2"));
    EXPECT_EQ(lblErrors_.caption(), QStringLiteral(" Errors: 2"));
    EXPECT_EQ(lblDisplayPath_.caption(), donePath());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt,
              QStringLiteral("2 Errors could not be written\nCannot write to ") + logPath() +
                  QStringLiteral(": ") + platform::systemReason(EISDIR));
    EXPECT_EQ(boxes_.shown[0].title, std::nullopt);
}

TEST_F(CountRunTest, LogThatFailsPartWayIsReportedWithWhatWasLost) {
    addUnreadableFile(QStringLiteral("a.tif"));
    addUnreadableFile(QStringLiteral("b.tif"));
    addUnreadableFile(QStringLiteral("c.tif"));
    component_.onLoad = [this](const QString& path) {
        if (path.endsWith(QStringLiteral("c.tif"))) {  // the log goes away after two lines
            QFile::remove(logPath());
            QDir(appFolder_.path()).mkdir(QStringLiteral("errors.txt"));
        }
    };
    run();

    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt,
              QStringLiteral("3 Errors, 1 of which could not be written\nCannot write to ") +
                  logPath() + QStringLiteral(": ") + platform::systemReason(EISDIR));
}

// The folder is missing or is not a folder: a box says why, and nothing is counted or shown.
TEST_F(CountRunTest, FolderThatCannotBeReadIsReportedAndNothingCounted) {
    addFile(QStringLiteral("a.tif"), 1);
    const struct {
        QString folder;
        int errnum;
    } folders[] = {{path(QStringLiteral("missing")), ENOENT},
                   {path(QStringLiteral("a.tif")), ENOTDIR}};
    showEarlierRun();
    for (const auto& f : folders) {
        SCOPED_TRACE(f.folder.toStdString());
        boxes_.shown.clear();
        lblPath_.setCaption(f.folder);
        run();

        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].prompt, QStringLiteral("Cannot read the folder ") + f.folder +
                                              QStringLiteral(": ") +
                                              platform::systemReason(f.errnum));
        EXPECT_EQ(boxes_.shown[0].title, std::nullopt) << "the application title shows";
        expectEarlierCounts();
        EXPECT_EQ(lblDisplayPath_.caption(), QStringLiteral(" earlier"));
    }
    EXPECT_TRUE(component_.loads.empty());
    EXPECT_FALSE(QFile::exists(logPath()));
}

// The run handles as many names as its counting pass found, whatever the second walk gives.
TEST_F(CountRunTest, FolderThatGrowsBetweenTheWalksHasOnlyTheCountedNamesHandled) {
    addFile(QStringLiteral("b.tif"), 1);
    addFile(QStringLiteral("c.tif"), 2);
    dir_.beforeSecondWalk = [this] { addFile(QStringLiteral("a.tif"), 4); };
    run();

    EXPECT_EQ(component_.loads,
              (std::vector{path(QStringLiteral("a.tif")), path(QStringLiteral("b.tif"))}));
    EXPECT_EQ(lblFiles_.caption(), QStringLiteral(" Files: 2"));
    EXPECT_EQ(lblPages_.caption(), QStringLiteral(" Pages: 5"));
    EXPECT_EQ(shown_.back().percent, QStringLiteral("100%"));
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(dir_.walkFolder(folder_.path()), nullptr) << "the folder is not held after the run";
}

TEST_F(CountRunTest, FolderThatShrinksBetweenTheWalksFailsTheIterationsLeftOver) {
    addFile(QStringLiteral("a.tif"), 1);
    addFile(QStringLiteral("b.tif"), 2);
    addFile(QStringLiteral("c.tif"), 4);
    dir_.beforeSecondWalk = [this] { QFile::remove(path(QStringLiteral("b.tif"))); };
    run();

    // The third iteration has no name left: the folder itself is handed to the component.
    EXPECT_EQ(component_.loads, (std::vector{path(QStringLiteral("a.tif")),
                                             path(QStringLiteral("c.tif")), path(QString())}));
    EXPECT_EQ(logLines(), QStringList{kLogPrefix + path(QString())});
    EXPECT_EQ(lblFiles_.caption(), QStringLiteral(" Files: 3"));
    EXPECT_EQ(lblPages_.caption(), QStringLiteral(" Pages: 5"));
    EXPECT_EQ(lblErrors_.caption(), QStringLiteral(" Errors: 1"));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt, QStringLiteral("1 Errors written to ") + logPath());
}

TEST_F(CountRunTest, ClosingWindowEndsTheRunAtOnce) {
    addUnreadableFile(QStringLiteral("a.tif"));
    addFile(QStringLiteral("b.tif"), 1);
    keepWindowOpen_ = false;
    run();

    EXPECT_EQ(component_.loads, std::vector{path(QStringLiteral("a.tif"))});
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(lblDisplayPath_.caption(),
              QStringLiteral(" Counting pages in: ") + path(QStringLiteral("a.tif")))
        << "no closing status line";
    EXPECT_TRUE(boxes_.shown.empty()) << "no report, although a file failed";
}

}  // namespace
