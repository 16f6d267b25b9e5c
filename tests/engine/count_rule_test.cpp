// When a count made ahead may stand for the file at its load: only when the load's look-up sees
// the very file the count read, unchanged, and the file had been so for a while.
#include "engine/count_rule.h"

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "engine/walk_counter.h"
#include "support/tiff_writer.h"
#include "system/file_name.h"
#include "system/folder.h"

namespace {

using namespace std::chrono_literals;
using testing_support::writeTiff;

class CountRuleTest : public ::testing::Test {
protected:
    CountRuleTest() : folder_(std::make_shared<platform::Folder>()) {
        EXPECT_EQ(folder_->open(platform::encodeFileName(dir_.path())), 0);
    }

    QString path() const { return dir_.filePath(QString::fromLatin1(kName)); }
    engine::WalkFile file() const { return {folder_, QByteArray(kName)}; }

    // Counted as a worker counts it, as if long after the file's last change.
    engine::CountedFile countedWhenSettled() const {
        engine::CountedFile ahead = engine::countNow(file(), imaging::Check::Count);
        ahead.beganNs = ahead.count.identity().changedNs + 2 * engine::kSettledNs;
        return ahead;
    }

    static constexpr char kName[] = "scan.tif";
    QTemporaryDir dir_;
    std::shared_ptr<platform::Folder> folder_;
};

struct Change {
    std::string name;
    std::function<void(const QString& path)> apply;
};

// The name alone, so that the test's own name stays readable and the same on every run.
void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class ChangedFileTest : public CountRuleTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedFileTest, IsCountedAfresh) {
    writeTiff(path(), 3);
    const engine::CountedFile ahead = countedWhenSettled();
    ASSERT_EQ(ahead.count.pages(), 3);
    EXPECT_TRUE(engine::stillHolds(file(), ahead));

    std::this_thread::sleep_for(20ms);  // past the step of the file's times
    GetParam().apply(path());
    EXPECT_FALSE(engine::stillHolds(file(), ahead));
}

const Change kChanges[] = {
    {"GrownByAPage", [](const QString& path) { writeTiff(path, 4); }},
    {"RewrittenAtTheSameSize", [](const QString& path) { writeTiff(path, 3); }},
    {"ReplacedByAnotherFile",
     [](const QString& path) {
         writeTiff(path + QStringLiteral(".new"), 3);
         ASSERT_TRUE(QFile::remove(path));
         ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
     }},
    {"ReplacedByAFifo",
     [](const QString& path) {
         ASSERT_TRUE(QFile::remove(path));
         ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
     }},
    {"Removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
};
INSTANTIATE_TEST_SUITE_P(Changes, ChangedFileTest, ::testing::ValuesIn(kChanges),
                         [](const auto& row) { return row.param.name; });

TEST_F(CountRuleTest, AFileChangedJustBeforeItsCountIsCountedAfresh) {
    writeTiff(path(), 2);
    engine::CountedFile ahead = engine::countNow(file(), imaging::Check::Count);
    ASSERT_TRUE(ahead.count.ok());
    // A rewrite within the same step of the times would go unseen.
    EXPECT_FALSE(engine::stillHolds(file(), ahead));
    // Settled once its change lies 3 s or more before the count began, not 1 ns less.
    const std::int64_t changed = ahead.count.identity().changedNs;
    ahead.beganNs = changed + engine::kSettledNs - 1;
    EXPECT_FALSE(engine::stillHolds(file(), ahead));
    ahead.beganNs = changed + engine::kSettledNs;
    EXPECT_TRUE(engine::stillHolds(file(), ahead));
}

TEST_F(CountRuleTest, AFailureAheadIsCountedAfresh) {
    writeTiff(path(), 1);
    testing_support::truncateFile(path(), 20);
    const engine::CountedFile ahead = countedWhenSettled();
    ASSERT_FALSE(ahead.count.ok());
    EXPECT_FALSE(engine::stillHolds(file(), ahead));
}

}  // namespace
