// A folder held open while its files are looked up by name: each file is then found relative to
// the folder, so its own path is never resolved again and never too long, however deep the
// folder lies (a folder's path may be close to the longest path, its files' paths longer still).
#pragma once

#include <cstdint>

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

    // Which opening of a folder this is: a number of its own for each open in the process, 0
    // when none is open.
    std::uint64_t serial() const { return serial_; }

    // The folder of descriptor, a copy in the calling thread's own descriptor table
    // (thread_descriptors.h), which it closes there.
    static Folder inThreadTable(int descriptor);

private:
    void close();
    void opened();

    int descriptor_ = -1;
    std::uint64_t serial_ = 0;
    // Whether descriptor_ is in the table of the thread that made it rather than the process's.
    bool inThreadTable_ = false;
};

}  // namespace platform
