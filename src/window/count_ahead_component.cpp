#include "window/count_ahead_component.h"

#include <utility>

#include "engine/listing_walk_files.h"
#include "system/file_name.h"
#include "system/folder_listing.h"
#include "system/path_text.h"

namespace window {

// Each walk it starts also starts the walk counter on the walk's listing.
class CountAheadComponent::Enumeration : public platform::DirEnumeration {
public:
    explicit Enumeration(engine::WalkCounter& counter) : counter_(counter) {}

    using platform::DirEnumeration::dir;
    QString dir(const QString& pattern, int attributes) override {
        counter_.stop();
        QString first = platform::DirEnumeration::dir(pattern, attributes);
        if (std::shared_ptr<const platform::FolderListing> walk = listing())
            counter_.start(std::make_unique<engine::ListingWalkFiles>(std::move(walk)));
        return first;
    }

private:
    engine::WalkCounter& counter_;
};

CountAheadComponent::CountAheadComponent(engine::WalkCounterOptions counting)
    : counter_(std::move(counting)), dir_(std::make_unique<Enumeration>(counter_)) {}

CountAheadComponent::~CountAheadComponent() {
    counter_.stop();
}

platform::DirEnumeration& CountAheadComponent::dir() {
    return *dir_;
}

imaging::Variant CountAheadComponent::get(imaging::DispId id) {
    return component_.get(id);
}

void CountAheadComponent::put(imaging::DispId id, const imaging::Variant& value) {
    const auto* path = std::get_if<QString>(&value);
    if (id != imaging::DispId::ImageFile || !path) return component_.put(id, value);
    // The run names the file by its path, as the component takes it: a file of the walk's folder
    // is counted by the walk counter, which may have counted it ahead; any other by the component.
    const platform::PathParts parts = platform::splitPath(*path);
    std::shared_ptr<const platform::Folder> folder = dir_->walkFolder(parts.folder);
    if (!folder) return component_.put(id, value);
    component_.load(*path,
                    counter_.count({std::move(folder), platform::encodeFileName(parts.name)}));
}

}  // namespace window
