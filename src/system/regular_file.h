// A regular file opened for reading at chosen offsets, found by name in an open folder, and the
// identity of the file that was opened.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

namespace platform {

class Folder;

// Which file it is and the state it was in. Two looks at the same name that see equal identities
// saw the same file, unchanged as far as the system tells (size, and the times of the last
// change of its content and of its inode, in ns).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a look-up of name in folder sees now, following a symbolic link, without opening it;
// none when the look-up fails.
std::optional<FileIdentity> lookUp(const Folder& folder, const QByteArray& name);

class RegularFile;

// Opens the file name of folder into file, as RegularFile::open does; a test's opener may change
// the folder between the open's two steps, as another program might.
using FileOpener = std::function<std::optional<QString>(RegularFile& file, const Folder& folder,
                                                        const QByteArray& name)>;

class RegularFile {
public:
    RegularFile() = default;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // Looks name up in folder, following a symbolic link, and opens it for reading when it is a
    // regular file. The type is checked before the open, which never happens for anything else:
    // opening a FIFO waits for a writer, and a device may do anything. Never maps the file.
    // Returns why the file cannot be opened: "not a regular file", or the system's reason.
    std::optional<QString> open(const Folder& folder, const QByteArray& name);

    // The file that was opened, as its descriptor tells: what every read reads, even when the
    // name was given to another file between the look-up and the open. All 0 when the open
    // failed.
    const FileIdentity& identity() const { return identity_; }

    // The errno value why the open failed; 0 when it did not, or the file was of another type.
    int openError() const { return openError_; }

    // open's two steps, for an opener that acts between them: the look-up and its type check,
    // then the open of what the name names by then, with its own type check and identity.
    std::optional<QString> lookUpToOpen(const Folder& folder, const QByteArray& name);
    std::optional<QString> openLookedUp(const Folder& folder, const QByteArray& name);

    // Reads up to count bytes at offset with one positioned read, retried when interrupted.
    // Returns the number of bytes read (0 at the end of the file), or -1 with the errno value in
    // error.
    long long readAt(std::uint64_t offset, void* buffer, std::uint64_t count, int& error) const;

private:
    int descriptor_ = -1;
    int openError_ = 0;
    FileIdentity identity_;
};

}  // namespace platform
