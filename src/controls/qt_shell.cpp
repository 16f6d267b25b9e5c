#include "controls/qt_shell.h"

#include <cstring>

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QStringList>

#include "system/file_name.h"

namespace platform {
namespace {

// Qt's dialog writes its history, the last folder visited and its layout into the user's
// QtProject.conf whenever it is destroyed, with no option to stop it; the program keeps no
// settings and no history. So Qt's per-user settings files of this process go to a folder that
// can never be created, where reading finds nothing and writing fails without a word. The
// program itself has no settings to lose by it. (On Windows the native format is the registry,
// which this does not reach.)
void keepQtSettingsOffTheDisk() {
    static const bool done = [] {
        const QString nowhere = QStringLiteral("/dev/null");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
        return true;
    }();
    Q_UNUSED(done);
}

}  // namespace

ItemIdListPtr QtShell::SHBrowseForFolderA(const BROWSEINFO& info) {
    // Qt offers only folders of the file system, so BIF_RETURNONLYFSDIRS always holds. Qt shows
    // the desktop's own chooser where there is one, and its own dialog otherwise.
    keepQtSettingsOffTheDisk();
    QFileDialog dialog(info.hwndOwner, QString::fromLocal8Bit(info.lpszTitle), QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return nullptr;
    // cleanPath drops a trailing separator but keeps the root's.
    return std::make_unique<ItemIdList>(
        ItemIdList{QDir::toNativeSeparators(QDir::cleanPath(chosen.first()))});
}

bool QtShell::SHGetPathFromIDListA(const ItemIdList& item, char* buffer, std::size_t bufferSize) {
    const QByteArray path = encodeFileName(item.path);
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= bufferSize) return false;
    std::memcpy(buffer, path.constData(), static_cast<std::size_t>(path.size()));
    buffer[path.size()] = '\0';
    return true;
}

}  // namespace platform
