#include "reports/rejected_column.h"

#include "reports/name_forms.h"

namespace cli {

namespace {

class WithRejected : public ReportWriter {
public:
    WithRejected(std::unique_ptr<ReportWriter> writer, ReportKind kind, ReportFormat format)
        : writer_(std::move(writer)), files_(kind == ReportKind::Files), format_(format) {}

    QByteArray header() const override {
        QByteArray line = writer_->header();
        if (format_ == ReportFormat::Csv) insertBeforeEnd(line, ",rejected");
        return line;
    }
    QByteArray folderRow(const FolderRow& row) const override {
        QByteArray line = writer_->folderRow(row);
        if (line.isEmpty()) return line;
        const QByteArray count = QByteArray::number(static_cast<qlonglong>(row.rejected));
        switch (format_) {
            case ReportFormat::Csv:
                insertBeforeEnd(line, ',' + count);
                break;
            case ReportFormat::Json:
                insertBeforeEnd(line, ", \"rejected\": " + count);
                break;
            case ReportFormat::Text:
                if (row.rejected > 0) insertBeforeEnd(line, " (" + count + " rejected)");
                break;
            case ReportFormat::Xlsx:  // a workbook's rows are not lines
            case ReportFormat::Html:
                break;
        }
        return line;
    }
    QByteArray fileRow(const FileRow& row) const override {
        QByteArray line = writer_->fileRow(row);
        if (line.isEmpty() || !files_) return line;
        const QString reasons = rejectedText(row);
        switch (format_) {
            case ReportFormat::Csv:
                insertBeforeEnd(line, ',' + csvField(reasons.toUtf8()));
                break;
            case ReportFormat::Json:
                insertBeforeEnd(line, ", \"rejected\": " + jsonString(reasons));
                break;
            case ReportFormat::Text:
                if (!reasons.isEmpty())
                    insertBeforeEnd(line, "  rejected: " + readableName(reasons));
                break;
            case ReportFormat::Xlsx:
            case ReportFormat::Html:
                break;
        }
        return line;
    }
    QByteArray total(const Totals& totals) const override {
        QByteArray line = writer_->total(totals);
        if (!line.isEmpty() && format_ == ReportFormat::Text && totals.rejected > 0) {
            insertBeforeEnd(
                line,
                " (" + QByteArray::number(static_cast<qlonglong>(totals.rejected)) + " rejected)");
        }
        return line;
    }

private:
    // Puts field before the line's end: CR LF in CSV, "}" and LF in JSON, LF in text.
    void insertBeforeEnd(QByteArray& line, const QByteArray& field) const {
        qsizetype end = line.size();
        if (line.endsWith("\r\n")) {
            end -= 2;
        } else if (line.endsWith("}\n")) {
            end -= 2;
        } else if (line.endsWith('\n')) {
            end -= 1;
        }
        line.insert(end, field);
    }

    std::unique_ptr<ReportWriter> writer_;
    bool files_;
    ReportFormat format_;
};

}  // namespace

std::unique_ptr<ReportWriter> withRejectedColumn(std::unique_ptr<ReportWriter> writer,
                                                 ReportKind kind, ReportFormat format) {
    return std::make_unique<WithRejected>(std::move(writer), kind, format);
}

QString rejectedText(const FileRow& row) {
    if (!row.verdict) return {};
    return row.verdict->reasons.join(QStringLiteral("; "));
}

}  // namespace cli
