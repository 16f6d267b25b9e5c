// The file that -o names, open for a report (a count's, a merge's); standard output without one.
#pragma once

#include <optional>

#include <QString>

namespace cli {

class ReportOutput {
public:
    // Opens file for writing, emptied; nothing without one.
    explicit ReportOutput(const std::optional<QString>& file);
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    // The errno value why the file could not be opened; 0 when it was, or none was named.
    int failure() const { return failure_; }
    // Where the report goes: the file, or standardOutput.
    int descriptor(int standardOutput) const {
        return descriptor_ >= 0 ? descriptor_ : standardOutput;
    }
    // Closes the file, once the report is written; returns the errno value why the close failed,
    // 0 when it did not or no file is open. A file system that writes back late (NFS) tells of a
    // full disk or quota only here.
    int close();

private:
    int descriptor_ = -1;
    int failure_ = 0;
};

}  // namespace cli
