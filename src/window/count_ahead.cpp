#include "window/count_ahead.h"

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>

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

readahead::ReadAheadLimits limitsFor(std::size_t workers, FileSpeed speed) {
    readahead::ReadAheadLimits limits;
    limits.workers = workers;
    limits.window = 4 * workers;
    limits.batch = workers;
    if (speed == FileSpeed::Slow)
        limits.slowFiles.fastRun = std::numeric_limits<std::size_t>::max();
    return limits;
}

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
      speed_(speed) {}

imaging::PageCount CountAhead::count(const std::shared_ptr<const platform::Folder>& folder,
                                     const QString& name) {
    return current_->load({folder, name}).count;
}

void CountAhead::start(const platform::DirEnumeration& dir, const QString& path) {
    std::shared_ptr<const platform::Folder> folder = dir.walkFolder(path);
    if (!folder) return;  // the current folder: its files are counted where they are loaded
    const bool network = platform::isOnNetworkOrFuse(path);
    (network ? local_ : network_).stop();
    current_ = network ? &network_ : &local_;
    current_->start(
        [&dir, folder, index = std::size_t{0}]() mutable -> std::optional<WalkFile> {
            QString name = dir.nameAt(index++);
            if (name.isEmpty()) return std::nullopt;
            return WalkFile{folder, std::move(name)};
        },
        network || speed_ == FileSpeed::Slow);
}

void CountAhead::stop() {
    network_.stop();
    local_.stop();
}

QString CountAheadEnumeration::dir(const QString& pattern, int attributes) {
    QString first = platform::DirEnumeration::dir(pattern, attributes);
    ahead_.start(*this, folder_());
    return first;
}

}  // namespace window
