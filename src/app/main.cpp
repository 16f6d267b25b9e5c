// Orvinta: counts the TIFF files in a folder and the pages in them.
#include <QApplication>

#include "window/form1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvinta"));
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    QApplication::setOrganizationName(QStringLiteral("Kelvaro Software & Services"));

    window::Form1 form1;
    form1.show();
    return app.exec();
}
