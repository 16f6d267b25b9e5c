// The scripted component fails where it is told to and otherwise answers like the real one.
#include "imaging/scripted_img_admin.h"

#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/tiff_writer.h"

namespace {

using imaging::AutomationError;
using imaging::DispId;
using Call = testing_support::ScriptedImgAdmin::Call;

// Returns an empty string if the call throws nothing. An exception of another type is not caught
// here and fails the test.
std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const AutomationError& error) {
        return error.reason().toStdString();
    }
    return {};
}

TEST(ScriptedImgAdminTest, FailsTheChosenCallOnly) {
    // The length of the path is its page count, so "abc" has 3 pages.
    testing_support::ScriptedImgAdmin admin(
        [](const QString& path) { return static_cast<std::int32_t>(path.size()); });
    admin.failAt(Call::ReadPageCount, 2, QStringLiteral("page count broke"));
    const auto pages = [&] { return imaging::toInt32(admin.get(DispId::PageCount)); };

    admin.put(DispId::ImageFile, QStringLiteral("abc"));
    EXPECT_EQ(pages(), 3);
    EXPECT_EQ(failureOf([&] { pages(); }), "page count broke");
    EXPECT_EQ(pages(), 3);
    // The failed second read is counted too, and reading the page count never loads again.
    EXPECT_EQ(admin.calls(Call::ReadPageCount), 3);
    EXPECT_EQ(admin.calls(Call::Load), 1);
}

TEST(ScriptedImgAdminTest, FailedLoadTakesThePathAndNoPages) {
    // Every path has 5 pages, so the 0 read at the end can come only from the failed second load.
    testing_support::ScriptedImgAdmin admin([](const QString&) { return 5; });
    admin.failAt(Call::Load, 2);

    admin.put(DispId::ImageFile, QStringLiteral("one.tif"));
    // No reason was given to failAt, so its default text is expected.
    EXPECT_EQ(failureOf([&] { admin.put(DispId::ImageFile, QStringLiteral("two.tif")); }),
              "scripted failure");
    EXPECT_EQ(imaging::toText(admin.get(DispId::ImageFile)), QStringLiteral("two.tif"));
    EXPECT_EQ(imaging::toInt32(admin.get(DispId::PageCount)), 0);
}

TEST(ScriptedImgAdminTest, LoadsRealFilesByDefault) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.tif"));
    testing_support::writeTiff(good, 3);
    testing_support::ScriptedImgAdmin admin;

    admin.put(DispId::ImageFile, good);
    EXPECT_EQ(imaging::toInt32(admin.get(DispId::PageCount)), 3);
    // The message of the real component must arrive unchanged, and the 3 pages of the first load
    // must not survive the failed one.
    EXPECT_EQ(failureOf([&] { admin.put(DispId::ImageFile, dir.filePath(QStringLiteral("no"))); }),
              "No such file or directory");
    EXPECT_EQ(imaging::toInt32(admin.get(DispId::PageCount)), 0);
}

}  // namespace
