// A folder held open while its files are looked up by name: each file is then found relative to
// the folder, so its own path is never resolved again and never too long, however deep the
// folder lies (a folder's path may be close to the longest path, its files' paths longer still).
#pragma once

#include <QByteArray>

namespace platform {

class Folder {
public:
    Folder() = default;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    // Opens the folder at path (the file system's bytes) for reading its names and finding its
    // files, closing the one held before. Returns 0, or the errno value why it cannot be opened.
    int open(const QByteArray& path);

    // Opens the folder `name` (a bare name) in parent, never through a symbolic link, closing the
    // one held before. Returns 0, or the errno value why it cannot be opened (ELOOP or ENOTDIR
    // for a link).
    int openIn(const Folder& parent, const QByteArray& name);

    // The open folder's descriptor, -1 when none is open; for the files of this layer.
    int descriptor() const { return descriptor_; }

private:
    void close();

    int descriptor_ = -1;
};

}  // namespace platform
