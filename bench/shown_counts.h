// What the window's counters show, as numbers, for the benchmarks that check a run's result.
#pragma once

#include <QString>

#include "window/form1.h"

namespace bench {

struct ShownCounts {
    qint64 files = 0;
    qint64 pages = 0;
    qint64 errors = 0;
};

// The number at the end of a counter's caption, such as " Files: 20000".
inline qint64 trailingNumber(const platform::Label& label) {
    const QString caption = label.caption();
    return caption.mid(caption.lastIndexOf(QLatin1Char(' ')) + 1).toLongLong();
}

// The numbers in lblFiles, lblPages and lblErrors now.
inline ShownCounts shownCounts(const window::Form1& form) {
    return {trailingNumber(form.lblFiles()), trailingNumber(form.lblPages()),
            trailingNumber(form.lblErrors())};
}

}  // namespace bench
