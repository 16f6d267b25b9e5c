// The window and orvinta-count on the same folder: the same Files, Pages and Errors, a page's
// thumbnail counted by neither as a page, a page of 0 x 0 pixels an error to both.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qstring_printer.h"
#include "support/scripted_window.h"
#include "support/tiff_writer.h"
#include "system/file_name.h"

namespace {

// The number at the end of a counter's caption, such as " Files: 12".
QString shownNumber(const platform::Label& label) {
    // The number is whatever follows the last space, 12 in the example. A caption without a space
    // would come back whole, since lastIndexOf then gives -1.
    const QString caption = label.caption();
    return caption.mid(caption.lastIndexOf(QLatin1Char(' ')) + 1);
}

TEST(SameAsWindowTest, TheWindowAndTheProgramCountAFolderAlike) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto path = [&](const char* bytes) {
        return folder.filePath(platform::decodeFileName(bytes));
    };
    testing_support::writeTiff(path("a.tif"), 3);
    testing_support::writeTiff(path("B.TIFF"), 2, {.bigEndian = true});
    testing_support::writeTiff(path("big.tif"), 4, {.bigTiff = true});
    testing_support::writeTiff(path("caf\xE9.tif"), 1);
    testing_support::writeTiff(path("thumbnails.tif"), 2, {.thumbnails = true});
    testing_support::writeTiff(path("cut.tif"), 5);
    testing_support::truncateFile(path("cut.tif"), 200);
    // A directory of no pixels is no page: an error to both.
    testing_support::writeTiff(path("zero.tif"), 1);
    testing_support::setFieldValue(path("zero.tif"), 0, 256, 0, 0);
    testing_support::setFieldValue(path("zero.tif"), 0, 257, 0, 0);
    testing_support::writeBytes(path("text.tif"), "not a TIFF file\n");
    testing_support::writeBytes(path("empty.tif"), {});
    // Not counted by either: hidden, another extension, a folder, a FIFO.
    testing_support::writeTiff(path(".hidden.tif"), 1);
    testing_support::writeTiff(path("a.tif~"), 1);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub.tif")));
    ASSERT_EQ(mkfifo(platform::encodeFileName(path("pipe.tif")).constData(), 0600), 0);

    testing_support::ScriptedWindow window(testing_support::ScriptedWindow::Component::Real);
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(window.chooseFolder(folder.path()));
    window.count();
    const window::Form1& form = window.form();
    const QString shown = shownNumber(form.lblFiles()) + QLatin1Char(',') +
                          shownNumber(form.lblPages()) + QLatin1Char(',') +
                          shownNumber(form.lblErrors());
    EXPECT_EQ(shown, QStringLiteral("9,12,4"));

    QProcess program;
    program.start(QStringLiteral(ORVINTA_COUNT),
                  {QStringLiteral("--format=csv"), QStringLiteral("-q"), folder.path()});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1);
    const QString report = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_EQ(report,
              QStringLiteral("folder,files,pages,errors,other_images,error,folder_bytes\r\n") +
                  folder.path() + QLatin1Char(',') + shown + QStringLiteral(",2,,\r\n"));
}

}  // namespace
