// Counts the files of a walk in its order, counting the next ones ahead in worker threads where
// that pays: on a slow folder (a network share, a cold disk), and over the other cores on a long
// walk of fast files. What the loads get is what counting each file at its load gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/count_mode.h"
#include "engine/count_policy.h"
#include "engine/count_time.h"
#include "engine/walk_files.h"
#include "imaging/check.h"
#include "imaging/page_count.h"

namespace engine {

// What a count of one file gives, and when it began on the system's clock (that of the files'
// times), which says whether the file had settled before it.
struct CountedFile {
    imaging::PageCount count;
    std::int64_t beganNs = 0;
    CountTime took;  // set by the walk counter, on the thread that counted
};

// What a walk counter may be told beyond its defaults; tests replace the rest.
struct WalkCounterOptions {
    // How far each file is checked.
    imaging::Check check = imaging::Check::Count;
    // What each count tells of the images besides their number.
    imaging::Detail detail = imaging::Detail::Count;
    // At most this many counts at once, the load's own included; 0 for the counter's choice.
    std::size_t maxCounts = 0;
    // The count of one file; the component's by default. Called from several threads at once.
    std::function<CountedFile(const WalkFile& file)> count;
    // The system's time in ns since the epoch, as the files' times give it; the real one by
    // default.
    std::function<std::int64_t()> systemNs;
    // Opens each file that the component counts by default; RegularFile::open by default.
    platform::FileOpener opener;
    // Whether an open folder's files wait on a server (a network or FUSE file system); the
    // system's answer by default.
    std::function<bool(const platform::Folder& folder)> onNetworkOrFuse;
    // Tests: this mode for every walk, whatever the loads measure.
    std::optional<CountMode> fixedMode;
    // At most this many files handed to the workers ahead of the loads (each keeps its folder
    // open until it is loaded), however many the counter would hand out.
    std::size_t maxAhead = SIZE_MAX;
    // What a decode may take on, with Check::Decode.
    imaging::DecodeLimits decodeLimits;
    // Told each mode the walks enter, with the reason; nothing by default.
    CountPolicy::Trace trace;
    // Whether each worker opens and closes its files in a descriptor table of its own, where the
    // kernel gives one (platform::useOwnDescriptorTable), rather than in the process's, whose
    // lock every open and close takes.
    bool workerTables = true;
};

class WalkCounter {
public:
    explicit WalkCounter(WalkCounterOptions options = {});
    ~WalkCounter();
    WalkCounter(const WalkCounter&) = delete;
    WalkCounter& operator=(const WalkCounter&) = delete;

    // Starts a walk, ending the one before: the loads that follow ask for its files, mostly in
    // order. Whether they wait on a server is asked of the folder of the first file loaded.
    void start(std::unique_ptr<WalkFiles> files);

    // The count of the walk's file at index (the walk gives it), counted ahead when that count
    // still holds, otherwise now.
    imaging::PageCount count(std::size_t index);

    // The count of file: when it is the walk's next one, as count(index) gives it; otherwise
    // counted now.
    imaging::PageCount count(const WalkFile& file);

    // Ends the walk: what was counted ahead is dropped, and no worker is left, each having
    // finished at most the one count it was making.
    void stop();

    // How the walk's next files are counted now.
    CountMode mode() const;

    // One past the last index of the walk that was handed to the workers: how far ahead of the
    // loads the walk has been read.
    std::size_t readUpTo() const;

    // The worker threads counting ahead now.
    std::size_t workers() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The count of file as the component makes it now, with the check asked for.
CountedFile countNow(const WalkFile& file, imaging::Check check);

}  // namespace engine
