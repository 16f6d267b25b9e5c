#include "reports/xlsx_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <QDir>
#include <QFile>

#include "reports/name_forms.h"
#include "reports/rejected_column.h"
#include "reports/report_cells.h"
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

// The first call that the workbook failed (its memory ran out, say): a cell it could not take
// would be a row lost, so the report then fails as a whole.
struct WorkbookFailure {
    lxw_error first = LXW_NO_ERROR;
    void note(lxw_error error) {
        if (error != LXW_NO_ERROR && first == LXW_NO_ERROR) first = error;
    }
};

// The cells of one row of a sheet, from the first column on.
class Cells {
public:
    Cells(const XlsxFunctions* xlsx, lxw_worksheet* sheet, lxw_row_t row, WorkbookFailure& failed)
        : xlsx_(xlsx), sheet_(sheet), row_(row), failed_(failed) {}
    void text(const QString& value, lxw_format* format = nullptr) {
        // Always a string cell: a name that begins with "=" is the name, not a formula.
        if (sheet_ && !value.isEmpty())
            failed_.note(xlsx_->worksheetWriteString(sheet_, row_, column_,
                                                     cellText(value).constData(), format));
        ++column_;
    }
    void word(std::string_view value) {
        if (sheet_ && !value.empty())
            failed_.note(xlsx_->worksheetWriteString(sheet_, row_, column_,
                                                     std::string(value).c_str(), nullptr));
        ++column_;
    }
    void number(double value, lxw_format* format = nullptr) {
        if (sheet_) failed_.note(xlsx_->worksheetWriteNumber(sheet_, row_, column_, value, format));
        ++column_;
    }
    void bytesOf(const QString* name) {
        if (sheet_ && name && needsItsBytes(*name))
            failed_.note(xlsx_->worksheetWriteString(
                sheet_, row_, column_, nameBytes(*name).toBase64().constData(), nullptr));
        ++column_;
    }
    void skip(lxw_col_t columns = 1) { column_ += columns; }

private:
    const XlsxFunctions* xlsx_;
    lxw_worksheet* sheet_;
    lxw_row_t row_;
    lxw_col_t column_ = 0;
    WorkbookFailure& failed_;
};

// A number as its text writes it; none for a text that is not one (a merged report's field).
std::optional<double> numberOf(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The decimals a column of numbers shows: those its text is written with.
int decimalsOf(const char* column) {
    const std::string_view name(column);
    if (name == "square_metres") return 4;
    if (name.ends_with("a4_equivalents")) return 2;
    if (name.ends_with("_mm")) return 1;
    return 0;
}

// A sheet of rows under a header, continued on further sheets ("Files 2") past a sheet's
// million rows, its header frozen and an autofilter over it.
class Sheet {
public:
    Sheet(const XlsxFunctions* xlsx, lxw_workbook* workbook, lxw_format* bold, QByteArray name,
          std::vector<Column> columns, WorkbookFailure& failed)
        : xlsx_(xlsx),
          workbook_(workbook),
          bold_(bold),
          name_(std::move(name)),
          columns_(std::move(columns)),
          failed_(failed) {
        start();
    }

    const std::vector<Column>& columns() const { return columns_; }

    Cells next() {
        if (nextRow_ == kRowsPerSheet) {
            finish();
            start();
        }
        return {xlsx_, sheet_, nextRow_++, failed_};
    }

    void finish() {
        if (!sheet_) return;
        xlsx_->worksheetAutofilter(sheet_, 0, 0, nextRow_ - 1,
                                   static_cast<lxw_col_t>(columns_.size() - 1));
    }

private:
    void start() {
        ++sheets_;
        QByteArray name = name_;
        if (sheets_ > 1) name += ' ' + QByteArray::number(sheets_);
        sheet_ = xlsx_->workbookAddWorksheet(workbook_, name.constData());
        nextRow_ = 1;
        if (!sheet_) {
            failed_.note(LXW_ERROR_MEMORY_MALLOC_FAILED);
            return;
        }
        for (lxw_col_t column = 0; column < static_cast<lxw_col_t>(columns_.size()); ++column) {
            const Column& of = columns_[column];
            failed_.note(xlsx_->worksheetWriteString(sheet_, 0, column, of.name, bold_));
            const bool named = of.type == ColumnType::Name || of.type == ColumnType::Bytes ||
                               of.type == ColumnType::Text;
            // A column of numbers as wide as its name, which a reader must see whole.
            const double width =
                named ? kNameWidth
                      : std::max(kNumberWidth, static_cast<double>(std::strlen(of.name)) + 2);
            xlsx_->worksheetSetColumn(sheet_, column, column, width, nullptr);
        }
        xlsx_->worksheetFreezePanes(sheet_, 1, 0);
    }

    const XlsxFunctions* xlsx_;
    lxw_workbook* workbook_;
    lxw_format* bold_;
    const QByteArray name_;
    const std::vector<Column> columns_;
    WorkbookFailure& failed_;
    lxw_worksheet* sheet_ = nullptr;
    int sheets_ = 0;
    lxw_row_t nextRow_ = 1;
};

// The sheets' names: the rows of the report, as its kind is called.
const char* sheetName(ReportKind kind) {
    switch (kind) {
        case ReportKind::Folders:
            break;
        case ReportKind::Files:
            return "Files";
        case ReportKind::Pages:
            return "Pages";
        case ReportKind::Paper:
            return "Bill";
    }
    return "Folders";
}

// The files of a bill that could not be counted, and those the rules rejected, each with why.
std::vector<Column> fileListColumns(const char* reason) {
    return {{"path", ColumnType::Name},
            {reason, ColumnType::Text},
            {"path_bytes", ColumnType::Bytes, 0}};
}

class XlsxReport : public ReportWriter {
public:
    XlsxReport(ReportKind kind, const ReportShape& shape, int out)
        : kind_(kind), shape_(shape), cells_(shape), out_(out) {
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
        if (bold_) xlsx_->formatSetBold(bold_);
        for (const int places : {1, 2, 4}) {
            lxw_format* format = xlsx_->workbookAddFormat(workbook_);
            if (!format || !bold_) {
                failure_ = QStringLiteral("cannot start the xlsx workbook: ") +
                           platform::notEnoughMemory();
                xlsx_->workbookFree(workbook_);
                workbook_ = nullptr;
                return;
            }
            xlsx_->formatSetNumFormat(format, places == 1   ? "0.0"
                                              : places == 2 ? "0.00"
                                                            : "0.0000");
            decimals_[places] = format;
        }
        rows_.emplace(xlsx_, workbook_, bold_, sheetName(kind), reportColumns(kind, shape),
                      failed_);
        // In constant memory each sheet is written row after row to a file of its own, so the
        // lists of a bill fill beside its rows.
        if (kind == ReportKind::Paper && shape.listsFiles) {
            notCounted_.emplace(xlsx_, workbook_, bold_, "Not counted", fileListColumns("error"),
                                failed_);
            if (shape.rejected)
                rejected_.emplace(xlsx_, workbook_, bold_, "Rejected", fileListColumns("rejected"),
                                  failed_);
        }
    }

    ~XlsxReport() override {
        if (workbook_) xlsx_->workbookFree(workbook_);
        if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
    }

    QByteArray header() const override { return {}; }

    QByteArray folderRow(const FolderRow& row) const override {
        if (!workbook_) return {};
        if (kind_ == ReportKind::Folders) {
            cells_.folder(row, clear());
            write(*rows_);
        } else if (kind_ == ReportKind::Paper) {
            for (const BillLine& line : billLinesOf(row)) billRow(row.folder, line);
        }
        return {};
    }

    QByteArray fileRow(const FileRow& row) const override {
        if (!workbook_) return {};
        switch (kind_) {
            case ReportKind::Files: {
                const QString reasons = rejectedText(row);
                cells_.file(row, reasons, clear());
                write(*rows_);
                break;
            }
            case ReportKind::Pages:
                if (!row.pages) {
                    cells_.failedImage(row, clear());
                    write(*rows_);
                } else {
                    images(row, CountedImages(row));
                }
                break;
            case ReportKind::Paper:
                listFile(row);
                break;
            case ReportKind::Folders:
                break;
        }
        return {};
    }

    QByteArray imageRow(const FileRow& row, const ImageFieldTexts& image) const override {
        if (workbook_) images(row, GivenImage(image));
        return {};
    }

    QByteArray billRow(const QString& folder, const BillLine& line) const override {
        if (!workbook_) return {};
        cells_.billLine(folder, line, clear());
        write(*rows_);
        return {};
    }

    bool wantsFiles() const override { return notCounted_.has_value(); }

    QByteArray total(const Totals& totals) const override {
        if (!workbook_) return {};
        lxw_worksheet* sheet = xlsx_->workbookAddWorksheet(workbook_, "Totals");
        if (!sheet) {
            failed_.note(LXW_ERROR_MEMORY_MALLOC_FAILED);
            return {};
        }
        std::vector<std::pair<const char*, std::int64_t>> numbers{
            {"files", totals.files},
            {"pages", totals.pages},
            {"errors", totals.errors},
            {"unread_folders", totals.unreadFolders},
            {"repeats_left_out", totals.repeats}};
        if (shape_.rejected) numbers.emplace_back("rejected", totals.rejected);
        // In constant memory a row is done once the next is begun: the names, then the numbers.
        lxw_col_t column = 0;
        for (const auto& [name, value] : numbers)
            failed_.note(xlsx_->worksheetWriteString(sheet, 0, column++, name, bold_));
        failed_.note(xlsx_->worksheetWriteString(sheet, 0, column, "complete", bold_));
        column = 0;
        for (const auto& [name, value] : numbers)
            failed_.note(xlsx_->worksheetWriteNumber(sheet, 1, column++, static_cast<double>(value),
                                                     nullptr));
        failed_.note(xlsx_->worksheetWriteString(
            sheet, 1, column, totals.interrupted ? "no, interrupted" : "yes", nullptr));
        // Each column as wide as the longest name above it, here and in the bill's totals.
        std::vector<std::size_t> names{std::strlen("complete")};
        names.insert(names.begin(), numbers.size(), 0);
        for (std::size_t i = 0; i < numbers.size(); ++i) names[i] = std::strlen(numbers[i].first);
        if (kind_ == ReportKind::Paper) {
            const std::vector<Column> bill = billTotalColumns();
            names.resize(std::max(names.size(), bill.size()), 0);
            for (std::size_t i = 0; i < bill.size(); ++i)
                names[i] = std::max(names[i], std::strlen(bill[i].name));
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            xlsx_->worksheetSetColumn(sheet, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i),
                                      std::max(16.0, static_cast<double>(names[i]) + 2), nullptr);
        if (kind_ == ReportKind::Paper) billTotals(sheet, totals);
        return {};
    }

    QString close() override {
        if (!workbook_) return failure_;
        if (failed_.first != LXW_NO_ERROR) {
            xlsx_->workbookFree(workbook_);
            workbook_ = nullptr;
            return QStringLiteral("cannot write the xlsx report: ") +
                   QString::fromUtf8(xlsx_->strerror(failed_.first));
        }
        rows_->finish();
        if (notCounted_) notCounted_->finish();
        if (rejected_) rejected_->finish();
        const lxw_error written = xlsx_->workbookClose(workbook_);
        workbook_ = nullptr;
        if (written != LXW_NO_ERROR)
            return QStringLiteral("cannot write the xlsx report: ") +
                   QString::fromUtf8(xlsx_->strerror(written));
        return copyOut();
    }

private:
    template <typename Images>
    void images(const FileRow& row, const Images& of) const {
        for (std::size_t i = 0; i < of.size(); ++i) {
            QString reasons;
            cells_.image(row, of, i, reasons, clear());
            write(*rows_);
        }
    }

    // A file of a bill that could not be counted, or that the rules rejected, in its list.
    void listFile(const FileRow& row) const {
        const QString reasons = rejectedText(row);
        std::optional<Sheet>& list = row.pages ? rejected_ : notCounted_;
        if (!list || (row.pages && reasons.isEmpty())) return;
        clear();
        current_.value(row.path);
        current_.value(row.pages ? reasons : row.error);
        current_.bytes();
        write(*list);
    }

    // The bill's totals below the others: a line for each paper size and colour, then all.
    // The columns of the bill's totals: the bill's, the first naming the total, less the bytes.
    std::vector<Column> billTotalColumns() const {
        std::vector<Column> columns = reportColumns(ReportKind::Paper, shape_);
        columns.pop_back();
        columns.front() = {"total", ColumnType::Name};
        return columns;
    }

    void billTotals(lxw_worksheet* sheet, const Totals& totals) const {
        const std::vector<Column> columns = billTotalColumns();
        const lxw_row_t head = 3;
        for (lxw_col_t column = 0; column < columns.size(); ++column)
            failed_.note(
                xlsx_->worksheetWriteString(sheet, head, column, columns[column].name, bold_));
        lxw_row_t row = head + 1;
        const QString label =
            totals.interrupted ? QStringLiteral("total, interrupted") : QStringLiteral("total");
        const auto line = [&](const BillLine& bill, const char* paper, const char* colour) {
            cells_.billLine(label, bill, clear());
            Cells cells(xlsx_, sheet, row++, failed_);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (i == 1 && paper) {
                    cells.word(paper);
                } else if (i == 2 && colour) {
                    cells.word(colour);
                } else {
                    writeCell(cells, columns[i], i, *rows_);
                }
            }
        };
        for (const BillLine& bill : totals.paper.lines()) line(bill, nullptr, nullptr);
        line(totals.paper.all(), "all", "all");
    }

    RowCells& clear() const {
        current_.clear();
        return current_;
    }

    void write(Sheet& sheet) const {
        Cells cells = sheet.next();
        const std::vector<Column>& columns = sheet.columns();
        for (std::size_t i = 0; i < columns.size(); ++i) writeCell(cells, columns[i], i, sheet);
    }

    void writeCell(Cells& cells, const Column& column, std::size_t i, const Sheet& sheet) const {
        const RowCells::Cell& cell = current_[i];
        if (cell.state != RowCells::State::Given) {
            cells.skip();
            return;
        }
        switch (column.type) {
            case ColumnType::Name:
            case ColumnType::Text:
                cells.text(*cell.value);
                return;
            case ColumnType::Bytes:
                cells.bytesOf(current_[static_cast<std::size_t>(sheet.columns()[i].of)].value);
                return;
            case ColumnType::Word:
                cells.word(cell.text);
                return;
            case ColumnType::Integer:
            case ColumnType::Decimal:
                break;
        }
        if (const std::optional<double> value = numberOf(cell.text)) {
            const int places = decimalsOf(column.name);
            cells.number(*value, places > 0 ? decimals_.at(places) : nullptr);
        } else {
            cells.word(cell.text);
        }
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
    const ReportShape shape_;
    const ReportCells cells_;
    const int out_;
    const XlsxFunctions* xlsx_ = nullptr;
    QByteArray temporary_;
    QString failure_;
    lxw_workbook* workbook_ = nullptr;
    lxw_format* bold_ = nullptr;
    std::map<int, lxw_format*> decimals_;
    // Rows are written into the workbook, not returned: the writer's const calls move these on.
    mutable std::optional<Sheet> rows_;
    mutable std::optional<Sheet> notCounted_;
    mutable std::optional<Sheet> rejected_;
    mutable RowCells current_;
    mutable WorkbookFailure failed_;
};

}  // namespace

std::unique_ptr<ReportWriter> makeXlsxReport(ReportKind kind, const ReportShape& shape, int out) {
    return std::make_unique<XlsxReport>(kind, shape, out);
}

}  // namespace cli
