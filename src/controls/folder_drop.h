// A folder dragged from a file manager and dropped on a window: the drop of one local folder's
// URI is taken, and anything else refused, so that the cursor says so while it is dragged over.
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

class QDropEvent;
class QMimeData;
class QWidget;

namespace platform {

// Returns the folder that data names, when it is a URI list of exactly one file: URI of this
// machine that names a folder which can be opened: its path as nameFolder gives it, the URI's
// percent-encoded bytes kept as they are. Returns nullopt for anything else: other schemes,
// another host, several URIs, a file, a folder that is missing or cannot be opened, no URI list.
std::optional<QString> droppedFolder(const QMimeData& data);

class FolderDrop : public QObject {
public:
    // Takes the drops on window and on every control in it: while canChoose() holds, a dragged
    // folder that droppedFolder() accepts is offered as a link (never a move, which would have
    // the file manager remove what it dragged), and choose() gets it when it is dropped. The
    // object is a child of window.
    FolderDrop(QWidget* window, std::function<bool()> canChoose,
               std::function<void(const QString&)> choose);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Accepts event as a link or a copy of the folder when it may be dropped; true if it did.
    bool offer(QDropEvent& event, const std::optional<QString>& folder) const;

    std::function<bool()> canChoose_;
    std::function<void(const QString&)> choose_;
    // The folder of the drag now over the window, looked up once when it enters.
    std::optional<QString> dragged_;
};

}  // namespace platform
