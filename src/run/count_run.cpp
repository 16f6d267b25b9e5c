#include "run/count_run.h"

#include <cstdint>

#include <QScopeGuard>

#include "controls/label.h"
#include "controls/message_box.h"
#include "controls/picture_box.h"
#include "error_log/run_paths.h"
#include "imaging/automation.h"
#include "run/checked_add.h"
#include "run/recovery.h"
#include "system/application_info.h"
#include "system/dir_enumeration.h"
#include "system/error.h"

namespace run {
namespace {

using imaging::DispId;

// One run: its counters live as long as the run, everything else is in the controls.
class CountRun {
public:
    CountRun(const CountRunControls& controls, const CountRunServices& services)
        : controls_(controls),
          services_(services),
          recovery_(services.imgAdmin, services.application) {}

    // The statements of the run in their order, each handed to the recovery. Returns early,
    // with nothing more done, when the window closes during the yield.
    void execute() {
        // 1 Pattern
        recovery_.attempt([&] { searchPattern_ = searchPatternIn(folderPath()); });

        // 2 Counting pass
        recovery_.attempt([&] {
            QString name = services_.dir.dir(searchPattern_, platform::kNormalFiles);
            while (!name.isEmpty()) {
                name = services_.dir.dir();
                fileTotal_ = checkedAdd(fileTotal_, 1);
            }
        });

        // 3 Restart
        recovery_.attempt([&] {
            fileName_ = services_.dir.dir(searchPattern_, platform::kNormalFiles);
            pageTotal_ = 0;
            filesDone_ = 0;
        });

        // 4 Each file
        const std::int32_t lastIndex = fileTotal_;
        for (std::int32_t fileIndex = 1; fileIndex <= lastIndex; ++fileIndex) {
            // 4.1 Arm the recovery
            recovery_.arm();

            // 4.2 Load the file
            recovery_.attempt([&] {
                const QString filePath = filePathIn(folderPath(), fileName_);
                recovery_.loading(filePath);
                services_.imgAdmin.put(DispId::ImageFile, filePath);
            });

            // 4.3 Add its pages
            recovery_.attempt([&] {
                const std::int32_t pages =
                    imaging::toInt32(services_.imgAdmin.get(DispId::PageCount));
                pageTotal_ = checkedAdd<std::int64_t>(pageTotal_, pages);
            });

            // 4.4 Fetch the next name
            recovery_.attempt([&] { fileName_ = services_.dir.dir(); });

            // 4.5 Count the file
            recovery_.attempt([&] { filesDone_ = checkedAdd(filesDone_, 1); });

            // 4.6 Show the files (the labels put a caption's parts together when it is drawn)
            recovery_.attempt(
                [&] { controls_.lblFiles.setCaption(QStringLiteral(" Files: "), filesDone_); });

            // 4.7 Show the pages
            recovery_.attempt(
                [&] { controls_.lblPages.setCaption(QStringLiteral(" Pages: "), pageTotal_); });

            // 4.8 Show the errors
            recovery_.attempt([&] {
                controls_.lblErrors.setCaption(QStringLiteral(" Errors: "), recovery_.errorCount());
            });

            // 4.9 Show the component's path
            recovery_.attempt([&] {
                controls_.lblDisplayPath.setCaption(
                    QStringLiteral(" Counting pages in: "),
                    imaging::toText(services_.imgAdmin.get(DispId::ImageFile)));
            });

            // 4.10 Draw the bar
            recovery_.attempt([&] {
                const double done = static_cast<double>(fileIndex) / static_cast<double>(lastIndex);
                controls_.lblProg.setWidth(static_cast<float>(done * controls_.pBox.width()));
            });

            // 4.11 Show the percentage (64-bit, so the product cannot overflow)
            recovery_.attempt([&] {
                const std::int64_t percent = std::int64_t{fileIndex} * 100 / lastIndex;
                controls_.lblPercent.setCaption(QString(), percent, QStringLiteral("%"));
            });

            // 4.12 Yield
            bool windowOpen = true;
            recovery_.attempt([&] { windowOpen = services_.yield(); });
            if (!windowOpen) return;
        }

        // 5 Closing status
        recovery_.attempt([&] {
            controls_.lblDisplayPath.setCaption(QStringLiteral(" Done counting in ") +
                                                folderPath());
        });

        // 6 Empty folder
        recovery_.attempt([&] {
            if (filesDone_ == 0) {
                services_.messageBox.show(QStringLiteral("There are no tiffs in this directory"),
                                          QStringLiteral("Ooops!"));
            }
        });

        // 7 Closing error report
        recovery_.attempt([&] { recovery_.report(services_.messageBox); });
    }

private:
    // Read afresh every time: the caption is where the chosen folder lives.
    QString folderPath() const { return controls_.lblPath.caption(); }

    const CountRunControls& controls_;
    const CountRunServices& services_;
    Recovery recovery_;
    QString searchPattern_;
    QString fileName_;
    std::int32_t fileTotal_ = 0;
    std::int32_t filesDone_ = 0;
    std::int64_t pageTotal_ = 0;
};

}  // namespace

void countRun(const CountRunControls& controls, const CountRunServices& services) {
    // A run that handled fewer names than its walk holds (the folder grew), or that ended early,
    // keeps neither the walk's names nor its open folder: nothing is held between runs.
    const auto endWalk = qScopeGuard([&] { services.dir.endWalk(); });
    try {
        CountRun(controls, services).execute();
    } catch (const platform::Error& failure) {
        // Only a failure before the recovery is armed arrives here: the folder is missing or
        // cannot be read, and the enumeration's reason names the folder and the system's cause.
        // Nothing has been counted or shown yet, and nothing is.
        services.messageBox.show(failure.reason());
    } catch (const std::exception& failure) {
        services.messageBox.show(QString::fromLocal8Bit(failure.what()));
    }
}

}  // namespace run
