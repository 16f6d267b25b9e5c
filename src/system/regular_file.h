// A regular file opened for reading at chosen offsets, found by name in an open folder, and the
// identity of the file that was opened.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "system/file_identity.h"
#include "system/file_opener.h"

namespace platform {

class Folder;

// What a look-up of name in folder sees now, following a symbolic link, without opening it;
// none when the look-up fails.
std::optional<FileIdentity> lookUp(const Folder& folder, const QByteArray& name);

class RegularFile {
public:
    RegularFile() = default;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // Opens name in folder for reading when it is a regular file or a symbolic link to one.
    // A name is opened once, never through a link, without blocking and as no controlling
    // terminal, and checked: anything but a regular file is closed unread (a FIFO or a device
    // moved into the folder since the listing). A link is held without being opened (O_PATH),
    // and only a regular file is opened from that hold, so that a link never opens a device.
    // Never maps the file.
    // Returns why the file cannot be opened: "not a regular file", or the system's reason.
    std::optional<QString> open(const Folder& folder, const QByteArray& name);

    // The file that was opened, as its descriptor tells: what every read reads, even when the
    // name was given to another file between the look-up and the open. All 0 when the open
    // failed.
    const FileIdentity& identity() const { return identity_; }

    // The errno value why the open failed; 0 when it did not, or the file was of another type.
    int openError() const { return openError_; }

    // open's two steps, for an opener that acts between them as another program might: the
    // look-up and its type check (the listing's view), then open itself on what the name names
    // by then, with its own type check and identity.
    std::optional<QString> lookUpToOpen(const Folder& folder, const QByteArray& name);
    std::optional<QString> openLookedUp(const Folder& folder, const QByteArray& name);

    // Reads up to count bytes at offset with one positioned read, retried when interrupted.
    // Returns the number of bytes read (0 at the end of the file), or -1 with the errno value in
    // error.
    long long readAt(std::uint64_t offset, void* buffer, std::uint64_t count, int& error) const;

private:
    // The open of a name that is a symbolic link: held, checked, and reopened through the hold.
    std::optional<QString> openThroughLink(const Folder& folder, const QByteArray& name);

    int descriptor_ = -1;
    int openError_ = 0;
    FileIdentity identity_;
};

}  // namespace platform
