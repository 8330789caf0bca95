#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// Tests of the classic curve view, the tree view, the accordion, the extract-frames dialog and
// the thumb wheel. Settings live in a file in a temporary folder; the window tests run on the X
// server when there is one.
int main(int argc, char** argv) {
#ifdef NWIDGETS_EDITORS_ON_X
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 3;
    auto io = std::make_shared<NSettingsXML>(dir.filePath(QStringLiteral("settings.xml")));
    if (!io->load()) return 2;
    NSettings::backend() = io;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
