// A folder browser for tests: no dialog appears; it answers every browse with the folder, the
// cancel or the failing path call a test has chosen, and records what it was handed.
#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "controls/qt_shell.h"

namespace testing_support {

// The path call is the real one, so the 8-bit text, the NUL and a buffer too small behave as in
// the program.
class ScriptedShell : public platform::QtShell {
public:
    // The user confirms folder (a path as the real browser gives it) at every browse from now on.
    void answerFolder(const QString& folder) {
        answer_ = Answer::Folder;
        folder_ = folder;
    }
    // The user cancels (the default).
    void answerCancel() { answer_ = Answer::Cancel; }
    // The user confirms folder, but the path call then fails.
    void answerFailingPathCall(const QString& folder) {
        answerFolder(folder);
        answer_ = Answer::FailingPathCall;
    }

    // What happened: every record handed to the browser, and every buffer handed to the path
    // call, as it arrived.
    std::vector<platform::BROWSEINFO> browsed;
    std::vector<QByteArray> pathBuffers;

    platform::ItemIdListPtr SHBrowseForFolderA(const platform::BROWSEINFO& info) override {
        browsed.push_back(info);
        if (answer_ == Answer::Cancel) return nullptr;
        return std::make_unique<platform::ItemIdList>(platform::ItemIdList{folder_});
    }

    bool SHGetPathFromIDListA(const platform::ItemIdList& item, char* buffer,
                              std::size_t bufferSize) override {
        pathBuffers.emplace_back(buffer, static_cast<qsizetype>(bufferSize));
        if (answer_ == Answer::FailingPathCall) return false;
        return QtShell::SHGetPathFromIDListA(item, buffer, bufferSize);
    }

private:
    enum class Answer { Cancel, Folder, FailingPathCall };
    Answer answer_ = Answer::Cancel;
    QString folder_;
};

}  // namespace testing_support
