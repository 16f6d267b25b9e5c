// The names of the files of one folder, kept compact: a folder may hold a million of them, so
// each name stays in the file system's own bytes until it is handed out as Qt text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <QString>

namespace platform {

// The order of NameList::sort(): whether the name a (NUL-ended bytes) comes before b.
bool namesBefore(const char* a, const char* b);

class NameList {
public:
    // Appends a name given in the file system's bytes; a NUL ends it.
    void add(std::string_view name);

    // Sorts the names as Windows' NTFS orders a folder: by their letters upper-cased one UTF-16
    // unit at a time, then, for names that differ only in case or in bytes that decode alike, by
    // their exact bytes, so that the order never depends on the order of reading.
    void sort();

    std::size_t size() const { return starts_.size(); }

    // Returns name index as Qt text, which encodeFileName turns back into its bytes.
    QString name(std::size_t index) const;

    // Returns the bytes of name index, valid while the list is not changed.
    std::string_view bytes(std::size_t index) const;

    // Drops every name and gives back the memory.
    void clear();

private:
    std::vector<char> bytes_;          // every name, each followed by a NUL
    std::vector<std::size_t> starts_;  // where each name begins in bytes_
};

}  // namespace platform
