#include <gtest/gtest.h>

#include <QApplication>

#include "main_frame.h"

// With an X server the tests run on it, so that OpenGL widgets can be shown (the test runner's
// default platform is offscreen).
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    main_frame::import_server_port = 0;  // parallel test windows must not share one port
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
