#include "window/form1.h"

#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>

#include "controls/do_events.h"
#include "controls/folder_drop.h"
#include "controls/message_box.h"
#include "controls/progress_accessible.h"
#include "controls/qt_shell.h"
#include "controls/screen_placement.h"
#include "controls/twips.h"
#include "folder/folder_chooser.h"
#include "run/count_run.h"
#include "system/application_info.h"
#include "window/control_table.h"
#include "window/count_ahead_component.h"

namespace window {
namespace {

using namespace layout;
using platform::twipsToPixels;

QFont timesNewRoman(double pointSize) {
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}

// Fills in the real component, boxes, shell and program wherever a seam was left empty.
Form1Seams withDefaults(Form1Seams seams, QWidget* owner, CountAheadComponent*& countAhead) {
    if (!seams.imgAdmin) {
        auto component = std::make_unique<CountAheadComponent>(std::move(seams.counting));
        countAhead = component.get();
        seams.imgAdmin = std::move(component);
    }
    if (!seams.application) seams.application = std::make_unique<platform::RunningApplication>();
    if (!seams.messageBox)
        seams.messageBox =
            std::make_unique<platform::QtMessageBox>(owner, seams.application->title());
    if (!seams.shell) seams.shell = std::make_unique<platform::QtShell>();
    return seams;
}

// Draws the window's latest state before a box takes the user's attention.
class DisplayFirstMessageBox : public platform::MessageBox {
public:
    DisplayFirstMessageBox(platform::MessageBox& box, platform::FrameClock& clock)
        : box_(box), clock_(clock) {}

    void show(const QString& prompt, const std::optional<QString>& title) override {
        clock_.flush();
        box_.show(prompt, title);
    }

private:
    platform::MessageBox& box_;
    platform::FrameClock& clock_;
};

}  // namespace

Form1::Form1(Form1Seams seams)
    : seams_(withDefaults(std::move(seams), this, countAhead_)),
      pBox_(this, QStringLiteral("PBox"), kPBox, clock_),
      lblProg_(pBox_.clientArea(), QStringLiteral("lblProg"), kLblProg, clock_),
      frame1_(this, QStringLiteral("Frame1"), kFrame1, clock_),
      label1_(frame1_.clientArea(), QStringLiteral("Label1"), kLabel1, clock_,
              QString::fromLatin1(kLabel1Caption)),
      cmdBrowse_(this, QStringLiteral("cmdBrowse"), kCmdBrowse, clock_,
                 QString::fromLatin1(kCmdBrowseCaption)),
      myFrame_(this, QStringLiteral("MyFrame"), kMyFrame, clock_),
      lblPages_(myFrame_.clientArea(), QStringLiteral("lblPages"), kLblPages, clock_,
                QString::fromLatin1(kLblPagesCaption)),
      lblFiles_(myFrame_.clientArea(), QStringLiteral("lblFiles"), kLblFiles, clock_,
                QString::fromLatin1(kLblFilesCaption)),
      lblErrors_(myFrame_.clientArea(), QStringLiteral("lblErrors"), kLblErrors, clock_,
                 QString::fromLatin1(kLblErrorsCaption)),
      cmdCount_(this, QStringLiteral("cmdCount"), kCmdCount, clock_,
                QString::fromLatin1(kCmdCountCaption)),
      lblPercent_(this, QStringLiteral("lblPercent"), kLblPercent, clock_),
      lblPath_(this, QStringLiteral("lblPath"), kLblPath, clock_),
      kelvaro_(this, QStringLiteral("Kelvaro"), kKelvaro, clock_,
               QPixmap(QStringLiteral(":/images/kelvaro.png"))),
      lblDisplayPath_(this, QStringLiteral("lblDisplayPath"), kLblDisplayPath, clock_) {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(kCaption));
    QIcon icon(QStringLiteral(":/images/orvinta-32.png"));
    icon.addFile(QStringLiteral(":/images/orvinta-16.png"));
    setWindowIcon(icon);
    setFont(timesNewRoman(kWindowPointSize));
    setFixedSize(twipsToPixels(kClientWidth), twipsToPixels(kClientHeight));
    placeOnScreen();

    const QFont font9 = timesNewRoman(9);
    const QFont font975 = timesNewRoman(9.75);
    label1_.setFont(font9);
    label1_.setWordWrap(true);
    cmdBrowse_.setFont(font975);
    cmdCount_.setFont(font9);
    for (platform::Label* count : {&lblPages_, &lblFiles_, &lblErrors_}) {
        count->setFont(font975);
        count->setBorder(true);
    }
    lblPercent_.setBorder(true);
    lblDisplayPath_.setBorder(true);
    // The two captions that change at almost every frame of a run.
    lblPercent_.setOpaque();
    lblDisplayPath_.setOpaque();
    lblProg_.setBackColor(QColor(0, 0, 255));
    lblPath_.setVisible(false);

    // Texts for screen readers and other tools; a label's accessible name stays its caption.
    // Like every caption and box text, they are fixed literals rather than tr(): the program
    // speaks United States English only, as its version information says, and has no
    // translations to look them up in.
    lblPages_.setAccessibleDescription(QStringLiteral("Pages counted"));
    lblFiles_.setAccessibleDescription(QStringLiteral("Files counted"));
    lblErrors_.setAccessibleDescription(QStringLiteral("Files that could not be read"));
    lblDisplayPath_.showWholeCaptionWhenCut(QStringLiteral("Status"));
    lblPercent_.setAccessibleDescription(QStringLiteral("Percent done"));
    lblProg_.setAccessibleDescription(QStringLiteral("Progress"));
    platform::presentAsProgressIndicator(lblProg_.widget(), pBox_.widget(),
                                         QStringLiteral("Progress"));
    lblPath_.setAccessibleDescription(QStringLiteral("Chosen folder"));
    kelvaro_.setAccessibleName(QStringLiteral("Kelvaro Software & Services"));

    // Only the two buttons take the focus; "Count 'em!" has it at start, so Enter counts.
    setTabOrder(cmdBrowse_.button(), cmdCount_.button());
    cmdCount_.setDefault(true);
    cmdCount_.button()->setFocus();

    connect(cmdBrowse_.button(), &QPushButton::clicked, this, &Form1::cmdBrowseClick);
    connect(cmdCount_.button(), &QPushButton::clicked, this, &Form1::cmdCountClick);
    connect(lblProg_.label(), &platform::LabelWidget::clicked, this, &Form1::lblProgClick);
    new platform::FolderDrop(
        this, [this] { return !counting_; },
        [this](const QString& folder) { chooseFolder(folder); });
}

Form1::~Form1() = default;

void Form1::placeOnScreen() {
    const QRect wanted(QPoint(twipsToPixels(kScreenLeft), twipsToPixels(kScreenTop)),
                       frameGeometry().size());
    const QScreen* onScreen = QGuiApplication::screenAt(wanted.topLeft());
    if (!onScreen) onScreen = QGuiApplication::primaryScreen();
    move(onScreen ? platform::placeWithin(wanted, onScreen->availableGeometry())
                  : wanted.topLeft());
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // Escape would reject the dialog and so close the program; the window has no Cancel.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    closing_ = true;  // a run under way ends at its next yield
    QDialog::closeEvent(event);
}

void Form1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a shown window knows the size of its frame, which must fit on the screen too.
    if (!shown_) placeOnScreen();
    shown_ = true;
}

void Form1::cmdBrowseClick() {
    if (counting_) return;  // the folder of a run under way stays as it is
    folder::chooseFolder(*seams_.shell, this, lblPath_, lblDisplayPath_);
}

void Form1::chooseFolder(const QString& folder) {
    if (counting_) return;
    folder::storeChosenFolder(folder, lblPath_, lblDisplayPath_);
}

void Form1::cmdCountClick() {
    if (counting_) return;  // a run under way is not interrupted by a second one
    counting_ = true;
    const auto done = qScopeGuard([this] {
        if (countAhead_) countAhead_->stop();  // before anything else: no worker outlives the run
        counting_ = false;
        clock_.flush();
    });
    DisplayFirstMessageBox messageBox(*seams_.messageBox, clock_);
    run::countRun(
        {lblPath_, lblDisplayPath_, lblFiles_, lblPages_, lblErrors_, lblPercent_, lblProg_, pBox_},
        {*seams_.imgAdmin, dir(), messageBox, *seams_.application,
         [this] { return yieldToWindow(); }});
}

void Form1::lblProgClick() {
    lblProg_.setWidth(kResetBarWidth);
    lblPercent_.setCaption(QString());
    lblDisplayPath_.setCaption(QString::fromLatin1(kResetStatus));
}

platform::DirEnumeration& Form1::dir() {
    return countAhead_ ? countAhead_->dir() : plainDir_;
}

bool Form1::yieldToWindow() {
    platform::doEvents();
    return !closing_;
}

}  // namespace window
