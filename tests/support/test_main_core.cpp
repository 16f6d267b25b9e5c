// The main of the test programs of the layers below the widgets: a private home, a
// QCoreApplication before GoogleTest starts.
#include <cstdlib>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/private_home.h"

int main(int argc, char** argv) {
    const testing_support::PrivateHome home;
    if (!home.isValid()) return EXIT_FAILURE;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvinta"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
