// A screen reader's view of a progress bar drawn as a label that grows inside its frame: the
// role of a progress indicator, and its value, the percentage of the frame that the bar fills.
#pragma once

class QString;
class QWidget;

namespace platform {

// From now on, accessibility tools see bar as a progress indicator named name, with a value
// from 0 to 100: the bar's width as a percentage of whole's. whole must outlive bar.
void presentAsProgressIndicator(QWidget* bar, QWidget* whole, const QString& name);

}  // namespace platform
