#include <NSettings.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "naction.h"
#include "nshortcutconflicthandler.h"
#include "shortcut_test_support.h"

namespace {

// A plain widget that takes the focus and counts the key presses it gets.
class KeyRecorder : public QWidget {
public:
    explicit KeyRecorder(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys << (event->key() | int(event->modifiers()));
        event->accept();
    }
};

// A main window with two docks, each holding a line edit, a central line edit and a plain
// focus widget; the shortcut system is initialised with the main window.
class ShortcutWindow : public ShortcutTest {
protected:
    void SetUp() override {
        ShortcutTest::SetUp();
        main = std::make_unique<QMainWindow>();
        main->resize(800, 600);
        dockA = new QDockWidget("A", main.get());
        dockA->setObjectName("dockA");
        editA = new QLineEdit;
        dockA->setWidget(editA);
        dockB = new QDockWidget("B", main.get());
        dockB->setWidget(new QLineEdit);
        main->addDockWidget(Qt::LeftDockWidgetArea, dockA);
        main->addDockWidget(Qt::RightDockWidgetArea, dockB);
        auto* centre = new QWidget;
        auto* layout = new QVBoxLayout(centre);
        central = new QLineEdit;
        recorder = new KeyRecorder(centre);
        layout->addWidget(central);
        layout->addWidget(recorder);
        main->setCentralWidget(centre);
        registry->setSystemInitialized(main.get());
        ASSERT_TRUE(showActive(main.get()));
    }
    void TearDown() override {
        ShortcutTest::TearDown();
        main.reset();
    }
    bool focus(QWidget* w) {
        w->setFocus();
        return QTest::qWaitFor([w] { return QApplication::focusWidget() == w; });
    }
    std::unique_ptr<QMainWindow> main;
    QDockWidget* dockA = nullptr;
    QDockWidget* dockB = nullptr;
    QLineEdit* editA = nullptr;
    QLineEdit* central = nullptr;
    KeyRecorder* recorder = nullptr;
};

TEST_F(ShortcutWindow, TheCommandOfTheFocusedPartRunsUntilTheUserSeparatesTheKeys) {
    const QKeySequence ctrlK(Qt::CTRL | Qt::Key_K);
    auto* inDock = new NShortcut("gen.zDockA", "Dock A", ctrlK, dockA);
    auto* inMain = new NShortcut("gen.zMain", "Main", ctrlK, main.get());
    ASSERT_EQ(main->findChildren<NShortcutConflictHandler*>().size(), 1);
    QSignalSpy dockRan(inDock, &QShortcut::activated);
    QSignalSpy mainRan(inMain, &QShortcut::activated);

    ASSERT_TRUE(focus(editA));
    QTest::keyClick(editA, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(dockRan.count(), 1);
    EXPECT_EQ(mainRan.count(), 0);
    ASSERT_TRUE(focus(central));
    QTest::keyClick(central, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(dockRan.count(), 1);
    EXPECT_EQ(mainRan.count(), 1);

    // The user gives dock A's command Ctrl+J.
    NSettings(QStringLiteral("shortcutSettings"))
        .setValue(NShortcutHandler::settingsKey("gen.zDockA"), "Ctrl+J");
    ASSERT_TRUE(NSettings::save());
    registry->restoreSettings();
    EXPECT_TRUE(main->findChildren<NShortcutConflictHandler*>().isEmpty());
    EXPECT_EQ(inDock->key(), QKeySequence(Qt::CTRL | Qt::Key_J));
    EXPECT_EQ(inMain->key(), ctrlK);
    dockRan.clear();
    mainRan.clear();
    for (QLineEdit* edit : {editA, central}) {
        ASSERT_TRUE(focus(edit));
        QTest::keyClick(edit, Qt::Key_J, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
    }
    EXPECT_EQ(dockRan.count(), 2);
    EXPECT_EQ(mainRan.count(), 2);
}

TEST_F(ShortcutWindow, AKeyNoCommandFitsGoesBackToTheFocusWidget) {
    QWidget second;
    second.resize(200, 100);
    auto* q1 = new NShortcut("gen.zQ1", "Q1", QKeySequence(Qt::CTRL | Qt::Key_Q), &second);
    auto* q2 = new NShortcut("gen.zQ2", "Q2", QKeySequence(Qt::CTRL | Qt::Key_Q), &second);
    ASSERT_EQ(main->findChildren<NShortcutConflictHandler*>().size(), 1);
    second.show();
    ASSERT_TRUE(showActive(main.get()));
    QSignalSpy ran1(q1, &QShortcut::activated);
    QSignalSpy ran2(q2, &QShortcut::activated);
    ASSERT_TRUE(focus(recorder));
    QTest::keyClick(recorder, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(ran1.count() + ran2.count(), 0);
    // QTest presses Ctrl itself first; the Q arrives once, passed back by the handler.
    EXPECT_EQ(recorder->keys.count(int(Qt::Key_Q) | int(Qt::ControlModifier)), 1);
}

TEST_F(ShortcutWindow, AfterAnExportTheFocusedViewsCopyStillRuns) {
    // Two views of one window (plain widgets: a line edit keeps Ctrl+C for itself), each with
    // its own copy command on Ctrl+C.
    const QKeySequence ctrlC(Qt::CTRL | Qt::Key_C);
    QDockWidget* docks[2];
    KeyRecorder* views[2];
    QSignalSpy* ran[2];
    NShortcut* copies[2];
    for (int i = 0; i < 2; ++i) {
        docks[i] = new QDockWidget(QStringLiteral("View %1").arg(i), main.get());
        views[i] = new KeyRecorder(docks[i]);
        docks[i]->setWidget(views[i]);
        main->addDockWidget(Qt::BottomDockWidgetArea, docks[i]);
        copies[i] = new NShortcut("gen.aCopy", "Copy", ctrlC, docks[i]);
        copies[i]->setScope(docks[i]);
        ran[i] = new QSignalSpy(copies[i], &QShortcut::activated);
    }
    registry->applyCurrentSettingsToShortcuts();
    QTest::qWait(50);
    registry->exportShortcuts(nullptr);
    ASSERT_EQ(main->findChildren<NShortcutConflictHandler*>().size(), 1);
    ASSERT_TRUE(focus(views[0]));
    QTest::keyClick(views[0], Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ran[0]->count(), 1);
    EXPECT_EQ(ran[1]->count(), 0);
    // An import, and one that takes nothing, end the same way.
    registry->importShortcuts(registry->exportShortcuts(nullptr), nullptr);
    registry->importShortcuts(QStringLiteral("no json"), nullptr);
    ASSERT_EQ(main->findChildren<NShortcutConflictHandler*>().size(), 1);
    ASSERT_TRUE(focus(views[1]));
    QTest::keyClick(views[1], Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ran[0]->count(), 1);
    EXPECT_EQ(ran[1]->count(), 1);
    for (QSignalSpy* spy : ran) delete spy;
}

}  // namespace
