#include "folder/folder_chooser.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include <QString>

#include "platform/label.h"
#include "platform/shell.h"

namespace folder {
namespace {

constexpr char kBrowseTitle[] = "Select a folder or shared resource";

// Room for the chosen path and its NUL: 512 characters, or the platform's longest path where
// that is longer, so that no folder is ever cut short.
constexpr std::size_t kPathBufferSize = std::max<std::size_t>(512, platform::kMaxPathLength);

}  // namespace

void chooseFolder(platform::Shell& shell, QWidget* owner, platform::Label& lblPath,
                  platform::Label& lblDisplayPath) {
    platform::BROWSEINFO info;
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;
    info.pszDisplayName = nullptr;
    info.lpszTitle = QString::fromLatin1(kBrowseTitle).toLocal8Bit();
    info.ulFlags = platform::BIF_RETURNONLYFSDIRS;
    info.lpfn = nullptr;
    info.lParam = 0;
    info.iImage = 0;

    const platform::ItemIdListPtr item = shell.SHBrowseForFolderA(info);
    if (item) {
        std::array<char, kPathBufferSize> buffer;
        buffer.fill(' ');
        if (shell.SHGetPathFromIDListA(*item, buffer.data(), buffer.size())) {
            // The folder is the text before the first NUL.
            const auto nul = std::find(buffer.begin(), buffer.end(), '\0');
            const QString chosen =
                QString::fromLocal8Bit(buffer.data(), static_cast<qsizetype>(nul - buffer.begin()));
            lblPath.setCaption(chosen);
            lblDisplayPath.setCaption(QStringLiteral(" ") + chosen);
            return;
        }
    }
    lblPath.setCaption(QString());
    lblDisplayPath.setCaption(QString());
}

}  // namespace folder
