#include "reports/xlsx_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <QDir>
#include <QFile>

#include "reports/name_forms.h"
#include "reports/whole_write.h"
#include "reports/xlsx_loader.h"
#include "system/error.h"
#include "system/file_name.h"

namespace cli {
namespace {

// A sheet holds at most this many rows, its header's included.
constexpr lxw_row_t kRowsPerSheet = LXW_ROW_MAX;
constexpr double kNameWidth = 60;
constexpr double kNumberWidth = 11;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether "_xHHHH_" begins at i: how the xlsx format writes a character that XML cannot hold.
bool escapeAt(const QByteArray& text, qsizetype i) {
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!isHexDigit(text[k])) return false;
    return true;
}

// The text of a name or reason in a cell: valid UTF-8, U+FFFD for each byte that is not, and a
// "_xHHHH_" of the name itself written with its "_" escaped, so that a spreadsheet shows it as
// it is rather than as the character it would stand for. (libxlsxwriter writes the control
// characters in that form.)
QByteArray cellText(const QString& text) {
    const QByteArray utf8 = platform::encodeFileName(platform::readableFileName(text));
    if (!utf8.contains("_x")) return utf8;
    QByteArray escaped;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (escapeAt(utf8, i)) escaped += "_x005F";
        escaped += utf8[i];
    }
    return escaped;
}

// Whether a reader may not get the name's exact text back from its cell: bytes that are not
// UTF-8, control characters (written as "_xHHHH_"), or such a form in the name itself. Its
// bytes column then holds them.
bool needsItsBytes(const QString& name) {
    if (hasUndecodableBytes(name)) return true;
    for (const QChar c : name)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return true;
    const QByteArray utf8 = name.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i)
        if (escapeAt(utf8, i)) return true;
    return false;
}

class XlsxReport : public ReportWriter {
public:
    XlsxReport(ReportKind kind, const ReportShape& shape, int out)
        : kind_(kind), columns_(columnNames(kind, shape)), tree_(shape.treeTotals), out_(out) {
        xlsx_ = xlsxFunctions(failure_);
        if (!xlsx_) return;
        // libxlsxwriter writes a file by its name, and seeks in it: the workbook is made in a
        // temporary file, then copied to the report's output (a pipe, a terminal's redirect, -o).
        temporary_ = QFile::encodeName(QDir::tempPath()) + "/orvinta-count-XXXXXX.xlsx";
        const int descriptor = ::mkstemps(temporary_.data(), 5);
        if (descriptor < 0) {
            failure_ = QStringLiteral("cannot make a temporary file in %1: %2")
                           .arg(QDir::tempPath(), platform::systemReason(errno));
            temporary_.clear();
            return;
        }
        ::close(descriptor);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        workbook_ = xlsx_->workbookNewOpt(temporary_.constData(), &options);
        if (!workbook_) {
            failure_ = QStringLiteral("cannot start the xlsx workbook");
            return;
        }
        bold_ = xlsx_->workbookAddFormat(workbook_);
        if (!bold_) {
            failure_ =
                QStringLiteral("cannot start the xlsx workbook: ") + platform::notEnoughMemory();
            xlsx_->workbookFree(workbook_);
            workbook_ = nullptr;
            return;
        }
        xlsx_->formatSetBold(bold_);
        startSheet();
    }

    ~XlsxReport() override {
        if (workbook_) xlsx_->workbookFree(workbook_);
        if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
    }

    QByteArray header() const override { return {}; }

    QByteArray folderRow(const FolderRow& row) const override {
        if (kind_ != ReportKind::Folders) return {};
        Cells cells = nextRow();
        cells.text(row.folder);
        if (row.read) {
            cells.number(row.files);
            cells.number(row.pages);
            cells.number(row.errors);
        } else {
            cells.skip(3);
        }
        if (tree_) {
            if (row.read && row.tree) {
                cells.number(row.tree->files);
                cells.number(row.tree->pages);
                cells.number(row.tree->errors);
            } else {
                cells.skip(3);
            }
        }
        if (row.read) {
            cells.number(row.otherImages);
        } else {
            cells.skip(1);
        }
        cells.text(row.error);
        cells.bytesOf(row.folder);
        return {};
    }

    QByteArray fileRow(const FileRow& row) const override {
        if (kind_ != ReportKind::Files) return {};
        Cells cells = nextRow();
        cells.text(row.path);
        if (row.pages) {
            cells.number(*row.pages);
            cells.skip(1);
            cells.text(QString::fromLatin1(checkName(row.verified)));
            cells.number(row.otherImages);
        } else {
            cells.skip(1);
            cells.text(row.error);
            cells.skip(2);
        }
        cells.bytesOf(row.path);
        return {};
    }

    QByteArray total(const Totals& totals) const override {
        if (!workbook_) return {};
        lxw_worksheet* sheet = xlsx_->workbookAddWorksheet(workbook_, "Totals");
        if (!sheet) {
            note(LXW_ERROR_MEMORY_MALLOC_FAILED);
            return {};
        }
        const char* names[] = {"files",   "pages", "errors", "unread_folders", "repeats_left_out",
                               "complete"};
        for (lxw_col_t column = 0; column < 6; ++column)
            note(xlsx_->worksheetWriteString(sheet, 0, column, names[column], bold_));
        const std::int64_t numbers[] = {totals.files, totals.pages, totals.errors,
                                        totals.unreadFolders, totals.repeats};
        for (lxw_col_t column = 0; column < 5; ++column)
            note(xlsx_->worksheetWriteNumber(sheet, 1, column, static_cast<double>(numbers[column]),
                                             nullptr));
        note(xlsx_->worksheetWriteString(sheet, 1, 5,
                                         totals.interrupted ? "no, interrupted" : "yes", nullptr));
        xlsx_->worksheetSetColumn(sheet, 0, 5, 16, nullptr);
        return {};
    }

    QString close() override {
        if (!workbook_) return failure_;
        if (failed_ != LXW_NO_ERROR) {
            // A cell the workbook could not take (its memory ran out) would be a row lost.
            xlsx_->workbookFree(workbook_);
            workbook_ = nullptr;
            return QStringLiteral("cannot write the xlsx report: ") +
                   QString::fromUtf8(xlsx_->strerror(failed_));
        }
        finishSheet();
        const lxw_error written = xlsx_->workbookClose(workbook_);
        workbook_ = nullptr;
        if (written != LXW_NO_ERROR)
            return QStringLiteral("cannot write the xlsx report: ") +
                   QString::fromUtf8(xlsx_->strerror(written));
        return copyOut();
    }

private:
    // The cells of one row, from the first column on.
    class Cells {
    public:
        Cells(const XlsxReport& report, lxw_worksheet* sheet, lxw_row_t row)
            : report_(report), xlsx_(report.xlsx_), sheet_(sheet), row_(row) {}
        void text(const QString& value) {
            // Always a string cell: a name that begins with "=" is the name, not a formula.
            if (sheet_ && !value.isEmpty())
                report_.note(xlsx_->worksheetWriteString(sheet_, row_, column_,
                                                         cellText(value).constData(), nullptr));
            ++column_;
        }
        void number(std::int64_t value) {
            if (sheet_)
                report_.note(xlsx_->worksheetWriteNumber(sheet_, row_, column_,
                                                         static_cast<double>(value), nullptr));
            ++column_;
        }
        void bytesOf(const QString& name) {
            if (sheet_ && needsItsBytes(name))
                report_.note(xlsx_->worksheetWriteString(
                    sheet_, row_, column_, nameBytes(name).toBase64().constData(), nullptr));
            ++column_;
        }
        void skip(lxw_col_t columns) { column_ += columns; }

    private:
        const XlsxReport& report_;
        const XlsxFunctions* xlsx_;
        lxw_worksheet* sheet_;
        lxw_row_t row_;
        lxw_col_t column_ = 0;
    };

    Cells nextRow() const {
        if (!workbook_) return {*this, nullptr, 0};
        if (nextRow_ == kRowsPerSheet) {
            finishSheet();
            startSheet();
        }
        return {*this, sheet_, nextRow_++};
    }

    void startSheet() const {
        ++sheets_;
        QByteArray name = kind_ == ReportKind::Folders ? "Folders" : "Files";
        if (sheets_ > 1) name += ' ' + QByteArray::number(sheets_);
        sheet_ = xlsx_->workbookAddWorksheet(workbook_, name.constData());
        nextRow_ = 1;
        if (!sheet_) {
            note(LXW_ERROR_MEMORY_MALLOC_FAILED);
            return;
        }
        for (lxw_col_t column = 0; column < static_cast<lxw_col_t>(columns_.size()); ++column) {
            note(xlsx_->worksheetWriteString(sheet_, 0, column, columns_[column], bold_));
            const bool named = column == 0 || column + 1u == columns_.size() ||
                               QByteArray(columns_[column]) == "error";
            xlsx_->worksheetSetColumn(sheet_, column, column, named ? kNameWidth : kNumberWidth,
                                      nullptr);
        }
        xlsx_->worksheetFreezePanes(sheet_, 1, 0);
    }

    // The first failure of a call that fills the workbook, which close() then reports.
    void note(lxw_error error) const {
        if (error != LXW_NO_ERROR && failed_ == LXW_NO_ERROR) failed_ = error;
    }

    void finishSheet() const {
        if (!sheet_) return;
        xlsx_->worksheetAutofilter(sheet_, 0, 0, nextRow_ - 1,
                                   static_cast<lxw_col_t>(columns_.size() - 1));
    }

    QString copyOut() {
        const int in = ::open(temporary_.constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return QStringLiteral("cannot read the xlsx report back: ") +
                   platform::systemReason(errno);
        std::vector<char> buffer(1 << 20);
        QString failure;
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                failure = QStringLiteral("cannot read the xlsx report back: ") +
                          platform::systemReason(errno);
                break;
            }
            if (got == 0) break;
            if (const int error =
                    cli::writeWhole(out_, buffer.data(), static_cast<std::size_t>(got))) {
                // A reader that has gone wants no more, as with the other formats.
                if (error != EPIPE)
                    failure = writeError(error);
                else
                    failure = QStringLiteral("write error: the reader of the report has gone");
                break;
            }
        }
        ::close(in);
        return failure;
    }

    const ReportKind kind_;
    const std::vector<const char*> columns_;
    const bool tree_;
    const int out_;
    const XlsxFunctions* xlsx_ = nullptr;
    QByteArray temporary_;
    QString failure_;
    lxw_workbook* workbook_ = nullptr;
    lxw_format* bold_ = nullptr;
    // Rows are written into the workbook, not returned: the writer's const calls move these on.
    mutable lxw_worksheet* sheet_ = nullptr;
    mutable int sheets_ = 0;
    mutable lxw_row_t nextRow_ = 1;
    mutable lxw_error failed_ = LXW_NO_ERROR;
};

}  // namespace

std::unique_ptr<ReportWriter> makeXlsxReport(ReportKind kind, const ReportShape& shape, int out) {
    return std::make_unique<XlsxReport>(kind, shape, out);
}

}  // namespace cli
