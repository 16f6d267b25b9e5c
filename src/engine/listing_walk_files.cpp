/*
 * Serves a listing's files by index, each with the listing's folder; an index past the end gives
 * no file.
 */
#include "engine/listing_walk_files.h"

#include "system/folder_listing.h"

namespace engine {

std::optional<WalkFile> ListingWalkFiles::at(std::size_t index) {
    if (index >= listing_->size()) return std::nullopt;
    return WalkFile{listing_->folder(), listing_->name(index)};
}

bool ListingWalkFiles::holdsAtLeast(std::size_t count) {
    return listing_->size() >= count;
}

}  // namespace engine
