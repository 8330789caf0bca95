#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

// Widget tests of the push buttons, splitters, splash window, switches, progress and crop
// dialogs, dial and small dialogs. The settings live in a file in a temporary folder.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SolmereDialogTests"));
    QApplication::setApplicationDisplayName(QStringLiteral("Solmere Dialog Tests"));
    QTemporaryDir dir;
    if (!dir.isValid()) return 3;
    auto io = std::make_shared<NSettingsXML>(dir.filePath(QStringLiteral("settings.xml")));
    if (!io->load()) return 2;
    NSettings::backend() = io;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
