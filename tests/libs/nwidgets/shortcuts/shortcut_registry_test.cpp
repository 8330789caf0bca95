#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "../test_support.h"
#include "naction.h"
#include "nmouseshortcut.h"
#include "shortcut_test_support.h"

namespace {

const QString group = QStringLiteral("shortcutSettings");

QString portable(const QKeySequence& s) {
    return s.toString(QKeySequence::PortableText);
}

// The value a fresh reader of the settings file finds under the key.
QVariant valueInFile(const QString& key) {
    NSettingsXML file(testSettingsPath());
    EXPECT_TRUE(file.load());
    return file.value(key);
}

using ShortcutRegistry = ShortcutTest;

TEST_F(ShortcutRegistry, FirstRegistrationFixesTheDefaultLaterOnesGetTheCurrentText) {
    EXPECT_EQ(registry->registerShortcut("gen.aUndo", "Undo", "Ctrl+Z"), "Ctrl+Z");
    EXPECT_EQ(registry->getShortcutInfo("gen.aUndo"), "Ctrl+Z");
    EXPECT_EQ(registry->defaultShortcutText("gen.aUndo"), "Ctrl+Z");
    EXPECT_TRUE(registry->hasDefaultShortcut("gen.aUndo"));

    EXPECT_TRUE(NShortcutHandlerTestAccess::changeShortcut("gen.aUndo", "Ctrl+Y", false));
    EXPECT_FALSE(registry->hasDefaultShortcut("gen.aUndo"));
    EXPECT_EQ(registry->registerShortcut("gen.aUndo", "Undo", "Ctrl+Z"), "Ctrl+Y");
    EXPECT_FALSE(NShortcutHandlerTestAccess::changeShortcut("gen.unknown", "Ctrl+Y", false));
}

TEST_F(ShortcutRegistry, OnlyIdsOfBuiltInCategoriesAreRecorded) {
    struct Case {
        const char* id;
        const char* defaultText;
        const char* returned;
        bool recorded;
    };
    const Case cases[] = {
        {"noDot", "Ctrl+A", "Ctrl+A", false},
        {"cam#other.aTumble", "Ctrl+B", "Ctrl+B", false},
        {"cam#ctrl.aSomething", "Ctrl+C", "Ctrl+C", true},
        {"gen.esc", "Esc", "", true},
        {"noDotEsc", "Esc", "Esc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(registry->registerShortcut(c.id, "Name", c.defaultText), c.returned);
        EXPECT_EQ(registry->hasEntry(c.id), c.recorded);
        if (c.recorded) {
            EXPECT_EQ(registry->getShortcutInfo(c.id), c.returned);
            EXPECT_EQ(registry->defaultShortcutText(c.id), c.returned);
        }
    }
}

TEST_F(ShortcutRegistry, NamesArePredefinedOrGrowUntilTheSystemIsInitialized) {
    registry->registerShortcut("if.hFullScreenTggl", "Whatever it says", "F11");
    EXPECT_EQ(registry->shortcutName("if.hFullScreenTggl"), "Full Screen");

    registry->registerShortcut("gen.name", "Open", "");
    registry->registerShortcut("gen.name", "Open File", "");
    EXPECT_EQ(registry->shortcutName("gen.name"), "Open File");
    registry->registerShortcut("gen.name", "Op", "");
    EXPECT_EQ(registry->shortcutName("gen.name"), "Open File");
    registry->setSystemInitialized(nullptr);
    registry->registerShortcut("gen.name", "Open File Longer", "");
    EXPECT_EQ(registry->shortcutName("gen.name"), "Open File");
}

TEST_F(ShortcutRegistry, CategoriesAreTheSeventeenBuiltInOnesInOrder) {
    GlobalShortcutSettings settings;
    NShortcutHandler::init(settings);
    NShortcutHandler::init(settings);
    const QStringList expected = {"cam", "cam#ctrl",  "cam#view", "edit", "edit#geo", "edit#light",
                                  "env", "env#bGrnd", "file",     "gen",  "if",       "if#mouse",
                                  "mat", "mat#graph", "rt",       "ani",  "matXcopy"};
    QStringList ids;
    for (const auto& pair : settings.categories) ids << pair.first;
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(settings.categoryIds.size(), 17);
    EXPECT_EQ(settings.categories.at(1).second, "Camera Control");
    EXPECT_EQ(settings.predefinedNames.size(), 6);
    EXPECT_EQ(NShortcutHandler::globalShortcutSettings().categories, settings.categories);
}

TEST_F(ShortcutRegistry, ANewRegistryHoldsTheBuiltInDefaults) {
    NShortcutHandler::destroy();
    NShortcutHandler::prepareInstance();
    registry = NShortcutHandler::instance();
    EXPECT_EQ(registry->getShortcutInfo("edit#geo.model0"), portable(QKeySequence(Qt::CTRL | Qt::Key_1)));
    EXPECT_EQ(registry->shortcutName("edit#geo.model0"), "Model 1");
    EXPECT_EQ(registry->getShortcutInfo("edit#geo.model9"), portable(QKeySequence(Qt::CTRL | Qt::Key_0)));
    EXPECT_EQ(registry->shortcutName("edit#geo.model9"), "Model 0");
    EXPECT_TRUE(registry->hasEntry("mat#graph.qClearSelection"));
    EXPECT_EQ(registry->getShortcutInfo("mat#graph.qClearSelection"), "");
    EXPECT_EQ(registry->getShortcutInfo("mat.dMultiMatCycle"), "Shift+B");
    EXPECT_EQ(registry->getShortcutInfo("mat#graph.qSelectAllSelection"),
              portable(QKeySequence(QKeySequence::SelectAll)));
    EXPECT_EQ(registry->registerShortcut("mat#graph.a_MatProperties", "Properties", "Ctrl+P"), "Space");
}

TEST_F(ShortcutRegistry, LookingUpAnUnknownIdLeavesAnEmptyEntry) {
    EXPECT_EQ(registry->getShortcutInfo("gen.lookedUp"), "");
    EXPECT_TRUE(registry->hasEntry("gen.lookedUp"));
    EXPECT_EQ(registry->defaultShortcutText("gen.lookedUp"), "");
    EXPECT_EQ(registry->shortcutName("gen.lookedUp"), "");
    EXPECT_TRUE(registry->hasDefaultShortcut("gen.lookedUp"));
    EXPECT_FALSE(registry->hasDefaultShortcut("gen.neverSeen"));
}

TEST_F(ShortcutRegistry, FindShortcutSkipsActionsWithoutTheirQAction) {
    NAction gone("gen.find", "Find", QKeySequence(Qt::CTRL | Qt::Key_F), nullptr);
    EXPECT_EQ(registry->findShortcut("gen.find"), &gone);
    delete gone.qAction();
    EXPECT_EQ(registry->findShortcut("gen.find"), nullptr);
    NAction living("gen.find", "Find", QKeySequence(Qt::CTRL | Qt::Key_F), nullptr);
    EXPECT_EQ(registry->findShortcut("gen.find"), &living);
}

TEST_F(ShortcutRegistry, InstanceWithoutPreparationWarnsAndWorks) {
    NShortcutHandler::destroy();
    MessageCapture capture;
    NShortcutHandler* created = NShortcutHandler::instance();
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(capture.contains("NShortcutHandler::prepareInstance was not called."));
    EXPECT_EQ(created->registerShortcut("gen.aUndo", "Undo", "Ctrl+Z"), "Ctrl+Z");
    registry = created;
}

TEST_F(ShortcutRegistry, StoreWritesEveryEntryUnderItsSettingsKey) {
    registerMouseTable();
    NAction undo("gen.aUndo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), nullptr);
    registry->getShortcutInfo("gen.lookedUp");
    registry->storeSettings();
    EXPECT_EQ(NShortcutHandler::settingsKey("cam#ctrl.aTumble"), "camZZZctrlQQQaTumble");
    EXPECT_EQ(valueInFile("shortcutSettings.camZZZctrlQQQaTumble").toString(), "!#MD#LMB#!#");
    EXPECT_EQ(valueInFile("shortcutSettings.genQQQaUndo").toString(), "Ctrl+Z");
    EXPECT_TRUE(valueInFile("shortcutSettings.genQQQlookedUp").isValid());
    EXPECT_EQ(valueInFile("shortcutSettings.genQQQlookedUp").toString(), "");
}

TEST_F(ShortcutRegistry, EmptyUndoAndRedoRestoreAsThePlatformsOthersAsNone) {
    NAction undo("gen.aUndo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), nullptr);
    NAction redo("gen.bRedo", "Redo", QKeySequence(Qt::CTRL | Qt::Key_Y), nullptr);
    NAction other("gen.cOther", "Other", QKeySequence(Qt::CTRL | Qt::Key_O), nullptr);
    NSettings settings(group);
    settings.setValue("genQQQaUndo", QString());
    settings.setValue("genQQQbRedo", QString());
    settings.setValue("genQQQcOther", QString());
    MessageCapture capture;
    registry->restoreSettings();
    EXPECT_EQ(undo.qAction()->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(redo.qAction()->shortcut(), QKeySequence(QKeySequence::Redo));
    EXPECT_TRUE(other.qAction()->shortcut().isEmpty());
    EXPECT_EQ(settings.value("genQQQaUndo").toString(), portable(QKeySequence(QKeySequence::Undo)));
    EXPECT_EQ(settings.value("genQQQbRedo").toString(), portable(QKeySequence(QKeySequence::Redo)));
    EXPECT_TRUE(capture.contains("No undo command set. Changed it to default."));
    EXPECT_TRUE(capture.contains("No redo command set. Changed it to default."));
}

TEST_F(ShortcutRegistry, RestoreRecreatesStoredMaterialHotKeys) {
    NSettings(group).setValue("matXcopyQQQ616263", "Ctrl+M");
    registry->restoreSettings();
    ASSERT_TRUE(registry->hasEntry("matXcopy.616263"));
    EXPECT_EQ(registry->shortcutName("matXcopy.616263"), "abc");
    EXPECT_EQ(registry->getShortcutInfo("matXcopy.616263"), "Ctrl+M");
}

TEST_F(ShortcutRegistry, ALaterRunOnTheSameSettingsFileGetsTheUsersShortcut) {
    NAction undo("gen.aUndo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), nullptr);
    ASSERT_TRUE(NShortcutHandlerTestAccess::changeShortcut("gen.aUndo", "Ctrl+Y", true));
    EXPECT_EQ(undo.qAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    registry->storeSettings();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--restore-undo", testSettingsPath()});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last().trimmed(), "Ctrl+Y");
}

}  // namespace
