// Counts the next files of a walk in worker threads while the walk goes on in order, so that the
// load of a file finds its count ready. On a network share or a cold disk each file waits on the
// device; a dozen such waits at once cost hardly more than one.
//
// Everything but the counting itself happens on the thread that loads: the keys of the walk are
// read there, a batch at a time, and the counts are handed back there in the walk's order. While
// files are fast (a warm cache) no thread is started and no count is handed over: the load counts
// in place, as it would without the read-ahead.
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

#include "readahead/slow_files.h"

namespace readahead {

struct ReadAheadLimits {
    // Counts in flight at most. 16 suits a network share: sshfs serves about ten requests at
    // once, and more in flight only make the load's own stat wait behind them. A cold local disk
    // gains from a deeper queue (32 did better than 16 there, and as well as 64).
    std::size_t workers = 16;
    // Keys handed out and not yet loaded: queued, being counted, or counted and waiting. What the
    // read-ahead holds never grows beyond them, however long the walk.
    std::size_t window = 64;
    // Keys handed to the workers together, with one wake-up for all of them.
    std::size_t batch = 16;
    SlowFileLimits slowFiles;
};

// Key names a file (its path, say); Outcome is what counting it gives, a count or a failure,
// together with what the count saw of the file. All three functions are given by the owner:
// - count: the whole count of one file, exactly as a load makes it. It is called from several
//   threads at once, so it holds no shared mutable state.
// - stillHolds: whether a count made ahead still holds at the load, because the load's own look
//   at the file (its stat) sees it as the count saw it. Called on the loading thread.
// - the walk's keys (start): one per call, in the walk's order, nothing at its end; called on the
//   loading thread, only as far ahead as the window reaches.
// start, load and stop are called on one thread, the loading one.
template <typename Key, typename Outcome>
class ReadAhead {
public:
    using Count = std::function<Outcome(const Key& key)>;
    using StillHolds = std::function<bool(const Key& key, const Outcome& ahead)>;
    using NextKey = std::function<std::optional<Key>()>;

    ReadAhead(Count count, StillHolds stillHolds, ReadAheadLimits limits = {})
        : count_(std::move(count)),
          stillHolds_(std::move(stillHolds)),
          limits_(limits),
          slowFiles_(limits.slowFiles) {}
    ~ReadAhead() { stop(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Starts a walk, dropping what was counted for the one before: the loads that follow take the
    // keys of nextKey in its order. slow: counting ahead starts with the first load, since the
    // files are known to be slow (a folder on a network or FUSE file system) or the owner spreads
    // fast ones over the cores; otherwise it starts once a load shows them to be slow. Either way
    // it stops again when the counts ahead show them to be fast, unless the limits' fastRun is
    // beyond any walk.
    void start(NextKey nextKey, bool slow) {
        dropHandedOut();
        nextKey_ = std::move(nextKey);
        walking_ = true;
        keysLeft_ = true;
        slowFiles_ = SlowFiles(limits_.slowFiles, slow);
    }

    // Returns the outcome of counting the file of key now: the count made ahead when it still
    // holds, otherwise a count made here. Without a walk, always a count made here.
    Outcome load(const Key& key) {
        if (!walking_) return count_(key);
        if (handedOut_ > 0) {
            std::optional<Outcome> ahead = takeAhead(key);
            topUp();
            if (ahead) return std::move(*ahead);
        } else if (slowFiles_.slow()) {
            catchUpTo(key);
            topUp();
        }
        const auto begin = std::chrono::steady_clock::now();
        Outcome outcome = count_(key);
        if (!slowFiles_.slow()) {
            slowFiles_.countedInSequence(std::chrono::steady_clock::now() - begin);
            if (slowFiles_.slow()) {
                catchUpTo(key);
                topUp();
            }
        }
        return outcome;
    }

    // Ends the walk: drops every count not yet loaded and returns once no worker is left, each
    // having finished at most the one count it was making.
    void stop() {
        walking_ = false;
        nextKey_ = nullptr;
        dropHandedOut();
        if (workers_.empty()) return;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workToDo_.notify_all();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
        stopping_ = false;  // no worker is left to read it
    }

    // Whether files are counted ahead now.
    bool countingAhead() const { return walking_ && slowFiles_.slow() && !workers_.empty(); }

private:
    enum class State { Queued, Counting, Counted, Lost };  // Lost: the count ahead threw

    struct Slot {
        Key key;
        State state = State::Queued;
        std::optional<Outcome> outcome;
        std::chrono::nanoseconds took{};
    };

    // The next key of the walk, or nothing at its end (or when the walk's keys fail).
    std::optional<Key> pull() {
        if (!keysLeft_) return std::nullopt;
        try {
            std::optional<Key> key = nextKey_();
            if (!key) keysLeft_ = false;
            return key;
        } catch (...) {
            keysLeft_ = false;
            return std::nullopt;
        }
    }

    // Nothing is handed out and the next load is of key: passes the walk's keys up to it, so
    // that the keys handed out next are the ones after it. Once in a walk that turns slow
    // midway, and at every load of a walk whose keys hold no more of the loads.
    void catchUpTo(const Key& key) {
        while (std::optional<Key> next = pull()) {
            if (*next == key) return;
        }
    }

    // Hands the workers the walk's next keys, whole batches at once, while the files are slow
    // and the window has room.
    void topUp() {
        if (!slowFiles_.slow() || !keysLeft_) return;
        const std::size_t room = limits_.window - handedOut_;
        if (room < limits_.batch && handedOut_ > 0) return;
        if (workers_.empty() && !startWorkers()) return;
        std::vector<Key> keys;
        keys.reserve(room);
        while (keys.size() < room) {
            std::optional<Key> key = pull();
            if (!key) break;
            keys.push_back(std::move(*key));
        }
        if (keys.empty()) return;
        {
            const std::lock_guard lock(mutex_);
            for (Key& key : keys)
                slots_.push_back(Slot{std::move(key), State::Queued, std::nullopt, {}});
        }
        handedOut_ += keys.size();
        if (keys.size() >= workers_.size()) {
            workToDo_.notify_all();
        } else {
            for (std::size_t i = 0; i < keys.size(); ++i) workToDo_.notify_one();
        }
    }

    // Returns whether at least one worker runs; a system that refuses threads leaves the walk to
    // be counted in sequence.
    bool startWorkers() {
        try {
            for (std::size_t i = 0; i < limits_.workers; ++i)
                workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }
        if (workers_.empty()) keysLeft_ = false;
        return !workers_.empty();
    }

    // The outcome counted ahead for key when it still holds; nothing when the load must count
    // the file itself. Waits when the file is being counted.
    std::optional<Outcome> takeAhead(const Key& key) {
        // The loads follow the walk's keys; when one does not, what was handed out before it is
        // of no use.
        while (!taken_.empty() && !(taken_.front().key == key)) dropTakenFront();
        if (taken_.empty() && !receive(key)) return std::nullopt;
        Slot slot = std::move(taken_.front());
        dropTakenFront();
        if (slot.state != State::Counted) return std::nullopt;
        bool holds = false;
        try {
            holds = stillHolds_(key, *slot.outcome);
        } catch (...) {
        }
        if (!holds) return std::nullopt;
        return std::move(slot.outcome);
    }

    // Moves key's slot into taken_ once it is counted, with every counted slot behind it, all in
    // one go. Returns false when the load is to count the file itself: its slot is still queued
    // (and is dropped), or key was not handed out at all (the walk's keys are then passed up to
    // it).
    bool receive(const Key& key) {
        std::unique_lock lock(mutex_);
        while (!slots_.empty() && !(slots_.front().key == key)) dropSlotsFront();
        if (slots_.empty()) {
            lock.unlock();
            catchUpTo(key);
            return false;
        }
        if (slots_.front().state == State::Queued) {
            dropSlotsFront();
            return false;
        }
        if (slots_.front().state == State::Counting) {
            awaited_ = firstSeq_;
            counted_.wait(lock, [&] { return slots_.front().state != State::Counting; });
        }
        do {
            slowFiles_.countedAhead(slots_.front().took);
            taken_.push_back(std::move(slots_.front()));
            slots_.pop_front();
            ++firstSeq_;
        } while (!slots_.empty() &&
                 (slots_.front().state == State::Counted || slots_.front().state == State::Lost));
        return true;
    }

    void dropTakenFront() {
        taken_.pop_front();
        --handedOut_;
    }

    // Under mutex_. A worker that is counting the slot drops its outcome when done.
    void dropSlotsFront() {
        slots_.pop_front();
        ++firstSeq_;
        nextQueued_ = std::max(nextQueued_, firstSeq_);
        --handedOut_;
    }

    // Drops every key handed out; a worker that is counting one drops its outcome when done.
    void dropHandedOut() {
        taken_.clear();
        handedOut_ = 0;
        const std::lock_guard lock(mutex_);
        firstSeq_ += slots_.size();
        nextQueued_ = firstSeq_;
        slots_.clear();
        ++generation_;
    }

    // A worker: counts the first queued key, puts the outcome in its slot, and so on until
    // stopped.
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            workToDo_.wait(lock,
                           [&] { return stopping_ || nextQueued_ < firstSeq_ + slots_.size(); });
            if (stopping_) return;
            const std::uint64_t seq = nextQueued_++;
            const std::uint64_t generation = generation_;
            Slot& slot = slots_[seq - firstSeq_];
            slot.state = State::Counting;
            const Key key = slot.key;
            lock.unlock();

            std::optional<Outcome> outcome;
            const auto begin = std::chrono::steady_clock::now();
            try {
                outcome.emplace(count_(key));
            } catch (...) {
            }
            const auto took = std::chrono::steady_clock::now() - begin;

            lock.lock();
            if (generation != generation_ || seq < firstSeq_) continue;  // dropped meanwhile
            Slot& done = slots_[seq - firstSeq_];
            done.state = outcome ? State::Counted : State::Lost;
            done.outcome = std::move(outcome);
            done.took = took;
            if (awaited_ == seq) {
                awaited_.reset();
                counted_.notify_one();
            }
        }
    }

    const Count count_;
    const StillHolds stillHolds_;
    const ReadAheadLimits limits_;

    // Only the loading thread touches these.
    NextKey nextKey_;
    bool walking_ = false;
    bool keysLeft_ = false;
    SlowFiles slowFiles_;
    std::vector<std::thread> workers_;
    std::deque<Slot> taken_;     // counted, moved out of slots_ in one go, in the walk's order
    std::size_t handedOut_ = 0;  // keys in slots_ and taken_

    // Shared with the workers, under mutex_.
    std::mutex mutex_;
    std::condition_variable workToDo_;
    std::condition_variable counted_;
    std::deque<Slot> slots_;                // in the walk's order, after those in taken_
    std::uint64_t firstSeq_ = 0;            // the number of slots_.front() in the walk's order
    std::uint64_t nextQueued_ = 0;          // the first slot no worker has taken yet
    std::uint64_t generation_ = 0;          // a count made for a dropped slot is thrown away
    std::optional<std::uint64_t> awaited_;  // the slot the loading thread waits for
    bool stopping_ = false;
};

}  // namespace readahead
