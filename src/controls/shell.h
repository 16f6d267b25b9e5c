// The shell's folder browser: our own BROWSEINFO record and the two shell calls that the folder
// chooser makes, behind a seam so that tests script the user's choice or a cancel.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QString>

class QWidget;

namespace platform {

// Only folders of the file system can be confirmed.
inline constexpr std::uint32_t BIF_RETURNONLYFSDIRS = 0x0001;

// The longest path the file system takes, its closing NUL included.
#ifdef PATH_MAX
inline constexpr std::size_t kMaxPathLength = PATH_MAX;
#else
inline constexpr std::size_t kMaxPathLength = 260;  // Windows' MAX_PATH
#endif

// The item a browser returns: a place in the shell's name space. Every place our browser offers
// is a folder of the file system, so the item is its path, with native separators.
struct ItemIdList {
    QString path;
};
using ItemIdListPtr = std::unique_ptr<ItemIdList>;

// The browser's parameter record, field for field.
struct BROWSEINFO {
    QWidget* hwndOwner = nullptr;          // the window that owns the modal browser
    const ItemIdList* pidlRoot = nullptr;  // null: start at the desktop, the whole name space
    char* pszDisplayName = nullptr;        // null: no display name is wanted
    QByteArray lpszTitle;                  // the browser's title, in the 8-bit encoding
    std::uint32_t ulFlags = 0;             // BIF_ flags
    void* lpfn = nullptr;                  // no callback
    std::intptr_t lParam = 0;
    int iImage = 0;  // never read back
};

class Shell {
public:
    virtual ~Shell() = default;

    // Shows the modal folder browser; returns the chosen item, or null when the user cancels.
    virtual ItemIdListPtr SHBrowseForFolderA(const BROWSEINFO& info) = 0;

    // Writes the item's file-system path into buffer, ended by a NUL, as the file system's bytes.
    // Returns false, and writes nothing, when the item has no such path or it does not fit.
    virtual bool SHGetPathFromIDListA(const ItemIdList& item, char* buffer,
                                      std::size_t bufferSize) = 0;
};

}  // namespace platform
