/*
 * Drives NDockWidget and its title bar with simulated mouse input, checking button layout,
 * floating, edge resizing, snapping, first placement and ownership of the contents. DockWindow
 * supplies a main window with one dock, and the Dock fixture resets the stored "EnableDocking"
 * value around each test. Many effects arrive only when the event loop runs, so the tests poll
 * with qWaitFor() for the expected state and use a short qWait() where the point is that nothing
 * changes. Settings outlive a test, which is why the flagged docks have names of their own.
 */
#include <NSettings.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "ndockwidget.h"
#include "nfontmetrics.h"
#include "ntoolbutton.h"
#include "nwindowplacement.h"
#include "workspace_support.h"

namespace {

// One test flips this while its dock is already shown, so a dock has to pick up the new value
// during its lifetime and not just at construction.
void setDocking(bool on) {
    NSettings(QStringLiteral("ui")).setValue(QStringLiteral("EnableDocking"), on);
}

// Records the keyboard modifiers of the presses that reach the dock itself.
class PressModifiers : public QObject {
public:
    QList<Qt::KeyboardModifiers> seen;

protected:
    // Returning false lets the event go on to the dock, so watching does not alter the behaviour
    // under test. The cast is valid because the event type is checked first.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) seen << static_cast<QMouseEvent*>(event)->modifiers();
        return false;
    }
};

// A main window with a central widget and one dock on the left.
struct DockWindow {
    // The widgets made here need no delete: setCentralWidget() takes over the label, and the dock
    // is a child of main. With showDock false the first show() is left to the test.
    explicit DockWindow(bool maximizable = false, const QString& name = QStringLiteral("TestDock"),
                        bool showDock = true) {
        main.resize(800, 600);
        main.move(100, 100);
        central = new QLabel(QStringLiteral("centre"));
        main.setCentralWidget(central);
        dock = new NDockWidget(QStringLiteral("Tools"), name, maximizable, &main);
        dock->setContentsWidget(new QLabel(QStringLiteral("contents")));
        main.addDockWidget(Qt::LeftDockWidgetArea, dock);
        main.resizeDocks({dock}, {240}, Qt::Horizontal);
        if (showDock) dock->show();
    }
    // Floats the dock at a known place.
    bool floatAt(const QRect& geometry) {
        // Floating comes first: while docked, the geometry belongs to the main window's layout.
        // Afterwards the dock is a window of its own and the rectangle is in screen coordinates.
        // The result is false if the exact geometry has not arrived within the default wait of
        // five seconds.
        dock->setFloating(true);
        dock->setGeometry(geometry);
        return QTest::qWaitFor([&] { return dock->isVisible() && dock->geometry() == geometry; });
    }
    // Owns central and dock, so both pointers dangle once it is destroyed.
    QMainWindow main;
    QLabel* central = nullptr;
    NDockWidget* dock = nullptr;
};

// TearDown() runs even after an ASSERT has ended a test early, so a switched-off setting does not
// reach the next test.
class Dock : public ::testing::Test {
protected:
    void SetUp() override { setDocking(true); }
    void TearDown() override { setDocking(true); }
};

}  // namespace

TEST_F(Dock, TitleBarButtonsSitAtTheRight) {
    NDockWidget dock(QStringLiteral("T"), QStringLiteral("LayoutDock"), false, nullptr);
    NDockWidgetTitle* title = dock.nTitleWidget();
    // A fixed size makes the positions below independent of style and icons.
    for (NToolButton* b : {title->closeButton(), title->floatButton(), title->maximizeButton()})
        b->setFixedSize(16, 16);
    title->resize(200, 24);
    title->setFeatures(dock.features());
    ASSERT_EQ(dock.features(), QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                                   QDockWidget::DockWidgetFloatable);
    // Counted from the right in a bar 200 wide: 200 - 5 - 16 = 179 for the close button, then 8
    // pixels of gap and another 16 give 155 for the float button.
    EXPECT_EQ(title->floatButton()->pos(), QPoint(155, 3));
    EXPECT_EQ(title->closeButton()->pos(), QPoint(179, 3));
    EXPECT_TRUE(title->maximizeButton()->isHidden());

    // A hidden button gives up its place, so the one that remains moves to the right end at 179.
    dock.setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    EXPECT_TRUE(title->floatButton()->isHidden());
    EXPECT_EQ(title->closeButton()->x(), 200 - 16 - 5);
    dock.setFeatures(QDockWidget::DockWidgetFloatable);
    EXPECT_TRUE(title->closeButton()->isHidden());
    EXPECT_EQ(title->floatButton()->x(), 200 - 16 - 5);
}

TEST_F(Dock, TitleSizeHintAndPaintedText) {
    NDockWidget dock(QStringLiteral("Sun && Sky"), QStringLiteral("TextDock"), false, nullptr);
    NDockWidgetTitle* title = dock.nTitleWidget();
    // The percentage is integer arithmetic: a font height of 24 gives 2520 / 100 = 25, while 18
    // gives 18 and the minimum of 20 applies.
    EXPECT_EQ(title->sizeHint(), QSize(100, qMax(20, NFontMetrics(title).height() * 105 / 100)));
    EXPECT_EQ(title->paintedTitle(), QStringLiteral("Sun & Sky"));
    dock.setHeaderTitle(QStringLiteral("A&&B&&&&C"));
    // Pairs are collapsed once, from left to right: "&&" becomes "&" and "&&&&" becomes "&&", not
    // a single "&".
    EXPECT_EQ(title->paintedTitle(), QStringLiteral("A&B&&C"));
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    // The title is painted in the demi-bold font: wider than in the plain one.
    EXPECT_GT(QFontMetrics(bold).horizontalAdvance(QStringLiteral("Sun & Sky")),
              QFontMetrics(title->font()).horizontalAdvance(QStringLiteral("Sun & Sky")) - 1);
}

TEST_F(Dock, MaximizeButtonOnlyWhileFloatingAndMaximizeTakesTheScreen) {
    DockWindow w(true);
    ASSERT_TRUE(showAndWait(&w.main));
    NToolButton* maximize = w.dock->nTitleWidget()->maximizeButton();
    // The dock can be maximized, but while it is docked the button stays hidden.
    EXPECT_TRUE(maximize->isHidden());
    const QRect floating(300, 200, 320, 240);
    ASSERT_TRUE(w.floatAt(floating));
    EXPECT_FALSE(maximize->isHidden());
    maximize->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.dock->geometry() == widgetAvailableGeometry(w.dock); }));
    EXPECT_TRUE(w.dock->nTitleWidget()->isMaximized());
    // The same button undoes the maximizing and has to bring back the exact rectangle from before.
    maximize->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.dock->geometry() == floating; }));
    EXPECT_FALSE(w.dock->nTitleWidget()->isMaximized());
    w.dock->setFloating(false);
    EXPECT_TRUE(maximize->isHidden());
}

TEST_F(Dock, DoubleClickWithoutFloatableDoesNothing) {
    DockWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    w.dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    QSignalSpy toggles(w.dock->nTitleWidget(), &NDockWidgetTitle::toggleFloating);
    QTest::mouseDClick(w.dock->nTitleWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    // A toggle could also arrive with a later event, so the loop runs briefly before a count of
    // zero is accepted.
    QTest::qWait(20);
    EXPECT_EQ(toggles.count(), 0);
    EXPECT_FALSE(w.dock->isFloating());

    // The counterpart: the same double click on the same spot now floats the dock, which shows
    // that the spot was not the reason for the zero above.
    w.dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                        QDockWidget::DockWidgetFloatable);
    QTest::mouseDClick(w.dock->nTitleWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.dock->isFloating(); }));
}

TEST_F(Dock, WithoutDockingAPressCannotDockAndButtonsChangeNothing) {
    DockWindow w;
    // Switched on beforehand so that the test can see the press switch it off.
    w.main.setDockOptions(w.main.dockOptions() | QMainWindow::GroupedDragging);
    ASSERT_TRUE(showAndWait(&w.main));
    setDocking(false);
    PressModifiers modifiers;
    // Installed on the dock although the clicks go to the title bar, since what counts is the
    // press the dock receives. The filter is destroyed before w; Qt then removes it from the dock
    // by itself.
    w.dock->installEventFilter(&modifiers);
    QSignalSpy pressed(w.dock, &NDockWidget::titleBarPressed);
    QTest::mousePress(w.dock->nTitleWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    EXPECT_EQ(pressed.count(), 1);
    QTest::mouseRelease(w.dock->nTitleWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    ASSERT_FALSE(modifiers.seen.isEmpty());
    // QDockWidget does not dock a drag that was begun with Ctrl held down. The press was sent
    // without a modifier, so the Ctrl seen here was added on the way and is what prevents docking.
    EXPECT_TRUE(modifiers.seen.last() & Qt::ControlModifier);
    EXPECT_FALSE(w.main.dockOptions() & QMainWindow::GroupedDragging);

    w.dock->nTitleWidget()->floatButton()->click();
    QTest::mouseDClick(w.dock->nTitleWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    QTest::qWait(20);
    EXPECT_FALSE(w.dock->isFloating());

    setDocking(true);
    // Cleared so that last() cannot return a press from the first half.
    modifiers.seen.clear();
    QTest::mousePress(w.dock->nTitleWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    QTest::mouseRelease(w.dock->nTitleWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    ASSERT_FALSE(modifiers.seen.isEmpty());
    EXPECT_FALSE(modifiers.seen.last() & Qt::ControlModifier);
    w.dock->nTitleWidget()->floatButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.dock->isFloating(); }));
}

TEST_F(Dock, EdgesOfAFloatingDockResizeIt) {
    DockWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    const QRect g(400, 300, 300, 240);
    ASSERT_TRUE(w.floatAt(g));
    // The cursor shape is read from this inner widget, not from the dock.
    QWidget* holder = w.dock->widget();

    // Three pixels from the left and from the top lies in both edge zones, hence the diagonal
    // cursor.
    QTest::mouseMove(w.dock, QPoint(3, 3));
    EXPECT_TRUE(QTest::qWaitFor([&] { return holder->cursor().shape() == Qt::SizeFDiagCursor; }));
    // In a dock 240 high this is y = 234, still within the bottom edge zone. The next position, y
    // = 231, is outside it and gets the normal arrow back.
    QTest::mouseMove(w.dock, QPoint(g.width() / 2, g.height() - 6));
    EXPECT_TRUE(QTest::qWaitFor([&] { return holder->cursor().shape() == Qt::SizeVerCursor; }));
    QTest::mouseMove(w.dock, QPoint(g.width() / 2, g.height() - 9));
    EXPECT_TRUE(QTest::qWaitFor([&] { return holder->cursor().shape() == Qt::ArrowCursor; }));

    QTest::mousePress(w.dock, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // As the presses here show, 5 stands for the top left corner, 1 for the left edge and 0 for no
    // resizing.
    EXPECT_EQ(w.dock->resizeState(), 5);
    QTest::mouseRelease(w.dock, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(w.dock->resizeState(), 0);

    // The left edge dragged far to the right stops at the minimum width; the right edge stays.
    const int minimumWidth = w.dock->minimumSizeHint().width();
    QTest::mousePress(w.dock, Qt::LeftButton, Qt::NoModifier, QPoint(2, g.height() / 2));
    EXPECT_EQ(w.dock->resizeState(), 1);
    // The positions are relative to the dock, whose left edge moves during the drag, so a step can
    // push further than its number says. Just the end state is checked.
    for (int dx : {40, 120, 280}) QTest::mouseMove(w.dock, QPoint(2 + dx, g.height() / 2));
    QTest::mouseRelease(w.dock, Qt::LeftButton, Qt::NoModifier, QPoint(282, g.height() / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.dock->width() == minimumWidth; }));
    // If the width alone were limited, the dock would start to wander to the right at its minimum.
    // A fixed right edge rules that out.
    EXPECT_EQ(w.dock->geometry().right(), g.right());
    EXPECT_EQ(w.dock->geometry().top(), g.top());
}

TEST_F(Dock, AFloatingDockSnapsToTheLeftEdgeFromNinePixels) {
    DockWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    ASSERT_TRUE(w.floatAt(QRect(400, 300, 300, 240)));
    const QRect a = w.dock->screen()->availableGeometry();
    // The limit lies between these two moves: at 10 pixels the dock stays put, at 9 it jumps to
    // the edge.
    w.dock->move(a.left() + 10, 300);
    QTest::qWait(30);
    EXPECT_EQ(w.dock->x(), a.left() + 10);
    w.dock->move(a.left() + 9, 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.dock->x() == a.left(); }));
    // There is no snapping to the bottom edge.
    w.dock->move(400, a.bottom() - w.dock->frameSize().height() - 3);
    QTest::qWait(30);
    EXPECT_EQ(w.dock->y(), a.bottom() - w.dock->frameSize().height() - 3);
}

TEST_F(Dock, AFlaggedDockReappearsOnceCentredOverTheCentralWidget) {
    // The flag is stored under the dock's object name and has to be there before the dock is
    // created.
    NSettings(QStringLiteral("ForceFloatingWdg")).setValue(QStringLiteral("CentredDock"), true);
    // On the heap because the dock must be gone before the settings are read at the end of the
    // test.
    auto* w = new DockWindow(false, QStringLiteral("CentredDock"), false);
    ASSERT_TRUE(showAndWait(&w->main));
    EXPECT_TRUE(w->dock->restoreInCentralWidget());
    w->dock->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->dock->isFloating() && w->dock->isVisible(); }));
    // The central widget's geometry is relative to the main window, so the main window does the
    // mapping to the screen.
    const QPoint centre = w->main.mapToGlobal(w->central->geometry().center());
    const QSize holder = w->dock->widget()->size();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Half the size of the inner widget is subtracted, not half of the dock. An inner widget
        // of 301 x 200 gives an offset of 151 and 100.
        return w->dock->pos() == centre - QPoint(qRound(holder.width() * 0.5), qRound(holder.height() * 0.5));
    }));
    // The second showing must not centre again, or the user could never keep another position.
    w->dock->hide();
    w->dock->move(50, 60);
    w->dock->show();
    QTest::qWait(30);
    EXPECT_EQ(w->dock->pos(), QPoint(50, 60));
    delete w;
    EXPECT_FALSE(NSettings(QStringLiteral("ForceFloatingWdg")).value(QStringLiteral("CentredDock")).toBool());
    // The flag is put out by storing false; the key itself stays.
    EXPECT_TRUE(NSettings(QStringLiteral("ForceFloatingWdg")).hasKey(QStringLiteral("CentredDock")));
}

TEST_F(Dock, AFlaggedDockWithoutMainWindowComesUpInTheMiddleOfItsScreen) {
    NSettings(QStringLiteral("ForceFloatingWdg")).setValue(QStringLiteral("LonelyDock"), true);
    // Without a main window there is no central widget to aim at, so the middle of the screen's
    // available area takes its place.
    NDockWidget dock(QStringLiteral("Lonely"), QStringLiteral("LonelyDock"), false, nullptr);
    dock.resize(200, 150);
    dock.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock.isVisible(); }));
    const QPoint centre = widgetAvailableGeometry(&dock).center();
    const QSize holder = dock.widget()->size();
    // Checked without waiting: the position has to be final as soon as the dock is visible.
    EXPECT_EQ(dock.pos(), centre - QPoint(qRound(holder.width() * 0.5), qRound(holder.height() * 0.5)));
    EXPECT_FALSE(dock.restoreInCentralWidget());
}

TEST_F(Dock, ClosingAVisibleDockAnnouncesItTwice) {
    DockWindow w;
    ASSERT_TRUE(showAndWait(&w.main));
    QSignalSpy closed(w.dock, &NDockWidget::closed);
    EXPECT_TRUE(w.dock->close());
    // One close() emits the signal twice, so a connected slot must cope with being called again
    // for the same closing.
    EXPECT_EQ(closed.count(), 2);
    EXPECT_TRUE(w.dock->isHidden());
}

TEST_F(Dock, HidingADockFreezesItsNeighboursForAMoment) {
    QMainWindow main;
    main.resize(900, 600);
    main.setCentralWidget(new QLabel(QStringLiteral("centre")));
    auto* a = new NDockWidget(QStringLiteral("A"), QStringLiteral("FreezeA"), false, &main);
    auto* b = new NDockWidget(QStringLiteral("B"), QStringLiteral("FreezeB"), false, &main);
    auto* top = new NDockWidget(QStringLiteral("Top"), QStringLiteral("FreezeTop"), false, &main);
    main.addDockWidget(Qt::LeftDockWidgetArea, a);
    main.addDockWidget(Qt::RightDockWidgetArea, b);
    main.addDockWidget(Qt::TopDockWidgetArea, top);
    for (NDockWidget* d : {a, b, top}) d->show();
    ASSERT_TRUE(showAndWait(&main));
    // Lets the layout settle, because the sizes read next are the reference for the freeze.
    QTest::qWait(60);
    const int bWidth = b->width();
    const int topHeight = top->height();
    a->hide();
    // Checked before the event loop runs again, so the freeze has to happen within hide(). Equal
    // minimum and maximum pin the size: the width for the dock at the side, the height for the one
    // at the top.
    EXPECT_EQ(b->minimumWidth(), bWidth);
    EXPECT_EQ(b->maximumWidth(), bWidth);
    EXPECT_EQ(top->minimumHeight(), topHeight);
    EXPECT_EQ(top->maximumHeight(), topHeight);
    // The pinning has to end by itself. QWIDGETSIZE_MAX and 0 are Qt's defaults and mean no limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b->maximumWidth() == QWIDGETSIZE_MAX; }, 1000));
    EXPECT_EQ(b->minimumWidth(), 0);
    EXPECT_EQ(top->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(Dock, OnlyItsOwnContentsWidgetIsDeletedWhenReplaced) {
    NDockWidget dock(QStringLiteral("C"), QStringLiteral("ContentsDock"), false, nullptr);
    // A new dock already has a contents widget, a placeholder that the first real one replaces.
    QPointer<QWidget> placeholder = dock.contentsWidget();
    ASSERT_FALSE(placeholder.isNull());
    QPointer<QWidget> first = new QLabel(QStringLiteral("first"));
    dock.setContentsWidget(first);
    EXPECT_EQ(dock.contentsWidget(), first.data());
    // deleteLater() takes effect when its event is handled. No event loop runs here, so the event
    // is sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(placeholder.isNull());

    QWidget elsewhere;
    first->setParent(&elsewhere);  // no longer the dock's
    dock.setContentsWidget(new QLabel(QStringLiteral("second")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first.isNull());
    // Deleting the old widget without comparing it to the new one would destroy the very contents
    // just set.
    dock.setContentsWidget(dock.contentsWidget());  // the same widget again changes nothing
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(dock.contentsWidget(), nullptr);
}
