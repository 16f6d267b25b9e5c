#include "cli/run_key.h"

#include <algorithm>

#include "system/file_name.h"
#include "walk/shard.h"

namespace cli {
namespace {

// One field of the normal form: its name, the length of its value, then the value, so that no
// value can be read as the start of another field.
void add(QByteArray& form, const char* name, const QByteArray& value) {
    form += name;
    form += '=';
    form += QByteArray::number(value.size());
    form += ':';
    form += value;
    form += '\0';
}

void add(QByteArray& form, const char* name, long long value) {
    add(form, name, QByteArray::number(value));
}

}  // namespace

QByteArray runKey(const Options& options, const std::vector<QByteArray>& excluded) {
    QByteArray form;
    // The operands' order is the rows' order.
    for (const QString& path : options.paths) add(form, "operand", platform::encodeFileName(path));
    add(form, "recursive", options.recursive);
    add(form, "one-file-system", options.oneFileSystem);
    if (options.filesFrom) add(form, "files-from", platform::encodeFileName(*options.filesFrom));
    add(form, "null", options.nullSeparated);
    add(form, "report", static_cast<int>(options.report));
    add(form, "format", static_cast<int>(options.format));
    add(form, "verify", static_cast<int>(options.check));
    if (options.check == imaging::Check::Decode)
        add(form, "max-pixels", static_cast<long long>(options.decodeLimits.maxPixels));
    // In their order, which is that of a rejected file's reasons.
    for (const Rule& rule : options.rules) {
        add(form, "rule",
            QByteArray::number(static_cast<int>(rule.name)) + ' ' + rule.required().toUtf8() +
                (rule.perFolder ? " folder" : ""));
    }
    add(form, "csv-bom", options.csvBom);
    add(form, "header", options.header);
    add(form, "summarize", options.summarize);
    add(form, "totals", static_cast<int>(options.totals));
    add(form, "max-depth", options.maxDepth.value_or(-1));
    // A glob leaves out what it matches wherever it was given, once or twice.
    std::vector<QByteArray> globs = excluded;
    std::sort(globs.begin(), globs.end());
    globs.erase(std::unique(globs.begin(), globs.end()), globs.end());
    for (const QByteArray& glob : globs) add(form, "exclude", glob);
    return QByteArray::number(static_cast<qulonglong>(shardHash(form)), 16).rightJustified(16, '0');
}

}  // namespace cli
