// The progress line of a count on a terminal: a wait on one file is told once it is long.
#include <chrono>

#include <gtest/gtest.h>

#include "cli/console.h"

namespace {

TEST(ProgressLineTest, TellsOfAWaitOnOneFileOnlyOnceItIsLong) {
    cli::Progress progress;
    progress.filesDone = 3;
    progress.filesFound = 10;
    progress.folder = QStringLiteral("share/scans");
    for (const auto& [waited, told] :
         {std::pair{std::chrono::seconds(9), false}, std::pair{std::chrono::seconds(75), true}}) {
        progress.waiting = waited;
        const QByteArray line = cli::progressLine(progress, std::chrono::seconds(80), 0);
        EXPECT_EQ(line.contains(", waiting 1:15 on one file  share/scans"), told) << line.data();
        EXPECT_TRUE(line.endsWith("  share/scans")) << line.data();
    }
}

}  // namespace
