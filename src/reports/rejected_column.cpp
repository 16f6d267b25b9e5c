/*
 * Wraps another text writer and puts what the rules rejected at the end of its rows: a count for
 * folders and totals, the reasons for files. The wrapped writer makes the lines, and an empty one
 * is passed on empty, so that a row it leaves out does not come back as a bare note.
 */
#include "reports/rejected_column.h"

#include "reports/name_forms.h"

namespace cli {

namespace {

class WithRejected : public ReportWriter {
public:
    WithRejected(std::unique_ptr<ReportWriter> writer, ReportKind kind)
        : writer_(std::move(writer)), files_(kind == ReportKind::Files) {}

    QByteArray header() const override { return writer_->header(); }
    QByteArray folderRow(const FolderRow& row) const override {
        QByteArray line = writer_->folderRow(row);
        if (!line.isEmpty() && row.rejected > 0)
            insertBeforeEnd(line, " (" + QByteArray::number(static_cast<qlonglong>(row.rejected)) +
                                      " rejected)");
        return line;
    }
    QByteArray fileRow(const FileRow& row) const override {
        QByteArray line = writer_->fileRow(row);
        // In a report of another kind than files, the row is passed on as it is, without the
        // reasons.
        if (line.isEmpty() || !files_) return line;
        const QString reasons = rejectedText(row);
        if (!reasons.isEmpty()) insertBeforeEnd(line, "  rejected: " + readableName(reasons));
        return line;
    }
    QByteArray total(const Totals& totals) const override {
        QByteArray line = writer_->total(totals);
        if (!line.isEmpty() && totals.rejected > 0) {
            insertBeforeEnd(
                line,
                " (" + QByteArray::number(static_cast<qlonglong>(totals.rejected)) + " rejected)");
        }
        return line;
    }

private:
    // Puts field before the line's end.
    static void insertBeforeEnd(QByteArray& line, const QByteArray& field) {
        // The line end must stay last: "a\n" becomes "a (2 rejected)\n". A line without one gets
        // the field at its very end.
        line.insert(line.endsWith('\n') ? line.size() - 1 : line.size(), field);
    }

    std::unique_ptr<ReportWriter> writer_;
    bool files_;
};

}  // namespace

std::unique_ptr<ReportWriter> withRejectedColumn(std::unique_ptr<ReportWriter> writer,
                                                 ReportKind kind) {
    return std::make_unique<WithRejected>(std::move(writer), kind);
}

QString rejectedText(const FileRow& row) {
    // No verdict and a verdict without reasons both give empty text, and fileRow then adds
    // nothing.
    if (!row.verdict) return {};
    return row.verdict->reasons.join(QStringLiteral("; "));
}

}  // namespace cli
