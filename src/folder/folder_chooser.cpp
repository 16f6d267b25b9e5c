#include "folder/folder_chooser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include <QString>

#include "controls/label.h"
#include "controls/shell.h"
#include "system/file_name.h"

namespace folder {
namespace {

constexpr char kBrowseTitle[] = "Select a folder or shared resource";

// Room for the chosen path and its NUL: 512 characters, or the platform's longest path where
// that is longer, so that no folder is ever cut short.
constexpr std::size_t kPathBufferSize = std::max<std::size_t>(512, platform::kMaxPathLength);

}  // namespace

void storeChosenFolder(const QString& folder, platform::Label& lblPath,
                       platform::Label& lblDisplayPath) {
    lblPath.setCaption(folder);
    lblDisplayPath.setCaption(QStringLiteral(" ") + folder);
}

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
            // The folder is the text before the first NUL, its bytes kept as they are.
            const auto nul = std::find(buffer.begin(), buffer.end(), '\0');
            storeChosenFolder(platform::decodeFileName(std::string_view(
                                  buffer.data(), static_cast<std::size_t>(nul - buffer.begin()))),
                              lblPath, lblDisplayPath);
            return;
        }
    }
    lblPath.setCaption(QString());
    lblDisplayPath.setCaption(QString());
}

}  // namespace folder
