// The file that -o names, open for a report (a count's, a merge's); standard output without one.
// A regular file is written beside itself and put in place only when the report is whole, so
// that a count or a merge that fails leaves the file that was there as it was; a FIFO or a
// device (/dev/stdout, a terminal) is written straight, as standard output is.
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace cli {

class ReportOutput {
public:
    // Opens file for writing; nothing without one.
    explicit ReportOutput(const std::optional<QString>& file);
    // Removes the file written beside, unless close() put it in place.
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    // The errno value why the file could not be opened; 0 when it was, or none was named.
    int failure() const { return failure_; }
    // Where the report goes: the file, or standardOutput.
    int descriptor(int standardOutput) const {
        return descriptor_ >= 0 ? descriptor_ : standardOutput;
    }
    // The path of the file written beside the one named (empty when it is written straight),
    // which a program that ends at once removes.
    const QByteArray& besidePath() const { return beside_; }
    // Closes the file, once the report is written, and puts it in the place of the one named;
    // returns the errno value why that failed (the file named is then as it was), 0 when it did
    // not or no file is open. A file system that writes back late (NFS) tells of a full disk or
    // quota only here.
    int close();
    // Closes the file of a report that is not whole: the file named stays as it was (one
    // written straight keeps what was written).
    void discard();

private:
    int descriptor_ = -1;
    int failure_ = 0;
    QByteArray target_;  // the file named, its links followed, when written beside
    QByteArray beside_;
};

}  // namespace cli
