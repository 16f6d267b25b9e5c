// The files of a walk, addressed by their index in it: what the loads ask for, in that order.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <QByteArray>

namespace platform {
class Folder;
}  // namespace platform

namespace engine {

// A file of a walk: its bare name, in the file system's bytes, in an open folder, which stays
// open while the file is counted.
struct WalkFile {
    std::shared_ptr<const platform::Folder> folder;
    QByteArray name;

    friend bool operator==(const WalkFile& a, const WalkFile& b) {
        return a.folder == b.folder && a.name == b.name;
    }
};

// The front end's walk: the window's one folder, or the command line's folders one after the
// other. Asked only on the loading thread, and only for indices ahead of the loads.
class WalkFiles {
public:
    virtual ~WalkFiles() = default;

    // The file at index, or none beyond the walk's end.
    virtual std::optional<WalkFile> at(std::size_t index) = 0;

    // Whether the walk holds at least count files; a walk that must read folders to tell may
    // answer from what it knows.
    virtual bool holdsAtLeast(std::size_t count) { return count == 0 || at(count - 1).has_value(); }
};

}  // namespace engine
