/*
 * Writes the paths that a TreeLister hands over to one descriptor and the failures met on the way
 * to another. RepeatFilter drops what was reached before, and ListWriter gathers the rest until a
 * block is full, a message is due or the list ends. A failed write is kept in the outcome, which
 * ends the loop.
 */
#include "cli/path_list.h"

#include <cerrno>

#include "reports/name_forms.h"
#include "reports/report_writer.h"
#include "reports/whole_write.h"
#include "walk/repeat_filter.h"
#include "walk/tree_lister.h"

namespace cli {
namespace {

// Paths are written in blocks of about this size rather than one write each.
constexpr qsizetype kBlock = 64 * 1024;

class ListWriter {
public:
    ListWriter(const Options& options, int out, int err)
        : options_(options), out_(out), err_(err), end_(options.listNullEnded ? '\0' : '\n') {}

    void path(const QString& path) {
        pending_ += nameBytes(path);
        pending_ += end_;
        // Tested after the end mark is added, so a block holds whole records and may run a little
        // past kBlock.
        if (pending_.size() >= kBlock) flush();
    }

    void failure(const QString& path, const QString& reason) {
        outcome_.anyFailure = true;
        line(readableName(path) + ": " + readableName(reason));
    }

    void line(const QByteArray& text) {
        if (options_.quiet) return;
        flush();  // the failure after the paths before it, as a count would name it
        const QByteArray whole = "orvinta-count: " + text + '\n';
        cli::writeWhole(err_, whole.constData(), static_cast<std::size_t>(whole.size()));
    }

    void flush() {
        if (pending_.isEmpty() || outcome_.outputFailed) return;
        const int failure =
            cli::writeWhole(out_, pending_.constData(), static_cast<std::size_t>(pending_.size()));
        // Cleared before the error is told: line() calls flush() again, which then finds nothing
        // to write and returns, so the two do not call each other without end.
        pending_.clear();
        if (failure == 0) return;
        outcome_.outputFailed = true;
        // A reader that has gone, such as head, gets no message, but outputFailed is set and the
        // list still stops.
        if (failure != EPIPE) line(readableName(writeError(failure)));
    }

    const ListOutcome& outcome() const { return outcome_; }

private:
    const Options& options_;
    const int out_;
    const int err_;
    const char end_;
    QByteArray pending_;
    ListOutcome outcome_;
};

}  // namespace

ListOutcome listPaths(const Options& options, int out, int err, const std::atomic<int>& signal,
                      TreeLister& lister) {
    ListWriter writer(options, out, err);
    RepeatFilter repeats;
    while (signal == 0 && !writer.outcome().outputFailed) {
        const std::optional<Listing> entry = lister.takeNext();
        if (!entry) break;
        switch (entry->kind) {
            case Listing::Kind::Failure:
                writer.failure(entry->path, entry->reason);
                break;
            case Listing::Kind::File:
                if (repeats.firstNamed(*entry)) writer.path(entry->path);
                break;
            case Listing::Kind::Folder:
                // Has to come before the files: it also takes in the names of this folder that are
                // given on their own elsewhere, which firstInFolder() then leaves out below.
                repeats.folderCounted(*entry);
                for (std::size_t i = 0; i < entry->fileCount(); ++i) {
                    if (repeats.anyNamed() &&
                        !repeats.firstInFolder(entry->identity, entry->files->name(i)))
                        continue;
                    writer.path(entry->filePathAt(i));
                }
                break;
        }
    }
    writer.flush();
    const std::size_t left = repeats.repeats() + lister.foldersReachedAgain();
    if (left > 0 && signal == 0)
        writer.line(counted(static_cast<std::int64_t>(left), "repeat", "repeats") +
                    " left out: a file or folder reached again is counted once");
    return writer.outcome();
}

}  // namespace cli
