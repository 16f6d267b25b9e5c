// Reads a file of records (paths, one a line or each ended by NUL) piece by piece, so that a list
// of a million paths never has to be held whole, and a list still being written (a pipe from
// find) is read as it comes.
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace cli {

// A record, or the start of one longer than a reader takes.
struct Record {
    QByteArray bytes;      // without its separator; for one too long, its first bytes
    bool tooLong = false;  // it was longer than the reader takes, and was skipped
    bool unended = false;  // the last of the file, with no separator after it
};

class RecordReader {
public:
    // Records of more than maxLength bytes are skipped, only their first bytes kept, so that
    // memory stays bounded whatever the file holds (an endless line, /dev/zero).
    explicit RecordReader(qsizetype maxLength);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    // Opens path (the file system's bytes; "-" for standard input, which is not closed at the
    // end). Returns 0, or the errno value why it cannot be opened.
    int open(const QByteArray& path);

    // The next record, or none at the end of the file; a last record without a separator counts.
    // Returns the errno value of a failed read in error, with none.
    std::optional<Record> next(char separator, int& error);

    // How many first bytes of a record too long are kept.
    static constexpr qsizetype kKeptOfTooLong = 64;

private:
    // Ends the record too long that is being skipped.
    Record tooLong();

    const qsizetype maxLength_;
    int descriptor_ = -1;
    bool ownsDescriptor_ = false;
    bool atEnd_ = false;
    QByteArray buffer_;
    qsizetype start_ = 0;
    bool skipping_ = false;  // inside a record too long, its first bytes in kept_
    QByteArray kept_;
};

}  // namespace cli
