// A count run started from the window: what the window does with clicks and keys while a run
// yields, and a close in the middle of a run.
#include "window/form1.h"

#include <functional>
#include <optional>
#include <utility>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "support/qstring_printer.h"
#include "support/scripted_window.h"

namespace {

class Form1RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.show());
        ASSERT_TRUE(window_.chooseFolder(folder_.path()));
    }

    QString path(const char* name) const {
        return folder_.path() + QStringLiteral("/") + QString::fromLatin1(name);
    }

    // An empty file in the folder; with pages, one the component can load.
    void addFile(const char* name, std::optional<int> pages) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (pages) component_.pages[path(name)] = *pages;
    }

    QPushButton* button(const char* name) const {
        return form_.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // What the labels' widgets show, which is what the user sees: files, pages, errors, status
    // line, percentage.
    QStringList drawnCaptions() const {
        QStringList texts;
        for (const char* name :
             {"lblFiles", "lblPages", "lblErrors", "lblDisplayPath", "lblPercent"})
            texts << form_.findChild<QLabel*>(QString::fromLatin1(name))->text();
        return texts;
    }
    int drawnBarWidth() const {
        return form_.findChild<QLabel*>(QStringLiteral("lblProg"))->width();
    }

    // Runs action in the window's event loop, which a run enters at its yield.
    void duringTheNextYield(std::function<void()> action) {
        QTimer::singleShot(0, &form_, std::move(action));
    }

    QTemporaryDir folder_;
    testing_support::ScriptedWindow window_;
    window::Form1& form_ = window_.form();
    testing_support::ScriptedComponent& component_ = window_.component();
    testing_support::RecordingMessageBox& boxes_ = window_.boxes();
};

TEST_F(Form1RunTest, CountAndChooseAreIgnoredDuringARunButTheBarResets) {
    addFile("a.tif", 1);
    addFile("b.tif", std::nullopt);
    addFile("c.tif", 1);
    QSignalSpy countClicks(button("cmdCount"), &QPushButton::clicked);
    struct {
        float bar = -1;
        QString percent, status;
    } afterReset;
    bool clicked = false;
    component_.onLoad = [&](const QString& loaded) {
        if (loaded != path("a.tif") || std::exchange(clicked, true)) return;
        duringTheNextYield([&] {
            EXPECT_TRUE(form_.isCounting());
            QTest::keyClick(form_.windowHandle(), Qt::Key_Return);
            QTest::mouseClick(button("cmdCount"), Qt::LeftButton);
            QTest::mouseClick(button("cmdBrowse"), Qt::LeftButton);
            QTest::mouseClick(form_.findChild<QLabel*>(QStringLiteral("lblProg")), Qt::LeftButton,
                              {}, QPoint(0, 5));
            afterReset = {form_.lblProg().width(), form_.lblPercent().caption(),
                          form_.lblDisplayPath().caption()};
        });
    };
    window_.count();

    EXPECT_EQ(countClicks.count(), 3) << "Enter and the click reached Count 'em!";
    EXPECT_EQ(component_.loads.size(), 3u) << "one run, each file once";
    EXPECT_EQ(window_.shell().browsed.size(), 1u) << "only the choice before the run";
    ASSERT_EQ(boxes_.shown.size(), 1u) << "one closing report";
    EXPECT_EQ(boxes_.shown[0].prompt,
              QStringLiteral("1 Errors written to ") + window_.errorLogPath());
    EXPECT_EQ(afterReset.bar, 1.0f);
    EXPECT_EQ(afterReset.percent, QString());
    EXPECT_EQ(afterReset.status, QStringLiteral("Done"));
    // The next file drew the progress again.
    EXPECT_EQ(form_.lblProg().width(), 2415.0f);
    EXPECT_EQ(form_.lblPercent().caption(), QStringLiteral("100%"));
    EXPECT_EQ(form_.lblDisplayPath().caption(),
              QStringLiteral(" Done counting in ") + folder_.path());
    EXPECT_FALSE(form_.isCounting());
}

// The window draws its latest state before a box takes the user's attention and when a run
// ends, without waiting for the next frame.
TEST_F(Form1RunTest, WidgetsShowTheLatestStateWhileABoxIsUpAndAfterTheRun) {
    addFile("a.tif", 2);
    addFile("b.tif", std::nullopt);
    const QString done = QStringLiteral(" Done counting in ") + folder_.path();
    std::optional<QStringList> whileTheBoxIsUp;
    int barWhileTheBoxIsUp = 0;
    boxes_.onShow = [&] {
        whileTheBoxIsUp = drawnCaptions();
        barWhileTheBoxIsUp = drawnBarWidth();
    };
    window_.count();

    ASSERT_EQ(boxes_.shown.size(), 1u) << "the error report";
    EXPECT_EQ(whileTheBoxIsUp, (QStringList{" Files: 2", " Pages: 2", " Errors: 1", done, "100%"}));
    EXPECT_EQ(barWhileTheBoxIsUp, 161);

    // A run without a box: the closing status line is drawn all the same.
    component_.pages[path("b.tif")] = 3;
    window_.count();

    EXPECT_EQ(boxes_.shown.size(), 1u) << "no second report";
    EXPECT_EQ(drawnCaptions(), (QStringList{" Files: 2", " Pages: 5", " Errors: 0", done, "100%"}));
    EXPECT_EQ(drawnBarWidth(), 161);
}

TEST_F(Form1RunTest, ClosingTheWindowEndsTheRunAndTheProgram) {
    addFile("a.tif", std::nullopt);
    addFile("b.tif", 1);
    addFile("c.tif", 1);
    component_.onLoad = [&](const QString& loaded) {
        if (loaded == path("b.tif")) duringTheNextYield([&] { form_.close(); });
    };
    // As the program runs: the click comes from the event loop, which ends with the window.
    QTimer::singleShot(0, &form_, [&] { window_.count(); });
    QTimer giveUp;  // bounds the wait should the run not end
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, qApp, &QApplication::quit);
    giveUp.start(10000);
    QApplication::exec();

    EXPECT_TRUE(giveUp.isActive()) << "the event loop ended with the window";
    EXPECT_FALSE(form_.isVisible());
    EXPECT_FALSE(form_.isCounting());
    EXPECT_EQ(component_.loads, (std::vector{path("a.tif"), path("b.tif")}));
    EXPECT_TRUE(boxes_.shown.empty()) << "no report, although a file failed";
    EXPECT_EQ(form_.lblDisplayPath().caption(),
              QStringLiteral(" Counting pages in: ") + path("b.tif"));
}

}  // namespace
