/*
 * Keeps a progress line on a terminal, drawn by a background thread, and lets other output pass
 * without mixing with it. The mutex guards the drawing state and is held across each write;
 * methods ending in Locked expect the caller to hold it. Other output clears the line, is written,
 * and then brings the last line back. finish() stops the thread and waits for it, and the
 * destructor relies on that.
 */
#include "cli/console.h"

#include <cmath>
#include <system_error>

#include "cli/terminal.h"
#include "reports/name_forms.h"
#include "reports/report_writer.h"
#include "reports/whole_write.h"

namespace cli {
namespace {

// Rounds to whole seconds first, then shows hours only when there are some: 75.4 gives 1:15 and
// 3725 gives 1:02:05.
QByteArray duration(double seconds) {
    const auto whole = static_cast<long long>(std::llround(seconds));
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const QByteArray secondsText = QByteArray::number(whole % 60).rightJustified(2, '0');
    if (hours > 0)
        return QByteArray::number(hours) + ':' +
               QByteArray::number(minutes).rightJustified(2, '0') + ':' + secondsText;
    return QByteArray::number(minutes) + ':' + secondsText;
}

// Where a line of UTF-8 may be cut after at most `columns` characters.
qsizetype cutAt(const QByteArray& line, int columns) {
    int characters = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Continuation bytes (binary 10xxxxxx) are not counted, so a cut falls before a lead byte
        // and never inside a character.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        if (characters == columns) return i;
        ++characters;
    }
    return line.size();
}

}  // namespace

QByteArray progressLine(const Progress& progress, std::chrono::duration<double> elapsed,
                        int columns) {
    const double seconds = elapsed.count();
    const double rate = seconds > 0 ? static_cast<double>(progress.filesDone) / seconds : 0;
    // "1/1 file", "2 pages": the noun agrees with the number before it.
    const bool oneFile = progress.filesFound == 1 && progress.allFound;
    QByteArray line = QByteArray::number(static_cast<qlonglong>(progress.filesDone)) + '/' +
                      QByteArray::number(static_cast<qlonglong>(progress.filesFound)) +
                      (progress.allFound ? "" : "+") + (oneFile ? " file, " : " files, ") +
                      counted(progress.pages, "page", "pages") + ", " +
                      counted(std::llround(rate), "file/s", "files/s") + ", " + duration(seconds);
    // The estimate needs the final total and assumes the average rate so far: 100 of 300 files in
    // 50 seconds is 2 a second, so 200 more take 1:40.
    if (progress.allFound && rate > 0) {
        const auto left = static_cast<double>(progress.filesFound - progress.filesDone) / rate;
        line += ", " + duration(left) + " left";
    }
    if (progress.waiting >= kLongWait)
        line += ", waiting " + duration(progress.waiting.count()) + " on one file";
    line += "  " + readableName(progress.folder);
    // Leaves the last column free, 79 characters of 80, so that the line does not wrap; a carriage
    // return could not get back to an earlier row.
    if (columns > 1) line.truncate(cutAt(line, columns - 1));
    return line;
}

Console::Console(int descriptor, bool showProgress, std::function<Progress()> progress,
                 std::chrono::milliseconds delay, std::chrono::milliseconds interval)
    : descriptor_(descriptor), progress_(std::move(progress)), delay_(delay), interval_(interval) {
    try {
        // Started in the body, when all members are initialised, because draw() may run at once
        // and uses them.
        if (showProgress) drawer_ = std::thread([this] { draw(); });
    } catch (const std::exception&) {
        // No thread to be had (nor memory for one): the count goes on without its progress
        // line.
    }
}

Console::~Console() {
    finish();
}

void Console::printLine(const QByteArray& line) {
    std::lock_guard lock(mutex_);
    // Must be read before clearLocked(), which resets drawn_; otherwise the line would not come
    // back.
    const bool wasDrawn = drawn_;
    clearLocked();
    const QByteArray whole = line + '\n';
    cli::writeWhole(descriptor_, whole.constData(), static_cast<std::size_t>(whole.size()));
    if (wasDrawn) redrawLocked();
}

int Console::writeBeside(int descriptor, const QByteArray& bytes) {
    std::lock_guard lock(mutex_);
    const bool wasDrawn = drawn_;
    clearLocked();
    const int failure =
        cli::writeWhole(descriptor, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (wasDrawn) redrawLocked();
    return failure;
}

void Console::redrawLocked() {
    if (finished_ || lastLine_.isEmpty()) return;
    cli::writeWhole(descriptor_, lastLine_.constData(), static_cast<std::size_t>(lastLine_.size()));
    drawn_ = true;
}

void Console::finish() {
    {
        // Setting the flag under the mutex means the thread cannot miss the wake-up between
        // testing it and going to sleep. The lock is released before the join, since the thread
        // needs it to leave its wait.
        std::lock_guard lock(mutex_);
        finished_ = true;
        clearLocked();
    }
    wake_.notify_all();
    if (drawer_.joinable()) drawer_.join();
}

void Console::clearLocked() {
    if (!drawn_) return;
    static constexpr char kClear[] = "\r\x1b[K";
    cli::writeWhole(descriptor_, kClear, sizeof kClear - 1);
    drawn_ = false;
}

void Console::draw() {
    try {
        drawUntilFinished();
    } catch (const std::bad_alloc&) {
        // Without memory for its text the line stays as it was; the count goes on.
    }
}

void Console::drawUntilFinished() {
    std::unique_lock lock(mutex_);
    // A count that finishes within the delay never shows a line.
    if (wake_.wait_until(lock, start_ + delay_, [this] { return finished_; })) return;
    std::int64_t lastDone = -1;
    auto lastCounted = std::chrono::steady_clock::now();
    while (!finished_) {
        // The callback runs unlocked, so a slow one does not hold up printLine(). finish() may
        // come in meanwhile, which is why finished_ is tested again before drawing.
        lock.unlock();
        Progress progress = progress_();
        lock.lock();
        const auto now = std::chrono::steady_clock::now();
        if (progress.filesDone != lastDone) {
            lastDone = progress.filesDone;
            lastCounted = now;
        }
        progress.waiting = now - lastCounted;
        if (finished_) break;
        const QByteArray line = "\r" +
                                progressLine(progress, std::chrono::steady_clock::now() - start_,
                                             cli::terminalColumns(descriptor_)) +
                                "\x1b[K";
        cli::writeWhole(descriptor_, line.constData(), static_cast<std::size_t>(line.size()));
        lastLine_ = line;
        drawn_ = true;
        wake_.wait_for(lock, interval_, [this] { return finished_; });
    }
}

}  // namespace cli
