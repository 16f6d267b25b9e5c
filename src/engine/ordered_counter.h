// Counts the files of a walk in worker threads, every worker opening, reading and checking the
// files it takes, and gives the counts back in the walk's order through a window of bounded
// size: for a front end that writes what it counted in order (orvinta-count's rows), but needs
// no count to wait for its load. Where workers do not pay (one core, a short walk of fast
// files), each file is counted at its turn, as in place.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/count_mode.h"
#include "engine/walk_counter.h"
#include "engine/walk_files.h"
#include "imaging/page_count.h"

namespace engine {

class OrderedEngine;

class OrderedCounter {
public:
    explicit OrderedCounter(WalkCounterOptions options = {});
    ~OrderedCounter();
    OrderedCounter(const OrderedCounter&) = delete;
    OrderedCounter& operator=(const OrderedCounter&) = delete;

    // Starts a walk, ending the one before; the folder of its first file tells whether the walk
    // waits on a server.
    void start(std::unique_ptr<WalkFiles> files);

    // The count of the walk's file at index. Asked in the walk's order, each file's count comes
    // from the workers; asked ahead of it, the files between are left out and the workers count
    // on; asked for an earlier file, the counting starts again at index.
    imaging::PageCount count(std::size_t index);

    // Ends the walk: what was counted ahead is dropped, and no worker is left, each having
    // finished at most the files it was counting.
    void stop();

    // How the walk's next files are counted now.
    CountMode mode() const;

private:
    std::unique_ptr<OrderedEngine> engine_;
};

}  // namespace engine
