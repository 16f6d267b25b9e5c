/*
 * Builds a stacked bar chart as SVG text from top to bottom. The largest bar's sum is found first,
 * since the widths are scaled to it, and the height is worked out before a row is drawn because
 * the opening tag needs it. A running y then places the bars and the legend below them, so a
 * change to how y moves needs the same change in the height.
 */
#include "reports/svg_chart.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "reports/html_text.h"
#include "reports/report_fields.h"

namespace cli {
namespace {

// The drawing's units are CSS pixels; the page scales it to its column.
constexpr int kWidth = 540;
constexpr int kLabelWidth = 210;
constexpr int kTotalWidth = 60;
constexpr int kBarHeight = 16;
constexpr int kRowHeight = 22;
constexpr int kLegendRow = 18;
constexpr int kLegendColumn = 80;

// Distinct in colour and in lightness, so that a grey printout still tells them apart.
constexpr std::array<const char*, kSeriesColours> kPalette{
    "#1f5fa8", "#f0a030", "#2e9e5a", "#c8423c", "#8a62b8", "#7fc6e8",
    "#9b6a3c", "#e58ec2", "#5b5b5b", "#c9c33a", "#13a89e", "#f4d6a0"};

QByteArray number(std::int64_t value) {
    return integerField(value);
}

}  // namespace

// The index wraps around the palette: 12 gives the first colour again and 13 the second.
const char* seriesColour(std::size_t index) {
    return kPalette[index % kPalette.size()];
}

QByteArray svgBarChart(const BarChart& chart) {
    if (chart.bars.empty()) return {};
    std::int64_t largest = 0;
    for (const BarChart::Bar& bar : chart.bars)
        largest =
            std::max(largest, std::accumulate(bar.parts.begin(), bar.parts.end(), std::int64_t{0}));
    const bool legend = chart.series.size() > 1;
    const int legendColumns = (kWidth - kLabelWidth) / kLegendColumn;
    // Rounded up to whole rows: with 330 / 80 = 4 columns, 5 series give (5 + 3) / 4 = 2 rows.
    const int legendRows =
        legend ? static_cast<int>((chart.series.size() + legendColumns - 1) / legendColumns) : 0;
    // Three bars with five series take 3 * 22 + 2 * 18 + 8 = 110 units.
    const int height = static_cast<int>(chart.bars.size()) * kRowHeight + legendRows * kLegendRow +
                       (legend ? 8 : 0);
    const int barSpace = kWidth - kLabelWidth - kTotalWidth;

    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 " +
                     number(kWidth) + ' ' + number(height) + "\" width=\"" + number(kWidth) +
                     "\" height=\"" + number(height) + "\" aria-label=\"" +
                     htmlEscaped(chart.label) + "\">\n";
    int y = 0;
    for (const BarChart::Bar& bar : chart.bars) {
        svg += "<text class=\"label\" x=\"" + number(kLabelWidth - 6) + "\" y=\"" +
               number(y + kBarHeight - 4) + "\" text-anchor=\"end\">" + bar.label + "</text>";
        double x = kLabelWidth;
        std::int64_t total = 0;
        for (std::size_t i = 0; i < bar.parts.size(); ++i) {
            // A skipped part still uses up its index, so the parts after it keep their series'
            // colours.
            if (bar.parts[i] <= 0) continue;
            total += bar.parts[i];
            // barSpace is 540 - 210 - 60 = 270, so a part of 50 beside a largest bar of 200 is
            // 67.5 wide.
            const double width = largest > 0 ? barSpace * static_cast<double>(bar.parts[i]) /
                                                   static_cast<double>(largest)
                                             : 0;
            // A tiny part is drawn at least 0.5 wide to stay visible, but x moves on by the true
            // width, so that the bar's length keeps to scale.
            svg += "<rect x=\"" + fixedField(x, 1) + "\" y=\"" + number(y) + "\" width=\"" +
                   fixedField(std::max(width, 0.5), 1) + "\" height=\"" + number(kBarHeight) +
                   "\" fill=\"" + seriesColour(chart.firstColour + i) + "\"/>";
            x += width;
        }
        svg += "<text class=\"value\" x=\"" + fixedField(x + 4, 1) + "\" y=\"" +
               number(y + kBarHeight - 4) + "\">" + number(total) + "</text>\n";
        y += kRowHeight;
    }
    if (legend) {
        y += 8;
        for (std::size_t i = 0; i < chart.series.size(); ++i) {
            const int column = static_cast<int>(i) % legendColumns;
            const int row = static_cast<int>(i) / legendColumns;
            const int left = kLabelWidth + column * kLegendColumn;
            const int top = y + row * kLegendRow;
            svg += "<rect x=\"" + number(left) + "\" y=\"" + number(top) +
                   "\" width=\"12\" height=\"12\" fill=\"" + seriesColour(chart.firstColour + i) +
                   "\"/><text x=\"" + number(left + 16) + "\" y=\"" + number(top + 10) + "\">" +
                   htmlEscaped(chart.series[i]) + "</text>\n";
        }
    }
    return svg + "</svg>\n";
}

}  // namespace cli
