#include "controls/folder_drop.h"

#include <unistd.h>

#include <array>
#include <utility>

#include <QByteArray>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QWidget>

#include "system/file_name.h"
#include "system/named_folder.h"

namespace platform {
namespace {

// The names a file: URI may give this machine: none, "localhost", or its host name.
bool isThisMachine(const QByteArray& host) {
    if (host.isEmpty() || host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
    std::array<char, 256> name = {};
    if (::gethostname(name.data(), name.size() - 1) != 0) return false;
    return host.compare(QByteArray(name.data()), Qt::CaseInsensitive) == 0;
}

// The path bytes of a file: URI of this machine ("file:///path", "file://host/path",
// "file:/path"), its %XX escapes decoded; nullopt for any other URI.
std::optional<QByteArray> localPath(const QByteArray& uri) {
    constexpr char kScheme[] = "file:";
    if (uri.left(sizeof kScheme - 1).compare(kScheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArray rest = uri.mid(sizeof kScheme - 1);
    if (rest.startsWith("//")) {
        const qsizetype slash = rest.indexOf('/', 2);
        if (slash < 0 || !isThisMachine(rest.mid(2, slash - 2))) return std::nullopt;
        rest = rest.mid(slash);
    }
    // A query or a fragment names no file; a file manager escapes those characters in a name.
    if (!rest.startsWith('/') || rest.contains('?') || rest.contains('#')) return std::nullopt;
    return QByteArray::fromPercentEncoding(rest);
}

}  // namespace

std::optional<QString> droppedFolder(const QMimeData& data) {
    const QString kUriList = QStringLiteral("text/uri-list");
    if (!data.hasFormat(kUriList)) return std::nullopt;
    // One URI a line, ended by CR LF (or LF alone); lines starting with "#" are comments.
    QList<QByteArray> uris;
    for (const QByteArray& line : data.data(kUriList).split('\n')) {
        const QByteArray uri = line.endsWith('\r') ? line.chopped(1) : line;
        if (!uri.isEmpty() && !uri.startsWith('#')) uris << uri;
    }
    if (uris.size() != 1) return std::nullopt;
    const auto path = localPath(uris.first());
    if (!path) return std::nullopt;
    NamedFolder folder = nameFolder(*path);
    if (folder.failure != 0) return std::nullopt;
    return std::move(folder.path);
}

FolderDrop::FolderDrop(QWidget* window, std::function<bool()> canChoose,
                       std::function<void(const QString&)> choose)
    : QObject(window), canChoose_(std::move(canChoose)), choose_(std::move(choose)) {
    // A drag over a control that takes no drops goes to the window that holds it.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool FolderDrop::offer(QDropEvent& event, const std::optional<QString>& folder) const {
    if (!folder || !canChoose_()) return false;
    const Qt::DropActions possible = event.possibleActions();
    if (possible & Qt::LinkAction) {
        event.setDropAction(Qt::LinkAction);
    } else if (possible & Qt::CopyAction) {
        event.setDropAction(Qt::CopyAction);
    } else {
        return false;
    }
    event.accept();
    return true;
}

bool FolderDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto& drag = static_cast<QDragEnterEvent&>(*event);
            dragged_ = drag.mimeData() ? droppedFolder(*drag.mimeData()) : std::nullopt;
            if (!offer(drag, dragged_)) drag.ignore();
            return true;
        }
        case QEvent::DragMove: {
            auto& drag = static_cast<QDragMoveEvent&>(*event);
            if (!offer(drag, dragged_)) drag.ignore();
            return true;
        }
        case QEvent::DragLeave:
            dragged_.reset();
            return true;
        case QEvent::Drop: {
            auto& drop = static_cast<QDropEvent&>(*event);
            // The folder of the URI list read when the drag entered (a source need not serve
            // it again once told of the drop), looked up again: it may have gone meanwhile.
            std::optional<QString> folder = std::exchange(dragged_, std::nullopt);
            if (folder && nameFolder(encodeFileName(*folder)).failure != 0) folder.reset();
            if (offer(drop, folder)) {
                choose_(*folder);
            } else {
                drop.ignore();
            }
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace platform
