#include <gtest/gtest.h>

#include <QApplication>

// Tests of the curve editor. The window tests run on the X server when there is one; the others
// offscreen.
int main(int argc, char** argv) {
#ifdef NWIDGETS_CURVE_ON_X
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
