#include <gtest/gtest.h>

#include <QApplication>

#include "solmere_test_paths.h"

// The placement tests need two screens; the offscreen platform reads them from a file.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + SOLMERE_SOURCE_DIR
                                       "/tests/libs/nwidgets/two_screens.json");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
