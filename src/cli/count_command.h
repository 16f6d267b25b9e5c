// orvinta-count's count: every path given, listed ahead by the tree lister, counted by the
// engine in one walk, reported row by row on standard output as each folder is done, each
// failure named on standard error (and in --log's file).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "cli/options.h"

namespace cli {

class TreeLister;

// The exit statuses.
inline constexpr int kExitCounted = 0;
inline constexpr int kExitFailures = 1;
inline constexpr int kExitUsage = 2;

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

private:
    class Run;
    struct Ending;

    // Names why nothing can be counted on standard error; returns the exit status.
    int cannotCount(const QString& reason) const;

    const Options options_;
    const Streams streams_;
    std::mutex mutex_;
    std::atomic<int> signal_{0};
    TreeLister* lister_ = nullptr;  // while run() lasts
    bool endedEarly_ = false;
    std::shared_ptr<Ending> ending_;
};

}  // namespace cli
