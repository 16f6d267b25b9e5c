#include "platform/qt_shell.h"

namespace platform {

struct ItemIdList {};

void ItemIdListDeleter::operator()(ItemIdList* list) const { delete list; }

// Placeholder until the folder chooser lands.
ItemIdListPtr QtShell::SHBrowseForFolderA(const BROWSEINFO&) { return nullptr; }

bool QtShell::SHGetPathFromIDListA(const ItemIdList&, char*, std::size_t) { return false; }

}  // namespace platform
