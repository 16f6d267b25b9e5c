/*
 * Cuts a descriptor's bytes into records, reading 64 KiB at a time into one buffer where start_
 * marks the first byte not yet handed out. next() looks for a separator there first and reads more
 * only when none is left. A record that outgrows maxLength_ turns on skipping_, which drops its
 * bytes across reads until its separator or the end of the file.
 */
#include "walk/record_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace cli {

namespace {

constexpr qsizetype kChunk = 64 * 1024;

}  // namespace

RecordReader::RecordReader(qsizetype maxLength) : maxLength_(maxLength) {}

RecordReader::~RecordReader() {
    if (ownsDescriptor_) ::close(descriptor_);
}

int RecordReader::open(const QByteArray& path) {
    if (path == "-") {
        descriptor_ = STDIN_FILENO;
        return 0;
    }
    descriptor_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) return errno;
    ownsDescriptor_ = true;
    return 0;
}

Record RecordReader::tooLong() {
    skipping_ = false;
    return Record{std::exchange(kept_, {}), true};
}

std::optional<Record> RecordReader::next(char separator, int& error) {
    error = 0;
    for (;;) {
        const qsizetype end = buffer_.indexOf(separator, start_);
        if (end >= 0) {
            // start_ moves past the separator even for a record too long, so the next call begins
            // with the record after it.
            const qsizetype begin = std::exchange(start_, end + 1);
            if (skipping_) return tooLong();
            // A record too long can also arrive whole in one read: with maxLength_ 4095, a
            // 5000-byte line ends here without skipping_ ever being set.
            if (end - begin > maxLength_) return Record{buffer_.mid(begin, kKeptOfTooLong), true};
            return Record{buffer_.mid(begin, end - begin), false};
        }
        // Exactly maxLength_ bytes are not yet too many, since the separator may come with the
        // next read.
        if (!skipping_ && buffer_.size() - start_ > maxLength_) {
            kept_ = buffer_.mid(start_, kKeptOfTooLong);
            skipping_ = true;
        }
        if (skipping_) {
            buffer_.resize(0);  // keeps its allocation for the next read
            start_ = 0;
        }
        if (atEnd_ || descriptor_ < 0) {
            if (skipping_) return tooLong();
            if (start_ >= buffer_.size()) return std::nullopt;
            QByteArray record = buffer_.mid(start_);
            start_ = buffer_.size();
            return Record{std::move(record), false, true};
        }
        // Only the unfinished record moves to the front, so the buffer never outgrows maxLength_
        // plus one chunk.
        buffer_.remove(0, start_);
        start_ = 0;
        const qsizetype had = buffer_.size();
        buffer_.resize(had + kChunk);
        // A pipe gives what has been written so far: the records come as they are written.
        const ssize_t got = ::read(descriptor_, buffer_.data() + had, kChunk);
        const int readError = got < 0 ? errno : 0;  // before anything else can change it
        buffer_.resize(had + (got > 0 ? got : 0));
        if (got == 0) atEnd_ = true;
        if (got < 0) {
            if (readError == EINTR) continue;
            error = readError;
            atEnd_ = true;
            return std::nullopt;
        }
    }
}

}  // namespace cli
