/*
 * Hands out the enumeration's names by index; an empty name means no file there.
 */
#include "engine/dir_walk_files.h"

#include "system/dir_enumeration.h"

namespace engine {

std::optional<WalkFile> DirWalkFiles::at(std::size_t index) {
    QString name = dir_.nameAt(index);
    if (name.isEmpty()) return std::nullopt;
    return WalkFile{folder_, std::move(name)};
}

}  // namespace engine
