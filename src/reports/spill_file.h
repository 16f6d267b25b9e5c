// Bytes kept out of memory until the end of a report: an unlinked temporary file that rows are
// appended to and then copied out once, so that a report written whole at its end (with its
// summary first) holds a million rows in no more memory than ten.
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>

namespace cli {

class SpillFile {
public:
    // Makes the file in the temporary folder (TMPDIR); failure() says why it could not.
    SpillFile();
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends bytes, buffered; a failure is kept for failure().
    void append(const QByteArray& bytes);
    // Copies everything appended to descriptor; returns 0 or the errno value of a failed write
    // there (a failure of this file's own is kept for failure()).
    int copyTo(int descriptor);
    // Why the file could not be made, written or read; empty when it could.
    const QString& failure() const { return failure_; }

private:
    void flush();

    int descriptor_ = -1;
    QByteArray buffer_;
    QString failure_;
};

}  // namespace cli
