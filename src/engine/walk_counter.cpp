#include "engine/walk_counter.h"

#include <chrono>
#include <utility>

#include "platform/folder.h"

namespace engine {

// Counts in place for now; the read-ahead comes next.
class Engine {
public:
    explicit Engine(WalkCounterOptions options) : options_(std::move(options)) {
        if (!options_.count) {
            options_.count = [check = options_.check](const WalkFile& file) {
                return countNow(file, check);
            };
        }
    }

    void start(std::unique_ptr<WalkFiles> files) { files_ = std::move(files); }

    imaging::PageCount count(std::size_t index) {
        if (!files_) return imaging::PageCount::failed(QStringLiteral("no walk"));
        const std::optional<WalkFile> file = files_->at(index);
        if (!file) return imaging::PageCount::failed(QStringLiteral("beyond the walk's end"));
        return options_.count(*file).count;
    }

    imaging::PageCount count(const WalkFile& file) { return options_.count(file).count; }

    void stop() { files_.reset(); }

private:
    WalkCounterOptions options_;
    std::unique_ptr<WalkFiles> files_;
};

WalkCounter::WalkCounter(WalkCounterOptions options)
    : engine_(std::make_unique<Engine>(std::move(options))) {}

WalkCounter::~WalkCounter() = default;

void WalkCounter::start(std::unique_ptr<WalkFiles> files, bool) {
    engine_->start(std::move(files));
}

imaging::PageCount WalkCounter::count(std::size_t index) {
    return engine_->count(index);
}

imaging::PageCount WalkCounter::count(const WalkFile& file) {
    return engine_->count(file);
}

void WalkCounter::stop() {
    engine_->stop();
}

CountMode WalkCounter::mode() const {
    return CountMode::InPlace;
}

std::size_t WalkCounter::readUpTo() const {
    return 0;
}

CountedFile countNow(const WalkFile& file, imaging::Check check) {
    const std::int64_t began = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    return {imaging::countPagesIn(*file.folder, file.name, check), began};
}

}  // namespace engine
