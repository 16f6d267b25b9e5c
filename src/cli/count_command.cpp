#include "cli/count_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <system_error>
#include <thread>

#include "cli/console.h"
#include "cli/failure_sink.h"
#include "cli/output_check.h"
#include "cli/path_list.h"
#include "cli/report_output.h"
#include "cli/report_sink.h"
#include "cli/run_key.h"
#include "cli/terminal.h"
#include "engine/ordered_counter.h"
#include "engine/trace.h"
#include "engine/walk_counter.h"
#include "reports/folder_rows.h"
#include "reports/name_forms.h"
#include "reports/whole_write.h"
#include "reports/xlsx_loader.h"
#include "shards/shard_line.h"
#include "system/error.h"
#include "system/file_name.h"
#include "system/file_system_kind.h"
#include "system/folder.h"
#include "system/process_limits.h"
#include "walk/descriptor_budget.h"
#include "walk/excluded_names.h"
#include "walk/repeat_filter.h"
#include "walk/run_walk.h"
#include "walk/tree_lister.h"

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

// The engine's choices on standard error, as --trace (or ORVINTA_TRACE=1) asks.
engine::CountPolicy::Trace traceFor(const Options& options) {
    if (!options.trace && !engine::traceAsked()) return {};
    return engine::traceToStandardError("orvinta-count");
}

QByteArray interruptedLine(int signal) {
    return "orvinta-count: interrupted by " + signalName(signal) +
           "; the rows written are complete, the rest was not counted\n";
}

// The depth at which rows hold their whole sub-trees: -s (with -r) is du -s, --max-depth=N.
std::optional<int> foldDepth(const Options& options) {
    if (options.summarize) return 0;
    return options.maxDepth;
}

// A bare --verify before a FOLDER that is a check's name: the check was meant.
bool meantACheck(const Options& options, const Listing& failure) {
    return options.verifyWithoutCheck && failure.depth == 0 &&
           (failure.path == QLatin1String("decode") || failure.path == QLatin1String("extents"));
}

void complain(int err, const QString& file, int failure) {
    const QByteArray line = "orvinta-count: " + readableName(file) + ": " +
                            readableName(platform::systemReason(failure)) + '\n';
    cli::writeWhole(err, line.constData(), static_cast<std::size_t>(line.size()));
}

// Whether a shard lists its tree from a server (a network or FUSE file system), where each
// listing waits a round trip and more threads pay: told by the first path given, and taken as
// so for a list of paths, which may lead anywhere.
bool listsFromAServer(const std::vector<QString>& paths) {
    if (paths.empty()) return true;
    platform::Folder folder;
    if (folder.open(platform::encodeFileName(paths.front())) != 0) return false;
    return platform::isOnNetworkOrFuse(folder);
}

// The counts at once that the descriptors allow (0: the engine's choice), fewer under a limit of
// the address space: there the workers' stacks and buffers, held beside each other and kept by
// the system for threads to come, would leave a large page no room.
std::size_t countsWithin(std::size_t descriptorsAllow) {
    const std::optional<std::size_t> memory = platform::countsTheAddressLimitAllows();
    if (!memory) return descriptorsAllow;
    return descriptorsAllow == 0 ? *memory : std::min(descriptorsAllow, *memory);
}

}  // namespace

// Who ends an interrupted count: the count itself, or the watch that interrupt() starts, when
// the count has not ended in time. Shared with that watch, which may outlive the command.
struct CountCommand::Ending {
    std::mutex mutex;
    bool ended = false;
    QByteArray besidePath;  // the report written beside -o's file, if any
};

// One run of the command: the walk of every path given, counted by the engine, its rows to the
// report and its failures to standard error and the log.
class CountCommand::Run {
public:
    Run(const Options& options, const DescriptorBudget& budget, Streams streams,
        const std::atomic<int>& signal, TreeLister& lister, Ending& ending,
        const std::function<void(int)>& whenComplete, ReportOutput& output)
        : options_(options),
          ending_(ending),
          whenComplete_(whenComplete),
          output_(output),
          streams_(streams),
          signal_(signal),
          lister_(lister),
          rows_(foldDepth(options), options.totals == TotalsKind::Tree,
                [this](const FolderRow& row) { report_->folderRow(row); }),
          walk_(lister),
          counter_(engine::WalkCounterOptions{
              .check = options.check,
              .detail = tellsImages(options) ? imaging::Detail::Images : imaging::Detail::Count,
              .maxCounts = countsWithin(budget.maxCounts),
              .count = {},
              .systemNs = {},
              .opener = {},
              .onNetworkOrFuse = {},
              .fixedMode = std::nullopt,
              .maxAhead = budget.maxAhead,
              .decodeLimits = options.decodeLimits,
              .trace = traceFor(options)}) {}

    int execute() {
        const int status = countAndReport();
        if (!endedEarly_ && whenComplete_) whenComplete_(status);
        counter_.stop();
        return status;
    }

    bool endedEarly() const { return endedEarly_ || signal_ != 0; }

private:
    // The count and its report, written whole; the exit status.
    int countAndReport() {
        Console console(
            streams_.err, showsProgress(options_, streams_.err), [this] { return progress(); },
            options_.progress == ProgressChoice::Always ? std::chrono::milliseconds(0)
                                                        : std::chrono::milliseconds(1000));
        ReportSink report(options_, streams_.out,
                          showsProgress(options_, streams_.err) && cli::isTerminal(streams_.out),
                          console);
        FailureSink failures(options_, console);
        report_ = &report;
        // Which files have rows of their own: each file in the reports of files and pages; for a
        // bill, those its lists name (not counted, rejected), or all where the writer wants them.
        const bool fileRows =
            options_.report == ReportKind::Files || options_.report == ReportKind::Pages;
        rowsOfListedFiles_ = fileRows || report.wantsFiles();
        rowsOfEveryFile_ = fileRows || (report.wantsFiles() && report.wantsAcceptedFiles());
        failures_ = &failures;
        console_ = &console;
        report.header();
        countAll();
        // A count cut short stops its workers at once; one run to its end leaves them idle until
        // the report is out.
        if (stopped()) counter_.stop();
        if (!stopped() && pendingNamed_) addNamedRow();
        // Rows held for their sub-trees are written only when those were counted to the end.
        if (!stopped()) rows_.finish();
        const auto repeats =
            static_cast<std::int64_t>(repeats_.repeats() + lister_.foldersReachedAgain());
        report.total(signal_ != 0, repeats);
        // Only a count that ran to its end says which shard it holds: a merge takes a report
        // without that line for one cut short.
        if (options_.shard && !stopped()) report.shardLine(*options_.shard, options_.runKey);
        report.close();
        // Before the status is told, and before a complete count ends at once (whenComplete).
        if (report.outputFailed())
            output_.discard();
        else
            report.outputClosed(output_.close());
        if (repeats > 0 && !options_.quiet)
            console.printLine("orvinta-count: " + counted(repeats, "repeat", "repeats") +
                              " left out: a file or folder reached again is counted once");
        console.finish();
        console_ = nullptr;
        const int status = finish();
        report_ = nullptr;
        failures_ = nullptr;
        return status;
    }

    bool stopped() const { return signal_ != 0 || (report_ && report_->outputFailed()); }

    void countAll() {
        for (std::size_t ordinal = 0; !stopped(); ++ordinal) {
            const Listing* entry = walk_.entry(ordinal);
            if (!entry) return;
            if (!started_) {
                // One walk for every path, so that counting ahead crosses folders; the engine
                // knows a share from the folder of the first file.
                counter_.start(std::make_unique<RunWalkFiles>(walk_));
                started_ = true;
            }
            if (entry->kind != Listing::Kind::File && pendingNamed_) addNamedRow();
            report_->atGiven(entry->given);
            switch (entry->kind) {
                case Listing::Kind::Failure:
                    failures_->failed(entry->path, entry->reason);
                    if (meantACheck(options_, *entry) && !options_.quiet)
                        console_->printLine(
                            "orvinta-count: did you mean --verify=" + entry->path.toUtf8() + "?");
                    // A folder that cannot be read has its row in every report.
                    if (options_.report == ReportKind::Folders) {
                        FolderRow row{entry->path};
                        row.read = false;
                        row.error = entry->reason;
                        rows_.add(row, entry->depth);
                    } else {
                        report_->failureRow({entry->path, std::nullopt, entry->reason});
                    }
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
        repeats_.folderCounted(entry);
        for (std::size_t i = 0; i < entry.fileCount(); ++i) {
            if (stopped()) return;  // a folder not counted to its end has no row
            // A file named directly before is left out here, where it is reached again.
            if (repeats_.anyNamed() &&
                !repeats_.firstInFolder(entry.identity, entry.files->name(i)))
                continue;
            countFile(
                row, entry.identity, [&] { return entry.filePathAt(i); },
                counter_.count(first + i));
        }
        rows_.add(row, entry.depth);
    }

    // Files named directly: consecutive ones of the same folder share its row.
    void countNamedFile(const Listing& entry, std::size_t index) {
        if (!repeats_.firstNamed(entry)) return;
        if (pendingNamed_ && pendingNamed_->folder != entry.parentPath) {
            addNamedRow();
            report_->atGiven(entry.given);
        }
        if (!pendingNamed_) {
            pendingNamed_ = FolderRow{entry.parentPath};
            pendingGiven_ = entry.given;
        }
        setCurrentFolder(entry.parentPath);
        countFile(
            *pendingNamed_, entry.identity, [&] { return entry.path; }, counter_.count(index));
    }

    // The row of the files named directly before, in the place of the first of them.
    void addNamedRow() {
        report_->atGiven(pendingGiven_);
        rows_.add(*pendingNamed_, 0);
        pendingNamed_.reset();
    }

    // The first page of folder (by its identity) that a same-size or same-paper = folder rule
    // compares the folder's pages with. A folder's files may come in more than one row: a list
    // that find writes names a folder's files around those of its sub-folders.
    FirstPage& folderFirstPage(FolderRow& row, const platform::FolderIdentity& folder) {
        if (!comparesFolders_ || !folder.known()) return row.firstPage;
        return folderFirstPages_[folder];
    }

    // path gives the file's path, which a folder report of good files never needs: not making
    // it saves an allocation a file.
    template <typename PathOf>
    void countFile(FolderRow& row, const platform::FolderIdentity& folder, const PathOf& path,
                   const imaging::PageCount& count) {
        ++row.files;
        ++filesDone_;
        if (count.ok()) {
            row.pages += count.pages();
            row.otherImages += count.otherImages();
            std::optional<Verdict> verdict;
            if (!options_.rules.empty()) {
                verdict = checkFile(options_.rules, count, folderFirstPage(row, folder));
                if (verdict->rejected()) rejected(row, path(), *verdict);
            }
            const bool rejectedFile = verdict && verdict->rejected();
            if (options_.report == ReportKind::Paper) row.paper.add(count.images(), rejectedFile);
            pages_ += count.pages();
            const imaging::CheckNotes& notes = count.notes();
            if (notes.notChecked) failures_->notChecked(path(), *notes.notChecked);
            if (rowsOfEveryFile_ || (rowsOfListedFiles_ && rejectedFile)) {
                report_->fileRow({path(), count.pages(), QString(), count.checked(),
                                  count.otherImages(), &count.images(),
                                  verdict ? &*verdict : nullptr, &notes});
            }
        } else {
            ++row.errors;
            const QString& reason = *count.failure();
            const QString failedPath = path();
            failures_->failed(failedPath, reason);
            if (rowsOfListedFiles_) report_->fileRow({failedPath, std::nullopt, reason});
        }
    }

    // A counted file that the rules reject: counted in its folder's row, each reason named.
    void rejected(FolderRow& row, const QString& path, const Verdict& verdict) {
        ++row.rejected;
        failures_->rejected(path, verdict.reasons);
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
        endedEarly_ = stopped();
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
        if (report_->outputFailed() || failures_->anyWantOfMemory()) return kExitReportIncomplete;
        if (failures_->anyFailure() || failures_->logFailed() || failures_->anyRejected())
            return kExitFailures;
        return kExitCounted;
    }

    const Options& options_;
    Ending& ending_;
    const std::function<void(int)>& whenComplete_;
    ReportOutput& output_;
    const Streams streams_;
    const std::atomic<int>& signal_;
    TreeLister& lister_;
    FolderRows rows_;
    RepeatFilter repeats_;
    RunWalk walk_;
    engine::OrderedCounter counter_;
    // While execute() lasts:
    ReportSink* report_ = nullptr;
    bool rowsOfListedFiles_ = false;  // the files not counted and the rejected ones
    bool rowsOfEveryFile_ = false;
    FailureSink* failures_ = nullptr;
    Console* console_ = nullptr;
    bool endedEarly_ = false;
    bool started_ = false;
    std::optional<FolderRow> pendingNamed_;
    std::int64_t pendingGiven_ = 0;  // the place of its first file among the paths given
    const bool comparesFolders_ = comparesFolders(options_.rules);
    std::map<platform::FolderIdentity, FirstPage> folderFirstPages_;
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
    std::vector<QByteArray> excluded = options_.excluded;
    for (const QString& file : options_.excludeFrom) {
        if (const int failure = readGlobs(file, excluded)) {
            complain(streams_.err, file, failure);
            return kExitReportIncomplete;
        }
    }
    options_.runKey = runKey(options_, excluded);
    // A workbook that cannot be written leaves the file that -o names as it was.
    if (options_.format == ReportFormat::Xlsx && !options_.list) {
        if (const QString unavailable = xlsxUnavailable(); !unavailable.isEmpty())
            return cannotCount(unavailable);
    }
    if (const QString replaced = outputReplacesInput(options_, paths); !replaced.isEmpty()) {
        if (!options_.quiet) {
            const QByteArray line = "orvinta-count: " + readableName(*options_.output) + ": " +
                                    readableName(replaced) + '\n';
            cli::writeWhole(streams_.err, line.constData(), static_cast<std::size_t>(line.size()));
        }
        return kExitUsage;
    }
    ReportOutput output(options_.output);
    if (output.failure() != 0) {
        complain(streams_.err, *options_.output, output.failure());
        return kExitReportIncomplete;
    }
    {
        // A count ended by its watch leaves no file beside -o's.
        std::lock_guard lock(ending_->mutex);
        ending_->besidePath = output.besidePath();
    }
    const Streams streams{output.descriptor(streams_.out), streams_.err};
    const std::size_t left = platform::descriptorsLeft();
    const std::optional<DescriptorBudget> budget = shareDescriptors(
        left, options_.jobs, options_.shard.has_value() && listsFromAServer(paths));
    if (!budget) {
        return cannotCount(QStringLiteral("only %1 more files may be open (ulimit -n), and a count "
                                          "needs %2")
                               .arg(left)
                               .arg(kDescriptorsToCount));
    }
    std::optional<TreeLister> started;
    try {
        started.emplace(makePathSource(std::move(paths), options_.filesFrom, options_.nullSeparated,
                                       options_.shard),
                        TreeOptions{.recursive = options_.recursive,
                                    .oneFileSystem = options_.oneFileSystem,
                                    .threads = budget->listingThreads,
                                    .foldersAhead = budget->foldersAhead,
                                    .excluded = std::move(excluded),
                                    .holdFolders = budget->holdFolders,
                                    .shard = options_.shard});
    } catch (const std::system_error& error) {
        return cannotCount(QStringLiteral("cannot start a thread: %1")
                               .arg(platform::systemReason(error.code().value())));
    }
    TreeLister& lister = *started;
    {
        std::lock_guard lock(mutex_);
        lister_ = &lister;
        if (signal_ != 0) lister.stop();
    }
    int status = kExitCounted;
    if (options_.list) {
        const ListOutcome listed = listPaths(options_, streams.out, streams.err, signal_, lister);
        const int closeFailure = listed.outputFailed ? 0 : output.close();
        if (closeFailure != 0 && !options_.quiet) {
            const QByteArray line =
                "orvinta-count: " + readableName(writeError(closeFailure)) + '\n';
            cli::writeWhole(streams.err, line.constData(), static_cast<std::size_t>(line.size()));
        }
        std::lock_guard lock(ending_->mutex);
        ending_->ended = true;
        endedEarly_ = signal_ != 0 || listed.outputFailed;
        status = listed.outputFailed || closeFailure != 0 ? kExitReportIncomplete
                 : listed.anyFailure                      ? kExitFailures
                                                          : kExitCounted;
        if (signal_ != 0) {
            if (!options_.quiet) {
                const QByteArray line = interruptedLine(signal_);
                cli::writeWhole(streams.err, line.constData(),
                                static_cast<std::size_t>(line.size()));
            }
            status = 128 + signal_;
        }
        if (!endedEarly_ && whenComplete_) whenComplete_(status);
    } else {
        Run run(options_, *budget, streams, signal_, lister, *ending_, whenComplete_, output);
        status = run.execute();
        endedEarly_ = run.endedEarly();
    }
    std::lock_guard lock(mutex_);
    lister_ = nullptr;
    if (endedEarly_) lister.abandon();
    return status;
}

int CountCommand::cannotCount(const QString& reason) const {
    if (!options_.quiet) {
        const QByteArray line = "orvinta-count: " + readableName(reason) + '\n';
        cli::writeWhole(streams_.err, line.constData(), static_cast<std::size_t>(line.size()));
    }
    return kExitReportIncomplete;
}

void CountCommand::interrupt(int signal) {
    signal_ = signal;
    {
        std::lock_guard lock(mutex_);
        if (lister_) lister_->stop();
    }
    try {
        std::thread([ending = ending_, err = streams_.err, quiet = options_.quiet, signal] {
            std::this_thread::sleep_for(kStopGrace);
            std::lock_guard lock(ending->mutex);
            if (ending->ended) return;
            if (!ending->besidePath.isEmpty()) ::unlink(ending->besidePath.constData());
            // The rows written so far are whole: each went out in one write.
            if (!quiet) {
                try {
                    const QByteArray line = interruptedLine(signal);
                    cli::writeWhole(err, line.constData(), static_cast<std::size_t>(line.size()));
                } catch (const std::bad_alloc&) {
                }
            }
            std::_Exit(128 + signal);
        }).detach();
    } catch (const std::exception&) {
        // No thread to watch the end: the count still stops at its next file.
    }
}

}  // namespace cli
