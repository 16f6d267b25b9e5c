// The folder browser on every platform that Qt runs on: Qt's directory dialog.
#pragma once

#include "platform/shell.h"

namespace platform {

class QtShell : public Shell {
public:
    ItemIdListPtr SHBrowseForFolderA(const BROWSEINFO& info) override;
    bool SHGetPathFromIDListA(const ItemIdList& item, char* buffer,
                              std::size_t bufferSize) override;
};

}  // namespace platform
