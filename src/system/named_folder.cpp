/*
 * Makes a path absolute, rebuilds it from its parts, lets the system resolve it when ".." is among
 * them, and opens the result once to learn whether that works. A failure on the way returns at
 * once, with the path as far as it had got and the errno value.
 */
#include "system/named_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <memory>

#include <QList>

#include "system/file_name.h"
#include "system/folder.h"

namespace platform {
namespace {

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};
using SystemText = std::unique_ptr<char, FreeDeleter>;

QString text(const QByteArray& bytes) {
    return decodeFileName({bytes.constData(), static_cast<std::size_t>(bytes.size())});
}

}  // namespace

NamedFolder nameFolder(const QByteArray& path) {
    if (path.isEmpty()) return {QString(), ENOENT};
    QByteArray absolute = path;
    if (!path.startsWith('/')) {
        // With a null buffer and size 0, glibc's getcwd allocates as much as the path needs.
        const SystemText current(::getcwd(nullptr, 0));
        if (!current) return {text(path), errno};
        absolute = QByteArray(current.get()) + '/' + path;
    }
    QList<QByteArray> parts;
    bool parent = false;
    for (const QByteArray& part : absolute.split('/')) {
        if (part.isEmpty() || part == ".") continue;
        parent = parent || part == "..";
        parts << part;
    }
    // "//a/./b/" leaves a and b and becomes "/a/b"; "/" leaves no part and stays "/".
    QByteArray clean = '/' + parts.join('/');
    // Taken apart by hand, "link/.." would be the folder holding the link rather than the one
    // the system reaches through it.
    if (parent) {
        const SystemText real(::realpath(clean.constData(), nullptr));
        if (!real) return {text(clean), errno};
        clean = real.get();
    }
    Folder folder;
    const int failure = folder.open(clean);
    return {text(clean), failure};
}

}  // namespace platform
