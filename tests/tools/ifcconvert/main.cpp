#include <gtest/gtest.h>

#include <QCoreApplication>

// The main program's import waits for its converter through QProcess, which wants an application.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
