#include "engine/ordered_counter.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "engine/count_policy.h"
#include "engine/counting_setup.h"
#include "engine/reorder_window.h"
#include "system/error.h"
#include "system/process_limits.h"

namespace engine {

class OrderedEngine {
public:
    explicit OrderedEngine(WalkCounterOptions options)
        : options_(withCountDefaults(std::move(options))),
          window_(
              [this](const WalkFile& file) {
                  return timedCount(options_, file, measuresThisCount());
              },
              workerStart(options_)) {}
    // The workers end before the members they read (declared after the window) do.
    ~OrderedEngine() { window_.stop(); }
    OrderedEngine(const OrderedEngine&) = delete;
    OrderedEngine& operator=(const OrderedEngine&) = delete;

    void start(std::unique_ptr<WalkFiles> files) {
        files_ = std::move(files);
        restartAt(0);
        policy_ = CountPolicy(WalkShape{}, MachineShape{});
        window_.reshape(shape());
        sampling_.store(false, std::memory_order_relaxed);
        policyChosen_ = false;
    }

    imaging::PageCount count(std::size_t index) {
        if (!files_) return imaging::PageCount::failed(QStringLiteral("no walk under way"));
        if (!policyChosen_) choosePolicy(files_->at(index));
        if (index > next_) {
            // Files left out (a repeat of a file named before): the workers count on.
            window_.skip(index - next_);
            next_ = index;
        } else if (index != next_) {
            restartAt(index);
        }
        std::optional<FileWindow::Counted> counted = window_.next();
        ++next_;
        if (!counted) return imaging::PageCount::failed(QStringLiteral("no such file in the walk"));
        CountedFile& file = counted->outcome;
        if (platform::isOutOfDescriptors(file.count.systemError()) && window_.threads() > 0) {
            // The workers' files took the descriptors this count needed: it is no failure of the
            // file's, so it is counted again once they have let theirs go, and fewer of them
            // count from now on.
            restartAt(next_);
            policy_.ranOutOfDescriptors();
            file = timedCount(options_, counted->key);
            counted->ahead = false;
        }
        if (file.count.failure() && platform::isNotEnoughMemory(*file.count.failure())) {
            // The workers' counts held the memory this one needed (a decode's buffers, their
            // stacks): counted again here once they have let it go, and fewer of them from now
            // on. Only a count without memory even then is reported so.
            restartAt(next_);
            policy_.ranOutOfMemory();
            file = timedCount(options_, counted->key);
            counted->ahead = false;
        }
        if (counted->ahead) {
            policy_.countedAhead(file.took, true);
        } else {
            policy_.countedInPlace(file.took);
        }
        window_.reshape(shape());
        sampling_.store(policy_.mode() == CountMode::Spread, std::memory_order_relaxed);
        return std::move(file.count);
    }

    void stop() {
        window_.stop();
        files_.reset();
    }

    CountMode mode() const { return policy_.mode(); }

private:
    using FileWindow = ReorderWindow<WalkFile, CountedFile>;

    // Spreading fast files, the policy only watches for counts that turn to waiting for the
    // device: one count in kSampled on each thread is enough to tell, and the others are spared
    // the two calls to the system that ask for the thread's times (about 2 us of a 20 us count).
    // In place and deep, every count is measured, each being a decision's measurement.
    static constexpr unsigned kSampled = 8;

    bool measuresThisCount() const {
        if (!sampling_.load(std::memory_order_relaxed)) return true;
        thread_local unsigned counts = 0;
        return ++counts % kSampled == 0;
    }

    // At the first count, before anything is handed out: the first file's folder tells whether
    // the walk waits on a server.
    void choosePolicy(const std::optional<WalkFile>& first) {
        const WalkShape walk{
            .onNetworkOrFuse = first && first->folder && options_.onNetworkOrFuse(*first->folder),
            .longWalk = files_->holdsAtLeast(kLongWalk),
            .processorBound = options_.check == imaging::Check::Decode,
            .countsTakenAsMade = true};
        policy_ =
            CountPolicy(walk, machineFor(options_.maxCounts), options_.fixedMode, options_.trace);
        window_.reshape(shape());
        sampling_.store(policy_.mode() == CountMode::Spread, std::memory_order_relaxed);
        policyChosen_ = true;
    }

    // The policy's shape, handing out no more files ahead than the owner allows: each holds its
    // folder open.
    ReadAheadShape shape() const {
        ReadAheadShape shape = policy_.shape();
        shape.depth = std::min(shape.depth, std::max(options_.maxAhead, shape.workers));
        return shape;
    }

    // Drops what was handed out and counts on from index; the workers stop, so that the files
    // they hold are closed.
    void restartAt(std::size_t index) {
        window_.stop();
        window_.start([this](std::size_t at) { return files_->at(at); }, index);
        next_ = index;
    }

    WalkCounterOptions options_;
    FileWindow window_;
    std::unique_ptr<WalkFiles> files_;
    CountPolicy policy_{WalkShape{}, MachineShape{}};
    bool policyChosen_ = false;
    std::size_t next_ = 0;
    // Whether the counts sample their thread's times, as the mode allows; read by the workers.
    std::atomic<bool> sampling_{false};
};

OrderedCounter::OrderedCounter(WalkCounterOptions options)
    : engine_(std::make_unique<OrderedEngine>(std::move(options))) {}

OrderedCounter::~OrderedCounter() = default;

void OrderedCounter::start(std::unique_ptr<WalkFiles> files) {
    engine_->start(std::move(files));
}

imaging::PageCount OrderedCounter::count(std::size_t index) {
    return engine_->count(index);
}

void OrderedCounter::stop() {
    engine_->stop();
}

CountMode OrderedCounter::mode() const {
    return engine_->mode();
}

}  // namespace engine
