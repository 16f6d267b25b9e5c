// Standard error of orvinta-count: the lines that name failures, and on a terminal the progress
// line, redrawn in place a few times a second by a thread of its own and cleared before any
// other line is written, so that the two never mix.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QString>

namespace cli {

// How far a count has come, as the progress line shows it.
struct Progress {
    std::int64_t filesDone = 0;
    std::int64_t filesFound = 0;
    bool allFound = false;  // every folder listed, so filesFound is the whole count
    std::int64_t pages = 0;
    QString folder;  // being counted
    // How long no file has been counted (one on a share that does not answer, say): the line
    // tells of it from kLongWait on.
    std::chrono::duration<double> waiting{0};
};

inline constexpr std::chrono::seconds kLongWait{10};

// The progress line for a count that has run `elapsed`, cut to `columns` (0: no limit).
QByteArray progressLine(const Progress& progress, std::chrono::duration<double> elapsed,
                        int columns);

class Console {
public:
    // descriptor: standard error. showProgress: draw the progress line, from `delay` after the
    // start on, every `interval`, through progress() (called in the drawing thread).
    Console(int descriptor, bool showProgress, std::function<Progress()> progress,
            std::chrono::milliseconds delay = std::chrono::milliseconds(1000),
            std::chrono::milliseconds interval = std::chrono::milliseconds(250));
    // Clears the progress line and ends the drawing.
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Writes one whole line (without its line end), the progress line cleared first and drawn
    // again after it.
    void printLine(const QByteArray& line);

    // Writes bytes to another descriptor that shows on the same terminal (standard output), in
    // one write, as printLine writes a line. Returns 0 or the errno value of the write.
    int writeBeside(int descriptor, const QByteArray& bytes);

    // Clears the progress line for good.
    void finish();

private:
    // The drawing thread: a want of memory ends its line, never the count.
    void draw();
    void drawUntilFinished();
    void clearLocked();
    void redrawLocked();

    const int descriptor_;
    const std::function<Progress()> progress_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    const std::chrono::milliseconds delay_;
    const std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    bool drawn_ = false;   // a progress line is on the screen
    QByteArray lastLine_;  // the progress line last drawn, to draw again after a line
    std::thread drawer_;
};

}  // namespace cli
