#include <NSettings.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "../test_support.h"
#include "naction.h"
#include "nactionstate.h"
#include "nhotkeys.h"
#include "niconviewsizing.h"
#include "shortcut_test_support.h"

namespace {

using HotKeys = ShortcutTest;

TEST_F(HotKeys, MaterialIdsAreTheNamesUtf8InHex) {
    EXPECT_EQ(NHotKeyMaterials::materialShortcutId("abc"), "matXcopy.616263");
    EXPECT_EQ(NHotKeyMaterials::materialShortcutId(QString::fromUtf8("Größe")), "matXcopy.4772c3b6c39f65");
    EXPECT_EQ(NHotKeyMaterials::materialName("matXcopy.616263"), "abc");
    EXPECT_EQ(NHotKeyMaterials::materialName("matXcopy.4772c3b6c39f65"), QString::fromUtf8("Größe"));
}

TEST_F(HotKeys, TheSwitchTurnsOffExactlyWhatItMayAndTurnsItBackOn) {
    QMainWindow main;
    registry->setSystemInitialized(&main);
    auto* bar = main.addToolBar("Tools");
    QAction* barKeyed = bar->addAction("Keyed");
    barKeyed->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    QAction* barPlain = bar->addAction("Plain");
    auto* kept = new QShortcut(QKeySequence(Qt::Key_F5), &main);
    auto* plain = new QShortcut(QKeySequence(Qt::Key_F6), &main);
    auto* keptId = new NShortcut("gen.keep", "Keep", QKeySequence(Qt::Key_F7), &main);
    auto* other = new NShortcut("gen.other", "Other", QKeySequence(Qt::Key_F8), &main);
    auto* state = new NActionState(false, &main);
    QAction* stateAction = state->createAction();
    auto* goneState = new NActionState(false, &main);
    QAction* orphan = goneState->createAction();
    orphan->setParent(&main);
    delete goneState;
    auto* direct = new QAction("Direct", &main);
    auto* off = new QAction("Already off", &main);
    off->setEnabled(false);

    MessageCapture capture;
    auto hotKeys = std::make_unique<HotKeysDisableEnable>();
    hotKeys->disableHotKeys({"gen.keep"}, {QKeySequence(Qt::Key_F5)});
    EXPECT_EQ(capture.count(QtWarningMsg), 1);
    EXPECT_TRUE(capture.contains("Unexpected non-empty hotkey when disabling hotkeys"));
    EXPECT_TRUE(barKeyed->isEnabled());
    EXPECT_TRUE(barPlain->isEnabled());
    EXPECT_TRUE(kept->isEnabled());
    EXPECT_TRUE(keptId->isEnabled());
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_FALSE(other->isEnabled());
    EXPECT_FALSE(state->enabled());
    EXPECT_FALSE(stateAction->isEnabled());
    EXPECT_FALSE(orphan->isEnabled());
    EXPECT_FALSE(direct->isEnabled());
    const qsizetype actions = hotKeys->disabledActions().size();
    const qsizetype shortcuts = hotKeys->disabledShortcuts().size();
    EXPECT_EQ(actions, 3);
    EXPECT_EQ(shortcuts, 2);

    hotKeys->disableHotKeys({"gen.keep"}, {QKeySequence(Qt::Key_F5)});
    EXPECT_EQ(hotKeys->disabledActions().size(), actions);
    EXPECT_EQ(hotKeys->disabledShortcuts().size(), shortcuts);

    delete plain;  // gone while switched off
    hotKeys.reset();
    EXPECT_TRUE(other->isEnabled());
    EXPECT_TRUE(state->enabled());
    EXPECT_TRUE(stateAction->isEnabled());
    EXPECT_TRUE(orphan->isEnabled());
    EXPECT_TRUE(direct->isEnabled());
    EXPECT_FALSE(off->isEnabled());
}

TEST_F(HotKeys, WithoutAnInitializedWidgetEveryWindowIsSearched) {
    QWidget window;
    auto* action = new QAction("A", &window);
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F9), &window);
    HotKeysDisableEnable hotKeys;
    hotKeys.disableAllHotKeys();
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(shortcut->isEnabled());
    hotKeys.disableAllHotKeys();
    EXPECT_EQ(hotKeys.disabledActions().size(), 1);
    EXPECT_EQ(hotKeys.disabledShortcuts().size(), 1);
    hotKeys.reEnableHotKeys();
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(shortcut->isEnabled());
    // Switched on again, the same objects are recorded a second time.
    hotKeys.disableAllHotKeys();
    EXPECT_EQ(hotKeys.disabledActions().size(), 2);
}

TEST_F(HotKeys, RenamingOntoAnExistingHotKeyDropsTheOldEntry) {
    QWidget window;
    const QString oldId = NHotKeyMaterials::materialShortcutId("old");
    const QString newId = NHotKeyMaterials::materialShortcutId("new");
    NShortcut hotKey(oldId, QString(), QKeySequence(Qt::ALT | Qt::Key_1), &window);
    registry->registerKeyShortcut(newId, "new", QKeySequence(Qt::ALT | Qt::Key_2));
    registry->storeSettings();
    NSettings settings(QStringLiteral("shortcutSettings"));
    ASSERT_TRUE(settings.hasKey(NShortcutHandler::settingsKey(oldId)));
    EXPECT_EQ(NHotKeyMaterials::materialHotKeyIds(), QStringList({newId, oldId}));

    NHotKeyMaterials::renameMatHotKey("old", "new");
    EXPECT_FALSE(registry->hasEntry(oldId));
    EXPECT_FALSE(settings.hasKey(NShortcutHandler::settingsKey(oldId)));
    EXPECT_EQ(hotKey.id(), newId);
    EXPECT_EQ(hotKey.text(), "new");
    EXPECT_EQ(hotKey.key(), QKeySequence(Qt::ALT | Qt::Key_1));
    EXPECT_EQ(registry->findShortcut(newId), &hotKey);
}

TEST_F(HotKeys, RenamingToAFreeNameMovesTheEntry) {
    QWidget window;
    const QString oldId = NHotKeyMaterials::materialShortcutId("wood");
    const QString newId = NHotKeyMaterials::materialShortcutId("oak");
    NShortcut hotKey(oldId, QString(), QKeySequence(Qt::ALT | Qt::Key_3), &window);
    NHotKeyMaterials::renameMatHotKey("wood", "oak");
    EXPECT_FALSE(registry->hasEntry(oldId));
    EXPECT_EQ(registry->shortcutName(newId), "oak");
    EXPECT_EQ(registry->getShortcutInfo(newId), "Alt+3");

    auto* doomed =
        new NShortcut(NHotKeyMaterials::materialShortcutId("x"), QString(), QKeySequence(), &window);
    QPointer<NShortcut> watch = doomed;
    NHotKeyMaterials::removeMatHotKey(doomed->id());
    EXPECT_TRUE(watch.isNull());
}

TEST_F(HotKeys, TheDeleteFilterTakesDeleteAheadOfShortcuts) {
    QLineEdit edit;
    NDeleteEventFilter filter(&edit);
    QSignalSpy deleted(&filter, &NDeleteEventFilter::deletePressed);
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::NoModifier);
    override.ignore();
    EXPECT_TRUE(QApplication::sendEvent(&edit, &override));
    EXPECT_TRUE(override.isAccepted());
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(deleted.count(), 2);
    QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(filter.eventFilter(&edit, &other));
}

TEST_F(HotKeys, KeyStateComesFromTheApplicationFilter) {
    QLineEdit edit;
    QTest::keyPress(&edit, Qt::Key_G);
    EXPECT_TRUE(KeyStateInformation::isKeyDown(Qt::Key_G));
    EXPECT_EQ(KeyStateInformation::lastKeyPress()->key(), Qt::Key_G);
    QTest::keyRelease(&edit, Qt::Key_G);
    EXPECT_FALSE(KeyStateInformation::isKeyDown(Qt::Key_G));
    EXPECT_EQ(KeyStateInformation::lastKeyRelease()->key(), Qt::Key_G);
    EXPECT_FALSE(KeyStateInformation::isTrackPadTouched());
}

// Asks for items 100 pixels wide with icons 80 wide.
class FixedDelegate : public IconModeSizeDelegate {
public:
    using IconModeSizeDelegate::IconModeSizeDelegate;
    QSize itemSizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(100, 90);
    }
};

// An icon-mode list whose rows may use 398 pixels.
class IconViewSizing : public ::testing::Test {
protected:
    void SetUp() override {
        view.setViewMode(QListView::IconMode);
        delegate = new FixedDelegate(&view);
        view.setItemDelegate(delegate);
        view.setModel(&model);
        view.resize(500, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const int bar =
            view.verticalScrollBar()->isVisible() ? 0 : view.verticalScrollBar()->sizeHint().width();
        const int frame =
            view.style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, &view)
                ? 2 * view.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &view)
                : 0;
        const int viewport = 398 + 2 + bar + frame;
        view.resize(view.width() + viewport - view.viewport()->width(), 300);
        (void)QTest::qWaitFor([&] { return view.viewport()->width() == viewport; });
        ASSERT_EQ(view.viewport()->width(), viewport);
        option.decorationSize = QSize(80, 80);
    }
    QStandardItemModel model;
    QListView view;
    FixedDelegate* delegate = nullptr;
    QStyleOptionViewItem option;
};

TEST_F(IconViewSizing, ItemsStretchToFillTheRow) {
    QSignalSpy delta(delegate, &IconModeSizeDelegate::iconDeltaChanged);
    EXPECT_EQ(delegate->sizeHint(option, QModelIndex()).width(), 132);
    EXPECT_EQ(delegate->sizeWidthMinusIconWidth(), 0);
    EXPECT_EQ(delegate->sizeHint(option, QModelIndex()).width(), 132);
    EXPECT_EQ(delegate->sizeWidthMinusIconWidth(), 20);
    EXPECT_EQ(delta.count(), 1);

    view.setViewMode(QListView::ListMode);
    EXPECT_EQ(delegate->sizeHint(option, QModelIndex()).width(), 100);
}

TEST_F(IconViewSizing, TheSliderKeepsRoomForTwoIcons) {
    QSlider slider;
    slider.setRange(10, 400);
    EnsureTwoIconsOnSliderMax ensure(&slider, &view);
    ensure.updateSliderMax();
    EXPECT_EQ(slider.maximum(), 400);  // no item measured yet
    delegate->sizeHint(option, QModelIndex());
    delegate->sizeHint(option, QModelIndex());
    ensure.updateSliderMax();
    EXPECT_EQ(slider.maximum(), 179);

    QSlider low;
    low.setRange(10, 150);
    EnsureTwoIconsOnSliderMax capped(&low, &view);
    capped.updateSliderMax();
    EXPECT_EQ(low.maximum(), 150);

    view.setViewMode(QListView::ListMode);
    slider.setMaximum(300);
    ensure.updateSliderMax();
    EXPECT_EQ(slider.maximum(), 300);
    EXPECT_EQ(ScrollbarHelper::overlapScrollbarBugPixels(&view, Qt::Vertical), 0);
    EXPECT_EQ(ScrollbarHelper::overlapScrollbarBugSize(&view), QSize(0, 0));
}

}  // namespace
