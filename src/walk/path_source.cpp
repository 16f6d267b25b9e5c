#include "walk/path_source.h"

#include <climits>
#include <cstddef>
#include <utility>

#include "system/error.h"
#include "system/file_name.h"
#include "walk/record_reader.h"

namespace cli {
namespace {

class CommandLinePaths : public PathSource {
public:
    CommandLinePaths(std::vector<QString> operands, std::optional<QString> listFile,
                     bool nullSeparated, std::optional<Shard> shard)
        : operands_(std::move(operands)),
          listFile_(std::move(listFile)),
          separator_(nullSeparated ? '\0' : '\n'),
          shard_(shard) {}

    std::optional<SourcedPath> next() override {
        if (nextOperand_ < operands_.size()) {
            const auto given = static_cast<std::int64_t>(nextOperand_);
            return SourcedPath{operands_[nextOperand_++], {}, false, given};
        }
        std::optional<SourcedPath> path = nextListed();
        if (path) path->given = static_cast<std::int64_t>(operands_.size()) + listed_++;
        return path;
    }

private:
    std::optional<SourcedPath> nextListed() {
        if (!listFile_ || listDone_) return std::nullopt;
        if (!opened_) {
            opened_ = true;
            if (const int failure = reader_.open(platform::encodeFileName(*listFile_))) {
                listDone_ = true;
                return SourcedPath{*listFile_, platform::systemReason(failure)};
            }
        }
        for (;;) {
            int failure = 0;
            std::optional<Record> record = reader_.next(separator_, failure);
            if (!record) {
                listDone_ = true;
                if (failure != 0) return SourcedPath{*listFile_, platform::systemReason(failure)};
                return std::nullopt;
            }
            // A list written on Windows ends its lines with CR LF: the CR is no part of a path.
            if (separator_ == '\n' && record->bytes.endsWith('\r')) record->bytes.chop(1);
            if (record->bytes.isEmpty() && !record->tooLong) continue;
            // With a shard, a listed path falls to it whole, by its bytes as listed; one too
            // long, by those of them that are kept, so that one shard alone reports it.
            if (shard_ && !shard_->holds(record->bytes)) {
                ++listed_;
                continue;
            }
            if (record->tooLong) {
                return SourcedPath{
                    name(record->bytes) + QStringLiteral("..."),
                    QStringLiteral("longer than the longest path the system takes (%1 bytes)")
                        .arg(kLongestPath - 1)};
            }
            return SourcedPath{name(record->bytes), {}, true};
        }
    }

    static QString name(const QByteArray& bytes) {
        return platform::decodeFileName(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }

    std::vector<QString> operands_;
    std::size_t nextOperand_ = 0;
    std::optional<QString> listFile_;
    char separator_;
    std::optional<Shard> shard_;
    bool opened_ = false;
    bool listDone_ = false;
    std::int64_t listed_ = 0;  // the paths of the list given so far, another shard's among them
    // A path the system takes has fewer bytes than PATH_MAX, which counts its ending NUL.
    static constexpr qsizetype kLongestPath = PATH_MAX;
    cli::RecordReader reader_{kLongestPath - 1};
};

}  // namespace

std::unique_ptr<PathSource> makePathSource(std::vector<QString> operands,
                                           std::optional<QString> listFile, bool nullSeparated,
                                           std::optional<Shard> shard) {
    return std::make_unique<CommandLinePaths>(std::move(operands), std::move(listFile),
                                              nullSeparated, shard);
}

}  // namespace cli
