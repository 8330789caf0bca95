/*
 * Checks that a floating dock remembers a size for each screen and takes it up again when it is
 * dragged there. It needs a platform set up with two screens, where x = 300 lies on the first and
 * x = 2000 on the second. The fixture floats a dock on the first screen and replays title bar
 * drags in small steps. A press on the title bar or a move during a held press records a size,
 * arriving on a screen applies the one recorded there, an edge resize clears them all, and the
 * static restore flag of WorkSpaceHandler suspends recording.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

#include "ndockwidget.h"
#include "nwindowplacement.h"
#include "workspacehandler.h"

namespace {

// A floating dock of a main window on the first of the two configured screens.
struct ScreensWindow {
    ScreensWindow() {
        main.resize(800, 600);
        main.move(100, 100);
        main.setCentralWidget(new QLabel(QStringLiteral("centre")));
        dock = new NDockWidget(QStringLiteral("Roaming"), QStringLiteral("RoamingDock"), false, &main);
        dock->setContentsWidget(new QLabel(QStringLiteral("contents")));
        main.addDockWidget(Qt::LeftDockWidgetArea, dock);
        dock->show();
        main.show();
        // The dock is floated before its geometry is set, since the main window's layout decides
        // the geometry of a docked widget. The events are then run so that a test starts from a
        // settled state.
        dock->setFloating(true);
        dock->setGeometry(300, 300, 500, 400);
        QCoreApplication::processEvents();
    }
    QScreen* first() const { return QGuiApplication::screens().at(0); }
    // at() needs the index to exist, so this may be called only when two screens are configured.
    QScreen* second() const { return QGuiApplication::screens().at(1); }
    QWidget* title() const { return dock->nTitleWidget(); }
    QPoint titleSpot() const { return title()->mapToGlobal(QPoint(30, title()->height() / 2)); }

    // Drags the dock by its title bar so that the grabbed spot travels to `global`.
    void dragTitleTo(const QPoint& global) {
        const QPoint start = titleSpot();
        QTest::mousePress(title(), Qt::LeftButton, Qt::NoModifier, title()->mapFromGlobal(start));
        const int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            // Multiplied before divided, so the tenth step lands exactly on `global`.
            const QPoint at = start + (global - start) * i / steps;
            // The receiver is looked up again for every step, because the grabber can change
            // during the drag, and the position is mapped again because the dock moves under the
            // pointer.
            QWidget* receiver = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : title();
            QTest::mouseMove(receiver, receiver->mapFromGlobal(at));
        }
        QWidget* receiver = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : title();
        QTest::mouseRelease(receiver, Qt::LeftButton, Qt::NoModifier, receiver->mapFromGlobal(global));
    }
    QMainWindow main;
    // Owned by `main`, which deletes it.
    NDockWidget* dock = nullptr;
};

}  // namespace

TEST(DockScreens, ADockTakesTheSizeItHadOnTheScreenItArrivesOn) {
    ScreensWindow w;
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    // On the second screen the user once held it at 300 x 200.
    w.dock->setGeometry(2100, 200, 300, 200);
    ASSERT_EQ(widgetScreen(w.dock), w.second());
    // A click without movement is enough to record the present size for the present screen.
    QTest::mousePress(w.title(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
    QTest::mouseRelease(w.title(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
    EXPECT_EQ(w.dock->recordedSize(w.second()), QSize(300, 200));
    // Back on the first screen at another size, then dragged over by its title bar.
    w.dock->setGeometry(300, 300, 500, 400);
    ASSERT_EQ(widgetScreen(w.dock), w.first());
    // The press records 500 x 400 for the first screen; on arrival at x = 2300 the dock takes the
    // 300 x 200 recorded for the second.
    w.dragTitleTo(QPoint(2300, 300));
    EXPECT_EQ(widgetScreen(w.dock), w.second());
    EXPECT_EQ(w.dock->recordedSize(w.first()), QSize(500, 400));
    EXPECT_EQ(w.dock->size(), QSize(300, 200));
    EXPECT_TRUE(w.dock->isFloating());

    // An edge resize forgets every recorded size.
    QTest::mousePress(w.dock, Qt::LeftButton, Qt::NoModifier,
                      QPoint(w.dock->width() - 2, w.dock->height() / 2));
    // A press 2 pixels inside the right edge starts a resize, and the sizes of both screens are
    // gone at once, before any movement.
    EXPECT_EQ(w.dock->resizeState(), 2);
    EXPECT_EQ(w.dock->recordedSizeCount(), 0);
    QTest::mouseRelease(w.dock, Qt::LeftButton, Qt::NoModifier,
                        QPoint(w.dock->width() - 2, w.dock->height() / 2));
}

TEST(DockScreens, NothingIsRecordedWhileAWorkspaceRestoreRuns) {
    ScreensWindow w;
    QWidget* holder = w.dock->widget();
    const QPoint inside = holder->rect().center();
    QTest::mousePress(holder, Qt::LeftButton, Qt::NoModifier, inside);  // no edge, no title bar
    ASSERT_EQ(w.dock->recordedSizeCount(), 0);
    // The flag is static and shared by all docks, so it is set back right after the one move it
    // should cover.
    WorkSpaceHandler::inWorkspaceRestore = true;
    w.dock->move(2000, 100);
    WorkSpaceHandler::inWorkspaceRestore = false;
    EXPECT_EQ(w.dock->recordedSizeCount(), 0);
    // Ten pixels further, because a move to the same place would send no move event and nothing
    // could be recorded.
    w.dock->move(2010, 100);
    EXPECT_EQ(w.dock->recordedSize(w.second()), w.dock->size());
    QTest::mouseRelease(holder, Qt::LeftButton, Qt::NoModifier, inside);
}
