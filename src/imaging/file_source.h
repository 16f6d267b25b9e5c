// A regular file opened for the page count's small positioned reads, served from a window of the
// file: a directory's entry count and its link, read one after the other, then cost one system
// call instead of two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

#include "system/regular_file.h"

namespace platform {
class Folder;
}  // namespace platform

namespace imaging {

class FileSource {
public:
    FileSource() = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Opens the file name (in the file system's bytes) of folder for reading, with opener when
    // one is given; returns the reason when it is not a regular file (checked before opening) or
    // cannot be opened.
    std::optional<QString> open(const platform::Folder& folder, const QByteArray& name,
                                const platform::FileOpener& opener = {});

    // The errno value why the open failed, 0 if the system did not refuse it.
    int openError() const { return file_.openError(); }

    // Which file was opened, and its state when it was checked.
    const platform::FileIdentity& identity() const { return file_.identity(); }

    // The file's size when it was checked.
    std::uint64_t size() const { return file_.identity().size; }

    // Reads up to count bytes at offset into buffer; returns how many it read, fewer at the end
    // of the file or after a read error.
    std::uint64_t read(std::uint64_t offset, void* buffer, std::uint64_t count);

    // Reads like read(), but leaves the window as it is: served from the window when it holds all
    // of it, otherwise read directly. For the arrays that a page's check reads away from its
    // directory, so that the walk's next small read still finds the directory in the window.
    std::uint64_t readPast(std::uint64_t offset, void* buffer, std::uint64_t count);

    // Whether the window holds all of the count bytes at offset.
    bool windowHolds(std::uint64_t offset, std::uint64_t count) const {
        return offset >= windowStart_ && offset - windowStart_ < windowLength_ &&
               count <= windowLength_ - (offset - windowStart_);
    }

    // The errno of the first read that failed, 0 if none did.
    int readErrno() const { return readErrno_; }

private:
    // Holds a directory's count, entries and link for up to 42 entries (25 in BigTIFF).
    static constexpr std::size_t kWindowSize = 512;

    // Reads the window at offset; false when there is nothing there or the read failed.
    bool fill(std::uint64_t offset);
    // One positioned read; -1 with readErrno_ set on the first failure.
    long long readDirect(std::uint64_t offset, void* buffer, std::uint64_t count);

    platform::RegularFile file_;
    int readErrno_ = 0;
    unsigned char window_[kWindowSize];
    std::uint64_t windowStart_ = 0;
    std::uint64_t windowLength_ = 0;
};

}  // namespace imaging
