#include "cli/count_command.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>

#include "cli/console.h"
#include "cli/name_forms.h"
#include "cli/report_writer.h"
#include "cli/run_walk.h"
#include "cli/terminal.h"
#include "cli/tree_lister.h"
#include "cli/whole_write.h"
#include "engine/walk_counter.h"
#include "error_log/error_log_line.h"
#include "system/error.h"
#include "system/file_system_kind.h"
#include "system/line_appender.h"

namespace cli {

namespace {

QByteArray signalName(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    return "signal " + QByteArray::number(signal);
}

bool showsProgress(const Options& options, int err) {
    if (options.quiet) return false;
    switch (options.progress) {
        case ProgressChoice::Always:
            return true;
        case ProgressChoice::Never:
            return false;
        case ProgressChoice::Auto:
            break;
    }
    return cli::isTerminal(err);
}

// Whether the report needs what each image is, beyond the count of pages and other images.
bool tellsImages(const Options& options) {
    return options.report == ReportKind::Pages || options.report == ReportKind::Paper ||
           !options.rules.empty();
}

// How long an interrupted count may take to end on its own: one stuck in a write to a reader that
// does not read, or on a file that does not answer, is ended after it.
constexpr auto kStopGrace = std::chrono::milliseconds(800);

QByteArray interruptedLine(int signal) {
    return "orvinta-count: interrupted by " + signalName(signal) +
           "; the rows written are complete, the rest was not counted\n";
}

}  // namespace

// Who ends an interrupted count: the count itself, or the watch that interrupt() starts, when
// the count has not ended in time. Shared with that watch, which may outlive the command.
struct CountCommand::Ending {
    std::mutex mutex;
    bool ended = false;
};

// One run of the command: what it has counted and written so far.
class CountCommand::Run {
public:
    Run(const Options& options, Streams streams, const std::atomic<int>& signal, TreeLister& lister,
        Ending& ending)
        : options_(options),
          ending_(ending),
          streams_(streams),
          signal_(signal),
          lister_(lister),
          writer_(makeReportWriter(options.report, options.format, options.check,
                                   !options.rules.empty())),
          walk_(lister),
          counter_(engine::WalkCounterOptions{
              .check = options.check,
              .detail = tellsImages(options) ? imaging::Detail::Images : imaging::Detail::Count,
              .maxCounts = options.jobs,
              .count = {},
              .systemNs = {},
              .fixedMode = std::nullopt}) {}

    int execute() {
        Console console(
            streams_.err, showsProgress(options_, streams_.err), [this] { return progress(); },
            options_.progress == ProgressChoice::Always ? std::chrono::milliseconds(0)
                                                        : std::chrono::milliseconds(1000));
        console_ = &console;
        outputBesideProgress_ =
            showsProgress(options_, streams_.err) && cli::isTerminal(streams_.out);
        emit(writer_->header());
        countAll();
        counter_.stop();
        if (!stopped() && pendingNamed_) writeFolderRow(*pendingNamed_);
        if (!outputFailed_) emit(writer_->total(totals_));
        console.finish();
        console_ = nullptr;
        return finish();
    }

    bool endedEarly() const { return stopped(); }

private:
    bool stopped() const { return signal_ != 0 || outputFailed_; }

    void countAll() {
        for (std::size_t ordinal = 0; !stopped(); ++ordinal) {
            const Listing* entry = walk_.entry(ordinal);
            if (!entry) return;
            if (!started_) {
                // One walk for every path, so that counting ahead crosses folders; a share is
                // known from the first entry's folder.
                const QString folder =
                    entry->kind == Listing::Kind::File ? entry->parentPath : entry->path;
                counter_.start(std::make_unique<RunWalkFiles>(walk_),
                               platform::isOnNetworkOrFuse(folder));
                started_ = true;
            }
            if (entry->kind != Listing::Kind::File && pendingNamed_) {
                writeFolderRow(*pendingNamed_);
                pendingNamed_.reset();
            }
            switch (entry->kind) {
                case Listing::Kind::Failure:
                    failed(entry->path, entry->reason);
                    emit(writer_->fileRow({entry->path, std::nullopt, entry->reason}));
                    break;
                case Listing::Kind::Folder:
                    countFolder(*entry, walk_.firstIndex(ordinal));
                    break;
                case Listing::Kind::File:
                    countNamedFile(*entry, walk_.firstIndex(ordinal));
                    break;
            }
            walk_.releaseThrough(ordinal);
        }
    }

    void countFolder(const Listing& entry, std::size_t first) {
        FolderRow row{entry.path};
        setCurrentFolder(entry.path);
        for (std::size_t i = 0; i < entry.fileCount(); ++i) {
            if (stopped()) return;  // a folder not counted to its end has no row
            countFile(
                row, [&] { return entry.filePathAt(i); }, counter_.count(first + i));
        }
        writeFolderRow(row);
    }

    // Files named directly: consecutive ones of the same folder share its row.
    void countNamedFile(const Listing& entry, std::size_t index) {
        if (pendingNamed_ && pendingNamed_->folder != entry.parentPath) {
            writeFolderRow(*pendingNamed_);
            pendingNamed_.reset();
        }
        if (!pendingNamed_) pendingNamed_ = FolderRow{entry.parentPath};
        setCurrentFolder(entry.parentPath);
        countFile(
            *pendingNamed_, [&] { return entry.path; }, counter_.count(index));
    }

    // path gives the file's path, which a folder report of good files never needs: not making
    // it saves an allocation a file.
    template <typename PathOf>
    void countFile(FolderRow& row, const PathOf& path, const imaging::PageCount& count) {
        ++row.files;
        ++filesDone_;
        const bool fileRows =
            options_.report == ReportKind::Files || options_.report == ReportKind::Pages;
        if (count.ok()) {
            row.pages += count.pages();
            row.otherImages += count.otherImages();
            std::optional<Verdict> verdict;
            if (!options_.rules.empty()) {
                verdict = checkFile(options_.rules, count, row.firstPageSize);
                if (verdict->rejected()) rejected(row, path(), *verdict);
            }
            const bool rejectedFile = verdict && verdict->rejected();
            if (options_.report == ReportKind::Paper) row.paper.add(count.images(), rejectedFile);
            pages_ += count.pages();
            if (fileRows)
                emit(writer_->fileRow({path(), count.pages(), QString(), options_.check,
                                       count.otherImages(), &count.images(),
                                       verdict ? &*verdict : nullptr}));
        } else {
            ++row.errors;
            const QString& reason = *count.failure();
            const QString failedPath = path();
            failed(failedPath, reason);
            if (fileRows) emit(writer_->fileRow({failedPath, std::nullopt, reason}));
        }
        if (fileRows) {
            addToTotals(1, count.ok() ? count.pages() : 0, count.ok() ? 0 : 1, count.otherImages());
        }
    }

    void writeFolderRow(const FolderRow& row) {
        emit(writer_->folderRow(row));
        totals_.rejected += row.rejected;
        if (options_.report == ReportKind::Folders || options_.report == ReportKind::Paper) {
            addToTotals(row.files, row.pages, row.errors, row.otherImages);
            totals_.paper.add(row.paper);
        }
    }

    void addToTotals(std::int64_t files, std::int64_t pages, std::int64_t errors,
                     std::int64_t otherImages) {
        ++totals_.rows;
        totals_.files += files;
        totals_.pages += pages;
        totals_.errors += errors;
        totals_.otherImages += otherImages;
    }

    // A counted file that the rules reject: named on standard error with each reason, and in the
    // log when asked; not an error.
    void rejected(FolderRow& row, const QString& path, const Verdict& verdict) {
        ++row.rejected;
        anyRejected_ = true;
        if (!options_.quiet) {
            for (const QString& reason : verdict.reasons)
                console_->printLine("orvinta-count: " + readableName(path) +
                                    ": rejected: " + readableName(reason));
        }
        if (options_.logRejected) log(path);
    }

    void failed(const QString& path, const QString& reason) {
        anyFailure_ = true;
        if (!options_.quiet)
            console_->printLine("orvinta-count: " + readableName(path) + ": " +
                                readableName(reason));
        log(path);
    }

    // The window's line for path in --log's file, when there is one.
    void log(const QString& path) {
        if (!options_.logFile) return;
        try {
            platform::appendLine(*options_.logFile, run::errorLogLine(path));
        } catch (const platform::Error& error) {
            if (!logFailed_ && !options_.quiet)
                console_->printLine("orvinta-count: " + readableName(error.reason()));
            logFailed_ = true;
        }
    }

    // Writes whole lines to standard output; a closed pipe or a full disk ends the count.
    void emit(const QByteArray& lines) {
        if (lines.isEmpty() || outputFailed_) return;
        // On the terminal that shows the progress line, the line is cleared before the rows.
        const int failure = outputBesideProgress_
                                ? console_->writeBeside(streams_.out, lines)
                                : cli::writeWhole(streams_.out, lines.constData(),
                                                  static_cast<std::size_t>(lines.size()));
        if (failure == 0) return;
        outputFailed_ = true;
        // A reader that has gone (head, a closed pager) wants no more: the end is quiet.
        if (failure != EPIPE && !options_.quiet)
            console_->printLine("orvinta-count: write error: " +
                                readableName(platform::systemReason(failure)));
    }

    void setCurrentFolder(const QString& folder) {
        std::lock_guard lock(progressMutex_);
        currentFolder_ = folder;
    }

    Progress progress() {
        Progress now;
        now.filesDone = filesDone_;
        now.pages = pages_;
        now.filesFound = static_cast<std::int64_t>(lister_.filesFound());
        now.allFound = lister_.complete();
        std::lock_guard lock(progressMutex_);
        now.folder = currentFolder_;
        return now;
    }

    int finish() {
        std::lock_guard lock(ending_.mutex);
        ending_.ended = true;
        if (signal_ != 0) {
            if (!options_.quiet) {
                const QByteArray line = interruptedLine(signal_);
                cli::writeWhole(streams_.err, line.constData(),
                                static_cast<std::size_t>(line.size()));
            }
            return 128 + signal_;
        }
        if (outputFailed_ || anyFailure_ || logFailed_ || anyRejected_) return kExitFailures;
        return kExitCounted;
    }

    const Options& options_;
    Ending& ending_;
    const Streams streams_;
    const std::atomic<int>& signal_;
    TreeLister& lister_;
    const std::unique_ptr<ReportWriter> writer_;
    RunWalk walk_;
    engine::WalkCounter counter_;
    Console* console_ = nullptr;
    bool outputBesideProgress_ = false;
    bool started_ = false;
    std::optional<FolderRow> pendingNamed_;
    Totals totals_;
    bool anyFailure_ = false;
    bool anyRejected_ = false;
    bool logFailed_ = false;
    bool outputFailed_ = false;
    std::atomic<std::int64_t> filesDone_{0};
    std::atomic<std::int64_t> pages_{0};
    std::mutex progressMutex_;
    QString currentFolder_;
};

CountCommand::CountCommand(Options options, Streams streams)
    : options_(std::move(options)), streams_(streams), ending_(std::make_shared<Ending>()) {}

CountCommand::~CountCommand() = default;

int CountCommand::run() {
    std::vector<QString> paths = options_.paths;
    if (paths.empty() && !options_.filesFrom) paths.push_back(QStringLiteral("."));
    TreeLister lister(
        makePathSource(std::move(paths), options_.filesFrom, options_.nullSeparated),
        TreeOptions{.recursive = options_.recursive, .oneFileSystem = options_.oneFileSystem});
    {
        std::lock_guard lock(mutex_);
        lister_ = &lister;
        if (signal_ != 0) lister.stop();
    }
    int status = kExitCounted;
    {
        Run run(options_, streams_, signal_, lister, *ending_);
        status = run.execute();
        endedEarly_ = run.endedEarly();
    }
    std::lock_guard lock(mutex_);
    lister_ = nullptr;
    if (endedEarly_) lister.abandon();
    return status;
}

void CountCommand::interrupt(int signal) {
    signal_ = signal;
    {
        std::lock_guard lock(mutex_);
        if (lister_) lister_->stop();
    }
    std::thread([ending = ending_, err = streams_.err, quiet = options_.quiet, signal] {
        std::this_thread::sleep_for(kStopGrace);
        std::lock_guard lock(ending->mutex);
        if (ending->ended) return;
        // The rows written so far are whole: each went out in one write.
        if (!quiet) {
            const QByteArray line = interruptedLine(signal);
            cli::writeWhole(err, line.constData(), static_cast<std::size_t>(line.size()));
        }
        std::_Exit(128 + signal);
    }).detach();
}

}  // namespace cli
