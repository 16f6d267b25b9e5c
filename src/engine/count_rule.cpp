/*
 * Checks the count's own record first, so a failed or unsettled count is rejected without looking
 * the file up.
 */
#include "engine/count_rule.h"

#include "engine/walk_counter.h"
#include "system/regular_file.h"

namespace engine {

bool stillHolds(const WalkFile& file, const CountedFile& ahead) {
    if (!ahead.count.ok() || ahead.count.identity().changedNs > ahead.beganNs - kSettledNs)
        return false;
    return platform::lookUp(*file.folder, file.name) == ahead.count.identity();
}

}  // namespace engine
