#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "solmere_test_paths.h"

// Widget tests of the push buttons, splitters, splash window, switches, progress and crop
// dialogs, dial and small dialogs. The settings live in a file in a temporary folder.
int main(int argc, char** argv) {
    // One screen large enough for the splash window and the dialogs (the plain offscreen screen
    // is 800 x 600).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + SOLMERE_SOURCE_DIR +
                                       "/tests/libs/nwidgets/dialogs/one_screen.json");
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
