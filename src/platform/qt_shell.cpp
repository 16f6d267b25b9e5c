#include "platform/qt_shell.h"

#include <cstring>

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace platform {

ItemIdListPtr QtShell::SHBrowseForFolderA(const BROWSEINFO& info) {
    // Qt offers only folders of the file system, so BIF_RETURNONLYFSDIRS always holds. Qt shows
    // the desktop's own chooser where there is one, and its own dialog otherwise.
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
    const QByteArray path = item.path.toLocal8Bit();
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= bufferSize) return false;
    std::memcpy(buffer, path.constData(), static_cast<std::size_t>(path.size()));
    buffer[path.size()] = '\0';
    return true;
}

}  // namespace platform
