// The folder chooser with a scripted browser: what it hands the browser, and what a choice, a
// cancel or a failed path call leave in the two captions.
#include "folder/folder_chooser.h"

#include <algorithm>
#include <ostream>
#include <string>

#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include "controls/frame_clock.h"
#include "controls/label.h"
#include "support/qstring_printer.h"
#include "support/scripted_shell.h"
#include "system/file_name.h"

namespace {

// The chooser's buffer: at least 512 characters, and the longest path the platform takes.
constexpr std::size_t kBufferSize = std::max<std::size_t>(512, platform::kMaxPathLength);

// A folder path of exactly length bytes, made of folders of 100 characters or fewer.
QString pathOfLength(std::size_t length) {
    std::string path;
    while (path.size() < length) path += path.size() % 100 == 0 ? '/' : 'd';
    return QString::fromStdString(path);
}

class FolderChooserTest : public ::testing::Test {
protected:
    void choose() { folder::chooseFolder(shell_, &owner_, lblPath_, lblDisplayPath_); }

    QWidget owner_;
    platform::FrameClock clock_;
    platform::Label lblPath_{&owner_, QStringLiteral("lblPath"), {}, clock_};
    platform::Label lblDisplayPath_{&owner_, QStringLiteral("lblDisplayPath"), {}, clock_};
    testing_support::ScriptedShell shell_;
};

TEST_F(FolderChooserTest, HandsTheBrowserItsRecordAndTheBufferSpaces) {
    shell_.answerFolder(QStringLiteral("/srv/scans"));
    choose();

    ASSERT_EQ(shell_.browsed.size(), 1u);
    const platform::BROWSEINFO& info = shell_.browsed[0];
    EXPECT_EQ(info.hwndOwner, &owner_);
    EXPECT_EQ(info.pidlRoot, nullptr) << "the whole name space";
    EXPECT_EQ(info.pszDisplayName, nullptr);
    EXPECT_EQ(info.lpszTitle, QByteArray("Select a folder or shared resource"));
    EXPECT_EQ(info.ulFlags, 1u);
    EXPECT_EQ(info.lpfn, nullptr);
    EXPECT_EQ(info.lParam, 0);
    EXPECT_EQ(info.iImage, 0);

    ASSERT_EQ(shell_.pathBuffers.size(), 1u);
    EXPECT_EQ(shell_.pathBuffers[0], QByteArray(static_cast<qsizetype>(kBufferSize), ' '));
}

struct ChoiceCase {
    std::string name;
    QString chosen;  // as the browser gives it
    QString lblPath;
    QString lblDisplayPath;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class ChoiceTest : public FolderChooserTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceTest, StoresTheFolderAndShowsItAfterOneSpace) {
    shell_.answerFolder(GetParam().chosen);
    choose();
    EXPECT_EQ(lblPath_.caption(), GetParam().lblPath);
    EXPECT_EQ(lblDisplayPath_.caption(), GetParam().lblDisplayPath);
}

const QString kLongest = pathOfLength(kBufferSize - 1);  // its NUL fills the buffer
const QString kTooLong = pathOfLength(kBufferSize);
const QString kNotUtf8 = platform::decodeFileName("/srv/scans/Kunde_M\xFCller");

const ChoiceCase kChoices[] = {
    {"Folder", QStringLiteral("/home/ann/Scans 2024"), QStringLiteral("/home/ann/Scans 2024"),
     QStringLiteral(" /home/ann/Scans 2024")},
    {"Root", QStringLiteral("/"), QStringLiteral("/"), QStringLiteral(" /")},
    // The buffer's filling is spaces, yet a name's own trailing space is kept.
    {"TrailingSpace", QStringLiteral("/srv/scans "), QStringLiteral("/srv/scans "),
     QStringLiteral(" /srv/scans ")},
    // Crosses to the shell and back in the 8-bit encoding.
    {"NotAscii", QStringLiteral("/srv/Überweisungen/Ærø"), QStringLiteral("/srv/Überweisungen/Ærø"),
     QStringLiteral(" /srv/Überweisungen/Ærø")},
    // A name that is not UTF-8 ("M\xFCller" in Latin-1) keeps its bytes through the buffer.
    {"NotUtf8", kNotUtf8, kNotUtf8, QStringLiteral(" ") + kNotUtf8},
    {"LongerThan512", pathOfLength(600), pathOfLength(600),
     QStringLiteral(" ") + pathOfLength(600)},
    {"LongestPath", kLongest, kLongest, QStringLiteral(" ") + kLongest},
    // The path call cannot write it whole, so it fails rather than cut the folder short.
    {"TooLongForTheBuffer", kTooLong, QString(), QString()},
};

INSTANTIATE_TEST_SUITE_P(Choices, ChoiceTest, ::testing::ValuesIn(kChoices),
                         [](const auto& test) { return test.param.name; });

TEST_F(FolderChooserTest, CancelForgetsAnEarlierChoice) {
    shell_.answerFolder(QStringLiteral("/srv/scans"));
    choose();
    shell_.answerCancel();
    choose();
    EXPECT_EQ(lblPath_.caption(), QString());
    EXPECT_EQ(lblDisplayPath_.caption(), QString());
    EXPECT_EQ(shell_.browsed.size(), 2u);
    EXPECT_EQ(shell_.pathBuffers.size(), 1u) << "a cancel has no item to ask the path of";
}

TEST_F(FolderChooserTest, FailedPathCallForgetsAnEarlierChoice) {
    shell_.answerFolder(QStringLiteral("/srv/scans"));
    choose();
    shell_.answerFailingPathCall(QStringLiteral("/srv/other"));
    choose();
    EXPECT_EQ(lblPath_.caption(), QString());
    EXPECT_EQ(lblDisplayPath_.caption(), QString());
}

TEST_F(FolderChooserTest, SameFolderTwiceGivesTheSameCaptions) {
    shell_.answerFolder(QStringLiteral("/srv/scans"));
    choose();
    choose();
    EXPECT_EQ(lblPath_.caption(), QStringLiteral("/srv/scans"));
    EXPECT_EQ(lblDisplayPath_.caption(), QStringLiteral(" /srv/scans")) << "one space, not two";
    ASSERT_EQ(shell_.browsed.size(), 2u);
    EXPECT_EQ(shell_.browsed[1].lpszTitle, shell_.browsed[0].lpszTitle);
    EXPECT_EQ(shell_.pathBuffers[1], shell_.pathBuffers[0]) << "a fresh buffer of spaces";
}

}  // namespace
