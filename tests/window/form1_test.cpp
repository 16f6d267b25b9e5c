// The main window as a user meets it: what it shows at start, the keyboard, the bar's reset.
#include "window/form1.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "support/qstring_printer.h"
#include "support/scripted_window.h"
#include "system/file_name.h"

namespace {

// Drives the main window the way a user or the window system would, with key presses, clicks and
// drag events, and then compares both the window's own state and what its widgets draw. The two
// are separate: the accessors such as lblProg() measure in twips and change at once, while the
// QLabel and QPushButton children hold pixels and catch up at a redraw, so tests that read a
// widget after a change call flushDisplay() first. Tests that need a visible or focused window
// begin with showAndActivate(). The drop tests build on the same fixture and add real folders on
// disk.
class Form1Test : public ::testing::Test {
protected:
    // ASSERT_TRUE leaves only this helper when it fails, so the calling test carries on with a
    // window that is not shown and may report further failures.
    void showAndActivate() { ASSERT_TRUE(window_.show()); }

    // Finds a control at any depth by its object name. It has to return a value, so it can only
    // use EXPECT, not ASSERT: a missing control is reported and null comes back. A test that
    // dereferences the result in a loop over names checks it with ASSERT_NE first, so that one
    // missing control does not crash the run.
    template <typename Widget>
    Widget* child(const char* name) const {
        auto* widget = form_.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Presses a key where a user would: at the window, so that focus decides who gets it.
    void press(Qt::Key key) { QTest::keyClick(form_.windowHandle(), key); }

    // The browser cancels unless told otherwise: no real dialog can block a test.
    testing_support::ScriptedWindow window_;
    // Must stay declared after window_, which owns the form: members are initialised in the order
    // of their declaration.
    window::Form1& form_ = window_.form();
};

// Every control in its container, at its place, with its size and start-up caption, in pixels
// (15 twips each).
struct Placement {
    // The object name, which is also what child() searches for.
    const char* name;
    // The object name of the direct parent widget, not of some ancestor further up.
    const char* container;
    // Relative to the container, as QWidget::geometry() gives it. lblFiles at 16, 48 inside
    // MyFrame at 8, 8 is therefore at 24, 56 in the window.
    QRect pixels;
    const char* caption;  // null: the control has none to check
};

// Some neighbours overlap by one pixel on purpose of the layout: lblDisplayPath spans 0 to 288 and
// lblPercent starts at 288, then lblPercent ends at 320, where PBox starts. A change to one width
// shifts how these borders meet.
constexpr Placement kPlacements[] = {
    {"PBox", "Form1", {320, 224, 161, 17}, nullptr},
    {"lblProg", "PBoxClient", {0, 0, 1, 17}, ""},
    {"Frame1", "Form1", {336, 8, 137, 129}, ""},
    {"Label1", "Frame1", {8, 16, 121, 105}, nullptr},
    {"cmdBrowse", "Form1", {216, 24, 105, 33}, "Choose a folder..."},
    {"MyFrame", "Form1", {8, 8, 193, 105}, ""},
    {"lblErrors", "MyFrame", {16, 72, 161, 17}, " Errors:"},
    {"lblFiles", "MyFrame", {16, 48, 161, 17}, " Files:"},
    {"lblPages", "MyFrame", {16, 24, 161, 17}, " Pages:"},
    {"cmdCount", "Form1", {216, 152, 105, 33}, "Count 'em!"},
    {"lblPercent", "Form1", {288, 224, 33, 17}, ""},
    {"lblPath", "Form1", {224, 16, 89, 17}, ""},
    {"Kelvaro", "Form1", {64, 144, 87, 52}, nullptr},
    {"lblDisplayPath", "Form1", {0, 224, 289, 17}, ""},
};

// Reads the text from the widget itself, so it shows what is drawn and not what the form has
// stored. A widget of another class gives a null string, which compares equal to an empty caption.
QString captionOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<const QPushButton*>(widget)) return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(widget)) return box->title();
    return QString();
}

TEST_F(Form1Test, StartsWithEveryControlInPlaceAndItsCaption) {
    showAndActivate();
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("Vantrel      Kelvaro Software & Services"));
    EXPECT_EQ(form_.size(), QSize(482, 241));  // 7230 x 3615 twips
    EXPECT_EQ(form_.minimumSize(), form_.maximumSize()) << "the layout never changes";
    EXPECT_FALSE(form_.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form_.windowIcon().isNull());

    // Checks parent and geometry together, since the geometry only has meaning within the right
    // container.
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        auto* widget = child<QWidget>(p.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(p.container));
        EXPECT_EQ(widget->geometry(), p.pixels);
        if (p.caption) {
            EXPECT_EQ(captionOf(widget), QString::fromLatin1(p.caption));
        }
    }
    // 15 twips are the one pixel that the table expects for lblProg.
    EXPECT_EQ(form_.lblProg().width(), 15.0f);
    // isVisible() is also false for each child of a window that is not shown, so this check needs
    // the one after it, which proves that the window is up.
    EXPECT_FALSE(child<QWidget>("lblPath")->isVisible()) << "the chosen folder is not shown";
    EXPECT_TRUE(child<QWidget>("lblDisplayPath")->isVisible());
    EXPECT_EQ(child<QLabel>("Label1")->text(),
              QStringLiteral("Choose a folder that contains the tiff files you wish to count, then "
                             "click Count 'em! The results and any errors with be displayed to "
                             "your right."));
    EXPECT_TRUE(child<QLabel>("Label1")->wordWrap());
}

TEST_F(Form1Test, UsesTheFontsOfTheLayoutAndTheyFit) {
    // The sizes are in points, and each is exact in binary, so they compare without rounding
    // trouble.
    struct Font {
        const char* control;
        double points;
    };
    const Font fonts[] = {{"Form1", 8.25},    {"lblDisplayPath", 8.25}, {"lblPercent", 8.25},
                          {"Label1", 9},      {"cmdCount", 9},          {"cmdBrowse", 9.75},
                          {"lblPages", 9.75}, {"lblFiles", 9.75},       {"lblErrors", 9.75}};
    for (const Font& f : fonts) {
        SCOPED_TRACE(f.control);
        // findChild searches only below the form and would not find the form itself, so that entry
        // is handled apart.
        const QWidget* widget = QString::fromLatin1(f.control) == QStringLiteral("Form1")
                                    ? &form_
                                    : child<QWidget>(f.control);
        ASSERT_NE(widget, nullptr);
        // family() gives the name that was asked for, even when the system substitutes another
        // font. The measurements after the loop are what test the font really used.
        EXPECT_EQ(widget->font().family(), QStringLiteral("Times New Roman"));
        EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), f.points);
        EXPECT_TRUE(widget->font().bold());
    }
    // The stand-in for Times New Roman must be metric-compatible, or the texts clip.
    auto* label1 = child<QLabel>("Label1");
    // Wrapped at its width of 121 pixels, the text may need no more than the 105 pixels of height
    // that the label has.
    EXPECT_LE(label1->heightForWidth(label1->width()), label1->height());
    auto* browse = child<QPushButton>("cmdBrowse");
    // Leaves 8 pixels for the button's edges: the caption must fit in 105 - 8 = 97 pixels.
    EXPECT_LE(browse->fontMetrics().horizontalAdvance(browse->text()), browse->width() - 8);
}

TEST_F(Form1Test, BorderedLabelsHaveOneDarkLineOnEverySide) {
    showAndActivate();
    for (const char* name : {"lblPages", "lblFiles", "lblErrors", "lblPercent", "lblDisplayPath"}) {
        SCOPED_TRACE(name);
        auto* label = child<QLabel>(name);
        ASSERT_NE(label, nullptr);
        // The edges are taken from the grabbed image and not from the label, because the image is
        // larger than the label's logical size on a scaled display.
        const QImage pixels = label->grab().toImage();
        const QRgb dark = label->palette().color(QPalette::Dark).rgb();
        const int right = pixels.width() - 1;
        const int bottom = pixels.height() - 1;
        const int midX = pixels.width() / 2;
        const int midY = pixels.height() / 2;
        EXPECT_EQ(pixels.pixel(midX, 0), dark) << "top";
        EXPECT_EQ(pixels.pixel(0, midY), dark) << "left";
        EXPECT_EQ(pixels.pixel(midX, bottom), dark) << "bottom, not a light edge";
        EXPECT_EQ(pixels.pixel(right, midY), dark) << "right, not a light edge";
        // One pixel in from the top right corner: a second line along the top or the right side
        // would cross it.
        EXPECT_NE(pixels.pixel(right - 1, 1), dark) << "one line only";
    }
}

TEST_F(Form1Test, AScreenReaderMeetsTheCountsInReadingOrderTheBarAsProgressAndThePicture) {
    // Direct children come back in the order in which the parent holds them, which need not be
    // their order on screen. The expected order runs from top to bottom: lblPages at 24, lblFiles
    // at 48, lblErrors at 72.
    QStringList counts;
    for (const QLabel* label :
         child<QWidget>("MyFrame")->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        counts << label->objectName();
    EXPECT_EQ(counts, (QStringList{QStringLiteral("lblPages"), QStringLiteral("lblFiles"),
                                   QStringLiteral("lblErrors")}));

    QAccessibleInterface* picture =
        QAccessible::queryAccessibleInterface(child<QWidget>("Kelvaro"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("Kelvaro Software & Services"));

    showAndActivate();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(child<QWidget>("lblProg"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Progress"));
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 100);
    // 1 of 161 is 0.62 percent, which has to come out as 1 and not be cut to 0.
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 1) << "1 pixel of 161";
    // The bar is one pixel wide at this point, so x = 0 is the only column where a click hits it.
    QTest::mouseClick(child<QLabel>("lblProg"), Qt::LeftButton, {}, QPoint(0, 5));
    form_.flushDisplay();
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 0) << "after the reset";
}

TEST_F(Form1Test, BarIsOneBluePixelAtStart) {
    showAndActivate();
    const QImage pixels = child<QWidget>("PBox")->grab().toImage();
    // The bar starts at the left of the client area, inside the 2-pixel border.
    EXPECT_EQ(pixels.pixelColor(2, 8), QColor(0, 0, 255));
    EXPECT_NE(pixels.pixelColor(3, 8), QColor(0, 0, 255));
}

// Compares two grabs of the same window, so the texts are set before the first one and stay
// unchanged. Only the way the background is filled differs between them, and any difference in
// pixels comes from that.
TEST_F(Form1Test, PercentAndStatusPaintTheWindowsBackgroundThemselves) {
    showAndActivate();
    auto* percent = child<QLabel>("lblPercent");
    auto* status = child<QLabel>("lblDisplayPath");
    percent->setText(QStringLiteral("66%"));
    status->setText(QStringLiteral(" Counting pages in: /scans/0001.tif"));
    EXPECT_TRUE(percent->autoFillBackground());
    EXPECT_TRUE(status->autoFillBackground());
    // Has to be taken before the loop turns the labels' own fill off.
    const QImage opaque = form_.grab().toImage();

    // Painted as they would be over the window's own background: the same pixels.
    for (QLabel* label : {percent, status}) label->setAutoFillBackground(false);
    EXPECT_EQ(form_.grab().toImage(), opaque);
}

TEST_F(Form1Test, EnterPressesCountUnlessChooseHasTheFocus) {
    showAndActivate();
    // The spies count clicks on the buttons, whatever the window then does with them, so the test
    // needs no chosen folder.
    QSignalSpy counted(child<QPushButton>("cmdCount"), &QPushButton::clicked);
    QSignalSpy chosen(child<QPushButton>("cmdBrowse"), &QPushButton::clicked);

    press(Qt::Key_Return);  // right after start-up
    EXPECT_EQ(counted.count(), 1);
    press(Qt::Key_Enter);  // the keypad's Enter too
    EXPECT_EQ(counted.count(), 2);

    child<QPushButton>("cmdBrowse")->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 1);
    // The click went through to the folder dialog, which the scripted shell stands in for and
    // cancels.
    EXPECT_EQ(window_.shell().browsed.size(), 1u);
    // Still 2: Enter on the focused button must not reach cmdCount as well.
    EXPECT_EQ(counted.count(), 2);

    press(Qt::Key_Tab);  // tab order: Choose, then Count
    EXPECT_TRUE(child<QPushButton>("cmdCount")->hasFocus());
}

TEST_F(Form1Test, EscapeDoesNotCloseTheWindow) {
    showAndActivate();
    // Escape rejects and hides a plain QDialog, so the window must keep that default from taking
    // effect.
    press(Qt::Key_Escape);
    EXPECT_TRUE(form_.isVisible());
    EXPECT_EQ(form_.result(), 0);
}

TEST_F(Form1Test, ClickOnTheBarResetsTheProgressDisplayOnly) {
    showAndActivate();
    auto* bar = child<QLabel>("lblProg");
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(0, 5));
    form_.flushDisplay();

    // The reset leaves 1 twip, a fifteenth of a pixel, so the widget's width becomes 0 and no blue
    // is left.
    EXPECT_EQ(form_.lblProg().width(), 1.0f) << "narrower than the 15 twips it starts with";
    EXPECT_EQ(bar->width(), 0);
    EXPECT_EQ(form_.lblPercent().caption(), QString());
    EXPECT_EQ(form_.lblDisplayPath().caption(), QStringLiteral("Done"));
    EXPECT_EQ(child<QLabel>("lblDisplayPath")->text(), QStringLiteral("Done"));
    // The counts keep their start-up captions: the reset touches the bar, the percentage and the
    // status line only.
    EXPECT_EQ(form_.lblPages().caption(), QStringLiteral(" Pages:"));
    EXPECT_EQ(form_.lblFiles().caption(), QStringLiteral(" Files:"));
    EXPECT_EQ(form_.lblErrors().caption(), QStringLiteral(" Errors:"));
    EXPECT_EQ(form_.lblPath().caption(), QString());
    EXPECT_TRUE(window_.boxes().shown.empty());
}

TEST_F(Form1Test, ClickBesideTheBarDoesNothing) {
    showAndActivate();
    // x = 60 lies well to the right of the one-pixel bar, so the click lands on the container.
    QTest::mouseClick(child<QWidget>("PBoxClient"), Qt::LeftButton, {}, QPoint(60, 5));
    form_.flushDisplay();
    EXPECT_EQ(form_.lblProg().width(), 15.0f);
    EXPECT_EQ(form_.lblDisplayPath().caption(), QString());
}

// A drag from a file manager, as the window system hands it over: it enters over the counts,
// moves, and is dropped. Returns whether the window took the drop, and how.
struct DropResult {
    // True only if both the enter and the move event were accepted.
    bool enterAccepted;
    bool dropAccepted;
    Qt::DropAction action;
};

// Sends the events to the QWindow, so that Qt itself finds the widget under the pointer, as in a
// real drag. The drop is sent even after a refused enter, which makes dropAccepted a check of its
// own. All three actions are offered by default, so the result shows which one the window picks.
DropResult dragAndDrop(QWindow* window, const QByteArray& uriList,
                       Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    // Has to outlive all three events, which only point to it. sendEvent returns after the event
    // is handled, so a local is enough.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    const QPoint at(60, 60);  // over lblFiles, which takes no drops of its own
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at + QPoint(1, 1), offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(at + QPoint(1, 1), offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &drop);
    return {enter.isAccepted() && move.isAccepted(), drop.isAccepted(), drop.dropAction()};
}

// Keeps paths as raw bytes and turns them into text only where the window is asked or compared,
// because one of the folders has a name that is not valid UTF-8.
class FolderDropTest : public Form1Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        // The space in the name makes the percent-encoding matter: it must travel as %20 and come
        // back as a space.
        folderBytes_ = platform::encodeFileName(root_.path()) + "/Scans 2026-11";
        ASSERT_EQ(::mkdir(folderBytes_.constData(), 0755), 0);
        // A name that is not UTF-8: "Kunde_M\xFCller" in Latin-1.
        notUtf8_ = platform::encodeFileName(root_.path()) + "/Kunde_M\xFCller";
        ASSERT_EQ(::mkdir(notUtf8_.constData(), 0755), 0);
        showAndActivate();
    }
    // QTemporaryDir cannot remove a name that is not UTF-8.
    void TearDown() override { ::rmdir(notUtf8_.constData()); }

    QString text(const QByteArray& bytes) const { return platform::decodeFileName(bytes.data()); }
    // Slashes are left as they are, and other reserved bytes are encoded one by one, so
    // "/Kunde_M\xFCller" ends up with %FC, whatever its text encoding.
    QByteArray uri(const QByteArray& path) const { return "file://" + path.toPercentEncoding("/"); }

    QTemporaryDir root_;
    QByteArray folderBytes_;
    QByteArray notUtf8_;
};

TEST_F(FolderDropTest, OneLocalFolderIsChosenAsTheChooserChoosesIt) {
    const QString folder = text(folderBytes_);
    struct Case {
        const char* name;
        QByteArray uriList;
    };
    const Case cases[] = {
        {"file:///path", uri(folderBytes_) + "\r\n"},
        {"trailing slash", uri(folderBytes_) + "/\r\n"},
        {"localhost and a comment",
         "# from a file manager\r\nfile://localhost" + folderBytes_.toPercentEncoding("/") + "\n"},
        {"file:/path", "file:" + folderBytes_.toPercentEncoding("/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Choosing and cancelling empties the path, so a case cannot pass on the folder that the
        // case before it left behind.
        window_.shell().answerCancel();
        QTest::mouseClick(form_.cmdBrowse().button(), Qt::LeftButton);  // forgets the last
        ASSERT_EQ(form_.lblPath().caption(), QString());
        const DropResult result = dragAndDrop(form_.windowHandle(), c.uriList);
        EXPECT_TRUE(result.enterAccepted);
        EXPECT_TRUE(result.dropAccepted);
        EXPECT_EQ(result.action, Qt::LinkAction) << "never a move: the folder stays where it is";
        // The same text is expected for each spelling, so the trailing slash of the second case
        // has to be dropped.
        EXPECT_EQ(form_.lblPath().caption(), folder);
        EXPECT_EQ(form_.lblDisplayPath().caption(), QStringLiteral(" ") + folder);
    }
    // Offered only as a copy, it is taken as one; offered only as a move, it is refused.
    EXPECT_TRUE(dragAndDrop(form_.windowHandle(), uri(folderBytes_), Qt::CopyAction).dropAccepted);
    EXPECT_FALSE(dragAndDrop(form_.windowHandle(), uri(folderBytes_), Qt::MoveAction).dropAccepted);
}

TEST_F(FolderDropTest, AFolderWhoseNameIsNotUtf8KeepsItsBytes) {
    EXPECT_TRUE(dragAndDrop(form_.windowHandle(), uri(notUtf8_)).dropAccepted);
    // Compared as bytes: the name must survive decoding to text and encoding back, or the folder
    // could not be opened later.
    EXPECT_EQ(platform::encodeFileName(form_.lblPath().caption()), notUtf8_);
}

TEST_F(FolderDropTest, AnythingElseIsRefusedAndChangesNothing) {
    const QByteArray file = folderBytes_ + "/a.tif";
    // Creates an empty file; the temporary QFile closes it at once.
    ASSERT_TRUE(QFile(text(file)).open(QIODevice::WriteOnly));
    const QByteArray cases[] = {
        uri(folderBytes_) + "\r\n" + uri(notUtf8_) + "\r\n",  // two folders
        uri(file),                                            // a file
        uri(folderBytes_ + "/missing"),
        "file://elsewhere.example" + folderBytes_.toPercentEncoding("/"),  // another machine
        "sftp://localhost" + folderBytes_.toPercentEncoding("/"),
        uri(folderBytes_) + "?query",
        "",
        "# only a comment\r\n",
    };
    // Starts from a path that none of the cases names, so a wrongly accepted drop would show as a
    // change.
    ASSERT_TRUE(window_.chooseFolder(QStringLiteral("/srv/scans")));
    for (const QByteArray& uriList : cases) {
        SCOPED_TRACE(uriList.toStdString());
        const DropResult result = dragAndDrop(form_.windowHandle(), uriList);
        EXPECT_FALSE(result.enterAccepted) << "the cursor shows the drop is refused";
        EXPECT_FALSE(result.dropAccepted);
        EXPECT_EQ(form_.lblPath().caption(), QStringLiteral("/srv/scans"));
    }
    // Not a URI list at all: a dragged text.
    QMimeData textOnly;
    // The text is the path of a real folder, so the refusal can only be due to the missing URI
    // list.
    textOnly.setText(text(folderBytes_));
    QDragEnterEvent enter(QPoint(60, 60), Qt::CopyAction, &textOnly, Qt::LeftButton, {});
    QCoreApplication::sendEvent(form_.windowHandle(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// Drops from inside the component's load, when the run is certain to be under way. The dropped
// folder is one that is accepted when no run is active, so the refusal comes from the run.
TEST_F(FolderDropTest, IsRefusedWhileACountRunIsUnderWay) {
    ASSERT_TRUE(QFile(text(folderBytes_ + "/a.tif")).open(QIODevice::WriteOnly));
    ASSERT_TRUE(window_.chooseFolder(text(folderBytes_)));
    const QString file = text(folderBytes_ + "/a.tif");
    window_.component().pages[file] = 1;
    // Stays empty if no file is loaded, which the ASSERT after the run catches before the result
    // is read.
    std::optional<DropResult> during;
    window_.component().onLoad = [&](const QString&) {
        during = dragAndDrop(form_.windowHandle(), uri(notUtf8_));
    };
    window_.count();
    ASSERT_TRUE(during.has_value());
    EXPECT_FALSE(during->enterAccepted);
    EXPECT_FALSE(during->dropAccepted);
    EXPECT_EQ(form_.lblPath().caption(), text(folderBytes_));
}

TEST_F(Form1Test, StatusLineCutShortHasTheWholeTextAsItsTipAndDescription) {
    showAndActivate();
    auto* status = child<QLabel>("lblDisplayPath");
    const QString longFolder =
        QStringLiteral("/srv/scans/2026/Kunden/Kunde_Mueller_GmbH_und_Co_KG/Rechnungen/November");
    form_.chooseFolder(longFolder);
    form_.flushDisplay();
    EXPECT_EQ(status->text(), QStringLiteral(" ") + longFolder) << "the caption stays whole";
    // Makes sure that the path really is too wide for the label with the font in use; otherwise
    // the tip would not be expected.
    EXPECT_GT(status->fontMetrics().horizontalAdvance(status->text()), status->width());
    EXPECT_EQ(status->toolTip(), QStringLiteral(" ") + longFolder);
    EXPECT_EQ(status->accessibleDescription(), QStringLiteral(" ") + longFolder);

    // A path that fits has to take the old tip away again and put the general description back, or
    // the long path would linger.
    form_.chooseFolder(QStringLiteral("/srv/scans"));
    form_.flushDisplay();
    EXPECT_EQ(status->toolTip(), QString());
    EXPECT_EQ(status->accessibleDescription(), QStringLiteral("Status"));
}

}  // namespace
