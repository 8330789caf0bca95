#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "nshortcuthandler.h"
#include "solmere_test_paths.h"

// Widget tests of the line edit and the list views: real top-level windows on one large
// offscreen screen, driven with QTest. The settings live in a file in a temporary folder.
int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + SOLMERE_SOURCE_DIR +
                                       "/tests/libs/nwidgets/dialogs/one_screen.json");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SolmereListTests"));
    QTemporaryDir dir;
    if (!dir.isValid()) return 3;
    auto io = std::make_shared<NSettingsXML>(dir.filePath(QStringLiteral("settings.xml")));
    if (!io->load()) return 2;
    NSettings::backend() = io;
    NShortcutHandler::prepareInstance();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
