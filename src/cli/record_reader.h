// Reads a file of records (paths, one a line or each ended by NUL) piece by piece, so that a list
// of a million paths never has to be held whole, and a list still being written (a pipe from
// find) is read as it comes.
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace cli {

class RecordReader {
public:
    RecordReader() = default;
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    // Opens path (the file system's bytes; "-" for standard input, which is not closed at the
    // end). Returns 0, or the errno value why it cannot be opened.
    int open(const QByteArray& path);

    // The next record without its separator, or none at the end of the file; a last record
    // without a separator counts. Returns the errno value of a failed read in error, with none.
    std::optional<QByteArray> next(char separator, int& error);

private:
    int descriptor_ = -1;
    bool ownsDescriptor_ = false;
    bool atEnd_ = false;
    QByteArray buffer_;
    qsizetype start_ = 0;
};

}  // namespace cli
