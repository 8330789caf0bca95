/*
 * Checks what happens when several shortcuts or actions claim one key. The registry gathers the
 * claimants under a conflict handler inside the window, either when the settings are applied or,
 * once the system is initialized, as soon as a newcomer registers. When the key fires, the handler
 * compares its owners with the current focus: the best fit runs, an unresolved tie runs nothing
 * and is reported, and without a fit the key goes back to the focused widget. Deleting a handler
 * returns keys and contexts to its owners, and a handler without owners deletes itself. Further
 * tests cover the scope rule, which decides which widgets compete at all.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <memory>

#include "../test_support.h"
#include "naction.h"
#include "nhotkeys.h"
#include "nmouseshortcut.h"
#include "nshortcutconflicthandler.h"
#include "shortcut_test_support.h"

namespace {

const QKeySequence ctrlU(Qt::CTRL | Qt::Key_U);

// Searches the whole subtree and returns a snapshot, so tests call it again after each step that
// may add or remove a handler.
QList<NShortcutConflictHandler*> handlersOf(QWidget* window) {
    return window->findChildren<NShortcutConflictHandler*>();
}

// A window with a line edit that can take the focus.
class ConflictTest : public ShortcutTest {
protected:
    // The window stays hidden here; only tests that need the focus show it.
    void SetUp() override {
        ShortcutTest::SetUp();
        window = std::make_unique<QWidget>();
        window->setObjectName("window");
        window->resize(300, 200);
        edit = new QLineEdit(window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(edit);
    }
    // The base class tears down while the window, parent to many of the tests' shortcuts, still
    // exists.
    void TearDown() override {
        ShortcutTest::TearDown();
        window.reset();
    }
    // The window has to be active before the focus can arrive, hence the order. A failed ASSERT
    // leaves only this helper: the test is marked as failed but continues.
    void focusEdit() {
        ASSERT_TRUE(showActive(window.get()));
        edit->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), edit);
    }
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link, so it goes when the window is reset.
    QLineEdit* edit = nullptr;
};

// Before initialization two equal keys may stand side by side. The conflict is resolved only when
// the settings are applied, which is why no handler exists until then.
TEST_F(ConflictTest, SharedKeysGetOneHandlerWhenTheSettingsAreApplied) {
    NShortcut first("gen.first", "First", ctrlU, window.get());
    NShortcut second("gen.second", "Second", ctrlU, window.get());
    EXPECT_TRUE(handlersOf(window.get()).isEmpty());
    registry->applyCurrentSettingsToShortcuts();
    const QList<NShortcutConflictHandler*> handlers = handlersOf(window.get());
    ASSERT_EQ(handlers.size(), 1);
    EXPECT_EQ(handlers[0]->owners().size(), 2);
    EXPECT_EQ(handlers[0]->key(), ctrlU);
    // The handler listens application-wide in place of its owners, whose own keys are emptied. Had
    // they kept them, Qt would see several shortcuts on one sequence and treat it as ambiguous.
    EXPECT_EQ(handlers[0]->context(), Qt::ApplicationShortcut);
    EXPECT_TRUE(first.key().isEmpty());
    EXPECT_TRUE(second.key().isEmpty());
    EXPECT_TRUE(NShortcutHandler::isConflictHandler(handlers[0]));
    EXPECT_FALSE(NShortcutHandler::isConflictHandler(&first));
    {
        // Switching hot keys off leaves the handlers alone.
        HotKeysDisableEnable hotKeys;
        hotKeys.disableAllHotKeys();
        EXPECT_TRUE(handlers[0]->isEnabled());
        EXPECT_FALSE(first.isEnabled());
    }
    EXPECT_TRUE(first.isEnabled());

    // After the system is initialized a newcomer with that key joins the handler.
    registry->setSystemInitialized(window.get());
    // No settings are applied here. The constructor alone puts the newcomer into the existing
    // handler and takes its key away.
    NShortcut third("gen.third", "Third", ctrlU, window.get());
    ASSERT_EQ(handlersOf(window.get()).size(), 1);
    EXPECT_EQ(handlers[0]->owners().size(), 3);
    EXPECT_TRUE(third.key().isEmpty());
    // Registering one object again is no conflict with itself.
    NShortcut alone("gen.alone", "Alone", QKeySequence(Qt::CTRL | Qt::Key_L), window.get());
    registry->registerOrChangeShortcut(alone);
    EXPECT_EQ(handlersOf(window.get()).size(), 1);
    // Nor are empty keys.
    NShortcut empty1("gen.e1", "E1", QKeySequence(), window.get());
    NShortcut empty2("gen.e2", "E2", QKeySequence(), window.get());
    EXPECT_EQ(handlersOf(window.get()).size(), 1);
}

// One constructor call yields two owners, because the plain QAction is registered as an NAction
// under the same id. The shortcut comes first in the list, its action second.
TEST_F(ConflictTest, AShortcutBuiltOnAQActionSharesItsKeyWithTheWrapper) {
    registry->setSystemInitialized(window.get());
    QAction plain("Plain", window.get());
    plain.setShortcut(ctrlU);
    NShortcut shortcut("gen.plain", &plain, window.get());
    const QList<NShortcutConflictHandler*> handlers = handlersOf(window.get());
    ASSERT_EQ(handlers.size(), 1);
    ASSERT_EQ(handlers[0]->owners().size(), 2);
    EXPECT_EQ(handlers[0]->owners()[0].typeName(), "NShortcut");
    EXPECT_EQ(handlers[0]->owners()[1].typeName(), "NAction");
    EXPECT_EQ(handlers[0]->owners()[1].id(), "gen.plain");
    // One command: the key runs it once.
    focusEdit();
    QSignalSpy ran(&shortcut, &QShortcut::activated);
    QSignalSpy triggered(&plain, &QAction::triggered);
    EXPECT_TRUE(registry->activateConflictHandlerShortcut(ctrlU));
    // The sum is checked because either owner may carry out the command; what matters is that it
    // does not run twice.
    EXPECT_EQ(ran.count() + triggered.count(), 1);
}

TEST_F(ConflictTest, DeletingTheHandlerGivesTheKeysAndContextsBack) {
    NShortcut shortcut("gen.s", "S", ctrlU, window.get());
    NAction action("gen.a", "A", ctrlU, window.get());
    // Set before any handler exists, so that this context is the one the handler has to remember
    // and give back.
    action.qAction()->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    registry->setSystemInitialized(window.get());
    NShortcut late("gen.late", "Late", ctrlU, window.get());
    // The late shortcut has already claimed the key on its own. Applying the settings again must
    // still leave one handler with three owners, not a second handler.
    registry->applyCurrentSettingsToShortcuts();
    QList<NShortcutConflictHandler*> handlers = handlersOf(window.get());
    ASSERT_EQ(handlers.size(), 1);
    EXPECT_EQ(handlers[0]->owners().size(), 3);
    // Actions are treated differently from shortcuts: the QAction keeps its key, so a menu can go
    // on showing it, and only its context is narrowed to WidgetShortcut.
    EXPECT_EQ(action.qAction()->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_EQ(action.qAction()->shortcut(), ctrlU);
    // Deleted while its owners are still alive, the handler has to undo both measures: emptied
    // keys and narrowed contexts.
    delete handlers[0];
    EXPECT_EQ(shortcut.key(), ctrlU);
    EXPECT_EQ(late.key(), ctrlU);
    EXPECT_EQ(action.qAction()->shortcutContext(), Qt::WidgetWithChildrenShortcut);
}

// Both shortcuts share window and parent, so neither fits the focus better. Running one of two
// different commands would be arbitrary, so neither runs.
TEST_F(ConflictTest, EqualScoresWithDifferentIdsRunNothingAndAreReported) {
    NShortcut first("gen.first", "First", ctrlU, window.get());
    NShortcut second("gen.second", "Second", ctrlU, window.get());
    registry->applyCurrentSettingsToShortcuts();
    focusEdit();
    QSignalSpy firstRan(&first, &QShortcut::activated);
    QSignalSpy secondRan(&second, &QShortcut::activated);
    MessageCapture capture;
    // True means that a handler for the key was found and dealt with it, not that a command ran. A
    // key without a handler, such as Ctrl+W below, gives false.
    EXPECT_TRUE(registry->activateConflictHandlerShortcut(ctrlU));
    EXPECT_EQ(firstRan.count() + secondRan.count(), 0);
    EXPECT_TRUE(capture.contains("-----------------------------------------"));
    EXPECT_TRUE(capture.contains("Hotkey conflict with 'Second' and 'First' (202))"))
        << capture.all().join('\n').toStdString();
    EXPECT_TRUE(capture.contains("Ids: (gen.second, gen.first)"));
    EXPECT_TRUE(capture.contains("Contexts: (Window, Window)"));
    EXPECT_TRUE(capture.contains("SameScope: 1 , SameParent: 1"));
    EXPECT_FALSE(registry->activateConflictHandlerShortcut(QKeySequence(Qt::CTRL | Qt::Key_W)));
}

TEST_F(ConflictTest, AnActionAndAShortcutOfOneIdAreOneCommandAndTheEnabledOneRuns) {
    for (const bool actionEnabled : {false, true}) {
        SCOPED_TRACE(actionEnabled);
        // Both rounds use the same id, so the second must start with an empty registry. The
        // objects of the first round are already destroyed at the end of the loop body.
        registry->resetAllOnlyCallThisFromAutoTests();
        NAction action("gen.same", "Same", ctrlU, window.get());
        NShortcut shortcut("gen.same", "Same", ctrlU, window.get());
        registry->applyCurrentSettingsToShortcuts();
        ASSERT_EQ(handlersOf(window.get()).size(), 1);
        // The enabled states change after the handler is built, so they have to be read when the
        // key fires.
        action.setEnabled(actionEnabled);
        shortcut.setEnabled(!actionEnabled);
        focusEdit();
        QSignalSpy actionRan(&action, &NAction::triggered);
        QSignalSpy shortcutRan(&shortcut, &QShortcut::activated);
        EXPECT_TRUE(registry->activateConflictHandlerShortcut(ctrlU));
        EXPECT_EQ(actionRan.count(), actionEnabled ? 1 : 0);
        EXPECT_EQ(shortcutRan.count(), actionEnabled ? 0 : 1);
    }
}

// Both owners belong to a window that is never shown, so neither fits a focus inside the other
// one.
TEST_F(ConflictTest, NoFittingOwnerPassesTheKeyBackToTheFocus) {
    QWidget elsewhere;
    NShortcut first("gen.first", "First", ctrlU, &elsewhere);
    NShortcut second("gen.second", "Second", ctrlU, &elsewhere);
    // The handler is placed in the window named here, not in the window its owners belong to.
    registry->setSystemInitialized(window.get());
    registry->applyCurrentSettingsToShortcuts();
    ASSERT_EQ(handlersOf(window.get()).size(), 1);
    focusEdit();
    // The last key press the application saw is what goes back.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(edit, &press);
    // The press above has already typed an x. Clearing it proves that the x found at the end came
    // from the handler sending the press again.
    edit->clear();
    EXPECT_TRUE(registry->activateConflictHandlerShortcut(ctrlU));
    EXPECT_EQ(edit->text(), "x");
}

// Here a shared id does not settle the tie: unlike the action and shortcut of one id above, two
// copy actions with equal scores run nothing and are reported.
TEST_F(ConflictTest, CopyCommandsOfOneIdMustDifferInScore) {
    NAction first("gen.aCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), window.get());
    NAction second("gen.aCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), window.get());
    registry->applyCurrentSettingsToShortcuts();
    focusEdit();
    QSignalSpy firstRan(&first, &NAction::triggered);
    QSignalSpy secondRan(&second, &NAction::triggered);
    MessageCapture capture;
    EXPECT_TRUE(registry->activateConflictHandlerShortcut(QKeySequence(Qt::CTRL | Qt::Key_C)));
    EXPECT_EQ(firstRan.count() + secondRan.count(), 0);
    EXPECT_TRUE(capture.contains("Hotkey conflict with 'Copy' and 'Copy' (202))"));
    EXPECT_TRUE(capture.contains("Shortcut types: (NAction, NAction)"));

    // Scoped to the edit, one of them fits better and runs.
    first.setScope(edit);
    // The settings are not applied again. Scores are worked out at each activation, so the new
    // scope counts at once.
    EXPECT_TRUE(registry->activateConflictHandlerShortcut(QKeySequence(Qt::CTRL | Qt::Key_C)));
    EXPECT_EQ(firstRan.count(), 1);
    EXPECT_EQ(secondRan.count(), 0);
}

TEST_F(ConflictTest, DeleteInAnItemViewGoesToTheView) {
    // The key goes straight to the view's event handling.
    struct View : QListView {
        using QListView::QListView;
        // Counts deliveries of the Delete key to the view itself, before the normal handling
        // continues.
        int presses = 0;
        void keyPressEvent(QKeyEvent* e) override {
            if (e->key() == Qt::Key_Delete) ++presses;
            QListView::keyPressEvent(e);
        }
    };
    auto* view = new View(window.get());
    window->layout()->addWidget(view);
    NShortcut first("gen.first", "First", QKeySequence(Qt::Key_Delete), window.get());
    NShortcut second("gen.second", "Second", QKeySequence(Qt::Key_Delete), window.get());
    registry->applyCurrentSettingsToShortcuts();
    ASSERT_TRUE(showActive(window.get()));
    // The view takes the focus instead of the line edit, since the outcome depends on the kind of
    // widget that has it.
    view->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), view);
    QSignalSpy firstRan(&first, &QShortcut::activated);
    QSignalSpy secondRan(&second, &QShortcut::activated);
    MessageCapture capture;
    // These owners would tie like those in the earlier test. The focused item view comes before
    // the comparison: it receives the key once, no owner runs and no conflict is reported.
    EXPECT_TRUE(registry->activateConflictHandlerShortcut(QKeySequence(Qt::Key_Delete)));
    EXPECT_EQ(view->presses, 1);
    EXPECT_EQ(firstRan.count() + secondRan.count(), 0);
    EXPECT_FALSE(capture.contains("Hotkey conflict"));
}

// Raw pointers let the test decide when each owner dies. Losing one leaves the handler in place
// with the other; losing the last one makes it go.
TEST_F(ConflictTest, AHandlerWhoseOwnersAreAllGoneDeletesItself) {
    auto* first = new NShortcut("gen.first", "First", ctrlU, window.get());
    auto* second = new NShortcut("gen.second", "Second", ctrlU, window.get());
    registry->applyCurrentSettingsToShortcuts();
    ASSERT_EQ(handlersOf(window.get()).size(), 1);
    QPointer<NShortcutConflictHandler> handler = handlersOf(window.get()).first();
    delete first;
    EXPECT_EQ(handler->owners().size(), 1);
    delete second;
    // The handler removes itself through a deferred deletion, which has to be delivered by hand
    // without a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(handler.isNull());
    EXPECT_FALSE(registry->activateConflictHandlerShortcut(ctrlU));
}

TEST_F(ConflictTest, TooManyHandlersAreRebuiltInsteadOfExtended) {
    // 3001 keys, each claimed twice.
    std::vector<std::unique_ptr<NShortcut>> shortcuts;
    // Set up before the first shortcut, so the message about the limit is caught whichever step
    // raises it.
    MessageCapture quiet;
    for (int i = 0; i < 3001; ++i) {
        // The three chords are the base-26 digits of i, lowest first, which makes each key unique.
        // For i = 3000 they are 10, 11 and 4, giving Ctrl+K, L, E. The last chord never gets past
        // E.
        const QKeySequence key(QKeyCombination(Qt::CTRL | Qt::Key(Qt::Key_A + i % 26)),
                               QKeyCombination(Qt::Key(Qt::Key_A + (i / 26) % 26)),
                               QKeyCombination(Qt::Key(Qt::Key_A + i / 676)));
        // Two ids per key, such as gen.k0a and gen.k0b, turn each of the 3001 keys into a
        // conflict.
        for (const char* half : {"a", "b"})
            shortcuts.push_back(std::make_unique<NShortcut>(QStringLiteral("gen.k%1%2").arg(i).arg(half), "K",
                                                            key, window.get()));
    }
    registry->applyCurrentSettingsToShortcuts();
    ASSERT_EQ(handlersOf(window.get()).size(), 3001);
    QPointer<NShortcutConflictHandler> old = handlersOf(window.get()).first();
    // Initialized only after the mass of shortcuts exists; otherwise their constructors would
    // already be settling conflicts one by one.
    registry->setSystemInitialized(window.get());
    // The empty key adds no conflict of its own, so the count stays at 3001. The vanished old
    // handler shows that the set was rebuilt, not extended.
    NShortcut another("gen.another", "Another", QKeySequence(), window.get());
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(handlersOf(window.get()).size(), 3001);
    EXPECT_TRUE(quiet.contains("Clean limit (or other) issue in NShortcuthandler"));
}

// The question is where two ids live, not which keys they have, so all keys are empty here.
// Siblings in one window compete, separate windows do not, and two actions without any scope
// compete with each other.
TEST_F(ConflictTest, KeyIdsCollideWithinOneWindowOrWithoutScope) {
    auto* left = new QWidget(window.get());
    auto* right = new QWidget(window.get());
    QWidget otherWindow;
    NShortcut a("gen.left", "L", QKeySequence(), left);
    NShortcut b("gen.right", "R", QKeySequence(), right);
    NShortcut c("gen.other", "O", QKeySequence(), &otherWindow);
    NAction free1("gen.free1", "F1", QKeySequence(), nullptr);
    NAction free2("gen.free2", "F2", QKeySequence(), nullptr);
    EXPECT_TRUE(registry->hasScopeConflictKey("gen.left", "gen.right"));
    EXPECT_FALSE(registry->hasScopeConflictKey("gen.left", "gen.other"));
    EXPECT_TRUE(registry->hasScopeConflictKey("gen.free1", "gen.free2"));

    // A menu opened from the window belongs to the window.
    QMenu menu(window.get());
    // The action gets no parent; its place is found through the menu and from there through the
    // window the menu belongs to.
    NAction inMenu("gen.menu", menu.addAction("M"), nullptr);
    EXPECT_TRUE(registry->hasScopeConflictKey("gen.menu", "gen.left"));

    registerMouseTable();
    // The mouse query does not pair a mouse action with a keyboard id; both must be mouse actions.
    EXPECT_FALSE(registry->hasScopeConflictMouse("cam#ctrl.aTumble", "gen.left"));
    EXPECT_TRUE(registry->hasScopeConflictMouse("cam#ctrl.aTumble", "cam#ctrl.bPan"));
}

// A dock widget is a scope of its own, docked or floating. Everything else belongs to its window,
// and a menu counts as part of the window it hangs from although Qt makes it a top-level widget.
TEST_F(ConflictTest, TheScopeOfAWidgetIsItsDockOrItsWindow) {
    QMainWindow main;
    auto* docked = new QDockWidget("Docked", &main);
    auto* floating = new QDockWidget("Floating", &main);
    main.addDockWidget(Qt::LeftDockWidgetArea, docked);
    main.addDockWidget(Qt::RightDockWidgetArea, floating);
    floating->setFloating(true);
    // Created without a parent; setWidget and setCentralWidget make the main window's tree the
    // owner of such widgets.
    auto* inDocked = new QLineEdit;
    docked->setWidget(inDocked);
    // Puts the edit one level deeper, so the search has to climb past a widget that is neither
    // dock nor window.
    auto* holder = new QWidget;
    auto* inFloating = new QLineEdit(holder);
    floating->setWidget(holder);
    auto* central = new QLineEdit;
    main.setCentralWidget(central);
    auto* menu = new QMenu(&main);
    auto* inMenu = new QWidget(menu);

    EXPECT_EQ(shortcutScopeWidget(inDocked), docked);
    EXPECT_EQ(shortcutScopeWidget(inFloating), floating);
    EXPECT_EQ(shortcutScopeWidget(central), &main);
    EXPECT_EQ(shortcutScopeWidget(inMenu), &main);
    EXPECT_EQ(shortcutScopeWidget(&main), &main);
    EXPECT_EQ(shortcutScopeWidget(nullptr), nullptr);
}

}  // namespace

namespace {

const QKeySequence ctrlJ(Qt::CTRL | Qt::Key_J);

// Settings are never applied here, so everything comes from the constructors: the first claimant
// of a key stays alone, the second creates the handler and the third joins it.
TEST_F(ConflictTest, NewcomersAfterStartGatherUnderOneHandler) {
    registry->setSystemInitialized(window.get());
    NShortcut first("gen.j1", "J1", ctrlJ, window.get());
    EXPECT_TRUE(handlersOf(window.get()).isEmpty());
    NShortcut second("gen.j2", "J2", ctrlJ, window.get());
    QList<NShortcutConflictHandler*> handlers = handlersOf(window.get());
    ASSERT_EQ(handlers.size(), 1);
    EXPECT_EQ(handlers[0]->owners().size(), 2);
    NShortcut third("gen.j3", "J3", ctrlJ, window.get());
    handlers = handlersOf(window.get());
    ASSERT_EQ(handlers.size(), 1);
    EXPECT_EQ(handlers[0]->owners().size(), 3);
    // Keyless owners are never recorded.
    NShortcut keyless("gen.j4", "J4", QKeySequence(), window.get());
    EXPECT_EQ(handlers[0]->owners().size(), 3);
    EXPECT_EQ(handlersOf(window.get()).size(), 1);
}

// Both shortcuts hang on the line edit. A shared parent does not excuse them: only registering the
// very same shortcut again is ignored.
TEST_F(ConflictTest, OneObjectWithTwoShortcutsOfOneKeyIsAConflict) {
    registry->setSystemInitialized(window.get());
    // One object registered twice with the same shortcut is no conflict ...
    NShortcut once("gen.o1", "Once", ctrlU, edit);
    registry->registerOrChangeShortcut(once);
    EXPECT_TRUE(handlersOf(window.get()).isEmpty());
    // ... a second shortcut of the same object with the same key is.
    NShortcut twice("gen.o2", "Twice", ctrlU, edit);
    const QList<NShortcutConflictHandler*> handlers = handlersOf(window.get());
    ASSERT_EQ(handlers.size(), 1);
    EXPECT_EQ(handlers[0]->owners().size(), 2);
}

// Works without the fixture, since the scope rule needs only the widget tree and no registry.
TEST(ShortcutScope, DockWindowMenuOrItself) {
    EXPECT_EQ(shortcutScopeWidget(nullptr), nullptr);
    QMainWindow window;
    auto* central = new QWidget;
    auto* inner = new QLineEdit(central);
    window.setCentralWidget(central);
    auto* dock = new QDockWidget(QStringLiteral("Sky"), &window);
    auto* inDock = new QLineEdit;
    dock->setWidget(inDock);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    // The menu's parent is the central widget, not the window itself, so the search must continue
    // from there up to the window.
    auto* menu = new QMenu(central);
    auto* inMenu = new QWidget(menu);
    EXPECT_EQ(shortcutScopeWidget(inner), &window);
    EXPECT_EQ(shortcutScopeWidget(inDock), dock);
    EXPECT_EQ(shortcutScopeWidget(inMenu), &window);
    EXPECT_EQ(shortcutScopeWidget(&window), &window);
    // Floating makes the dock a window, yet the answer for the widget inside stays the same.
    dock->setFloating(true);
    EXPECT_EQ(shortcutScopeWidget(inDock), dock);
    QWidget lonely;
    // A widget without parent, dock or menu is its own scope.
    EXPECT_EQ(shortcutScopeWidget(&lonely), &lonely);
}

}  // namespace
