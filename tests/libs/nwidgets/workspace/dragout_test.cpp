/*
 * Checks how pages of an NTextIconTabWidget are torn out into floating docks, moved along the tab
 * bar and given back. DragWindow builds the window and turns gestures into mouse events on the
 * bar: a pull downwards ends in an NDockWidgetFromTab, a release on the bar in a new tab order.
 * The state of the event filter follows the gesture, from 0 at rest through 1 after a press to 2
 * once a page is out. Pages carry their place in the "TabOrder" property, and a page that returns
 * is expected at its old place.
 */
#include <NSettings.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QTabBar>
#include <QTest>

#include "nstyleicon.h"
#include "ntaborder.h"
#include "ntabwidgetdragdrophelper.h"
#include "ntexticontabwidget.h"
#include "workspace_support.h"

namespace {

// A tab widget in dock mode with four pages in a dock of a shown main window; the pages carry
// their tab order.
struct DragWindow {
    // A page keeps its full name while its tab shows the name without trailing digits. That is why
    // "Materials2" turns up in pageNames() and "Materials" in the tab order names.
    explicit DragWindow(const QStringList& pages = {"Objects", "Materials2", "Sky", "Cameras"}) {
        main.resize(900, 600);
        main.move(50, 50);
        main.setCentralWidget(makePage(QStringLiteral("Centre")));
        dock = new QDockWidget(QStringLiteral("Library"), &main);
        dock->setObjectName(QStringLiteral("LibraryDock"));
        tabs = new NTextIconTabWidget;
        tabs->setObjectName(QStringLiteral("LibraryTabs"));
        for (const QString& name : pages)
            tabs->addTab(makePage(name), NStyleIcon(QStringLiteral(":ui/icons/materials")),
                         chopTrailingDigits(name));
        dock->setWidget(tabs);
        main.addDockWidget(Qt::LeftDockWidgetArea, dock);
        main.resizeDocks({dock}, {420}, Qt::Horizontal);
        tabs->setDockMode(true);
    }
    QTabBar* bar() const { return tabs->tabBar(); }
    QPoint tabCentre(int i) const { return bar()->tabRect(i).center(); }
    NDragOutEventFilter* filter() const { return tabs->findChild<NDragOutEventFilter*>(); }
    // A dock waiting for its deferred deletion is still found here, so a test that restores pages
    // has to send those events before it expects an empty list.
    QList<NDockWidgetFromTab*> torn() const { return main.findChildren<NDockWidgetFromTab*>(); }

    // Presses on tab `index` and moves straight down in steps to `dy` below the press.
    void pressAndPullDown(int index, const QList<int>& offsets) {
        // The offsets are y positions in the bar's coordinates: with h as its height, h + 40 is 40
        // pixels below the bar, and negative values lie above it. The button stays down until
        // release().
        const QPoint start = tabCentre(index);
        QTest::mousePress(bar(), Qt::LeftButton, Qt::NoModifier, start);
        for (int dy : offsets) QTest::mouseMove(bar(), QPoint(start.x(), dy));
    }
    void release(QPoint at) { QTest::mouseRelease(bar(), Qt::LeftButton, Qt::NoModifier, at); }

    // Drags tab `from` sideways and releases it at `at` (tab-bar coordinates).
    void dragTabTo(int from, QPoint at) {
        const QPoint start = tabCentre(from);
        QTest::mousePress(bar(), Qt::LeftButton, Qt::NoModifier, start);
        const int steps = 6;
        // Multiplying before dividing makes the last of the six steps land exactly on the target.
        for (int i = 1; i <= steps; ++i) QTest::mouseMove(bar(), start + (at - start) * i / steps);
        release(at);
    }

    QMainWindow main;
    QDockWidget* dock = nullptr;
    NTextIconTabWidget* tabs = nullptr;
};

// A page without the property counts as 0, the same as the first place.
QList<int> orders(QTabWidget* tabs) {
    QList<int> list;
    for (int i = 0; i < tabs->count(); ++i) list << tabs->widget(i)->property("TabOrder").toInt();
    return list;
}

}  // namespace

TEST(DragOut, ASinglePageNeverDragsOrReorders) {
    DragWindow w({"Only"});
    ASSERT_TRUE(showAndWait(&w.main));
    const int h = w.bar()->height();
    // Goes three times as far as is needed to tear a page out of a fuller bar.
    w.pressAndPullDown(0, {h, h + 60, h + 120});
    EXPECT_EQ(w.filter()->state(), 0);
    w.release(QPoint(w.tabCentre(0).x(), h + 120));
    EXPECT_TRUE(w.torn().isEmpty());
    EXPECT_EQ(w.tabs->count(), 1);
    // No drag cursor may be left behind for the application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(DragOut, APageTearsOutFortyPixelsBelowTheBarAndNeverAbove) {
    // The number in a dock's name comes from this stored counter. Without the reset it would
    // continue from whatever an earlier test left.
    NSettings(QStringLiteral("Materials2DockWdg")).removeKey(QStringLiteral("windowSeq"));
    DragWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    const int h = w.bar()->height();
    // The distances used below are meant for Qt's drag threshold of 10 pixels.
    ASSERT_EQ(QApplication::startDragDistance(), 10);

    // Upwards, far above the bar: nothing.
    w.pressAndPullDown(1, {-12, -60, -140});
    w.release(QPoint(w.tabCentre(1).x(), -140));
    EXPECT_TRUE(w.torn().isEmpty());

    // One pixel short of the limit: the drag is armed, but there is no dock yet.
    w.pressAndPullDown(1, {h + 10, h + 39});
    EXPECT_TRUE(w.torn().isEmpty());
    EXPECT_EQ(w.filter()->state(), 1);
    // An empty list just presses. The single move that follows is enough to tear the page out.
    w.pressAndPullDown(1, {});
    QTest::mouseMove(w.bar(), QPoint(w.tabCentre(1).x(), h + 40));
    ASSERT_EQ(w.torn().size(), 1);
    NDockWidgetFromTab* dock = w.torn().first();
    EXPECT_EQ(w.filter()->state(), 2);
    // The page's trailing digit is dropped and the counter appended: "Materials2" gives
    // "NDWMaterials1". The settings group, in contrast, keeps the full name.
    EXPECT_EQ(dock->objectName(), QStringLiteral("NDWMaterials1"));
    EXPECT_EQ(NSettings(QStringLiteral("Materials2DockWdg")).value(QStringLiteral("windowSeq")).toUInt(), 1u);
    EXPECT_TRUE(dock->isFloating());
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Materials"));

    // The dock follows the mouse: the cursor stays on its title bar.
    for (int dx : {30, 80, 140}) {
        const QPoint at(w.tabCentre(1).x() + dx, h + 60);
        QTest::mouseMove(w.bar(), at);
        const QPoint global = w.bar()->mapToGlobal(at);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // The title bar is compared in screen coordinates, because the mouse events still go
            // to the tab bar, which is in another window.
            return dock->titleBarWidget()->rect().contains(dock->titleBarWidget()->mapFromGlobal(global));
        })) << dx;
    }
    w.release(QPoint(w.tabCentre(1).x() + 140, h + 60));
    EXPECT_EQ(w.filter()->state(), 0);
    EXPECT_TRUE(dock->isFloating());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(pageNames(w.tabs), QStringList({"Objects", "Sky", "Cameras"}));
    for (int i = 1; i < 3; ++i) EXPECT_EQ(w.bar()->tabRect(i).width(), w.bar()->tabRect(0).width());
    // The torn-out page keeps its second place in the order although it has no tab at the moment.
    EXPECT_EQ(collectTabOrderNames(w.tabs), QStringList({"Objects", "Materials", "Sky", "Cameras"}));

    // Closed, the dock gives its page back in its place; torn out again, it gets the next number.
    QPointer<NDockWidgetFromTab> guard(dock);
    // The dock is deleted after closing, so its plain pointer must not be used from here on; guard
    // tells when it is gone.
    dock->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));
    EXPECT_EQ(pageNames(w.tabs), QStringList({"Objects", "Materials2", "Sky", "Cameras"}));
    QDockWidget* again = w.tabs->changeTab2Window(1);
    ASSERT_NE(again, nullptr);
    // The counter lives in the settings and not in the dock, so a number is not handed out again.
    EXPECT_EQ(again->objectName(), QStringLiteral("NDWMaterials2"));
    delete again;
}

TEST(DragOut, ReleasingOnTheBarMovesTheTab) {
    DragWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    QTabBar* bar = w.bar();
    // On the right half of "Sky": after it.
    w.dragTabTo(0, bar->tabRect(2).center() + QPoint(5, 0));
    EXPECT_EQ(pageNames(w.tabs), QStringList({"Materials2", "Sky", "Objects", "Cameras"}));
    // After a move the pages are numbered afresh from 0 without gaps.
    EXPECT_EQ(orders(w.tabs), QList<int>({0, 1, 2, 3}));
    // On the left half of "Materials": before it, the first place.
    w.dragTabTo(3, bar->tabRect(0).center() - QPoint(5, 0));
    EXPECT_EQ(pageNames(w.tabs), QStringList({"Cameras", "Materials2", "Sky", "Objects"}));
    EXPECT_EQ(orders(w.tabs), QList<int>({0, 1, 2, 3}));
    // "Cameras" stands first now, but this property still holds its original place 3.
    EXPECT_EQ(w.tabs->widget(0)->property("OrgTabOrder").toInt(), 3);
    // At the right end of the bar: the end.
    w.dragTabTo(1, QPoint(bar->width() - 1, bar->height() / 2));
    EXPECT_EQ(pageNames(w.tabs), QStringList({"Cameras", "Sky", "Objects", "Materials2"}));
    EXPECT_EQ(orders(w.tabs), QList<int>({0, 1, 2, 3}));
    EXPECT_TRUE(w.tabs->hasReorderedDialogs());
    EXPECT_TRUE(w.torn().isEmpty());
    // Released where it was pressed: nothing moves.
    w.dragTabTo(2, w.tabCentre(2));
    EXPECT_EQ(pageNames(w.tabs), QStringList({"Cameras", "Sky", "Objects", "Materials2"}));
}

TEST(DragOut, RestoringAllPagesKeepsTheCurrentOne) {
    DragWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    ASSERT_NE(w.tabs->changeTab2Window(0), nullptr);
    ASSERT_NE(w.tabs->changeTab2Window(1), nullptr);  // "Sky"
    w.dragTabTo(1, w.tabCentre(0) - QPoint(5, 0));    // "Cameras" before "Materials"
    w.tabs->setCurrentIndex(1);
    // The page is remembered, not its index, because restoring inserts tabs around it.
    QWidget* current = w.tabs->currentWidget();
    // Torn-out pages count as well: two tabs and two docks make four.
    EXPECT_EQ(w.tabs->actualCount(), 4);
    w.tabs->restoreDocked2Tabs();
    // Restoring also undoes the move of "Cameras" and brings back the original order.
    EXPECT_EQ(pageNames(w.tabs), QStringList({"Objects", "Materials2", "Sky", "Cameras"}));
    EXPECT_EQ(w.tabs->currentWidget(), current);
    EXPECT_FALSE(w.tabs->hasReorderedDialogs());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.torn().isEmpty());
}

TEST(DragOut, DockedBesideItsTabWidgetThePageGoesBack) {
    DragWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    auto* dock = qobject_cast<NDockWidgetFromTab*>(w.tabs->changeTab2Window(2));
    ASSERT_NE(dock, nullptr);
    dock->setGeometry(600, 300, 300, 200);
    dock->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dock));
    // The user moved it last: the pointer stands on its title bar while it moves.
    QCursor::setPos(dock->titleBarWidget()->mapToGlobal(dock->titleBarWidget()->rect().center()));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QApplication::widgetAt(QCursor::pos()) == dock->titleBarWidget(); }));
    // A small move is enough for the dock to be recorded as the last one moved.
    dock->move(dock->pos() + QPoint(4, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return NDockWidget::lastMovedDockWidget() == dock; }));
    QPointer<NDockWidgetFromTab> guard(dock);
    // As a drop onto the dock of its tab widget does: tabified beside it, no longer floating.
    w.main.tabifyDockWidget(w.dock, dock);
    dock->setFloating(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));
    EXPECT_EQ(pageNames(w.tabs), QStringList({"Objects", "Materials2", "Sky", "Cameras"}));
    EXPECT_EQ(w.tabs->currentIndex(), 2);
    // This pointer is static and would otherwise carry over into the next test.
    NDockWidget::clearLastMoveWidget();
}

TEST(DragOut, DestroyingTheTabWidgetsDockTakesTheTornOutPageAlong) {
    DragWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    auto* dock = qobject_cast<NDockWidgetFromTab*>(w.tabs->changeTab2Window(0));
    ASSERT_NE(dock, nullptr);
    QPointer<QWidget> page = dock->contentsWidget();
    QPointer<NDockWidgetFromTab> guard(dock);
    // The main window stays alive, so the torn-out dock and its page have to go because their tab
    // widget does.
    delete w.dock;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(page.isNull());
}

TEST(DragOut, TearingOutForgetsTheHostsValueOnlyInTheTabWidgetsGroup) {
    NSettings top;
    // The same key exists at the top level and in the tab widget's group, so removing the wrong
    // one would show.
    top.setValue(QStringLiteral("Sky"), 1);
    NSettings(QStringLiteral("LibraryTabs")).setValue(QStringLiteral("Sky"), 2);
    {
        DragWindow w;
        delete w.tabs->changeTab2Window(2);
        EXPECT_FALSE(NSettings(QStringLiteral("LibraryTabs")).hasKey(QStringLiteral("Sky")));
        // Without an object name the tab widget has no group of its own, and the top-level value
        // must still not be touched.
        w.tabs->setObjectName(QString());
        delete w.tabs->changeTab2Window(2);
    }
    EXPECT_TRUE(top.hasKey(QStringLiteral("Sky")));
    // Settings outlive the test, so the value is taken out by hand.
    top.removeKey(QStringLiteral("Sky"));
}
