#include "window/count_ahead_enumeration.h"

#include <memory>

#include "engine/dir_walk_files.h"
#include "engine/walk_counter.h"
#include "system/file_system_kind.h"

namespace window {

QString CountAheadEnumeration::dir(const QString& pattern, int attributes) {
    counter_.stop();
    QString first = platform::DirEnumeration::dir(pattern, attributes);
    const QString folder = folder_();
    // A walk of the current folder has no folder of its own open: its files are counted where
    // they are loaded.
    if (std::shared_ptr<const platform::Folder> open = walkFolder(folder)) {
        counter_.start(std::make_unique<engine::DirWalkFiles>(*this, std::move(open)),
                       platform::isOnNetworkOrFuse(folder));
    }
    return first;
}

}  // namespace window
