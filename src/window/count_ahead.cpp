#include "window/count_ahead.h"

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include <QThread>

#include "platform/file_name.h"
#include "platform/file_system_kind.h"
#include "platform/regular_file.h"

namespace window {

namespace {

// Longer than the step of any file system's times (a few ms on most; FAT: 2 s).
constexpr std::int64_t kSettledNs = 3'000'000'000;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A walk's files never turn fast again while the test seam has them slow.
readahead::ReadAheadLimits withSpeed(readahead::ReadAheadLimits limits, FileSpeed speed) {
    if (speed == FileSpeed::Slow)
        limits.slowFiles.fastRun = std::numeric_limits<std::size_t>::max();
    return limits;
}

readahead::ReadAheadLimits limitsFor(std::size_t workers, FileSpeed speed) {
    readahead::ReadAheadLimits limits;
    limits.workers = workers;
    limits.window = 4 * workers;
    limits.batch = workers;
    return withSpeed(limits, speed);
}

// Fast files, counted on the other cores. A file costs about 10 us there, and the loading thread
// then spends about 4 us on each: four workers keep ahead of it, and on a machine of two cores
// more of them only take the core it needs (1.10-1.17 against 1.24-1.31 for 32 of them, ratio to
// the reference reader). Large batches, so the loading thread seldom wakes a worker, and a window
// deep enough that it never waits for one. Once counting ahead, it stays so to the walk's end.
readahead::ReadAheadLimits spreadLimits() {
    readahead::ReadAheadLimits limits;
    limits.workers = 4;
    limits.window = 1024;
    limits.batch = 256;
    limits.slowFiles.fastRun = std::numeric_limits<std::size_t>::max();
    return limits;
}

// The walks whose fast files are worth spreading over the cores: starting the workers costs
// about as much as counting a few dozen files.
constexpr std::size_t kLongWalk = 1024;
// The loads of a walk counted in sequence before its fast files are spread over the cores; one
// that is slow (a cold disk) has the walk counted ahead 32 files deep instead.
constexpr std::size_t kMeasuredLoads = 16;
// Counts ahead that the loads could not use, one after the other, that end the spreading of a
// walk: files that fail (counted afresh at every load) or are being written (not yet settled)
// would be counted twice.
constexpr std::size_t kUnusedInARow = 64;

}  // namespace

CountedAhead countNow(const WalkFile& file) {
    const std::int64_t began = nowNs();
    return {imaging::countPagesIn(*file.folder, file.name), began};
}

bool stillHolds(const WalkFile& file, const CountedAhead& ahead) {
    if (!ahead.count.ok() || ahead.count.identity().changedNs >= ahead.beganNs - kSettledNs)
        return false;
    return platform::lookUp(*file.folder, platform::encodeFileName(file.name)) ==
           ahead.count.identity();
}

CountAhead::CountAhead(FileSpeed speed)
    : network_(countNow, stillHolds, limitsFor(16, speed)),
      local_(countNow, stillHolds, limitsFor(32, speed)),
      spread_(
          countNow,
          [this](const WalkFile& file, const CountedAhead& ahead) {
              const bool holds = stillHolds(file, ahead);
              unusedInARow_ = holds ? 0 : unusedInARow_ + 1;
              return holds;
          },
          spreadLimits()),
      speed_(speed) {}

imaging::PageCount CountAhead::count(const std::shared_ptr<const platform::Folder>& folder,
                                     const QString& name) {
    if (loadsBeforeSpread_ > 0 && --loadsBeforeSpread_ == 0 && !local_.countingAhead()) {
        local_.stop();
        current_ = &spread_;
        spread_.start(walkFiles(), /*slow=*/true);
        unusedInARow_ = 0;
    } else if (current_ == &spread_ && unusedInARow_ >= kUnusedInARow) {
        spread_.stop();
        current_ = &local_;
        local_.start(walkFiles(), /*slow=*/false);
    }
    return current_->load({folder, name}).count;
}

void CountAhead::start(const platform::DirEnumeration& dir, const QString& path) {
    stop();
    loadsBeforeSpread_ = 0;
    walk_ = {};
    std::shared_ptr<const platform::Folder> folder = dir.walkFolder(path);
    if (!folder) return;  // the current folder: its files are counted where they are loaded
    walk_ = {&dir, std::move(folder)};
    const bool network = platform::isOnNetworkOrFuse(path);
    current_ = network ? &network_ : &local_;
    current_->start(walkFiles(), network || speed_ == FileSpeed::Slow);
    if (!network && QThread::idealThreadCount() >= 2 && !dir.nameAt(kLongWalk - 1).isEmpty())
        loadsBeforeSpread_ = kMeasuredLoads + 1;
}

void CountAhead::stop() {
    network_.stop();
    local_.stop();
    spread_.stop();
}

CountAhead::FileReadAhead::NextKey CountAhead::walkFiles() const {
    return [walk = walk_, index = std::size_t{0}]() mutable -> std::optional<WalkFile> {
        QString name = walk.dir->nameAt(index++);
        if (name.isEmpty()) return std::nullopt;
        return WalkFile{walk.folder, std::move(name)};
    };
}

QString CountAheadEnumeration::dir(const QString& pattern, int attributes) {
    QString first = platform::DirEnumeration::dir(pattern, attributes);
    ahead_.start(*this, folder_());
    return first;
}

}  // namespace window
