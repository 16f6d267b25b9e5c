// Names and reasons as the text of an HTML page: never markup, whatever they hold.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace cli {

// text with &, <, >, " and ' as character references, so that it is text in an element or in a
// quoted attribute.
QByteArray htmlEscaped(QByteArrayView text);

// A file name, folder or reason as a page shows it: valid UTF-8, U+FFFD for each byte that is
// not, each control and bidirectional character as \xNN (and "\" as "\\") as the text report
// writes them, then escaped as htmlEscaped does.
QByteArray htmlName(const QString& name);

}  // namespace cli
