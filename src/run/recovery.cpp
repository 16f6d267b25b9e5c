#include "run/recovery.h"

#include "controls/message_box.h"
#include "error_log/error_log_line.h"
#include "error_log/run_paths.h"
#include "imaging/automation.h"
#include "system/application_info.h"
#include "system/error.h"
#include "system/line_appender.h"

namespace run {
Recovery::Recovery(imaging::Automation& imgAdmin, const platform::ApplicationInfo& application)
    : imgAdmin_(imgAdmin), logPath_(errorLogPathIn(application.errorLogFolder())) {}

void Recovery::handleFailure() {
    // The line names what the component holds now, which after a failed load may be the new
    // path or the previous one; if even that cannot be read, the path the run last handed it.
    QString imageFile;
    try {
        imageFile = imaging::toText(imgAdmin_.get(imaging::DispId::ImageFile));
    } catch (const std::exception&) {
        imageFile = lastLoadedPath_;
    }
    try {
        platform::appendLine(logPath_, errorLogLine(imageFile));
    } catch (const platform::Error& failure) {
        if (unwrittenCount_ == 0) firstWriteFailure_ = failure.reason();
        ++unwrittenCount_;
    }
    ++errorCount_;
}

void Recovery::report(platform::MessageBox& messageBox) const {
    if (errorCount_ <= 0) return;
    messageBox.show(reportText());
}

QString Recovery::reportText() const {
    const QString count = QString::number(errorCount_);
    if (unwrittenCount_ == 0) return count + QStringLiteral(" Errors written to ") + logPath_;
    // The log's own failure names the log and the system's reason.
    if (unwrittenCount_ == errorCount_)
        return count + QStringLiteral(" Errors could not be written\n") + firstWriteFailure_;
    return count + QStringLiteral(" Errors, ") + QString::number(unwrittenCount_) +
           QStringLiteral(" of which could not be written\n") + firstWriteFailure_;
}

}  // namespace run
