// A stand-in for a file manager in the end-to-end test: a small window from which a press of the
// mouse drags a URI list (the bytes of argv[1], as a file manager writes them), offered as a
// copy, a move or a link. When the drag ends it prints what the window dropped on made of it
// ("link", "copy", "move" or "refused") and exits soon after.
// Usage: drag_source URI-LIST
#include <cstdio>
#include <utility>

#include <QApplication>
#include <QByteArray>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QByteArray uriList) : uriList_(std::move(uriList)) {
        setWindowTitle(QStringLiteral("drag source"));
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* uris = new QMimeData;
        uris->setData(QStringLiteral("text/uri-list"), uriList_);
        QDrag drag(this);
        drag.setMimeData(uris);
        const Qt::DropAction action =
            drag.exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        const char* made = action == Qt::LinkAction   ? "link"
                           : action == Qt::CopyAction ? "copy"
                           : action == Qt::MoveAction ? "move"
                                                      : "refused";
        std::printf("%s\n", made);
        std::fflush(stdout);
        // As a file manager does, it stays a while: the window dropped on may still ask for the
        // data.
        QTimer::singleShot(2000, [] { QApplication::exit(0); });
    }

private:
    QByteArray uriList_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) return 2;
    DragSource source{QByteArray(argv[1])};
    source.setGeometry(700, 500, 200, 120);
    source.show();
    return application.exec();
}
