#include <gtest/gtest.h>

#include <QApplication>

// The editors under a German system locale: the program is started with LC_ALL=de_DE.UTF-8,
// which the library reads when it is loaded.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
