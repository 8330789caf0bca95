/*
 * Covers mouse gestures from three sides: the texts they are stored and shown as, their matching
 * against live input, and the action table that turns input into camera, material and selection
 * commands. Gestures are plain values, while the table comes from a shared instance and is
 * registered again for each test. Tests therefore change state that outlives them: the view mode,
 * the enabled flag of tumbleAlt and the default left mouse action, which TearDown resets. The
 * later tests follow how view modes, stored settings and the user's own bindings replace the
 * gestures that lookups see.
 */
#include <NSettings.h>
#include <gtest/gtest.h>

#include "../test_support.h"
#include "nmouseshortcut.h"
#include "shortcut_test_support.h"

namespace {

using M = NMouseShortcut;

// Key_unknown means that no key is held, so a test can pass modifiers alone where a full key
// combination is expected.
QKeyCombination mods(Qt::KeyboardModifiers m, int key = Qt::Key_unknown) {
    return QKeyCombination(m, Qt::Key(key));
}

// Leaves the shared table as it was built.
class MouseShortcuts : public ShortcutTest {
protected:
    // The base class comes first, then the table's rows go into the registry. The export test
    // reads them back from there with getShortcutInfo.
    void SetUp() override {
        ShortcutTest::SetUp();
        table = NMouseActionSettings::instance();
        registerMouseTable();
    }
    // Mode 1 binds tumble to the plain left drag again, and the null pointer clears any override
    // of that drag. Both happen before the base class tears down.
    void TearDown() override {
        ViewCtrl::Settings::instance()->setViewMode(ViewCtrl::ViewMode(1));
        table->tumbleAlt->setEnabled(false);
        table->setDefaultLeftMouseAction(nullptr);
        ShortcutTest::TearDown();
    }
    const NMouseActionSettings* table = nullptr;
};

// Pins both text forms of each row. The stored form begins with !# and an action code, then lists
// modifiers in the order ALT, CTRL, SHIFT, with a slash between them and the buttons: Ctrl+Shift
// with a left drag becomes !#MD#CTRL#SHIFT#/LMB#!#. Saved user settings use this form, so a change
// here would affect texts already stored.
TEST_F(MouseShortcuts, EveryRowOfTheTableExportsItsStoredAndReadableText) {
    struct Row {
        const char* id;
        const char* name;
        int category;
        bool enabled;
        const char* stored;
        const char* readable;
    };
    // Row i is compared with action i, so the order must follow the table's. The three select rows
    // for object, group and model share the stored text !#MLC#/ because that short form drops the
    // key; only the readable text tells LMB, 1LMB and 2LMB apart.
    const Row rows[] = {
        {"cam#ctrl.aTumble", "Tumble", 2, true, "!#MD#LMB#!#", "LMB Drag"},
        {"cam#ctrl.aTumbleAlt", "Tumble (Alternative)", 2, false, "!#MD#ALT#/LMB#!#", "Alt+LMB Drag"},
        {"cam#ctrl.bPan", "Pan", 2, true, "!#MD#CMB#!#", "MMB Drag"},
        {"cam#ctrl.bPan2", "Pan (Alternative)", 2, true, "!#MD#CTRL#SHIFT#/LMB#!#", "Ctrl+Shift+LMB Drag"},
        {"cam#ctrl.cvDolly", "Dolly", 1, true, "!#MW#/", "Wheel"},
        {"cam#ctrl.cxDolly2", "Dolly (Alternative)", 1, true, "!#MD#ALT#/RMB#!#", "Alt+RMB Drag"},
        {"cam#ctrl.czFocalLength", "Focal Length", 1, true, "!#MW#ALT#/!#", "Alt+Wheel"},
        {"cam#ctrl.dPerspective", "Perspective", 2, true, "!#MD#ALT#SHIFT#/RMB#!#", "Alt+Shift+RMB Drag"},
        {"cam#ctrl.ePickPivot", "Select Target", 0, true, "!#MRC#ALT#CTRL#/!#", "Alt+Ctrl+RMB"},
        {"cam#ctrl.eCenterAndFit", "Center And Fit", 0, true, "!#MRC#ALT#CTRL#SHIFT#/!#",
         "Alt+Ctrl+Shift+RMB"},
        {"cam#ctrl.gTwist", "Twist", 1, true, "!#MW#ALT#CTRL#/!#", "Alt+Ctrl+Wheel"},
        {"mat.aEditMaterial", "Edit Material", 0, true, "!#MDC#/", "Dbl Click"},
        {"mat.bSelect", "Select Material", 0, true, "!#MLC#SHIFT#/!#", "Shift+LMB"},
        {"mat.cApplySelected", "Apply Selected", 0, true, "!#MRC#SHIFT#/!#", "Shift+RMB"},
        {"mat.dApplyCopy", "Apply Copy", 0, true, "!#MRC#CTRL#SHIFT#/!#", "Ctrl+Shift+RMB"},
        {"env.xRotate", "Rotate Environment", 2, true, "!#MD#CTRL#/LMB#!#", "Ctrl+LMB Drag"},
        {"if#mouse.xShowOnly", "Show Only", 0, true, "!#MLC#ALT#/!#", "Alt+LMB"},
        {"if#mouse.zHidePart", "Hide Part", 0, true, "!#MLC#ALT#CTRL#/!#", "Alt+Ctrl+LMB"},
        {"if#mouse.aSelect", "Select Object", 0, true, "!#MLC#/", "LMB"},
        {"if#mouse.aSelectGroup", "Select Group", 0, true, "!#MLC#/", "1LMB"},
        {"if#mouse.aSelectModel", "Select Model", 0, true, "!#MLC#/", "2LMB"},
        {"if#mouse.bSelectAdd", "Add Select Object", 0, true, "!#MLC#CTRL#/!#", "Ctrl+LMB"},
        {"if#mouse.context", "Context Menu", 0, true, "!#MRC#/", "RMB"},
        {"if#mouse.marquesel", "Marquee Selection", 2, true, "!#MD#SHIFT#/LMB#!#", "Shift+LMB Drag"},
    };
    const QList<NMouseAction*> actions = table->actions();
    // A fatal check, because the loop indexes both lists up to 23 and a shorter action list would
    // be read past its end.
    ASSERT_EQ(actions.size(), 24);
    for (int i = 0; i < 24; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.id);
        const NMouseAction* action = actions[i];
        EXPECT_EQ(action->id(), row.id);
        // Compares pointers: the lookup has to return the table's own object, not an equal one.
        EXPECT_EQ(table->findById(row.id), action);
        EXPECT_EQ(action->text(), row.name);
        EXPECT_EQ(int(action->getCategory()), row.category);
        EXPECT_EQ(action->enabled(), row.enabled);
        EXPECT_EQ(action->internalShortcutTxt(), row.stored);
        EXPECT_EQ(action->publicShortcutText(), row.readable);
        EXPECT_EQ(registry->getShortcutInfo(row.id), row.stored);
    }
}

// Reading never fails. Lower case is accepted, the slash may be missing when there are no
// modifiers, and a text with an unknown action code, nothing after the prefix or no prefix at all
// gives the empty gesture.
TEST_F(MouseShortcuts, StoredTextsReadBackLeniently) {
    struct Case {
        const char* text;
        M expected;
    };
    const Case cases[] = {
        {"!#mw#alt#/!#", M(M::Wheel, Qt::AltModifier)},
        {"!#MD#LMB#RMB#!#", M(M::Drag, Qt::NoModifier, Qt::LeftButton | Qt::RightButton)},
        {"!#MD#CTRL#SHIFT#/LMB##KEY_A# !#",
         M(M::Drag, mods(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_A), Qt::LeftButton)},
        {"!#XX#!#", M()},
        {"!#", M()},
        {"", M()},
        {"MD#LMB#", M()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(M::buildFromExportedString(c.text) == c.expected);
    }
    // The capture starts after the loop, so the message about type -1 can only come from the one
    // call below.
    MessageCapture capture;
    EXPECT_TRUE(M::buildFromExportedString("!#XX#!#") == M());
    EXPECT_TRUE(capture.contains("Action type -1?"));
    // The empty gesture exports as the bare prefix, which the cases above read back as empty, so
    // it survives a round trip.
    EXPECT_EQ(M().exportToString(), "!#");
}

// With a modifier present, the key is written after the slash as #KEY_Z# followed by a space, and
// parsing the text restores it.
TEST_F(MouseShortcuts, AKeyTravelsWithTheGesture) {
    const M wheel(M::Wheel, mods(Qt::AltModifier, Qt::Key_Z), Qt::NoButton);
    EXPECT_EQ(wheel.exportToString(), "!#MW#ALT#/#KEY_Z# !#");
    const M back = M::buildFromExportedString(wheel.exportToString());
    EXPECT_TRUE(back == wheel);
    // The key is checked by itself, so the round trip is proven even if the comparison above did
    // not look at keys.
    EXPECT_EQ(int(back.getKeyCombination().key()), int(Qt::Key_Z));
    // The short form of a plain gesture carries no key.
    EXPECT_EQ(M(M::LeftClick, mods(Qt::NoModifier, Qt::Key_1), Qt::NoButton).exportToString(), "!#MLC#/");
}

// The modifier text decides which name fits. "Ctrl+Dbl Click" has 14 characters and stays whole;
// with Shift it would have 15, so the shorter "Dbl Clk" is used and gives 13.
TEST_F(MouseShortcuts, DoubleClickNamesItsEventByTheRoomLeft) {
    EXPECT_EQ(M(M::DoubleClick, Qt::ControlModifier).publicShortcutText(), "Ctrl+Dbl Click");
    EXPECT_EQ(M(M::DoubleClick, Qt::ShiftModifier).publicShortcutText(), "Shift+Dbl Clk");
    EXPECT_EQ(M().publicShortcutText(), "");
}

// A click matches only if both the button and the modifiers agree; each of the two failing calls
// differs in just one of them.
TEST_F(MouseShortcuts, LiveInputMatchesByButtonsAndPlainModifiers) {
    const M click(M::RightClick, Qt::ShiftModifier);
    EXPECT_TRUE(click.clickMatch(Qt::RightButton, mods(Qt::ShiftModifier)));
    EXPECT_FALSE(click.clickMatch(Qt::LeftButton, mods(Qt::ShiftModifier)));
    EXPECT_FALSE(click.clickMatch(Qt::RightButton, mods(Qt::MetaModifier)));
    const M drag(M::Drag, Qt::NoModifier, Qt::LeftButton);
    // Extra side buttons are ignored, so left with XButton1 still counts as a left drag. Left with
    // right does not, since that is a different gesture.
    EXPECT_TRUE(drag.modiferMatch(mods(Qt::NoModifier), Qt::LeftButton | Qt::XButton1));
    EXPECT_FALSE(drag.modiferMatch(mods(Qt::NoModifier), Qt::LeftButton | Qt::RightButton));
    // The two characters !# mark a mouse text wherever they stand. A single ! is not enough, which
    // keeps the key sequence Ctrl+! a keyboard shortcut.
    EXPECT_TRUE(M::isMouseShortcut("x!#y"));
    EXPECT_FALSE(M::isMouseShortcut("Ctrl+!"));
    EXPECT_TRUE(M::likelyConflict("!#MW#/", "!#MW#/"));
}

// A held key narrows the click: 1 selects the group, while 3, which no row uses, falls back to the
// row without a key.
TEST_F(MouseShortcuts, LookupsFollowTheTable) {
    EXPECT_EQ(table->findAction(M::LeftClick, Qt::NoButton, mods(Qt::NoModifier, Qt::Key_1))->text(),
              "Select Group");
    EXPECT_EQ(table->findAction(M::LeftClick, Qt::NoButton, mods(Qt::NoModifier, Qt::Key_3))->text(),
              "Select Object");
    // The row for Alt with a left drag exists but starts disabled, and lookups skip disabled rows.
    // The same query succeeds once it is enabled.
    EXPECT_EQ(table->findAction(M::Drag, Qt::LeftButton, mods(Qt::AltModifier)), nullptr);
    table->tumbleAlt->setEnabled(true);
    const NMouseAction* alt = table->findAction(M::Drag, Qt::LeftButton, mods(Qt::AltModifier));
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->text(), "Tumble (Alternative)");
    // Two buttons together match no row, although left alone drags Tumble and right alone clicks
    // the context menu.
    EXPECT_EQ(table->findAction(M::Drag, Qt::LeftButton | Qt::RightButton, mods(Qt::NoModifier)), nullptr);
    EXPECT_EQ(table->findClickEvent(Qt::LeftButton | Qt::RightButton, mods(Qt::NoModifier)), nullptr);
    EXPECT_EQ(table->findClickEvent(Qt::RightButton, mods(Qt::NoModifier))->text(), "Context Menu");

    // The override takes over the left drag without modifiers, even while a key is held. Ctrl with
    // a left drag still finds its own row. The settings keep naming tumble as the owner of the
    // plain drag, and that is what the automatic choice returns to.
    table->setDefaultLeftMouseAction(table->pan);
    EXPECT_EQ(table->findAction(M::Drag, Qt::LeftButton, mods(Qt::NoModifier, Qt::Key_A)), table->pan);
    EXPECT_EQ(table->findAction(M::Drag, Qt::LeftButton, mods(Qt::ControlModifier))->text(),
              "Rotate Environment");
    EXPECT_EQ(table->getSettingsNonDefaultLeftMouseAction(), table->tumble);
    EXPECT_EQ(table->getDefaultLeftMouseAction(), table->pan);
    table->autoSetDefaultMouseAction();
    EXPECT_EQ(table->getDefaultLeftMouseAction(), table->tumble);
}

// A view mode rebinds the camera actions as a set. In mode 4 Dolly takes Alt with a right drag,
// the gesture dolly2 has in the table, and dolly2 is left empty so that the gesture has one owner.
TEST_F(MouseShortcuts, ViewModesRebindTheFourCameraActions) {
    ViewCtrl::Settings* view = ViewCtrl::Settings::instance();
    view->setViewMode(ViewCtrl::ViewMode(4));
    EXPECT_EQ(table->findAction(M::Drag, Qt::RightButton, mods(Qt::AltModifier))->text(), "Dolly");
    EXPECT_TRUE(table->dolly2->getShortcut() == M());
    EXPECT_EQ(int(view->dollyZoomInMode()), 3);

    // Mode 14 becomes the current mode without touching tumble's gesture, so the text from before
    // the switch is kept for comparison.
    const QString tumble = table->tumble->internalShortcutTxt();
    view->setViewMode(ViewCtrl::ViewMode(14));
    EXPECT_EQ(int(view->viewMode()), 14);
    EXPECT_EQ(table->tumble->internalShortcutTxt(), tumble);

    view->setDollyZoomInMode(ViewCtrl::DollyMode1);
    view->setViewMode(ViewCtrl::ViewMode(8));
    EXPECT_EQ(int(view->dollyZoomInMode()), 1);
    EXPECT_EQ(table->tumble->internalShortcutTxt(), "!#MD#CMB#!#");

    // Mode 0 gives back the user's own bindings from the registry.
    view->setViewMode(ViewCtrl::UserDefined);
    EXPECT_EQ(int(view->dollyZoomInMode()), 3);
    EXPECT_EQ(table->tumble->internalShortcutTxt(), "!#MD#LMB#!#");
    EXPECT_EQ(table->dolly2->internalShortcutTxt(), "!#MD#ALT#/RMB#!#");
    // The dolly mode for user bindings is read from this key at the moment of the switch. Setting
    // UserDefined again is therefore not redundant, even though it is already the current mode.
    NSettings(QStringLiteral("shortcutSettings")).setValue("DollyLastManualMoveMode", 2);
    view->setViewMode(ViewCtrl::UserDefined);
    EXPECT_EQ(int(view->dollyZoomInMode()), 2);
}

// Only mode 5 is stored; the later change to mode 1 stays in memory. Restoring thus has to bring
// back both the number 5 and its right drag for tumble.
TEST_F(MouseShortcuts, TheViewModeTravelsThroughTheSettings) {
    ViewCtrl::Settings* view = ViewCtrl::Settings::instance();
    view->setViewMode(ViewCtrl::ViewMode(5));
    view->storeViewCamSettings();
    view->setViewMode(ViewCtrl::ViewMode(1));
    EXPECT_EQ(table->tumble->internalShortcutTxt(), "!#MD#LMB#!#");
    // Restoring the registry restores the view mode as well, so one call covers both.
    registry->restoreSettings();
    EXPECT_EQ(int(view->viewMode()), 5);
    EXPECT_EQ(table->tumble->internalShortcutTxt(), "!#MD#RMB#!#");
    // With no stored value, restoring leaves the current mode 2 alone instead of falling back to a
    // default.
    NSettings(QStringLiteral("shortcutSettings")).removeKey("ViewCtrl");
    view->setViewMode(ViewCtrl::ViewMode(2));
    view->restoreViewCamSettings();
    EXPECT_EQ(int(view->viewMode()), 2);
}

// The constructor asks the registry first: the gesture passed in is a left drag, but the action
// ends up with the stored right drag.
TEST_F(MouseShortcuts, TheUsersGestureReplacesTheDefaultWhenAnActionRegisters) {
    ASSERT_TRUE(NShortcutHandlerTestAccess::changeShortcut("cam#ctrl.aTumble", "!#MD#RMB#!#", false));
    NMouseAction probe("cam#ctrl.aTumble", "Tumble", NMouseAction::DragCategory,
                       M(M::Drag, Qt::NoModifier, Qt::LeftButton));
    EXPECT_EQ(probe.internalShortcutTxt(), "!#MD#RMB#!#");
    // Scope overlap is about where actions apply, not about equal gestures: a right drag and pan's
    // middle drag still overlap.
    EXPECT_TRUE(probe.hasScopeOverLap(*table->pan));
    EXPECT_TRUE(registry->hasScopeConflictMouse("cam#ctrl.aTumble", "cam#ctrl.bPan"));
    // The override is held by the registry, not by the probe, so the left drag has to be put back
    // explicitly.
    ASSERT_TRUE(NShortcutHandlerTestAccess::changeShortcut("cam#ctrl.aTumble", "!#MD#LMB#!#", false));
}

}  // namespace
