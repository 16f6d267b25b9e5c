// The worker threads of an owner that counts a walk's files ahead (the read-ahead, the reorder
// window): started on the owner's thread, each running what every worker does first (a table of
// descriptors of its own) and then the owner's work, and joined when the owner stops them.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

class WorkerThreads {
public:
    // What each worker thread does first, before it counts.
    using WorkerStart = std::function<void()>;

    explicit WorkerThreads(WorkerStart workerStart) : workerStart_(std::move(workerStart)) {}

    // Starts workers running work until count run, or as many as the system gives. Returns
    // whether at least one runs: with none, the owner counts each file itself, as its own
    // contract says.
    template <typename Work>
    bool startUpTo(std::size_t count, const Work& work) {
        try {
            while (threads_.size() < count)
                threads_.emplace_back([this, work] {
                    if (workerStart_) workerStart_();
                    work();
                });
        } catch (const std::exception&) {
            // No thread to be had, nor memory for one: fewer workers.
        }
        return !threads_.empty();
    }

    // Waits for every worker to end, once the owner has told them to.
    void joinAll() {
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

    std::size_t size() const { return threads_.size(); }
    bool empty() const { return threads_.empty(); }

private:
    const WorkerStart workerStart_;
    std::vector<std::thread> threads_;
};

}  // namespace engine
