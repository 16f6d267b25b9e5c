// orvinta-count's count: every path given, listed ahead by the tree lister, counted by the
// engine in one walk, reported row by row on standard output as each folder is done, each
// failure named on standard error (and in --log's file).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "cli/options.h"

namespace cli {

class TreeLister;

// The exit statuses.
inline constexpr int kExitCounted = 0;
inline constexpr int kExitFailures = 1;
inline constexpr int kExitUsage = 2;
// The report is not whole: standard output failed (a full disk, a reader gone), or nothing could
// be counted at all (too few open files, no thread, no memory).
inline constexpr int kExitReportIncomplete = 3;

class CountCommand {
public:
    struct Streams {
        int out = 1;
        int err = 2;
    };

    CountCommand(Options options, Streams streams);
    ~CountCommand();
    CountCommand(const CountCommand&) = delete;
    CountCommand& operator=(const CountCommand&) = delete;

    // Counts and reports; returns the exit status: 0, 1, or 128 + the signal after interrupt().
    int run();

    // Asks the count under way (or about to start) to stop at once, for signal; from any thread.
    void interrupt(int signal);

    // Whether the count ended before its end (a signal, a closed output): threads may still be
    // reading a listing then, and the program should end without waiting for them.
    bool endedEarly() const { return endedEarly_; }

    // Called by run() with the exit status once the count has run to its end and its report and
    // log are written whole, before its threads are stopped: a program that ends there
    // (std::_Exit) has the system end its idle threads at once, instead of waking each to end
    // on its own and to give its stack back, one at a time. Nothing by default.
    void whenComplete(std::function<void(int status)> end) { whenComplete_ = std::move(end); }

private:
    class Run;
    struct Ending;

    // Names why nothing can be counted on standard error; returns the exit status.
    int cannotCount(const QString& reason) const;

    Options options_;  // its run key set by run()
    const Streams streams_;
    std::mutex mutex_;
    std::atomic<int> signal_{0};
    TreeLister* lister_ = nullptr;  // while run() lasts
    bool endedEarly_ = false;
    std::shared_ptr<Ending> ending_;
    std::function<void(int)> whenComplete_;
};

}  // namespace cli
