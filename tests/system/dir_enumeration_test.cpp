// The directory enumeration over real temporary folders, and its wildcard matching.
#include "system/dir_enumeration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/throws_reason.h"
#include "support/without_read_override.h"
#include "system/error.h"
#include "system/file_name.h"
#include "system/folder.h"
#include "system/wildcard.h"

namespace {

using platform::DirEnumeration;
using platform::kNormalFiles;

// One row of the matching table. The name becomes part of the test's own name, so it has to be
// unique and made of letters, digits or underscores. The two texts are UTF-16 and end at their
// null, as fromUtf16 expects when it is given no length.
struct WildcardCase {
    std::string name;
    const char16_t* fileName;
    const char16_t* pattern;
    bool matches;
};

// A pattern has to cover the whole file name, so "?.tif" takes "x.tif" but neither "xy.tif" nor
// ".tif". In "aXbXc.tif" the first star of "a*b*c.tif" takes one X and the second star the other.
// The extra spelling hangs on the pattern's literal ".tif" ending: "*.t?f" does not take "a.tiff",
// and "*.tiff" does not take "a.tif".
const WildcardCase kWildcardCases[] = {
    {"Exact", u"a.tif", u"*.tif", true},
    {"CaseIgnored", u"A.TIF", u"*.tif", true},
    {"CaseIgnoredInPattern", u"a.tif", u"*.TIF", true},
    {"NonAsciiCaseIgnored", u"\u00C9t\u00E9.tif", u"\u00E9T\u00C9.TIF", true},
    // TIFF's other spelling, and nothing more: there are no short names here.
    {"TiffSpelling", u"a.TIFF", u"*.tif", true},
    {"TiffSpellingAfterDots", u"a.b.tiff", u"*.tif", true},
    {"ExtensionBeginningWithTif", u"a.tifold", u"*.tif", false},
    {"EditorBackup", u"a.tif~", u"*.tif", false},
    {"LongerThanTiff", u"a.tiffs", u"*.tif", false},
    {"OtherFourLetterExtension", u"d.tifx", u"*.tif", false},
    {"ExtensionNotLast", u"b.tif.bak", u"*.tif", false},
    {"ShortExtension", u"c.ti", u"*.tif", false},
    {"OtherExtension", u"a.jpeg", u"*.jpg", false},
    {"NoDot", u"atif", u"*.tif", false},
    {"TiffPatternIsExact", u"a.tif", u"*.tiff", false},
    {"TiffPatternMatchesItself", u"a.TIFF", u"*.tiff", true},
    {"OnlyATifPatternTakesTiff", u"a.tiff", u"*.t?f", false},
    {"QuestionIsOneCharacter", u"x.tif", u"?.tif", true},
    {"QuestionIsNotTwo", u"xy.tif", u"?.tif", false},
    {"QuestionIsNotNone", u".tif", u"?.tif", false},
    {"StarMatchesDots", u"a.b.c", u"*", true},
    {"StarThenLiteral", u"scan_0001.tif", u"scan*1.tif", true},
    {"StarBacktracks", u"aXbXc.tif", u"a*b*c.tif", true},
    {"LiteralMismatch", u"scan.tif", u"scam*.tif", false},
    {"EmptyPattern", u"a.tif", u"", false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WildcardCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const WildcardCase& c, std::ostream* out) {
    *out << c.name;
}

class WildcardTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardTest, Matches) {
    const WildcardCase& c = GetParam();
    EXPECT_EQ(
        platform::matchesWildcard(QString::fromUtf16(c.fileName), QString::fromUtf16(c.pattern)),
        c.matches);
}

// Names each test after its row, so a failure reads Table/WildcardTest.Matches/StarBacktracks
// instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(Table, WildcardTest, ::testing::ValuesIn(kWildcardCases),
                         [](const auto& testInfo) { return testInfo.param.name; });

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder and an
// enumeration that has no walk yet.
class DirEnumerationTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return folder_.filePath(name); }
    QByteArray bytes(const QString& name) const { return QFile::encodeName(path(name)); }

    void touch(const QString& name) const { touchBytes(bytes(name)); }
    // Takes the full path as bytes, so that a test can create names that are not UTF-8. An
    // existing file is left as it is. A failed assertion returns from this helper only; the
    // calling test is marked as failed but goes on.
    static void touchBytes(const QByteArray& fullPath) {
        const int file = open(fullPath.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0) << fullPath.constData();
        close(file);
    }

    // Every name of one walk.
    QStringList walkNames(const QString& pattern) {
        QStringList names;
        // The call with a pattern starts the walk and gives its first name, and the calls without
        // arguments give the rest. An empty name marks the end, as no file has one.
        for (QString name = dir_.dir(pattern, kNormalFiles); !name.isEmpty(); name = dir_.dir())
            names.push_back(name);
        return names;
    }
    // The same as UTF-8, which the test prints when it fails.
    std::vector<std::string> walk(const QString& pattern) {
        std::vector<std::string> names;
        // A lone surrogate has no UTF-8 form and would be lost here, so the test with names that
        // are not UTF-8 uses walkNames instead.
        for (const QString& name : walkNames(pattern)) names.push_back(name.toStdString());
        return names;
    }

    QTemporaryDir folder_;
    // Declared after folder_ and so destroyed before it: the enumeration is gone by the time the
    // temporary folder is removed.
    DirEnumeration dir_;
};

TEST_F(DirEnumerationTest, ReturnsRegularFilesOnlySortedWithoutRegardToCase) {
    // Created out of order, so that the expected order can only come from sorting. ".hidden.tif"
    // fits the pattern "*.tif" and is still expected to be left out.
    for (const char* name :
         {"b.tif", "a.tif", "A.tif", "c.TIFF", "_x.tif", "\u00E9.tif", "scan_2024_01_02_b.tif",
          "SCAN_2024_01_02_A.tif", "notes.txt", "c.ti", ".hidden.tif"})
        touch(QString::fromUtf8(name));
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("dir.tif")));
    // This and the entries below all end in ".tif", so only their type can keep them out. A link
    // counts as what it leads to: link.tif is listed for the regular file b.tif, while the links
    // to nothing and to a folder are not.
    ASSERT_EQ(mkfifo(bytes(QStringLiteral("fifo.tif")).constData(), 0644), 0);
    ASSERT_EQ(symlink("b.tif", bytes(QStringLiteral("link.tif")).constData()), 0);
    ASSERT_EQ(symlink("nowhere", bytes(QStringLiteral("dangling.tif")).constData()), 0);
    ASSERT_EQ(symlink("dir.tif", bytes(QStringLiteral("dirlink.tif")).constData()), 0);

    // Upper-cased, "_" comes after the letters; "A" and "a" agree and fall back to their bytes;
    // long names that agree in their first bytes are decided further on.
    const std::vector<std::string> expected = {"A.tif",
                                               "a.tif",
                                               "b.tif",
                                               "c.TIFF",
                                               "link.tif",
                                               "SCAN_2024_01_02_A.tif",
                                               "scan_2024_01_02_b.tif",
                                               "_x.tif",
                                               "\u00E9.tif"};
    // The two scan names agree in 16 characters without regard to case, and then A comes before B.
    // "_" is 0x5F, after "S" (0x53) but before "s" (0x73), so comparing in lower case would move
    // "_x.tif" ahead of the letters.
    EXPECT_EQ(walk(path(QStringLiteral("*.tif"))), expected);
}

TEST_F(DirEnumerationTest, EndsWithEmptyNamesAndRestartsOnANewWalk) {
    // Asking for the next name before any walk has started is an error, unlike asking again after
    // the end of one, which gives an empty name.
    EXPECT_THROW(dir_.dir(), platform::Error);
    touch(QStringLiteral("1.tif"));
    touch(QStringLiteral("2.tif"));
    const QString pattern = path(QStringLiteral("*.tif"));

    EXPECT_EQ(dir_.dir(pattern, kNormalFiles), QStringLiteral("1.tif"));
    EXPECT_EQ(dir_.dir(pattern, kNormalFiles), QStringLiteral("1.tif"));  // a new walk
    EXPECT_EQ(dir_.dir(), QStringLiteral("2.tif"));
    EXPECT_EQ(dir_.dir(), QString());
    EXPECT_EQ(dir_.dir(), QString());  // and after the end

    // "0.tif" sorts before the others, so it can come first only if the folder is listed anew.
    touch(QStringLiteral("0.tif"));  // the new walk reads the folder again
    EXPECT_EQ(dir_.dir(pattern, kNormalFiles), QStringLiteral("0.tif"));
    // A readable folder with no match gives an empty walk, not an error.
    EXPECT_EQ(walk(path(QStringLiteral("*.jpg"))), std::vector<std::string>{});
}

// A run's files are looked up in the folder its walk read, open only while the walk lasts.
TEST_F(DirEnumerationTest, HoldsItsFolderOpenWhileTheWalkLasts) {
    touch(QStringLiteral("1.tif"));
    touch(QStringLiteral("2.tif"));
    EXPECT_EQ(dir_.walkFolder(folder_.path()), nullptr) << "no walk yet";
    // Only the start of the walk matters here. "2.tif" is still to come, so the walk has not
    // ended.
    dir_.dir(path(QStringLiteral("*.tif")), kNormalFiles);
    const auto folder = dir_.walkFolder(folder_.path());
    ASSERT_NE(folder, nullptr);
    // Extra separators at the end still name the walk's folder, and the same object comes back.
    EXPECT_EQ(dir_.walkFolder(folder_.path() + QStringLiteral("//")), folder);
    EXPECT_EQ(dir_.walkFolder(path(QStringLiteral("other"))), nullptr);
    struct stat status {};
    // Looks the name up relative to the held descriptor, which shows that the folder is really
    // open.
    EXPECT_EQ(fstatat(folder->descriptor(), "2.tif", &status, 0), 0);

    EXPECT_EQ(dir_.dir(), QStringLiteral("2.tif"));
    // The walk ends with this empty name; the folder is asked for again only after it.
    EXPECT_EQ(dir_.dir(), QString());
    EXPECT_EQ(dir_.walkFolder(folder_.path()), nullptr) << "the walk has ended";
}

TEST_F(DirEnumerationTest, FolderPartsAsTheFileSystemReadsThem) {
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("sub")));
    touch(QStringLiteral("sub/a.tif"));
    const std::vector<std::string> expected = {"a.tif"};
    EXPECT_EQ(walk(folder_.path() + QStringLiteral("/sub//*.tif")), expected);
    EXPECT_EQ(walk(QLatin1Char('/') + folder_.path() + QStringLiteral("/sub/*.tif")), expected);

    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(path(QStringLiteral("sub"))));
    EXPECT_EQ(walk(QStringLiteral("*.tif")), expected);  // no folder: the current one
    QDir::setCurrent(before);
}

TEST_F(DirEnumerationTest, UnreadableFolderNamesFolderAndReason) {
    touch(QStringLiteral("file.tif"));
    const QString missing = path(QStringLiteral("missing"));
    EXPECT_THROW_REASON(dir_.dir(missing + QStringLiteral("/*.tif"), kNormalFiles), platform::Error,
                        "Cannot read the folder " + missing + ": No such file or directory");
    // A regular file in the folder's place exists but cannot be listed, which gives a reason
    // different from that of a missing folder.
    const QString file = path(QStringLiteral("file.tif"));
    EXPECT_THROW_REASON(dir_.dir(file + QStringLiteral("/*.tif"), kNormalFiles), platform::Error,
                        "Cannot read the folder " + file + ": Not a directory");
    EXPECT_THROW(dir_.dir(), platform::Error);  // a failed start leaves no walk
    // This folder can be read, so the refusal is due to the second argument, which is not
    // kNormalFiles.
    EXPECT_THROW(dir_.dir(path(QStringLiteral("*.tif")), 16), platform::Error);
}

TEST_F(DirEnumerationTest, FolderWithoutReadPermission) {
    const QString locked = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("locked")));
    touch(QStringLiteral("locked/a.tif"));
    // Comes after the file is created, since mode 0 also stops a user other than root from adding
    // one.
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0), 0);
    // Runs on every way out of the test, skipping included, and before folder_ is destroyed, so
    // that the temporary folder can be emptied.
    const auto unlock = qScopeGuard([&] { chmod(QFile::encodeName(locked).constData(), 0700); });
    // The body uses dir_ on another thread, but the call joins that thread before it returns, so
    // the two never use it at once.
    const bool ran = testing_support::runWithoutReadOverride([&] {
        EXPECT_THROW_REASON(dir_.dir(locked + QStringLiteral("/*.tif"), kNormalFiles),
                            platform::Error,
                            "Cannot read the folder " + locked + ": Permission denied");
    });
    // The body did not run, so nothing was checked, and a pass would mislead.
    if (!ran) GTEST_SKIP() << "cannot drop the capability to read every folder";
}

// What dir() returns names the same file again, whatever its bytes: encodeFileName gives them
// back, even where Qt's own decoding would lose them.
TEST_F(DirEnumerationTest, NamesThatAreHardForQt) {
    const QByteArray folder = QFile::encodeName(folder_.path()) + '/';
    // The first literal is in two pieces because a hex escape takes every hex digit after it, and
    // the "b" of "bom" is one.
    const QByteArray names[] = {
        "\xEF\xBB\xBF"
        "bom.tif",                                    // QFile::decodeName drops the mark
        "\xFF.tif", "\xFE.tif", "\xEF\xBF\xBD.tif"};  // \xFF, \xFE: not UTF-8
    for (const QByteArray& name : names) touchBytes(folder + name);
    // QTemporaryDir goes through Qt's names and could not remove them.
    const auto remove = qScopeGuard([&] {
        for (const QByteArray& name : names) unlink((folder + name).constData());
    });

    std::vector<QByteArray> found;
    for (const QString& name : walkNames(path(QStringLiteral("*.tif"))))
        found.push_back(platform::encodeFileName(name));
    // As UTF-16 units: the lone surrogates that stand for \xFE and \xFF, then U+FEFF, U+FFFD.
    const std::vector<QByteArray> expected = {names[2], names[1], names[0], names[3]};
    // The units compared are 0xDCFE, 0xDCFF, 0xFEFF and 0xFFFD. Sorting by raw bytes would instead
    // put the two names that begin with \xEF first.
    EXPECT_EQ(found, expected);
}

}  // namespace
