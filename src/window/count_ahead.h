// Counting the files of a run ahead of it: the read-ahead over the component's own count, fed
// with the names of the run's walk. The window puts it between the run's enumeration and the
// component; the run and the component know nothing of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include "imaging/page_count.h"
#include "platform/dir_enumeration.h"
#include "readahead/read_ahead.h"

namespace platform {
class Folder;
}  // namespace platform

namespace window {

// A file of a walk: its name in the walk's open folder, which it keeps open while it is counted.
struct WalkFile {
    std::shared_ptr<const platform::Folder> folder;
    QString name;

    friend bool operator==(const WalkFile& a, const WalkFile& b) {
        return a.folder == b.folder && a.name == b.name;
    }
};

// A count made ahead, and when it began, on the system's clock (that of the files' times).
struct CountedAhead {
    imaging::PageCount count;
    std::int64_t beganNs = 0;
};

// Returns the count of file, counted now: what the load of the component counts.
CountedAhead countNow(const WalkFile& file);

// Whether a count made ahead still holds at the load of file: it succeeded, the load's look-up
// sees the file as the count's look-up saw it, and the file had not changed for a while before
// the count began. A file's times advance in steps of a few milliseconds, so a file rewritten at
// the same size within one step keeps them: one that changed shortly before its count may have
// changed again since, unseen, and is counted afresh. So is a failure, since one that came from
// counting in parallel (too many open files, say) must not be logged for a good file.
bool stillHolds(const WalkFile& file, const CountedAhead& ahead);

// How the read-ahead judges whether a walk's files are slow enough to count ahead.
enum class FileSpeed {
    // Slow on a network or FUSE file system from the first load, elsewhere once a load shows
    // them slow; fast again once the counts ahead show them fast. What the program does.
    Measured,
    // Slow from the first load to the end of every walk, wherever the folder is: the window's
    // tests run the workers on a local folder, whose files are always fast.
    Slow,
};

class CountAhead {
public:
    explicit CountAhead(FileSpeed speed = FileSpeed::Measured);

    // The page count of name in folder, as countPagesIn gives it now: the component's count.
    imaging::PageCount count(const std::shared_ptr<const platform::Folder>& folder,
                             const QString& name);

    // A walk has started in dir, of the folder at path: the loads that follow take its names in
    // their order.
    void start(const platform::DirEnumeration& dir, const QString& path);

    // The run is over: nothing is counted ahead any more, and no worker is left.
    void stop();

private:
    using FileReadAhead = readahead::ReadAhead<WalkFile, CountedAhead>;

    // The walk under way: its names and the folder it holds open.
    struct Walk {
        const platform::DirEnumeration* dir = nullptr;
        std::shared_ptr<const platform::Folder> folder;
    };

    // The files of the walk under way, in its order.
    FileReadAhead::NextKey walkFiles() const;

    // sshfs serves about ten requests at once, and the load's own look-up waits behind those in
    // flight; a cold local disk gains from a deeper queue (32 did better than 16 there, and as
    // well as 64). Neither starts a thread before its files prove slow. A long walk of fast
    // files on a machine of several cores is counted ahead by a few workers instead.
    FileReadAhead network_;
    FileReadAhead local_;
    FileReadAhead spread_;
    FileReadAhead* current_ = &local_;
    FileSpeed speed_;
    Walk walk_;
    // Loads left before a long local walk whose files are fast is spread over the cores; 0 for
    // the other walks.
    std::size_t loadsBeforeSpread_ = 0;
    std::size_t unusedInARow_ = 0;  // counts ahead of spread_ that the loads did not use
};

// The run's enumeration: each walk it starts also starts counting its files ahead.
class CountAheadEnumeration : public platform::DirEnumeration {
public:
    // folder: the chosen folder, where the run's paths begin; read when a walk starts.
    CountAheadEnumeration(CountAhead& ahead, std::function<QString()> folder)
        : ahead_(ahead), folder_(std::move(folder)) {}

    using platform::DirEnumeration::dir;
    QString dir(const QString& pattern, int attributes) override;

private:
    CountAhead& ahead_;
    std::function<QString()> folder_;
};

}  // namespace window
