// Counts a walk's files in worker threads, each worker taking the next files not yet taken, and
// gives the counts back in the walk's order: a window of at most `depth` files between the
// oldest not yet given back and the newest handed out, so that memory stays flat however long
// the walk, and what comes out is the same whatever the workers' order.
//
// The walk's keys are read on the owner's thread, a batch at a time, and so are the counts;
// the owner counts files too, where it would otherwise wait for a worker. The standard library
// only, so that the owner decides what a key and a count are.
//
// It shares the walk's keys and its workers' start and join with the read-ahead (WalkKeys,
// WorkerThreads). Its slots and how it wakes its workers stay its own: the read-ahead hands one
// count to the load that waits for it and wakes workers with a condition variable, while this
// window gives counts back in order, lets the owner count too, and has workers claim several
// files at once, woken through an atomic, which cost the loading thread less under load.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/read_ahead.h"

namespace engine {

template <typename Key, typename Outcome>
class ReorderWindow {
public:
    // The whole count of one file; called from several threads at once. What it throws comes
    // out of next() when the owner counts the file again itself.
    using Count = std::function<Outcome(const Key& key)>;
    // The key at an index of the walk, none beyond its end; called on the owner's thread.
    using KeyAt = typename WalkKeys<Key>::KeyAt;

    struct Counted {
        Key key;
        Outcome outcome;
        bool ahead = false;  // counted by a worker, not by next() itself
    };

    // What each worker thread does first, before it counts (a table of descriptors of its own).
    using WorkerStart = WorkerThreads::WorkerStart;

    explicit ReorderWindow(Count count, WorkerStart workerStart = {})
        : count_(std::move(count)), workers_(std::move(workerStart)) {}
    ~ReorderWindow() { stop(); }
    ReorderWindow(const ReorderWindow&) = delete;
    ReorderWindow& operator=(const ReorderWindow&) = delete;

    // Starts a walk at its index first, dropping what was handed out before; the workers stay.
    void start(KeyAt keyAt, std::size_t first = 0) {
        dropHandedOut();
        keys_.start(std::move(keyAt), first);
    }

    // From now on at most shape.workers count at once, up to shape.depth files ahead of the one
    // to be given back next, handed out shape.batch at a time.
    void reshape(const ReadAheadShape& shape) {
        if (shape == shape_) return;
        {
            const std::lock_guard lock(mutex_);
            shape_ = shape;
            // A worker takes a few files at once where many are ahead of it, so that it seldom
            // waits for the lock; one at a time where each waits on the device.
            claim_ = std::clamp<std::size_t>(
                shape.workers == 0 ? 1 : shape.depth / (8 * shape.workers), 1, kMostClaimed);
        }
        signalWork(true);
    }

    // The walk's next file and its count, in the walk's order: the count a worker made, or one
    // made here when no worker had begun it. While a worker counts it, the owner counts the next
    // file that no worker has begun, and waits only when there is none: so the owner's core
    // counts too, and seldom sleeps. None at the walk's end.
    std::optional<Counted> next() {
        topUp();
        if (taken_.empty()) {
            std::unique_lock lock(mutex_);
            if (slots_.empty()) {
                lock.unlock();
                return countHere();
            }
            while (slots_.front().state == State::Counting) {
                if (nextQueued_ < firstSeq_ + slots_.size()) {
                    countQueued(lock);
                    continue;
                }
                awaited_ = firstSeq_;
                counted_.wait(lock, [&] { return slots_.front().state != State::Counting; });
            }
            // The front and the counted files that follow it, together: the lock, which the
            // workers take too, is taken once for them.
            do {
                taken_.push_back(std::move(slots_.front()));
                dropFront();
            } while (!slots_.empty() && slots_.front().state == State::Counted &&
                     taken_.size() < kTakenAtOnce);
        }
        Slot slot = std::move(taken_.front());
        taken_.pop_front();
        if (slot.state == State::Counted && slot.outcome)
            return Counted{std::move(slot.key), std::move(*slot.outcome), true};
        // Not taken by any worker, or its count threw there: counted here.
        Outcome outcome = count_(slot.key);
        return Counted{std::move(slot.key), std::move(outcome), false};
    }

    // Drops the walk's next files (not yet given back by next()), counted or not, and leaves the
    // workers counting on after them: for an owner that leaves files out, such as repeats. A
    // restart instead would stop and start every worker.
    void skip(std::size_t files) {
        for (; files > 0 && !taken_.empty(); --files) taken_.pop_front();
        if (files == 0) return;
        {
            const std::lock_guard lock(mutex_);
            for (; files > 0 && !slots_.empty(); --files) dropFront();
        }
        keys_.next += files;  // not handed out yet
    }

    // Ends the walk: drops every file handed out and returns once no worker is left, each having
    // finished at most the files it was counting.
    void stop() {
        keys_.clear();
        dropHandedOut();
        if (workers_.empty()) return;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        signalWork(true);
        workers_.joinAll();
        stopping_ = false;  // no worker is left to read it
    }

    // The worker threads there are now.
    std::size_t threads() const { return workers_.size(); }

private:
    // Counting: taken by a worker (among a few at once, counted one after the other) or by the
    // owner.
    enum class State { Queued, Counting, Counted };

    struct Slot {
        Key key;
        State state = State::Queued;
        std::optional<Outcome> outcome;
    };

    static constexpr std::size_t kMostClaimed = 8;
    // Counted files that next() takes out of the window at once.
    static constexpr std::size_t kTakenAtOnce = 32;

    // With nothing handed out: the next key, counted here.
    std::optional<Counted> countHere() {
        if (keys_.ended || !keys_.walking()) return std::nullopt;
        std::optional<Key> key = keys_.at(keys_.next);
        if (!key) return std::nullopt;
        ++keys_.next;
        Outcome outcome = count_(*key);
        return Counted{std::move(*key), std::move(outcome), false};
    }

    // Under mutex_ (held by lock): counts the first file that no worker has begun, as a worker
    // would, without the lock while it counts.
    void countQueued(std::unique_lock<std::mutex>& lock) {
        const std::uint64_t seq = nextQueued_++;
        Slot& slot = slots_[seq - firstSeq_];
        slot.state = State::Counting;
        const Key key = slot.key;
        countUnlocked(lock, seq, key);
    }

    // Under mutex_ (held by lock): counts key without the lock and puts the outcome in the slot
    // of seq, unless the slot was dropped meanwhile; none when the count threw.
    void countUnlocked(std::unique_lock<std::mutex>& lock, std::uint64_t seq, const Key& key) {
        lock.unlock();
        std::optional<Outcome> outcome;
        try {
            outcome.emplace(count_(key));
        } catch (...) {
        }
        lock.lock();
        if (seq < firstSeq_) return;  // dropped meanwhile
        Slot& done = slots_[seq - firstSeq_];
        done.state = State::Counted;
        done.outcome = std::move(outcome);
        if (awaited_ == seq) {
            awaited_.reset();
            counted_.notify_one();
        }
    }

    // Hands the workers the walk's next keys, a whole batch at once, as far as the depth reaches.
    void topUp() {
        if (shape_.workers == 0 || !keys_.walking() || keys_.ended) return;
        if (workers_.size() < shape_.workers && !startWorkers()) return;
        // Only the owner adds or drops slots (under the lock, for the workers' reads): it reads
        // their number without the lock, which it would otherwise take twice for each file.
        const std::size_t ahead = slots_.size() + taken_.size();
        if (ahead >= shape_.depth) return;
        const std::size_t room = shape_.depth - ahead;
        if (room < shape_.batch && ahead > 0) return;
        std::vector<Slot> added;
        added.reserve(room);
        while (added.size() < room) {
            std::optional<Key> key = keys_.at(keys_.next);
            if (!key) break;
            ++keys_.next;
            added.push_back(Slot{std::move(*key), State::Queued, std::nullopt});
        }
        if (added.empty()) return;
        {
            const std::lock_guard lock(mutex_);
            for (Slot& slot : added) slots_.push_back(std::move(slot));
        }
        // One worker woken here; each worker that takes files wakes the next while more are
        // queued. Waking an idle core costs the waker tens of microseconds (the whole batch's
        // workers at once cost the loading thread 0.75 ms, 76 times over 20,000 files).
        signalWork(false);
    }

    // Returns whether at least one worker runs; with none, the walk is counted in next().
    bool startWorkers() {
        if (!workers_.startUpTo(shape_.workers, [this] { work(); })) shape_.workers = 0;
        return !workers_.empty();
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
        taken_.clear();
        droppedBelow_.store(firstSeq_, std::memory_order_relaxed);
    }

    // Tells one waiting worker, or all, that there may be work for them; after the change, made
    // under the lock.
    void signalWork(bool all) {
        workSignal_.fetch_add(1, std::memory_order_release);
        if (all)
            workSignal_.notify_all();
        else
            workSignal_.notify_one();
    }

    // A worker: takes the next queued keys, a few at once, while fewer than shape_.workers count,
    // counts them in order without the lock and puts their outcomes in their slots together, as
    // it takes the next ones: one taking of the lock for a few files, which the owner takes for
    // each file it gives back. A file dropped meanwhile (a restart, the end) is not begun.
    void work() {
        std::vector<std::pair<std::uint64_t, Key>> taken;
        std::vector<std::pair<std::uint64_t, std::optional<Outcome>>> made;
        // Room for every claim made now, so that nothing is allocated under the lock: a worker
        // without it counts nothing, and the owner counts its files.
        try {
            taken.reserve(kMostClaimed);
            made.reserve(kMostClaimed);
        } catch (const std::bad_alloc&) {
            return;
        }
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!stopping_ &&
                   !(nextQueued_ < firstSeq_ + slots_.size() && busy_ < shape_.workers)) {
                // Read under the lock: a change made after it signals a number other than seen.
                const std::uint32_t seen = workSignal_.load(std::memory_order_relaxed);
                lock.unlock();
                workSignal_.wait(seen, std::memory_order_acquire);
                lock.lock();
            }
            if (stopping_) return;
            const std::uint64_t end =
                std::min<std::uint64_t>(nextQueued_ + claim_, firstSeq_ + slots_.size());
            taken.clear();
            for (; nextQueued_ < end; ++nextQueued_) {
                Slot& slot = slots_[nextQueued_ - firstSeq_];
                slot.state = State::Counting;
                taken.emplace_back(nextQueued_, slot.key);
            }
            ++busy_;
            const bool more = nextQueued_ < firstSeq_ + slots_.size() && busy_ < shape_.workers;
            lock.unlock();
            if (more) signalWork(false);
            made.clear();
            for (auto& [seq, key] : taken) {
                if (seq < droppedBelow_.load(std::memory_order_relaxed)) break;
                std::optional<Outcome> outcome;
                try {
                    outcome.emplace(count_(key));
                } catch (...) {
                }
                made.emplace_back(seq, std::move(outcome));
            }
            lock.lock();
            --busy_;
            bool awaitedMade = false;
            for (auto& [seq, outcome] : made) {
                if (seq < firstSeq_) continue;  // dropped meanwhile (a skip drops the first ones)
                Slot& done = slots_[seq - firstSeq_];
                done.state = State::Counted;
                done.outcome = std::move(outcome);
                if (awaited_ == seq) {
                    awaited_.reset();
                    awaitedMade = true;
                }
            }
            if (awaitedMade) counted_.notify_one();
        }
    }

    const Count count_;

    // Only the owner's thread touches these.
    WalkKeys<Key> keys_;
    WorkerThreads workers_;
    std::deque<Slot> taken_;  // out of the window, not yet given back, in the walk's order

    // Shared with the workers, under mutex_; shape_ is written only on the owner's thread.
    std::mutex mutex_;
    // Raised after each change that may give a worker work: the workers wait on it outside the
    // lock. A condition variable's signal here cost the loading thread up to a millisecond each
    // time under load (it waits for the waiters of an earlier signal to be woken).
    std::atomic<std::uint32_t> workSignal_{0};
    std::condition_variable counted_;
    ReadAheadShape shape_;
    std::size_t claim_ = 1;                 // keys a worker takes at once
    std::deque<Slot> slots_;                // handed out, in the walk's order
    std::uint64_t firstSeq_ = 0;            // the number of slots_.front() among all handed out
    std::uint64_t nextQueued_ = 0;          // the first slot no worker has taken yet
    std::size_t busy_ = 0;                  // workers counting now
    std::optional<std::uint64_t> awaited_;  // the slot the owner waits for
    bool stopping_ = false;
    // firstSeq_ after the last drop of everything handed out, which the workers read without
    // the lock so as not to begin a file dropped meanwhile.
    std::atomic<std::uint64_t> droppedBelow_{0};
};

}  // namespace engine
