#include "display/display_check.h"

#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QList>
#include <QStringList>

#if defined(ORVINTA_HAS_XCB)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#endif

namespace platform {

#if defined(ORVINTA_HAS_XCB)
namespace {

QByteArray environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? QByteArray(value) : QByteArray();
}

QString local(const QByteArray& text) {
    return QString::fromLocal8Bit(text);
}

// Opens the X display that Qt's xcb platform opens, as it does (the server, its authorization);
// returns why it cannot.
std::optional<QString> xProblem() {
    const QByteArray display = environment("DISPLAY");
    if (display.isEmpty()) return QStringLiteral("no display: DISPLAY is not set");
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0) return std::nullopt;
    return QStringLiteral("cannot open the display %1").arg(local(display));
}

// Connects to the Wayland compositor's socket where libwayland looks for it.
std::optional<QString> waylandProblem() {
    QByteArray name = environment("WAYLAND_DISPLAY");
    if (name.isEmpty()) name = "wayland-0";
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return QStringLiteral("cannot open the Wayland display %1: XDG_RUNTIME_DIR is not set")
                .arg(local(name));
        path = runtime + '/' + name;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    bool connected = false;
    if (static_cast<std::size_t>(path.size()) < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connected = socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr*>(&address),
                                             sizeof address) == 0;
        if (socket >= 0) ::close(socket);
    }
    if (connected) return std::nullopt;
    return QStringLiteral("cannot open the Wayland display %1").arg(local(name));
}

}  // namespace

std::optional<QString> missingDisplay() {
    // Qt tries the platforms of the list in turn, each possibly with ":options".
    QList<QByteArray> platforms;
    for (const QByteArray& entry : environment("QT_QPA_PLATFORM").split(';')) {
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
        if (!name.isEmpty()) platforms << name;
    }
    for (const QByteArray& name : platforms) {
        if (name != "xcb" && name != "wayland") return std::nullopt;
    }
    // Not asked for one: X11, or Wayland where the session names a compositor.
    const bool asked = !platforms.isEmpty();
    const bool x = !asked || platforms.contains("xcb");
    const bool wayland =
        platforms.contains("wayland") || (!asked && !environment("WAYLAND_DISPLAY").isEmpty());
    QStringList problems;
    if (x) {
        const auto problem = xProblem();
        if (!problem) return std::nullopt;
        problems << *problem;
    }
    if (wayland) {
        const auto problem = waylandProblem();
        if (!problem) return std::nullopt;
        problems << *problem;
    }
    return problems.join(QStringLiteral("; "));
}

#else

// Windows and macOS always have their window system.
std::optional<QString> missingDisplay() {
    return std::nullopt;
}

#endif

}  // namespace platform
