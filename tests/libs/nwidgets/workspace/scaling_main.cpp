#include <NSettings.h>
#include <NSettingsIO.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QResource>

#include "nmessagebox.h"
#include "solmere_test_paths.h"

// Restores of saved docks onto the screens of the offscreen platform, configured by the test.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir rccDir(QStringLiteral(SOLMERE_BIN_DIR "/../tests/libs/nwidgets/rcc"));
    if (!QResource::registerResource(rccDir.filePath(QStringLiteral("workspace.rcc")))) return 4;
    NSettings::backend() = std::make_shared<NSettingsIO>();
    NMessageBox::setMode(NMessageBox::NoGui);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
