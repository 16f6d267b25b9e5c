// When a count made ahead of a load may stand for the file at the load.
#pragma once

#include <cstdint>

namespace engine {

struct CountedFile;
struct WalkFile;

// A file's times advance in steps of a few milliseconds (FAT's: 2 s), so a file rewritten at the
// same size within one step keeps them: one that changed less than this before its count began
// may have changed again since, unseen. A file whose change lies this long or longer before its
// count began has settled.
inline constexpr std::int64_t kSettledNs = 3'000'000'000;

// Whether a count made ahead still holds at the load of file: it succeeded, the file had settled
// before the count began, and the load's look-up sees the very file the count read, unchanged.
// A failure never holds: one that came from counting in parallel (too many open files, say)
// must not be logged for a good file, so a failing file is counted again at its load.
bool stillHolds(const WalkFile& file, const CountedFile& ahead);

}  // namespace engine
