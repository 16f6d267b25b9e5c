// The recovery of a count run: once armed, a statement that fails becomes one line of the error
// log and one more failure in errorCount, and the run goes on with its next statement. It also
// gives the run's closing error report.
#pragma once

#include <cstdint>
#include <exception>

#include <QString>

namespace imaging {
class Automation;
}  // namespace imaging

namespace platform {
class ApplicationInfo;
class MessageBox;
}  // namespace platform

namespace run {

class Recovery {
public:
    Recovery(imaging::Automation& imgAdmin, const platform::ApplicationInfo& application);

    // The path that the run hands the component next; logged instead of the component's image
    // file when that cannot be read.
    void loading(const QString& path) { lastLoadedPath_ = path; }

    // From now on to the end of the run, failures are logged and counted; arming again changes
    // nothing.
    void arm() { armed_ = true; }

    // Runs statement. While unarmed, its failure propagates; once armed, the failure is logged
    // and counted and attempt returns, leaving undone whatever the statement had not done.
    template <typename Statement>
    void attempt(Statement&& statement) {
        try {
            statement();
        } catch (const std::exception&) {
            if (!armed_) throw;
            handleFailure();
        }
    }

    // The failures handled so far in this run.
    std::int64_t errorCount() const { return errorCount_; }

    // The closing error report: when there were failures, a box with the application title that
    // says how many there were and where they were written, or why they could not be.
    void report(platform::MessageBox& messageBox) const;

private:
    // Writes the log line for the failure, then counts it. A log that cannot be written does not
    // end the run: the failure is counted all the same and the report says so.
    void handleFailure();
    QString reportText() const;

    imaging::Automation& imgAdmin_;
    QString logPath_;
    QString lastLoadedPath_;
    bool armed_ = false;
    std::int64_t errorCount_ = 0;
    std::int64_t unwrittenCount_ = 0;
    QString firstWriteFailure_;
};

}  // namespace run
