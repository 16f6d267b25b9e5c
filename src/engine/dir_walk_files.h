// The files of the walk under way in a directory enumeration, as a walk counter asks for them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "engine/walk_files.h"

namespace platform {
class DirEnumeration;
class Folder;
}  // namespace platform

namespace engine {

class DirWalkFiles : public WalkFiles {
public:
    // The names of dir's walk under way, in folder, which that walk holds open; dir must outlive
    // this walk.
    DirWalkFiles(const platform::DirEnumeration& dir,
                 std::shared_ptr<const platform::Folder> folder)
        : dir_(dir), folder_(std::move(folder)) {}

    std::optional<WalkFile> at(std::size_t index) override;

private:
    const platform::DirEnumeration& dir_;
    std::shared_ptr<const platform::Folder> folder_;
};

}  // namespace engine
