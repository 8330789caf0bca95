#include <gtest/gtest.h>

#include <QApplication>

#include "edit_modes.h"

int main(int argc, char** argv) {
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    install_edit_modes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
