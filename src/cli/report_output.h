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

private:
    int descriptor_ = -1;
    int failure_ = 0;
};

}  // namespace cli
