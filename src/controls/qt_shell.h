// The folder browser on every platform that Qt runs on: Qt's directory dialog.
#pragma once

#include "controls/shell.h"

namespace platform {

class QtShell : public Shell {
public:
    // Shows Qt's directory dialog, modal to hwndOwner and titled lpszTitle, at the user's home
    // folder; returns the confirmed folder, or null when the user cancels.
    ItemIdListPtr SHBrowseForFolderA(const BROWSEINFO& info) override;

    // Writes the item's path as the file system's bytes (encodeFileName) and a NUL; false when it
    // does not fit.
    bool SHGetPathFromIDListA(const ItemIdList& item, char* buffer,
                              std::size_t bufferSize) override;
};

}  // namespace platform
