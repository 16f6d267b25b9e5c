// The files of one folder's listing as a walk counter asks for them: the window's walk.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "engine/walk_files.h"

namespace platform {
class FolderListing;
}  // namespace platform

namespace engine {

class ListingWalkFiles : public WalkFiles {
public:
    explicit ListingWalkFiles(std::shared_ptr<const platform::FolderListing> listing)
        : listing_(std::move(listing)) {}

    std::optional<WalkFile> at(std::size_t index) override;
    bool holdsAtLeast(std::size_t count) override;

private:
    std::shared_ptr<const platform::FolderListing> listing_;
};

}  // namespace engine
