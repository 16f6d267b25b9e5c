// Counts the next files of a walk in worker threads while the loads go on in the walk's order,
// so that a load finds its file's count ready. The files are addressed by their index in the
// walk; the owner says how many workers count at once and how far ahead, and may change it at
// any load.
//
// Everything but the counting itself happens on the loading thread: the walk's keys are read
// there, a batch at a time, and the counts are taken there. The standard library only, so that
// the owner decides what a key and a count are.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/read_ahead_shape.h"
#include "engine/walk_keys.h"
#include "engine/worker_threads.h"

namespace engine {

template <typename Key, typename Outcome>
class ReadAhead {
public:
    // The whole count of one file, as a load makes it; called from several threads at once.
    using Count = std::function<Outcome(const Key& key)>;
    // The key at an index of the walk, none beyond its end; called on the loading thread.
    using KeyAt = typename WalkKeys<Key>::KeyAt;

    // What take found for a load.
    struct Taken {
        Key key;
        // None when no worker had begun the count (the load came first) or the count threw.
        std::optional<Outcome> outcome;
        std::chrono::nanoseconds took{};  // how long the count ahead took
    };

    // What each worker thread does first, before it counts (a table of descriptors of its own).
    using WorkerStart = WorkerThreads::WorkerStart;

    explicit ReadAhead(Count count, WorkerStart workerStart = {})
        : count_(std::move(count)), workers_(std::move(workerStart)) {}
    ~ReadAhead() { stop(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Starts a walk, dropping what was handed out for the one before; the workers stay.
    void start(KeyAt keyAt) {
        dropHandedOut();
        keys_.start(std::move(keyAt));
    }

    // From now on at most shape.workers count at once, shape.depth keys ahead.
    void reshape(const ReadAheadShape& shape) {
        if (shape == shape_) return;
        {
            const std::lock_guard lock(mutex_);
            shape_ = shape;
        }
        workToDo_.notify_all();
    }

    // The load of index takes what was handed out for it: the count made ahead (waiting while a
    // worker makes it), or its key with no count when no worker had begun it. None when index
    // was not handed out. Whatever was handed out before index is dropped.
    std::optional<Taken> take(std::size_t index) {
        std::unique_lock lock(mutex_, std::defer_lock);
        lockBriefly(lock);
        while (!slots_.empty() && slots_.front().index < index) dropFront();
        if (slots_.empty() || slots_.front().index != index) return std::nullopt;
        if (slots_.front().state == State::Counting) {
            awaited_ = firstSeq_;
            counted_.wait(lock, [&] { return slots_.front().state != State::Counting; });
        }
        Slot& slot = slots_.front();
        std::optional<Taken> taken(std::in_place);
        taken->key = std::move(slot.key);
        if (slot.outcome) taken->outcome.emplace(std::move(*slot.outcome));
        taken->took = slot.took;
        dropFront();
        return taken;
    }

    // Hands the workers the walk's keys from index from on, whole batches at once, as far as the
    // depth reaches.
    void topUp(std::size_t from) {
        if (shape_.workers == 0 || !keys_.walking()) return;
        // More workers at once from now on count what is handed out already, too: a walk that
        // was spread over a few cores and turns slow has a deep queue for them at once.
        if (workers_.size() < shape_.workers && !startWorkers()) return;
        if (keys_.ended) return;
        const std::size_t ahead = keys_.next > from ? keys_.next - from : 0;
        if (ahead >= shape_.depth) return;
        const std::size_t room = shape_.depth - ahead;
        if (room < shape_.batch && ahead > 0) return;
        std::size_t index = std::max(from, keys_.next);
        std::vector<Slot> added;
        added.reserve(room);
        for (; added.size() < room; ++index) {
            std::optional<Key> key = keys_.at(index);
            if (!key) break;
            added.push_back(Slot{index, std::move(*key), State::Queued, std::nullopt, {}});
        }
        keys_.next = index;
        if (added.empty()) return;
        {
            const std::lock_guard lock(mutex_);
            for (Slot& slot : added) slots_.push_back(std::move(slot));
        }
        workToDo_.notify_all();
    }

    // Ends the walk: drops every key handed out and returns once no worker is left, each having
    // finished at most the one count it was making.
    void stop() {
        keys_.clear();
        dropHandedOut();
        if (workers_.empty()) return;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workToDo_.notify_all();
        workers_.joinAll();
        stopping_ = false;  // no worker is left to read it
    }

    // One past the last index handed out in this walk: how far ahead the walk has been read.
    std::size_t readUpTo() const { return keys_.next; }

    // The worker threads there are now.
    std::size_t threads() const { return workers_.size(); }

private:
    enum class State { Queued, Counting, Counted };

    struct Slot {
        std::size_t index = 0;
        Key key;
        State state = State::Queued;
        std::optional<Outcome> outcome;
        std::chrono::nanoseconds took{};
    };

    // Returns whether at least shape_.workers threads, or as many as the system gives, run; with
    // none the walk ends here, and is counted at its loads.
    bool startWorkers() {
        if (!workers_.startUpTo(shape_.workers, [this] { work(); })) keys_.ended = true;
        return !workers_.empty();
    }

    // Takes the lock, trying a few times before sleeping for it: it is held only to hand a slot
    // over, and a thread put to sleep for it and woken again costs the processor more than all
    // the handing over (every worker, and the loads, take it once for each file).
    static void lockBriefly(std::unique_lock<std::mutex>& lock) {
        for (int tries = 0; tries < kTriesBeforeSleeping; ++tries) {
            if (lock.try_lock()) return;
        }
        lock.lock();
    }

    // Under mutex_. A worker that is counting the slot drops its outcome when done.
    void dropFront() {
        slots_.pop_front();
        ++firstSeq_;
        nextQueued_ = std::max(nextQueued_, firstSeq_);
    }

    void dropHandedOut() {
        const std::lock_guard lock(mutex_);
        firstSeq_ += slots_.size();
        nextQueued_ = firstSeq_;
        slots_.clear();
    }

    // A worker: counts the first queued key while fewer than shape_.workers count, puts the
    // outcome in its slot, and so on until stopped.
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            workToDo_.wait(lock, [&] {
                return stopping_ ||
                       (nextQueued_ < firstSeq_ + slots_.size() && busy_ < shape_.workers);
            });
            if (stopping_) return;
            const std::uint64_t seq = nextQueued_++;
            Slot& slot = slots_[seq - firstSeq_];
            slot.state = State::Counting;
            const Key key = slot.key;
            ++busy_;
            lock.unlock();

            std::optional<Outcome> outcome;
            const auto begin = std::chrono::steady_clock::now();
            try {
                outcome.emplace(count_(key));
            } catch (...) {
            }
            const auto took = std::chrono::steady_clock::now() - begin;

            lockBriefly(lock);
            --busy_;
            if (seq < firstSeq_) continue;  // dropped meanwhile
            Slot& done = slots_[seq - firstSeq_];
            done.state = State::Counted;
            done.outcome = std::move(outcome);
            done.took = took;
            if (awaited_ == seq) {
                awaited_.reset();
                counted_.notify_one();
            }
        }
    }

    static constexpr int kTriesBeforeSleeping = 100;

    const Count count_;

    // Only the loading thread touches these.
    WalkKeys<Key> keys_;
    WorkerThreads workers_;

    // Shared with the workers, under mutex_; shape_ is written only on the loading thread.
    std::mutex mutex_;
    std::condition_variable workToDo_;
    std::condition_variable counted_;
    ReadAheadShape shape_;
    std::deque<Slot> slots_;                // handed out, in the walk's order
    std::uint64_t firstSeq_ = 0;            // the number of slots_.front() among all handed out
    std::uint64_t nextQueued_ = 0;          // the first slot no worker has taken yet
    std::size_t busy_ = 0;                  // workers counting now
    std::optional<std::uint64_t> awaited_;  // the slot the loading thread waits for
    bool stopping_ = false;
};

}  // namespace engine
