// The main of every test program of the window and the layers that use widgets: a private home,
// a headless QApplication before GoogleTest starts.
#include <cstdlib>

#include <QApplication>

#include <gtest/gtest.h>

#include "support/private_home.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const testing_support::PrivateHome home;
    if (!home.isValid()) return EXIT_FAILURE;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvinta"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
