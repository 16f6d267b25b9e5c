#include "engine/walk_counter.h"

#include <algorithm>
#include <utility>

#include "engine/count_policy.h"
#include "engine/count_rule.h"
#include "engine/counting_setup.h"
#include "engine/read_ahead.h"
#include "system/file_system_kind.h"
#include "system/process_limits.h"

namespace engine {

class WalkCounter::Impl {
public:
    explicit Impl(WalkCounterOptions options)
        : options_(withCountDefaults(std::move(options))),
          readAhead_([this](const WalkFile& file) { return timedCount(file); },
                     workerStart(options_)) {}

    void start(std::unique_ptr<WalkFiles> files) {
        files_ = std::move(files);
        readAhead_.start([this](std::size_t index) { return files_->at(index); });
        policy_ = CountPolicy(WalkShape{}, MachineShape{});
        readAhead_.reshape(shape());
        policyChosen_ = false;
        nextLoad_ = 0;
    }

    imaging::PageCount count(std::size_t index) { return countAt(index, std::nullopt); }

    imaging::PageCount count(const WalkFile& file) {
        if (files_) {
            std::optional<WalkFile> next = files_->at(nextLoad_);
            if (next && *next == file) return countAt(nextLoad_, std::move(next));
        }
        return options_.count(file).count;
    }

    void stop() {
        readAhead_.stop();
        files_.reset();
    }

    CountMode mode() const { return policy_.mode(); }
    std::size_t readUpTo() const { return readAhead_.readUpTo(); }
    std::size_t workers() const { return readAhead_.threads(); }

private:
    using FileReadAhead = ReadAhead<WalkFile, CountedFile>;

    // The load of the walk's file at index; known: that file, when the caller has it already.
    imaging::PageCount countAt(std::size_t index, std::optional<WalkFile> known) {
        if (!files_) return imaging::PageCount::failed(QStringLiteral("no walk under way"));
        if (!policyChosen_) {
            // The first load: nothing is handed out yet, and its file's folder tells whether the
            // walk waits on a server.
            if (!known) known = files_->at(index);
            choosePolicy(known ? known->folder.get() : nullptr);
        }
        nextLoad_ = index + 1;
        std::optional<FileReadAhead::Taken> ahead = readAhead_.take(index);
        // Before this load counts anything itself, so that the workers go on meanwhile.
        readAhead_.topUp(index + 1);
        if (ahead && ahead->outcome) {
            const bool holds = stillHolds(ahead->key, *ahead->outcome);
            policy_.countedAhead(ahead->outcome->took, holds);
            readAhead_.reshape(shape());
            if (holds) return std::move(ahead->outcome->count);
        }
        std::optional<WalkFile> file = std::move(known);
        if (ahead) {
            file = std::move(ahead->key);
        } else if (!file) {
            file = files_->at(index);
        }
        if (!file) return imaging::PageCount::failed(QStringLiteral("no such file in the walk"));
        return countInPlace(*file);
    }

    void choosePolicy(const platform::Folder* folder) {
        const WalkShape walk{folder && options_.onNetworkOrFuse(*folder),
                             files_->holdsAtLeast(kLongWalk),
                             options_.check == imaging::Check::Decode};
        policy_ =
            CountPolicy(walk, machineFor(options_.maxCounts), options_.fixedMode, options_.trace);
        readAhead_.reshape(shape());
        policyChosen_ = true;
    }

    CountedFile timedCount(const WalkFile& file) const {
        return engine::timedCount(options_, file);
    }

    // The policy's shape, handing out no more files ahead than the owner allows: each holds its
    // folder open.
    ReadAheadShape shape() const {
        ReadAheadShape shape = policy_.shape();
        shape.depth = std::min(shape.depth, std::max(options_.maxAhead, shape.workers));
        return shape;
    }

    imaging::PageCount countInPlace(const WalkFile& file) {
        CountedFile counted = timedCount(file);
        policy_.countedInPlace(counted.took);
        if (platform::isOutOfDescriptors(counted.count.systemError()) && readAhead_.threads() > 0) {
            // The workers' files took the descriptors this count needed: it is no failure of the
            // file's, so it is counted again once they have let theirs go, and fewer of them
            // count from now on.
            readAhead_.stop();
            readAhead_.start([this](std::size_t index) { return files_->at(index); });
            policy_.ranOutOfDescriptors();
            counted = options_.count(file);
        }
        readAhead_.reshape(shape());
        return std::move(counted.count);
    }

    WalkCounterOptions options_;
    FileReadAhead readAhead_;
    std::unique_ptr<WalkFiles> files_;
    CountPolicy policy_{WalkShape{}, MachineShape{}};
    bool policyChosen_ = false;
    std::size_t nextLoad_ = 0;
};

WalkCounter::WalkCounter(WalkCounterOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

WalkCounter::~WalkCounter() = default;

void WalkCounter::start(std::unique_ptr<WalkFiles> files) {
    impl_->start(std::move(files));
}

imaging::PageCount WalkCounter::count(std::size_t index) {
    return impl_->count(index);
}

imaging::PageCount WalkCounter::count(const WalkFile& file) {
    return impl_->count(file);
}

void WalkCounter::stop() {
    impl_->stop();
}

CountMode WalkCounter::mode() const {
    return impl_->mode();
}

std::size_t WalkCounter::readUpTo() const {
    return impl_->readUpTo();
}

std::size_t WalkCounter::workers() const {
    return impl_->workers();
}

}  // namespace engine
