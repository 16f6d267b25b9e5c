// The shell's folder browser: our own BROWSEINFO record and the two shell calls that the folder
// chooser makes, behind a seam so that tests script the user's choice or a cancel.
#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>

class QWidget;

namespace platform {

// Only folders of the file system can be confirmed.
inline constexpr std::uint32_t BIF_RETURNONLYFSDIRS = 0x0001;

// The item a browser returns: a place in the shell's name space.
struct ItemIdList;

// Deletes an item list; what the shell's allocator frees.
struct ItemIdListDeleter {
    void operator()(ItemIdList* list) const;
};
using ItemIdListPtr = std::unique_ptr<ItemIdList, ItemIdListDeleter>;

// The browser's parameter record, field for field.
struct BROWSEINFO {
    QWidget* hwndOwner = nullptr;           // the window that owns the modal browser
    const ItemIdList* pidlRoot = nullptr;   // null: start at the desktop, the whole name space
    char* pszDisplayName = nullptr;         // null: no display name is wanted
    QByteArray lpszTitle;                   // the browser's title, in the 8-bit encoding
    std::uint32_t ulFlags = 0;              // BIF_ flags
    void* lpfn = nullptr;                   // no callback
    std::intptr_t lParam = 0;
    int iImage = 0;                         // never read back
};

class Shell {
public:
    virtual ~Shell() = default;

    // Shows the modal folder browser; returns the chosen item, or null when the user cancels.
    virtual ItemIdListPtr SHBrowseForFolderA(const BROWSEINFO& info) = 0;

    // Writes the item's file-system path into buffer, ended by a NUL, in the 8-bit encoding.
    // Returns false, and writes nothing, when the item has no such path or it does not fit.
    virtual bool SHGetPathFromIDListA(const ItemIdList& item, char* buffer,
                                      std::size_t bufferSize) = 0;
};

}  // namespace platform
