#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#ifndef NWIDGETS_COLOUR_ON_X
void registerSwatchChildTests();
#endif

// Widget tests of the colour editors. The settings live in a file in a temporary folder; child
// runs of this program (for the process-wide swatch store) get their settings file from
// NWIDGETS_SWATCH_SETTINGS.
int main(int argc, char** argv) {
#ifdef NWIDGETS_COLOUR_ON_X
    // With an X server the window tests run on it (the test runner's default is offscreen).
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 3;
    QString path = qEnvironmentVariable("NWIDGETS_SWATCH_SETTINGS");
    if (path.isEmpty()) path = dir.filePath(QStringLiteral("settings.xml"));
    auto io = std::make_shared<NSettingsXML>(path);
    if (!io->load()) return 2;
    NSettings::backend() = io;
    ::testing::InitGoogleTest(&argc, argv);
#ifndef NWIDGETS_COLOUR_ON_X
    if (!qEnvironmentVariableIsEmpty("NWIDGETS_SWATCH_SETTINGS")) registerSwatchChildTests();
#endif
    return RUN_ALL_TESTS();
}
