// The paths a run forms and the counters' overflow: pure functions, one table each.
#include "error_log/run_paths.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "run/checked_add.h"
#include "support/qstring_printer.h"
#include "support/throws_reason.h"
#include "system/error.h"

namespace {

struct PathCase {
    std::string name;
    QString folder;
    QString pattern;
    QString file;  // the path of "a.tif" in folder
    friend void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }
};

class RunPathsTest : public ::testing::TestWithParam<PathCase> {};

const PathCase kPathCases[] = {
    {"Folder", "/scans/2024", "/scans/2024/*.tif", "/scans/2024/a.tif"},
    // The separator is inserted even after one that ends the folder.
    {"FolderEndingInSeparator", "/scans/", "/scans/*.tif", "/scans//a.tif"},
    {"Root", "/", "/*.tif", "//a.tif"},
    // No folder chosen: the pattern names the root.
    {"NoFolder", "", "/*.tif", "/a.tif"},
    {"RelativeFolder", "scans", "scans/*.tif", "scans/a.tif"},
};

TEST_P(RunPathsTest, FormsPatternAndFilePath) {
    const PathCase& c = GetParam();
    EXPECT_EQ(run::searchPatternIn(c.folder), c.pattern);
    EXPECT_EQ(run::filePathIn(c.folder, QStringLiteral("a.tif")), c.file);
}

INSTANTIATE_TEST_SUITE_P(Folders, RunPathsTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& test) { return test.param.name; });

TEST(ErrorLogPathTest, AlwaysInsertsTheSeparator) {
    EXPECT_EQ(run::errorLogPathIn(QStringLiteral("/opt/orvinta")),
              QStringLiteral("/opt/orvinta/errors.txt"));
    EXPECT_EQ(run::errorLogPathIn(QStringLiteral("/")), QStringLiteral("//errors.txt"));
}

TEST(CheckedAddTest, AddsUpToTheLimitAndFailsBeyondIt) {
    constexpr auto kMax64 = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();
    // Beyond the 16 bits of old: no longer a failure.
    EXPECT_EQ(run::checkedAdd<std::int64_t>(32767, 1), 32768);
    EXPECT_EQ(run::checkedAdd<std::int64_t>(kMax64 - 5, 5), kMax64);
    EXPECT_EQ(run::checkedAdd<std::int64_t>(kMin64 + 5, -5), kMin64);
    EXPECT_EQ(run::checkedAdd<std::int32_t>(kMax32 - 1, 1), kMax32);

    for (const auto& [a, b] :
         {std::pair{kMax64, std::int64_t{1}}, std::pair{kMin64, std::int64_t{-1}}}) {
        EXPECT_THROW_REASON(run::checkedAdd(a, b), platform::Error, "Overflow") << a << " + " << b;
    }
    EXPECT_THROW_REASON(run::checkedAdd<std::int32_t>(kMax32, 1), platform::Error, "Overflow");
}

}  // namespace
