/*
 * Checks how NAction and NShortcut sit on top of a QAction: who deletes it, how id, key and text
 * pass between the objects, and where the scope comes from. An NAction either makes its own
 * QAction or wraps a foreign one, and an NShortcut built on a wrapped QAction takes over the
 * wrapper's id. The id links an object to the registry, so a sequence the user stored for it
 * reaches both the QAction and the shortcut, while an object without an id stays unregistered.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QWidget>

#include "../test_support.h"
#include "naction.h"
#include "shortcut_test_support.h"

namespace {

using ShortcutActions = ShortcutTest;

TEST_F(ShortcutActions, TriggerNeedsAnEnabledActionHoverDoesNot) {
    NAction action("gen.t", "T", QKeySequence(), nullptr);
    QSignalSpy triggered(&action, &NAction::triggered);
    QSignalSpy hovered(&action, &NAction::hovered);
    action.setEnabled(false);
    action.trigger();
    action.hover();
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_EQ(hovered.count(), 1);
    // The earlier trigger was dropped, not postponed: the count of 1 comes from the call after
    // enabling.
    action.setDisabled(false);
    action.trigger();
    EXPECT_EQ(triggered.count(), 1);
}

// Wrapping leaves the QAction with its owner and its own event handling. The wrapper adds only the
// id, as the property "iD".
TEST_F(ShortcutActions, AWrapperOfAForeignQActionHandlesNoEvents) {
    QObject owner;
    auto* foreign = new QAction("Foreign", &owner);
    NAction wrapper("gen.w", foreign, nullptr);
    QEvent event(QEvent::User);
    EXPECT_FALSE(wrapper.event(&event));
    EXPECT_EQ(foreign->parent(), &owner);
    EXPECT_EQ(foreign->property("iD").toString(), "gen.w");
}

TEST_F(ShortcutActions, DeleteLaterDeletesTheWrapperNotItsQAction) {
    QObject owner;
    auto* foreign = new QAction("Foreign", &owner);
    QPointer<NAction> wrapper = new NAction("gen.w", foreign, nullptr);
    QPointer<NAction> owning = new NAction("gen.o", "Own", QKeySequence(), nullptr);
    // Caught before the deletion, because the action can no longer be asked for its QAction
    // afterwards.
    QPointer<QAction> owned = owning->qAction();
    wrapper->deleteLater();
    owning->deleteLater();
    // deleteLater only posts an event and no event loop runs here, so the deferred deletions are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wrapper.isNull());
    EXPECT_TRUE(owning.isNull());
    EXPECT_TRUE(owned.isNull());
    EXPECT_EQ(foreign->parent(), &owner);
}

TEST_F(ShortcutActions, ScopeIsTheMenuUnlessSetAndNullOnceTheQActionIsGone) {
    QWidget window;
    QMenu menu(&window);
    QAction* inMenu = menu.addAction("In menu");
    NAction action("gen.m", inMenu, nullptr);
    EXPECT_EQ(action.scope(), &menu);
    QWidget other;
    action.setScope(&other);
    EXPECT_EQ(action.scope(), &other);
    // The QAction dies behind the wrapper's back. The scope turns null too, although the widget
    // set as scope is still alive.
    delete inMenu;
    EXPECT_EQ(action.qAction(), nullptr);
    EXPECT_EQ(action.scope(), nullptr);
    action.trigger();  // a silent no-op now

    // Without a menu or an explicit scope, the widget passed to the constructor is used.
    NAction own("gen.o", "Own", QKeySequence(), &window);
    EXPECT_EQ(own.scope(), &window);
}

TEST_F(ShortcutActions, AShortcutFromABareQActionStaysUnregistered) {
    QWidget window;
    QAction bare("Bare");
    bare.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    MessageCapture capture;
    NShortcut shortcut(&bare, &window);
    EXPECT_TRUE(shortcut.id().isEmpty());
    EXPECT_TRUE(capture.contains("Does not know action Bare with keySeq Ctrl+B"))
        << capture.all().join('\n').toStdString();
    // A missing id must not become an entry under the empty string, where every shortcut without
    // an id would collide.
    EXPECT_EQ(registry->findShortcut(QString()), nullptr);
    EXPECT_EQ(shortcut.key(), QKeySequence(Qt::CTRL | Qt::Key_B));
}

// Only the QAction is passed in, so the id found on the shortcut shows that the wrapper is
// recognised through it.
TEST_F(ShortcutActions, AShortcutFromAWrappedQActionTakesItsId) {
    QWidget window;
    NAction action("gen.n", "N", QKeySequence(Qt::CTRL | Qt::Key_N), nullptr);
    NShortcut shortcut(action.qAction(), &window);
    EXPECT_EQ(shortcut.id(), "gen.n");
    EXPECT_EQ(shortcut.text(), "N");
    EXPECT_TRUE(registry->isLivingNShortcut(*action.qAction()));
    EXPECT_EQ(shortcut.scope(), &window);
}

TEST_F(ShortcutActions, TheUsersStoredSequenceEndsOnTheQActionAndTheShortcut) {
    registry->registerShortcut("gen.p", "P", "Ctrl+P");
    // The user's sequence is stored before the QAction and the shortcut exist. The constructor
    // therefore has to replace the Ctrl+P already set on the QAction, not just its own key.
    ASSERT_TRUE(NShortcutHandlerTestAccess::changeShortcut("gen.p", "Ctrl+Shift+P", false));
    QWidget window;
    QAction plain("P");
    plain.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    NShortcut shortcut("gen.p", &plain, &window);
    const QKeySequence user(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    EXPECT_EQ(plain.shortcut(), user);
    EXPECT_EQ(shortcut.key(), user);
    EXPECT_EQ(shortcut.context(), Qt::WindowShortcut);
    EXPECT_EQ(plain.property("iD").toString(), "gen.p");
}

// The action is built without a scope, so the shortcut's scope is its own and can be changed
// later.
TEST_F(ShortcutActions, AShortcutFromAnNActionCopiesIdKeyAndText) {
    QWidget window;
    NAction action("gen.c", "Copy it", QKeySequence(Qt::CTRL | Qt::Key_C), nullptr);
    NShortcut shortcut(&action, &window);
    EXPECT_EQ(shortcut.id(), "gen.c");
    EXPECT_EQ(shortcut.text(), "Copy it");
    EXPECT_EQ(shortcut.key(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QWidget scope;
    shortcut.setScope(&scope);
    EXPECT_EQ(shortcut.scope(), &scope);
}

}  // namespace
