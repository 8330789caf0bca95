/*
 * Checks how windows are assigned to screens, centred, shrunk and pulled back into view. The
 * expected positions are worked out by hand for two screens side by side, so the tests depend on
 * the layout that the first of them verifies. Most place a window, call one helper and compare the
 * resulting geometry, and MessageCapture shows whether a helper reported something. The last test
 * needs a platform with no screen and skips itself elsewhere.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "nwindowplacement.h"
#include "test_support.h"

namespace {

QScreen* firstScreen() {
    // value() yields a null pointer when the index is out of range, so a missing screen shows up
    // as a failed comparison and not as an invalid access.
    return QGuiApplication::screens().value(0);
}
QScreen* secondScreen() {
    return QGuiApplication::screens().value(1);
}

}  // namespace

TEST(WindowPlacement, TwoScreensAreConfigured) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    // The available height of 1040 is used in the centring sums below, and x = 1920 is where the
    // second screen begins.
    EXPECT_EQ(firstScreen()->availableGeometry(), QRect(0, 0, 1920, 1040));
    EXPECT_EQ(secondScreen()->geometry(), QRect(1920, 0, 1280, 720));
    EXPECT_EQ(QGuiApplication::primaryScreen(), firstScreen());
}

TEST(WindowPlacement, WidgetScreenFollowsWidgetThenWindowCentre) {
    QWidget window;
    window.setGeometry(2000, 100, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(widgetScreen(&window), window.screen());
    EXPECT_EQ(widgetAvailableGeometry(&window), window.screen()->availableGeometry());
    EXPECT_EQ(widgetScreenGeometry(&window), window.screen()->geometry());
    EXPECT_TRUE(isKnownScreen(window.screen()));
    EXPECT_FALSE(isKnownScreen(nullptr));
    EXPECT_EQ(screenAtOrPrimary(QPoint(2100, 50)), secondScreen());
    // A point that lies on no screen falls back to the primary one.
    EXPECT_EQ(screenAtOrPrimary(QPoint(-500, -500)), firstScreen());
}

TEST(WindowPlacement, HiddenWindowIsOnTheScreenAtItsCentre) {
    QWidget window;
    window.setGeometry(2000, 100, 200, 100);
    // The window is never shown, so its geometry has to decide: its centre is near x = 2100,
    // beyond the 1920 border.
    EXPECT_EQ(widgetScreen(&window), secondScreen());
    EXPECT_EQ(widgetAvailableGeometry(&window), QRect(1920, 0, 1280, 720));
    QWidget child(&window);
    // A child's own coordinates start at 0, which would point to the first screen; the centre of
    // its window counts instead.
    EXPECT_EQ(widgetScreen(&child), secondScreen());
}

TEST(WindowPlacement, NeverResizedWindowKeepsItsSizeHint) {
    // Qt's placeholder size of a window that was never resized is no size to keep.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Updating Style")));
    // Taken before centring, since the call resizes the dialog.
    const QSize hint = dialog.sizeHint().expandedTo(dialog.minimumSize());
    centerWidgetOnScreen(&dialog, firstScreen());
    EXPECT_EQ(dialog.size(), hint);
    EXPECT_EQ(dialog.pos(), QPoint((1920 - hint.width()) / 2, (1040 - hint.height()) / 2));
}

TEST(WindowPlacement, ParentScreenCentringNeedsAParent) {
    QDialog dialog;
    dialog.setGeometry(5, 6, 100, 50);
    MessageCapture capture;
    centerWidgetOnParentScreen(&dialog);
    EXPECT_TRUE(capture.contains(QStringLiteral("No parent to center on for widget:")));
    // Without a parent the helper logs a message and leaves the geometry alone.
    EXPECT_EQ(dialog.geometry(), QRect(5, 6, 100, 50));
}

TEST(WindowPlacement, TinyHiddenDialogGetsFloorSizeAndCentre) {
    QDialog dialog;
    dialog.resize(10, 5);
    centerWidgetOnScreen(&dialog, firstScreen());
    // The requested 10 by 5 is raised to the floor of 100 by 50 before centring: (1920 - 100) / 2
    // = 910 and (1040 - 50) / 2 = 495.
    EXPECT_EQ(dialog.size(), QSize(100, 50));
    EXPECT_EQ(dialog.pos(), QPoint(910, 495));
}

TEST(WindowPlacement, CentreOnSecondScreen) {
    QDialog dialog;
    dialog.resize(300, 200);
    centerWidgetOnScreen(&dialog, secondScreen());
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    // The screen's own offset has to be added: 1920 + 490 = 2410 across and 260 down.
    EXPECT_EQ(dialog.pos(), QPoint(1920 + (1280 - 300) / 2, (720 - 200) / 2));
}

TEST(WindowPlacement, OversizedWindowIsShrunkBeforeItIsJudged) {
    QWidget window;
    window.setGeometry(0, 10, 2500, 1500);
    QStyleOptionTitleBar option;
    option.state = QStyle::State(1);
    option.titleBarFlags = Qt::Window;
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window);
    MessageCapture capture;
    ensureNiceWidgetPosition(&window);
    // The width is cut to the screen, and the height leaves room for the title bar plus 4 pixels:
    // a 24-pixel title bar gives 1040 - 28 = 1012.
    EXPECT_EQ(window.size(), QSize(1920, 1040 - (title + 4)));
}

TEST(WindowPlacement, HalfVisibleWindowStaysOrIsCentredByItsTop) {
    struct Case {
        int top;
        bool centred;
    };
    // Half of the 400-pixel width lies left of the screen in both cases, so the top edge alone
    // decides: at 4 the window stays, at 3 it is centred at (760, 420).
    for (const Case c : {Case{4, false}, Case{3, true}}) {
        SCOPED_TRACE(c.top);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Half"));
        window.setGeometry(-200, c.top, 400, 200);
        MessageCapture capture;
        ensureNiceWidgetPosition(&window);
        if (c.centred) {
            EXPECT_EQ(window.pos(), QPoint((1920 - 400) / 2, (1040 - 200) / 2));
            ASSERT_GE(capture.all().size(), 2);
            // The order of the messages matters here: the reason comes first, then the details of
            // the widget, ending with its title.
            EXPECT_EQ(
                capture.all()[0],
                QStringLiteral("ensureNiceWidgetPosition will center on screen due overlap outside area"));
            EXPECT_TRUE(capture.all()[1].startsWith(QStringLiteral("(wdg info: ")));
            EXPECT_TRUE(capture.all()[1].endsWith(QStringLiteral(" Half)")));
        } else {
            EXPECT_EQ(window.geometry(), QRect(-200, c.top, 400, 200));
            EXPECT_FALSE(capture.contains(QStringLiteral("ensureNiceWidgetPosition")));
        }
    }
}

TEST(WindowPlacement, WindowWithReachableTitleBarStays) {
    // The top edge lies just above the screen, but the probes above it sit on the screen.
    QWidget window;
    window.setGeometry(100, 20, 400, 200);
    MessageCapture capture;
    ensureNiceWidgetPosition(&window);
    EXPECT_EQ(window.geometry(), QRect(100, 20, 400, 200));
}

TEST(WindowPlacement, OffsetOverParentRoundsHalvesAwayFromZero) {
    struct Case {
        int parentWidth;
        int expectedX;
    };
    // The offsets are (105 - 100) / 2 = 2.5 and (95 - 100) / 2 = -2.5, which must become 3 and -3.
    // Truncation would give 2 and -2, and rounding up would break the negative case.
    for (const Case c : {Case{105, 500 + 3}, Case{95, 500 - 3}}) {
        SCOPED_TRACE(c.parentWidth);
        QWidget parent;
        parent.setGeometry(500, 400, c.parentWidth, 200);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        QDialog dialog(&parent);
        dialog.resize(100, 100);
        centerWidgetOnParent(&dialog);
        EXPECT_EQ(dialog.pos(), QPoint(c.expectedX, 450));
    }
}

TEST(WindowPlacement, TargetOutsideAreaFallsBackToParentScreen) {
    QWidget parent;
    parent.setGeometry(2000, 600, 200, 100);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    ASSERT_EQ(parent.screen(), secondScreen());
    QDialog dialog(&parent);
    // Centred on its parent, the dialog would start at (1900, 450) and reach down to 850, past the
    // 720-pixel screen. It is centred on the parent's screen instead, at (2360, 160).
    dialog.resize(400, 400);
    centerWidgetOnParent(&dialog);
    EXPECT_EQ(dialog.geometry(), QRect(1920 + (1280 - 400) / 2, (720 - 400) / 2, 400, 400));
}

TEST(WindowPlacement, MoveToScreenAtPutsNativeWindowThere) {
    QWidget window;
    window.resize(200, 100);
    moveWidgetToScreenAt(&window, QPoint(2500, 300));
    // The window was never shown, yet it must have a native handle after the move, because the
    // screen is read from that handle.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->screen(), secondScreen());
    moveWidgetToPrimaryScreen(&window);
    EXPECT_EQ(window.windowHandle()->screen(), firstScreen());
}

// Run by its own CTest entry on an offscreen platform without any screen.
TEST(WindowPlacementNoScreen, NothingChangesWithoutAScreen) {
    if (!QGuiApplication::screens().isEmpty()) GTEST_SKIP() << "needs a platform without screens";
    QDialog dialog;
    dialog.resize(10, 5);
    dialog.move(3, 4);
    MessageCapture capture;
    EXPECT_EQ(widgetScreen(&dialog), nullptr);
    EXPECT_TRUE(capture.contains(QStringLiteral("widgetScreen(QWidget *wdg) returned a null pointer.")));
    EXPECT_TRUE(widgetAvailableGeometry(&dialog).isNull());
    EXPECT_TRUE(widgetScreenGeometry(&dialog).isNull());
    centerWidgetOnScreen(&dialog);
    ensureNiceWidgetPosition(&dialog);
    // The size stays 10 by 5: even the floor size used for tiny dialogs is not applied when there
    // is no screen.
    EXPECT_EQ(dialog.geometry(), QRect(3, 4, 10, 5));
}
