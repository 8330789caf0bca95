#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <iostream>

#include "globaleventfilter.h"
#include "naction.h"
#include "nmouseshortcut.h"
#include "shortcut_test_support.h"

namespace {
QString settingsPath;
}

QString testSettingsPath() {
    return settingsPath;
}

void ShortcutTest::SetUp() {
    registry = NShortcutHandler::instance();
    registry->resetAllOnlyCallThisFromAutoTests();
    NSettings group(QStringLiteral("shortcutSettings"));
    for (const QString& key : group.keys()) group.removeKey(key);
}

void ShortcutTest::TearDown() {
    registry->resetAllOnlyCallThisFromAutoTests();
}

void registerMouseTable() {
    for (NMouseAction* action : NMouseActionSettings::instance()->actions())
        NShortcutHandler::instance()->registerOrChangeMouseAction(*action);
}

bool showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

int main(int argc, char** argv) {
#ifdef NWIDGETS_SHORTCUTS_ON_X
    // With an X server the window tests run on it (the test runner's default is offscreen).
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // Child mode: a later run of a host on the same settings file builds its undo command and
    // restores the user's shortcuts; prints the key the command ends with.
    if (argc == 3 && std::strcmp(argv[1], "--restore-undo") == 0) {
        QApplication app(argc, argv);
        auto io = std::make_shared<NSettingsXML>(QString::fromLocal8Bit(argv[2]));
        if (!io->load()) return 2;
        NSettings::backend() = io;
        NShortcutHandler::prepareInstance();
        NAction undo(QStringLiteral("gen.aUndo"), QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                     nullptr);
        NShortcutHandler::instance()->restoreSettings();
        std::cout << undo.qAction()->shortcut().toString(QKeySequence::PortableText).toStdString()
                  << std::endl;
        return 0;
    }

    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 3;
    settingsPath = dir.filePath(QStringLiteral("settings.xml"));
    NSettings::backend() = std::make_shared<NSettingsXML>(settingsPath);
    GlobalEventFilter::instance();
    NShortcutHandler::prepareInstance();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
