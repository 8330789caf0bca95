#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

#include "ndockwidget.h"
#include "ntexticontabwidget.h"
#include "workspacehandler.h"
#include "workspaceinformation.h"

namespace {

// Two docked tab widgets and a floating dock "Props", as a host lays them out.
struct ScaledWindow {
    ScaledWindow() {
        main.resize(900, 600);
        main.setCentralWidget(new QLabel(QStringLiteral("centre")));
        for (const char* name : {"ProjectDock", "LibraryDock"}) {
            auto* dock = new NDockWidget(QString::fromLatin1(name), QString::fromLatin1(name), false, &main);
            auto* tabs = new NTextIconTabWidget;
            tabs->addTab(new QWidget, QStringLiteral("One"));
            tabs->addTab(new QWidget, QStringLiteral("Two"));
            dock->setContentsWidget(tabs);
            main.addDockWidget(Qt::LeftDockWidgetArea, dock);
            dock->show();
            windows << dock;
        }
        props = new NDockWidget(QStringLiteral("Props"), QStringLiteral("Props"), false, &main);
        main.addDockWidget(Qt::RightDockWidgetArea, props);
        props->show();
        main.show();
        props->setFloating(true);
        props->setGeometry(300, 300, 200, 150);
        QCoreApplication::processEvents();
    }
    // Restores the window's own layout with Props saved at `saved` on a screen `screen`.
    bool restoreWith(const QRect& saved, const QList<QRect>& screens, qint16 screenIndex) {
        WorkSpaceInformation info(nullptr, nullptr);
        info.fromByteArray(WorkSpaceHandler::getWorkSpaceData(windows[0], windows[1]));
        info.dockNames = {QStringLiteral("Props")};
        info.dockGeometries = {saved};
        info.dockScreens = {screenIndex};
        info.screenGeometries = screens;
        return WorkSpaceHandler::restoreWorkSpace(info.toByteArray(), windows[0], windows[1], false);
    }
    QMainWindow main;
    QList<QWidget*> windows;
    NDockWidget* props = nullptr;
};

QScreen* screen() {
    return QGuiApplication::primaryScreen();
}

}  // namespace

TEST(WorkspaceScaling, AFloatingDockIsScaledToTheScreenItIsOnNow) {
    if (screen()->devicePixelRatio() != 1.0) GTEST_SKIP() << "the configured screen has ratio 1";
    ASSERT_EQ(screen()->geometry(), QRect(0, 0, 1920, 1080));
    ScaledWindow w;
    EXPECT_TRUE(w.restoreWith(QRect(100, 200, 400, 300), {QRect(0, 0, 1600, 1200)}, 0));
    EXPECT_EQ(w.props->geometry(), QRect(120, 180, 480, 270));
    // The size limits used while the main window settled are lifted again.
    EXPECT_EQ(w.props->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(w.props->minimumHeight(), 0);
}

TEST(WorkspaceScaling, ADockSavedAboveTheScreenComesDownBelowItsTop) {
    if (screen()->devicePixelRatio() != 1.0) GTEST_SKIP() << "the configured screen has ratio 1";
    ScaledWindow w;
    QStyleOptionTitleBar option;
    option.titleBarState = 1;
    option.titleBarFlags = Qt::Window;
    const int titleHeight = w.main.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, w.props);
    EXPECT_TRUE(w.restoreWith(QRect(100, 0, 400, 300), {QRect(0, 0, 1600, 1200)}, 0));
    EXPECT_EQ(w.props->y(), qMax(8, titleHeight) + screen()->availableGeometry().top());
    EXPECT_EQ(w.props->x(), 120);
}

TEST(WorkspaceScaling, WithoutItsSavedScreenADockKeepsItsPlaceInDeviceIndependentSize) {
    ScaledWindow w;
    const QRect before = w.props->geometry();
    const double ratio = screen()->devicePixelRatio();
    EXPECT_TRUE(w.restoreWith(QRect(100, 200, 400, 300), {}, 0));
    EXPECT_EQ(w.props->pos(), before.topLeft());
    EXPECT_EQ(w.props->size(),
              QSize(int(std::lround(before.width() / ratio)), int(std::lround(before.height() / ratio))));
}

TEST(WorkspaceScaling, ASavedScreenIndexOutOfRangeKeepsTheGeometry) {
    if (screen()->devicePixelRatio() != 1.0) GTEST_SKIP() << "the configured screen has ratio 1";
    ScaledWindow w;
    const QRect before = w.props->geometry();
    EXPECT_TRUE(w.restoreWith(QRect(100, 200, 400, 300), {QRect(0, 0, 1600, 1200)}, 3));
    EXPECT_EQ(w.props->geometry(), before);
}
