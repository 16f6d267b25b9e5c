/*
 * Hands out the paths to count one at a time: first the operands, then the records of the list
 * file, which is opened once the operands are used up. next() keeps its place between calls in
 * nextOperand_, opened_ and listDone_. A list that cannot be opened or read comes out once, as a
 * SourcedPath with its failure, and the calls after it give none.
 */
#include "cli/path_source.h"

#include <cstddef>
#include <utility>

#include "cli/record_reader.h"
#include "system/error.h"
#include "system/file_name.h"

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
        // Operands are handed out whatever the shard; it picks among the records of the list
        // alone.
        if (nextOperand_ < operands_.size()) return SourcedPath{operands_[nextOperand_++], {}};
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
            std::optional<QByteArray> record = reader_.next(separator_, failure);
            if (!record) {
                listDone_ = true;
                // A read that fails midway ends the list, but the paths handed out before it
                // stand.
                if (failure != 0) return SourcedPath{*listFile_, platform::systemReason(failure)};
                return std::nullopt;
            }
            // A list written on Windows ends its lines with CR LF: the CR is no part of a path.
            if (separator_ == '\n' && record->endsWith('\r')) record->chop(1);
            // Tested after the CR is cut, so a line of CR LF alone counts as empty, and the shard
            // is asked about the same bytes whichever line end the list has.
            if (!record->isEmpty() && (!shard_ || shard_->holds(*record))) {
                return SourcedPath{
                    platform::decodeFileName(std::string_view(
                        record->constData(), static_cast<std::size_t>(record->size()))),
                    {},
                    true};
            }
        }
    }

private:
    std::vector<QString> operands_;
    std::size_t nextOperand_ = 0;
    std::optional<QString> listFile_;
    char separator_;
    std::optional<Shard> shard_;
    bool opened_ = false;
    bool listDone_ = false;
    cli::RecordReader reader_;
};

}  // namespace

std::unique_ptr<PathSource> makePathSource(std::vector<QString> operands,
                                           std::optional<QString> listFile, bool nullSeparated,
                                           std::optional<Shard> shard) {
    return std::make_unique<CommandLinePaths>(std::move(operands), std::move(listFile),
                                              nullSeparated, shard);
}

}  // namespace cli
