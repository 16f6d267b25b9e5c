#include "reports/xlsx_loader.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace cli {

namespace {

// Where the module may lie: in the library folder of the tree the program is installed in, and
// beside the program, as a build tree has it and as the two are copied to a host of a cluster
// without installing them.
std::vector<QByteArray> modulePaths() {
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QByteArray folder = QFile::encodeName(QFileInfo(program).absolutePath());
    return {folder + "/" ORVINTA_XLSX_FROM_BIN, folder + "/orvinta-xlsx.so"};
}

struct Loaded {
    const XlsxFunctions* functions = nullptr;
    QString failure;
};

Loaded load() {
    QString failure;
    for (const QByteArray& path : modulePaths()) {
        // Kept loaded to the end: the workbook's functions are called until then.
        void* module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            // Each place tried, so that the message says where the module belongs.
            if (!failure.isEmpty()) failure += QStringLiteral("; nor ");
            failure += QString::fromLocal8Bit(::dlerror());
            continue;
        }
        const auto getter =
            reinterpret_cast<XlsxFunctionsGetter>(::dlsym(module, kXlsxFunctionsSymbol));
        if (getter) return {getter(), QString()};
        failure =
            QString::fromLocal8Bit(path) + QStringLiteral(": not the module of the xlsx writer");
    }
    return {nullptr, QStringLiteral("cannot load the xlsx writer: ") + failure};
}

}  // namespace

const XlsxFunctions* xlsxFunctions(QString& failure) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    failure = loaded.failure;
    return loaded.functions;
}

QString xlsxUnavailable() {
    QString failure;
    return xlsxFunctions(failure) ? QString() : failure;
}

}  // namespace cli
