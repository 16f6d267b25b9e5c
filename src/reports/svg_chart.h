// The pictures of an HTML report: horizontal bar charts as inline SVG, drawn here so that the
// page needs nothing from anywhere else. A chart is only a picture of figures that the page also
// gives as text; it is marked as an image with a label for a screen reader.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>

namespace cli {

struct BarChart {
    QByteArray label;                // what the picture shows, for a screen reader (plain text)
    std::vector<QByteArray> series;  // the names of the parts of each bar, in their order
    struct Bar {
        QByteArray label;                 // HTML text, escaped already (htmlName)
        std::vector<std::int64_t> parts;  // one per series
    };
    std::vector<Bar> bars;
    // The colour of the first series: charts of different things on one page take different
    // colours, so that none is read for another.
    std::size_t firstColour = 0;
};

// The chart as an <svg> element: a bar a row, its parts stacked in the series' colours, the
// largest bar the full width, each bar's total at its end, and a legend when there is more than
// one series. An empty chart is an empty text.
QByteArray svgBarChart(const BarChart& chart);

// How many colours the series take before they repeat.
inline constexpr std::size_t kSeriesColours = 12;

// The colour of series index in svgBarChart, for a legend drawn beside it.
const char* seriesColour(std::size_t index);

}  // namespace cli
