// A regular file opened for the page count's small positioned reads, served from a window of the
// file: a directory's entry count and its link, read one after the other, then cost one system
// call instead of two.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QString>

namespace imaging {

class FileSource {
public:
    FileSource() = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource();

    // Opens the file named by name (in the file system's encoding) for reading; returns the
    // reason when it is not a regular file (checked before opening, since opening a FIFO waits
    // for a writer) or cannot be opened.
    QString open(const char* name);

    // The file's size when it was checked.
    std::uint64_t size() const { return size_; }

    // Reads up to count bytes at offset into buffer; returns how many it read, fewer at the end
    // of the file or after a read error.
    std::uint64_t read(std::uint64_t offset, void* buffer, std::uint64_t count);

    // The errno of the first read that failed, 0 if none did.
    int readErrno() const { return readErrno_; }

private:
    // Holds a directory's count, entries and link for up to 42 entries (25 in BigTIFF).
    static constexpr std::size_t kWindowSize = 512;

    // Reads the window at offset; false when there is nothing there or the read failed.
    bool fill(std::uint64_t offset);
    // One pread that retries when interrupted; -1 with readErrno_ set on failure.
    long long readDirect(std::uint64_t offset, void* buffer, std::uint64_t count);

    int fd_ = -1;
    std::uint64_t size_ = 0;
    int readErrno_ = 0;
    unsigned char window_[kWindowSize];
    std::uint64_t windowStart_ = 0;
    std::uint64_t windowLength_ = 0;
};

}  // namespace imaging
