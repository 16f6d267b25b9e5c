#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace app {

void installQtTranslations(QGuiApplication& application) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
    // A right-to-left language's translation would also mirror the program: the window's fixed
    // layout and its English captions, whose punctuation would then move to the wrong end.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace app
