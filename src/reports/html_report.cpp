/*
 * Builds one self-contained HTML page about a count: its totals, charts, lists of refused files
 * and the bill per batch. While rows arrive, the writer's calls return no bytes: bill rows go to a
 * spill file, and charts and lists are gathered in structures with a cap on their entries. The
 * head of the page needs the final totals, so total() has to come before close(), which writes
 * everything in order: the beginning, the spilled bill, the ending. Names of batches and files
 * become HTML text when they are taken in, so later steps join them as they are.
 */
#include "reports/html_report.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include <QCryptographicHash>

#include "imaging/page_class.h"
#include "reports/html_text.h"
#include "reports/paper_tally.h"
#include "reports/rejected_column.h"
#include "reports/report_fields.h"
#include "reports/spill_file.h"
#include "reports/svg_chart.h"
#include "reports/whole_write.h"

namespace cli {
namespace {

// The folders named at the top; a list of thousands says how many more.
constexpr std::size_t kFoldersNamed = 20;
// Where the colours' series begin in the palette: apart from the paper sizes', which begin at 0.
constexpr std::size_t kColourSwatches = 6;
// Resolutions drawn; the rarer ones share a bar.
constexpr std::size_t kResolutionBars = 12;
// Distinct resolutions told apart; a delivery of more has the rest among "other".
constexpr std::size_t kResolutionsKept = 4096;
// A chart's label is the end of a batch's name: its last folders tell batches apart.
constexpr qsizetype kChartLabelCharacters = 28;

QByteArray number(std::int64_t value) {
    return integerField(value);
}

// The text goes in as it is, so the caller must have escaped it. Without a kind the cell gets no
// class attribute.
QByteArray cell(const QByteArray& html, const char* kind = nullptr) {
    return kind ? QByteArray("<td class=\"") + kind + "\">" + html + "</td>"
                : "<td>" + html + "</td>";
}

QByteArray numberCell(const QByteArray& text) {
    return cell(text, "n");
}

// A header cell that names the CSV column of the same figures.
QByteArray headCell(const char* text, const char* column, bool numeric) {
    // Both strings go in unescaped, so they must be plain literals or, as with m&#178;, HTML
    // already.
    return QByteArray("<th") + (numeric ? " class=\"n\"" : "") + " data-column=\"" + column +
           "\">" + text + "</th>";
}

// The end of a long name, for a chart's label.
QByteArray chartLabel(const QString& name) {
    // The limit is measured on the name itself, before escaping, because an escaped character
    // takes several bytes but shows as one.
    if (name.size() <= kChartLabelCharacters) return htmlName(name);
    // The added 1 makes room for the ellipsis. A name of 40 UTF-16 units starts at 40 - 28 + 1 =
    // 13, which leaves 27 units and the ellipsis, 28 in all.
    qsizetype from = name.size() - kChartLabelCharacters + 1;
    // A cut in the middle of a surrogate pair would leave half a character, so the label starts
    // one unit later and is one shorter.
    if (name[from].isLowSurrogate()) ++from;
    return "&#8230;" + htmlName(name.mid(from));
}

// The style sheet of the page, put together from constants alone, so each call gives the same
// bytes. The swatch classes are appended from the palette, one for each series colour, which keeps
// the tables in step with the charts.
QByteArray style() {
    QByteArray css =
        ":root{color-scheme:light}"
        "body{font-family:\"Liberation Sans\",Arial,Helvetica,sans-serif;font-size:10.5pt;"
        "color:#111;background:#fff;margin:2em auto;max-width:62em;padding:0 1em;"
        "line-height:1.35}"
        "h1{font-size:1.6em;margin:0 0 .4em}"
        "h2{font-size:1.2em;margin:1.6em 0 .5em;padding-bottom:.15em;border-bottom:1px solid "
        "#888;break-after:avoid}"
        "h3{font-size:1em;margin:1.2em 0 .3em;break-after:avoid}"
        "dl.about{display:grid;grid-template-columns:max-content 1fr;gap:.15em 1em;margin:0}"
        "dl.about dt{font-weight:bold}dl.about dd{margin:0;overflow-wrap:anywhere}"
        "table{border-collapse:collapse;width:100%;margin:.3em 0}"
        "th,td{border-bottom:1px solid #ccc;padding:.15em .45em;text-align:left;"
        "vertical-align:top}"
        "th{background:#eee;-webkit-print-color-adjust:exact;print-color-adjust:exact}"
        "thead{display:table-header-group}tr{break-inside:avoid}"
        ".n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}"
        // Headers wrap, so that a bill with the rules' columns fits the page.
        "th.n{white-space:normal}table.bill{font-size:.92em}"
        "table.bill td:not(.name){white-space:nowrap}"
        ".name{overflow-wrap:anywhere}"
        "tr.total td{font-weight:bold;border-top:2px solid #555}"
        "table.totals{width:auto;min-width:22em}"
        ".figure{display:flex;flex-wrap:wrap;gap:.5em 1.5em;align-items:flex-start;"
        "break-inside:avoid}"
        ".figure svg{flex:0 1 540px;max-width:100%;height:auto}"
        ".figure table{flex:1 1 14em;width:auto}"
        "svg text{font-family:\"Liberation Sans\",Arial,sans-serif;font-size:12px;fill:#111}"
        ".note{color:#333}"
        ".warning{border:2px solid #b00;padding:.4em .6em;font-weight:bold}"
        ".swatch{display:inline-block;width:.75em;height:.75em;margin-right:.35em;"
        "-webkit-print-color-adjust:exact;print-color-adjust:exact}"
        "@page{margin:14mm 12mm}"
        "@media print{body{margin:0;max-width:none;padding:0;font-size:9pt}"
        "h2{margin-top:1.1em}}";
    // The swatches by class: the policy allows no style attribute.
    for (std::size_t i = 0; i < kSeriesColours; ++i)
        css += ".s" + number(static_cast<std::int64_t>(i)) + "{background:" + seriesColour(i) + '}';
    return css;
}

// The series wraps around the palette, since style() defines only the classes s0 up to
// kSeriesColours - 1. The swatch is hidden from screen readers because the text beside it says the
// same.
QByteArray swatch(std::size_t series) {
    return "<span class=\"swatch s" + number(static_cast<std::int64_t>(series % kSeriesColours)) +
           "\" aria-hidden=\"true\"></span>";
}

// A batch of the chart of pages per batch: its pages by paper size.
struct ChartBatch {
    // The batch's place in the order of arrival. It breaks ties between batches of equal size in
    // chart() and puts the bars back in order in pictures().
    std::int64_t ordinal = 0;
    QByteArray label;  // the end of its name, in the picture
    QByteArray name;   // the whole, in the table beside it
    std::int64_t pages = 0;
    std::vector<std::pair<QByteArray, std::int64_t>> papers;

    // Lines of one paper in different colours end up in a single sum: A4 with 10 pages and again
    // A4 with 5 give one entry of 15. A linear search will do, as a batch has few paper sizes.
    void add(const QByteArray& paper, std::int64_t count) {
        pages += count;
        for (auto& [paperName, sum] : papers) {
            if (paperName == paper) {
                sum += count;
                return;
            }
        }
        papers.emplace_back(paper, count);
    }
    // A paper the batch lacks gives 0 rather than a gap, so that each bar has a part for each
    // paper, at the same index.
    std::int64_t of(const QByteArray& paper) const {
        for (const auto& [paperName, sum] : papers)
            if (paperName == paper) return sum;
        return 0;
    }
};

// A named file and why it is listed.
struct Listed {
    QByteArray path;    // HTML text
    QByteArray reason;  // HTML text
};

// Keeps the first kHtmlListCap entries and only counts the later ones, so a delivery with a great
// many refused files neither fills the memory nor swells the page.
struct CappedList {
    std::vector<Listed> shown;
    std::int64_t more = 0;

    void add(const QString& path, const QString& reason) {
        if (shown.size() < kHtmlListCap)
            shown.push_back({htmlName(path), htmlName(reason)});
        else
            ++more;
    }
};

// A page's resolution in pixels per inch, across and down, rounded; -1 where it is unknown.
using Resolution = std::pair<int, int>;

// Rounding lets nearly equal values meet in one key: 299.9 and 300.2 both become 300. When no
// value in pixels per inch can be had, -1 stands for it, which no resolution label shows as a
// figure.
int roundedPpi(double resolution, std::optional<std::uint16_t> unit) {
    const auto ppi = imaging::pixelsPerInch(resolution, unit);
    return ppi ? static_cast<int>(std::lround(*ppi)) : -1;
}

QByteArray resolutionLabel(const Resolution& resolution) {
    const auto [x, y] = resolution;
    // One unknown direction is enough to call the whole unknown, as half a resolution would
    // mislead.
    if (x < 0 || y < 0) return "unknown";
    if (x == y) return number(x) + " ppi";
    return number(x) + " &#215; " + number(y) + " ppi";
}

// Gathers the rows of a count, or of a merge of shards, and writes the page in close(). A count
// brings whole folders through folderRow(); a merge brings single lines through billRow(). Both
// fill the same bill and the same chart, so the page is built alike for either.
class HtmlReport : public ReportWriter {
public:
    HtmlReport(HtmlReportContext context, const ReportShape& shape, int out)
        : context_(std::move(context)), rules_(shape.rejected), out_(out) {}

    // Nothing can be written yet: the title and totals stand at the top of the page and are
    // complete only at the end.
    QByteArray header() const override { return {}; }
    QByteArray folderRow(const FolderRow& row) const override {
        // A folder without bill lines leaves no trace: it takes no ordinal, gets no row and does
        // not count as a batch.
        const std::vector<BillLine> lines = billLinesOf(row);
        if (lines.empty()) return {};
        const QByteArray folder = htmlName(row.folder);
        ChartBatch batch{batches_++, chartLabel(row.folder), folder, 0, {}};
        for (const BillLine& line : lines) {
            bill_.append(rowHtml(folder, line));
            // The line for files not counted gets its row in the bill but stays out of the chart,
            // which draws pages by paper size.
            if (line.paper != BillLine::kNotCounted) batch.add(line.paperName(), line.pages);
        }
        chart(std::move(batch));
        return {};
    }
    // Gathers the lines of one folder into merging_ until a line of another folder comes. With
    // lines for a, a and b, the batch a is charted when b arrives, and b itself by close(). A
    // folder whose lines were not adjacent would become two batches.
    QByteArray billRow(const QString& folder, const BillLine& line) const override {
        // A merge gives a batch's lines one by one, one after another.
        if (!merging_ || mergingFolder_ != folder) {
            if (merging_) chart(std::move(*merging_));
            merging_ = ChartBatch{batches_++, chartLabel(folder), htmlName(folder), 0, {}};
            mergingFolder_ = folder;
        }
        if (line.paper != BillLine::kNotCounted) merging_->add(line.paperName(), line.pages);
        bill_.append(rowHtml(htmlName(folder), line));
        return {};
    }
    QByteArray fileRow(const FileRow& row) const override {
        // An absent page count marks a file that was not counted, which differs from a count of
        // zero pages. Such a file has neither a verdict nor images to look at, so the row ends
        // here.
        if (!row.pages) {
            notCounted_.add(row.path, row.error);
            return {};
        }
        // A rejected file goes on to the resolutions below, since its pages were counted like
        // those of the others.
        if (row.verdict && row.verdict->rejected()) rejected_.add(row.path, rejectedText(row));
        if (row.images) {
            for (const imaging::ImageFacts& image : *row.images) {
                // Other images in a file are passed over, because the chart's figures are numbers
                // of pages.
                if (image.kind != imaging::ImageKind::Page) continue;
                const Resolution key{roundedPpi(image.xResolution, image.unit),
                                     roundedPpi(image.yResolution, image.unit)};
                // Known resolutions go on being counted after the map is full; only new ones then
                // go to the others. So a resolution first met after kResolutionsKept others is
                // never drawn by itself, however common it becomes.
                const auto at = resolutions_.find(key);
                if (at != resolutions_.end())
                    ++at->second;
                else if (resolutions_.size() < kResolutionsKept)
                    resolutions_.emplace(key, 1);
                else
                    ++otherResolutions_;
            }
        }
        return {};
    }
    QByteArray total(const Totals& totals) const override {
        // Only kept here. The summary, the pictures, the lists and the last row of the bill read
        // it when close() writes the page.
        totals_ = totals;
        return {};
    }
    bool wantsFiles() const override { return true; }
    // Accepted files are wanted as well, since their page images feed the chart of resolutions,
    // which would otherwise show the refused files alone.
    bool wantsAcceptedFiles() const override { return true; }

    QString close() override {
        // No further line will come to push out the last batch of a merge, so it is charted here.
        // This has to happen before beginning(), which draws the charts.
        if (merging_) {
            chart(std::move(*merging_));
            merging_.reset();
        }
        // A spill that failed while rows were added would give a bill with rows missing, so
        // nothing at all is written to the output then.
        if (!bill_.failure().isEmpty()) return bill_.failure();
        int error = put(beginning());
        // Each step runs only if the one before succeeded, so error holds the first failure and no
        // bytes follow a gap.
        if (error == 0) error = bill_.copyTo(out_);
        if (error == 0) error = put(ending());
        // Asked once more because the copying uses the spill again. Its own message goes ahead of
        // the error number, which would otherwise be reported as a failure of the output.
        if (!bill_.failure().isEmpty()) return bill_.failure();
        if (error == EPIPE) return QStringLiteral("write error: the reader of the report has gone");
        return error != 0 ? writeError(error) : QString();
    }

private:
    int put(const QByteArray& bytes) const {
        // Gives 0 when all the bytes went out, otherwise an error number, which close() compares
        // with EPIPE.
        return writeWhole(out_, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    // A row of the bill; without a folder, a line of the whole delivery; total: the sum of all.
    QByteArray rowHtml(const QByteArray& folder, const BillLine& line, bool total = false) const {
        // The cells must keep the order of billHead(), and the columns that depend on rules_ must
        // appear in both or in neither, or the figures slide under the wrong headers. A null
        // folder leaves out the first cell, to go with billHead(false); the total row passes a
        // text there and so fits billHead(true).
        QByteArray row = (total ? "<tr class=\"total\">" : "<tr>") +
                         (folder.isNull() ? QByteArray() : cell(folder, "name")) +
                         cell(total ? "all" : line.paperName()) +
                         cell(total ? "all" : line.colourName()) + numberCell(number(line.files)) +
                         numberCell(number(line.pages));
        if (rules_)
            row +=
                numberCell(number(line.acceptedPages())) + numberCell(number(line.rejectedPages));
        row += numberCell(fixedDigits(line.a4Hundredths, 2));
        if (rules_) row += numberCell(fixedDigits(line.acceptedA4Hundredths, 2));
        row += numberCell(fixedDigits(line.squareMetreTenThousandths, 4));
        if (rules_) row += numberCell(number(line.rejectedFiles));
        return row + "</tr>\n";
    }

    // The head for the rows of rowHtml(): with batches for the bill, whose rows begin with a name,
    // without for the table of the delivery.
    QByteArray billHead(bool batches) const {
        QByteArray head = "<thead><tr>" +
                          (batches ? headCell("Batch", "folder", false) : QByteArray()) +
                          headCell("Paper", "paper", false) + headCell("Colour", "colour", false) +
                          headCell("Files", "files", true) + headCell("Pages", "pages", true);
        if (rules_)
            head += headCell("Accepted pages", "accepted_pages", true) +
                    headCell("Rejected pages", "rejected_pages", true);
        head += headCell("A4 equivalents", "a4_equivalents", true);
        if (rules_) head += headCell("Accepted A4 equivalents", "accepted_a4_equivalents", true);
        head += headCell("m&#178;", "square_metres", true);
        if (rules_) head += headCell("Rejected files", "rejected", true);
        return head + "</tr></thead>\n";
    }

    // Keeps the batch if it is among the largest so far; the smallest of those goes to the rest.
    void chart(ChartBatch batch) const {
        if (batch.pages == 0) return;  // only files not counted: nothing to draw
        // The new batch goes in first and the smallest is taken out after, so a small newcomer can
        // be the one to leave. The list thus never holds more than kHtmlChartBars + 1 batches, and
        // what remains is the largest of all seen.
        chartBatches_.push_back(std::move(batch));
        if (chartBatches_.size() <= kHtmlChartBars) return;
        const auto smallest = std::min_element(
            chartBatches_.begin(), chartBatches_.end(),
            [](const ChartBatch& a, const ChartBatch& b) {
                // Among equally small batches the later one counts as smaller and leaves. With
                // room for two, batches of 5, 3 and 3 pages keep the first two, and the third goes
                // to the rest.
                return a.pages < b.pages || (a.pages == b.pages && a.ordinal > b.ordinal);
            });
        // The pages are added paper by paper, so the bar of the others can be stacked like the
        // rest and no page is lost from the chart. This must come before the erase, which ends the
        // life of the batch.
        for (const auto& [paper, pages] : smallest->papers) rest_.add(paper, pages);
        ++restBatches_;
        chartBatches_.erase(smallest);
    }

    QByteArray beginning() const {
        // Made once and used for both the hash and the style element. A browser compares the hash
        // with the exact text between the tags, so even a line break added there would make it
        // refuse the whole style.
        const QByteArray css = style();
        const QByteArray hash =
            QCryptographicHash::hash(css, QCryptographicHash::Sha256).toBase64();
        QByteArray title = "Delivery report";
        // The title names the first folder only, and an ellipsis tells that there are more.
        if (!context_.folders.empty()) title += ": " + htmlName(context_.folders.front());
        if (context_.folders.size() > 1) title += " &#8230;";
        QByteArray page =
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            // Nothing from anywhere else, and no script: only the style below, by its hash.
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'sha256-" +
            hash +
            "'; base-uri 'none'; form-action 'none'\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"generator\" content=\"orvinta-count " +
            htmlEscaped(context_.version) + "\">\n<title>" + title + "</title>\n<style>" + css +
            "</style>\n</head>\n<body>\n";
        page += about() + summary() + delivery() + pictures() + refused();
        page += "<section id=\"bill\">\n<h2>The bill per batch</h2>\n<table class=\"bill\">\n" +
                billHead(true) + "<tbody>\n";
        return page;
    }

    // Closes the table that beginning() left open, after the spilled rows have been copied between
    // the two. The note on an empty bill has to wait until the table has ended, since a paragraph
    // may not stand inside it.
    QByteArray ending() const {
        QByteArray page = rowHtml("Total", totals_.paper.all(), true);
        page += "</tbody>\n</table>\n";
        if (batches_ == 0) page += "<p class=\"note\">No pages were counted.</p>\n";
        return page + "</section>\n</body>\n</html>\n";
    }

    QByteArray about() const {
        QByteArray html = "<header>\n<h1>Delivery report</h1>\n";
        if (totals_.interrupted)
            html +=
                "<p class=\"warning\">The count was interrupted: this report holds only the "
                "folders counted before it stopped, and is no bill of the whole delivery.</p>\n";
        html += context_.fromShards ? "<dl class=\"about\">\n<dt>Merged from</dt><dd>"
                                    : "<dl class=\"about\">\n<dt>Counted</dt><dd>";
        std::size_t named = 0;
        for (const QString& folder : context_.folders) {
            // With 23 folders, 20 are named and the line after the loop says "and 3 more".
            if (named == kFoldersNamed) break;
            html += (named++ ? "<br>" : "") + htmlName(folder);
        }
        if (context_.folders.size() > named)
            html += "<br>and " +
                    number(static_cast<std::int64_t>(context_.folders.size() - named)) + " more";
        html += "</dd>\n<dt>When</dt><dd>" + htmlName(context_.when) +
                "</dd>\n<dt>By</dt><dd>orvinta-count " + htmlEscaped(context_.version) +
                "</dd>\n<dt>Rules</dt><dd>";
        // An empty list of rules has two meanings, told apart by rules_: no rules applied, or the
        // report has the rules' columns but the names of the rules are not known here.
        if (context_.rules.empty())
            html += !rules_ ? "none: every counted file is accepted"
                            : "those of the shards' counts, which their reports do not name";
        for (std::size_t i = 0; i < context_.rules.size(); ++i)
            html += (i ? "<br>" : "") + htmlName(context_.rules[i]);
        html += "</dd>\n<dt>A batch</dt><dd>" + htmlName(context_.batches) + "</dd>\n";
        if (context_.fromShards)
            html +=
                "<dt>From</dt><dd>the reports of the shards of a split count (--merge), "
                "which give each batch's pages but name no files</dd>\n";
        return html + "</dl>\n</header>\n";
    }

    QByteArray summary() const {
        const BillLine all = totals_.paper.all();
        const auto row = [](const char* what, const QByteArray& figure, const char* id) {
            return QByteArray("<tr id=\"") + id + "\"><th scope=\"row\">" + what +
                   "</th><td class=\"n\">" + figure + "</td></tr>\n";
        };
        QByteArray html =
            "<section id=\"totals\">\n<h2>Totals</h2>\n<table class=\"totals\">\n<tbody>\n";
        html += row("Files", number(totals_.files), "total-files");
        html += row("Pages", number(totals_.pages), "total-pages");
        html += row("Other images", number(totals_.otherImages), "total-other-images");
        html += row("A4 equivalents", fixedDigits(all.a4Hundredths, 2), "total-a4-equivalents");
        if (rules_)
            html += row("Accepted A4 equivalents", fixedDigits(all.acceptedA4Hundredths, 2),
                        "total-accepted-a4-equivalents");
        html += row("Square metres", fixedDigits(all.squareMetreTenThousandths, 4),
                    "total-square-metres");
        html += row("Accepted pages", number(all.acceptedPages()), "total-accepted-pages");
        html += row("Rejected pages", number(all.rejectedPages), "total-rejected-pages");
        html += row("Rejected files", number(totals_.rejected), "total-rejected-files");
        html += row("Files not counted", number(totals_.errors), "total-not-counted");
        // The two rows from here on appear only when there is something to tell, unlike the rows
        // above, which show a zero as well.
        if (totals_.unreadFolders > 0)
            html += row("Folders not read", number(totals_.unreadFolders), "total-unread");
        if (totals_.repeats > 0)
            html += row("Repeats left out", number(totals_.repeats), "total-repeats");
        return html + "</tbody>\n</table>\n</section>\n";
    }

    // The delivery by paper size and colour: the bill's totals, and the figures of its mix.
    QByteArray delivery() const {
        QByteArray html = "<section id=\"delivery\">\n<h2>The delivery by paper and colour</h2>\n";
        if (totals_.paper.lines().empty()) return html + "<p>No pages.</p>\n</section>\n";
        html += "<table class=\"bill\">\n" + billHead(false) + "<tbody>\n";
        // The empty braces make a null folder, so rowHtml() leaves out the batch cell that this
        // table has no header for.
        for (const BillLine& line : totals_.paper.lines()) html += rowHtml({}, line);
        return html + "</tbody>\n</table>\n</section>\n";
    }

    // The paper sizes of the delivery, each once, in the order of the tally. A name is compared
    // with the last one only, so the lines of one paper must stand next to each other: A3, A4, A4
    // gives A3, A4. This order sets the series of the batch chart and the bars of the mix.
    std::vector<QByteArray> papers() const {
        std::vector<QByteArray> names;
        for (const BillLine& line : totals_.paper.lines())
            if (line.paper != BillLine::kNotCounted &&
                (names.empty() || names.back() != line.paperName()))
                names.emplace_back(line.paperName());
        return names;
    }

    // The names and pages must be equally long, and the names already HTML. Swatches are given
    // only where a row stands for a colour in the chart; in the tables of batches and resolutions
    // a row stands for a bar.
    QByteArray legendTable(const char* first, const std::vector<QByteArray>& names,
                           const std::vector<std::int64_t>& pages,
                           std::optional<std::size_t> firstSwatch = std::nullopt) const {
        QByteArray html = QByteArray("<table>\n<thead><tr><th>") + first +
                          "</th><th class=\"n\">Pages</th></tr></thead>\n<tbody>\n";
        for (std::size_t i = 0; i < names.size(); ++i)
            html += "<tr><td class=\"name\">" +
                    (firstSwatch ? swatch(*firstSwatch + i) : QByteArray()) + names[i] +
                    "</td><td class=\"n\">" + number(pages[i]) + "</td></tr>\n";
        return html + "</tbody>\n</table>\n";
    }

    QByteArray pictures() const {
        // With no pages the charts would have nothing to draw, so the section is left out
        // altogether.
        if (totals_.paper.all().pages == 0) return {};
        QByteArray html = "<section id=\"pictures\">\n<h2>Pictures</h2>\n";
        const std::vector<QByteArray> paperNames = papers();

        // Pages per batch, stacked by paper size.
        BarChart batches{"Pages per batch, by paper size", paperNames, {}};
        std::vector<QByteArray> batchNames;
        std::vector<std::int64_t> batchPages;
        std::vector<ChartBatch> shown = chartBatches_;
        std::sort(shown.begin(), shown.end(),
                  [](const ChartBatch& a, const ChartBatch& b) { return a.ordinal < b.ordinal; });
        // The rest is added after the sorting, because its ordinal is still 0 and would put it at
        // the front. Its name is made only now that the number of batches in it is final.
        if (restBatches_ > 0) {
            rest_.label = rest_.name =
                number(restBatches_) + (restBatches_ == 1 ? " other batch" : " other batches");
            shown.push_back(rest_);
        }
        for (const ChartBatch& batch : shown) {
            BarChart::Bar bar{batch.label, {}};
            // Asking for the papers in the order of paperNames gives part i of each bar the same
            // meaning, and so the same colour.
            for (const QByteArray& paper : paperNames) bar.parts.push_back(batch.of(paper));
            batches.bars.push_back(std::move(bar));
            batchNames.push_back(batch.name);
            batchPages.push_back(batch.pages);
        }
        html += "<h3>Pages per batch</h3>\n";
        if (restBatches_ > 0)
            html += "<p class=\"note\">The " + number(static_cast<std::int64_t>(kHtmlChartBars)) +
                    " largest batches, and the others together.</p>\n";
        html += "<div class=\"figure\">\n" + svgBarChart(batches) +
                legendTable("Batch", batchNames, batchPages) + "</div>\n";

        // The paper and colour mix: a bar per paper size, stacked by colour.
        std::vector<QByteArray> colours;
        // Going through the fixed list of names, rather than the lines, gives the colours one
        // order in each report; those that no line has are left out. The break keeps a colour
        // found on several papers from being added twice.
        for (const char* colour : imaging::colourNames()) {
            for (const BillLine& line : totals_.paper.lines()) {
                if (QByteArray(line.colourName()) == colour) {
                    colours.emplace_back(colour);
                    break;
                }
            }
        }
        BarChart mix{"Pages by paper size, by colour", colours, {}, kColourSwatches};
        for (const QByteArray& paper : paperNames) {
            BarChart::Bar bar{paper, std::vector<std::int64_t>(colours.size(), 0)};
            for (const BillLine& line : totals_.paper.lines()) {
                if (paper != line.paperName()) continue;
                // The index is valid because each line with a paper in paperNames has a colour
                // from colourNames(), which the loop above has put into colours. A colour missing
                // from that list would point past the end of the parts.
                const auto at = std::find(colours.begin(), colours.end(), line.colourName());
                bar.parts[static_cast<std::size_t>(at - colours.begin())] += line.pages;
            }
            mix.bars.push_back(std::move(bar));
        }
        std::vector<std::int64_t> colourPages(colours.size(), 0);
        // The line for files not counted is skipped, as papers() skips it too, so the table's
        // pages match the pages drawn.
        for (const BillLine& line : totals_.paper.lines())
            if (line.paper != BillLine::kNotCounted)
                colourPages[static_cast<std::size_t>(
                    std::find(colours.begin(), colours.end(), line.colourName()) -
                    colours.begin())] += line.pages;
        html += "<h3>Paper and colour</h3>\n<div class=\"figure\">\n" + svgBarChart(mix) +
                legendTable("Colour", colours, colourPages, kColourSwatches) +
                "</div>\n<p class=\"note\">The pages of each paper size and colour are in the "
                "table of the delivery above.</p>\n";

        html += resolutionPicture();
        return html + "</section>\n";
    }

    QByteArray resolutionPicture() const {
        QByteArray html = "<h3>Resolutions</h3>\n";
        if (resolutions_.empty())
            return html + "<p class=\"note\">" +
                   (context_.fromShards ? "The shards' reports do not give the resolutions."
                                        : "No resolution was read.") +
                   "</p>\n";
        std::vector<std::pair<Resolution, std::int64_t>> found(resolutions_.begin(),
                                                               resolutions_.end());
        // Starts from the pages whose resolution no longer fitted in the map; the rarer ones of
        // the map may join them below.
        std::int64_t other = otherResolutions_;
        if (found.size() > kResolutionBars) {
            // Only the division matters here: the twelve most common come first, in no particular
            // order. With 15 resolutions, the pages of the three rarest are added to the others.
            std::nth_element(found.begin(), found.begin() + kResolutionBars, found.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            for (auto at = found.begin() + kResolutionBars; at != found.end(); ++at)
                other += at->second;
            found.resize(kResolutionBars);
            // The partition has broken the map's order, so the bars are put back by rising
            // resolution. A shorter list was never disturbed and needs no sorting. The -1 of an
            // unknown resolution comes first either way.
            std::sort(found.begin(), found.end());
        }
        BarChart chart{"Pages by resolution", {"pages"}, {}};
        std::vector<QByteArray> names;
        std::vector<std::int64_t> pages;
        for (const auto& [resolution, count] : found) {
            names.push_back(resolutionLabel(resolution));
            pages.push_back(count);
        }
        if (other > 0) {
            names.emplace_back("other resolutions");
            pages.push_back(other);
        }
        for (std::size_t i = 0; i < names.size(); ++i) chart.bars.push_back({names[i], {pages[i]}});
        return html + "<div class=\"figure\">\n" + svgBarChart(chart) +
               legendTable("Resolution", names, pages) + "</div>\n";
    }

    // The heading takes its figure from the totals, not from the list, so it is right also when
    // the list is capped or, after a merge, empty. The text in none is shown only when that total
    // is zero.
    QByteArray listSection(const char* heading, const char* id, std::int64_t total,
                           const CappedList& list, const char* reasonHead, const char* none) const {
        QByteArray html =
            QByteArray("<h3 id=\"") + id + "\">" + heading + ": " + number(total) + "</h3>\n";
        if (total == 0) return html + "<p>" + none + "</p>\n";
        // After a merge the totals may tell of refused files whose names never arrived, so the
        // page says where to find them instead of showing an empty table.
        if (context_.fromShards)
            return html +
                   "<p class=\"note\">The shards' reports of paper name no files: their files "
                   "reports (--report=files --format=csv) list them.</p>\n";
        if (!list.shown.empty()) {
            html += QByteArray("<table class=\"list\">\n<thead><tr><th>File</th><th>") +
                    reasonHead + "</th></tr></thead>\n<tbody>\n";
            for (const Listed& entry : list.shown)
                html += "<tr>" + cell(entry.path, "name") + cell(entry.reason, "name") + "</tr>\n";
            html += "</tbody>\n</table>\n";
        }
        if (list.more > 0)
            html += "<p class=\"note more\">" + number(list.more) +
                    " more not listed here (the page lists the first " +
                    number(static_cast<std::int64_t>(kHtmlListCap)) +
                    "): the files report of the same count lists them all "
                    "(orvinta-count --report=files --format=csv, or --format=xlsx).</p>\n";
        return html;
    }

    QByteArray refused() const {
        QByteArray html = "<section id=\"refused\">\n<h2>What was refused</h2>\n";
        html += listSection(
            "Rejected by the rules", "rejected", totals_.rejected, rejected_, "Reasons",
            context_.rules.empty() ? "No rules were given." : "Every counted file met the rules.");
        // A folder that could not be read is listed here too, though it is no file.
        html += listSection("Not counted", "not-counted", totals_.errors + totals_.unreadFolders,
                            notCounted_, "Why", "Every file was counted.");
        return html + "</section>\n";
    }

    const HtmlReportContext context_;
    const bool rules_;
    // Written to by close() alone, and left open for the caller.
    const int out_;
    // Rows are gathered, not returned: the writer's const calls move these on.
    mutable SpillFile bill_;
    // The number of batches with lines in the bill so far, which is also the ordinal of the next
    // one. It includes batches that the chart leaves out for having no pages.
    mutable std::int64_t batches_ = 0;
    mutable std::vector<ChartBatch> chartBatches_;  // the largest, at most kHtmlChartBars
    // The sum of the batches that chart() has taken out. It has no name until pictures() gives it
    // one.
    mutable ChartBatch rest_;
    mutable std::int64_t restBatches_ = 0;
    mutable std::optional<ChartBatch> merging_;  // the batch whose lines a merge is giving
    mutable QString mergingFolder_;
    // Ordered by the resolution across, then down, which is the order of the bars when there are
    // few enough to draw them all.
    mutable std::map<Resolution, std::int64_t> resolutions_;
    mutable std::int64_t otherResolutions_ = 0;
    mutable CappedList rejected_;
    mutable CappedList notCounted_;
    mutable Totals totals_;
};

}  // namespace

// Of the shape only the presence of the rules' columns is kept, so it need not outlive the call;
// the context is moved into the report.
std::unique_ptr<ReportWriter> makeHtmlReport(HtmlReportContext context, const ReportShape& shape,
                                             int out) {
    return std::make_unique<HtmlReport>(std::move(context), shape, out);
}

}  // namespace cli
