/*
 * Plays whole user sessions on windows with docks and saves pictures of the screen on the way. The
 * first test runs once per look: it hides, tears out and returns a page, then floats, snaps and
 * redocks another dock. The second changes a HostWindow, captures it as a byte array, stores that
 * through NSettings and restores it in a new window, whose own capture is then compared with the
 * first. The settings backend is shared by the whole process, so it is exchanged between the two
 * windows and put back at the end.
 */
#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QResource>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include "gallery_pages.h"
#include "ndockwidget.h"
#include "ntaborder.h"
#include "ntabwidget.h"
#include "ntabwidgetdragdrophelper.h"
#include "ntexticontabwidget.h"
#include "ntoolbutton.h"
#include "solmere_test_paths.h"
#include "workspace_support.h"
#include "workspacehandler.h"
#include "workspaceinformation.h"

namespace {

// Saves what the screen shows of the window (and of its floating docks) beside the test's
// other pictures.
void saveShot(QWidget* window, const QString& name) {
    // Handles pending layout and paint events first, so that the picture shows the finished state.
    QCoreApplication::processEvents();
    QRect all = window->frameGeometry();
    // The area grows to take in the visible top-level widgets that belong to a main window; a
    // floating dock beyond the window's frame would otherwise be cut off.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && findMainWindow(top) && top->window() == top)
            all |= top->geometry();
    // Window 0 means the whole screen. Grabbing just the main window would leave out floating
    // docks, which are windows of their own.
    const QPixmap shot = window->screen()->grabWindow(0, all.x(), all.y(), all.width(), all.height());
    const QString path = QDir(QStringLiteral(SOLMERE_BIN_DIR "/../tests/libs/nwidgets")).filePath(name);
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

// Drags a tab of the bar straight down out of it and on to `to` (tab-bar coordinates).
void tearOut(QTabBar* bar, int index, QPoint to) {
    // The first 70 pixels go straight down so that the page is out before the sideways part
    // begins. From the middle of a bar 30 pixels high they end about 55 below it, past the 40 that
    // tearing out takes. The bar receives every event, since it got the press.
    const QPoint start = bar->tabRect(index).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    for (int dy : {12, 30, 50, 70}) QTest::mouseMove(bar, start + QPoint(0, dy));
    const QPoint from = start + QPoint(0, 70);
    for (int i = 1; i <= 6; ++i) QTest::mouseMove(bar, from + (to - from) * i / 6);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
}

// Drags a floating dock by its title bar until its left edge stands at `x`.
void dragDockLeftTo(NDockWidget* dock, int x) {
    QWidget* title = dock->nTitleWidget();
    const QPoint spot = title->mapToGlobal(QPoint(40, title->height() / 2));
    // Keeps the distance between the grabbed spot and the dock's left edge: for a dock at 500, a
    // spot at 540 and x = 9 the target is 49. The drag also goes 20 pixels down.
    const QPoint target(x + (spot.x() - dock->x()), spot.y() + 20);
    QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, title->mapFromGlobal(spot));
    for (int i = 1; i <= 8; ++i) {
        // The mouse may be grabbed in the middle of the drag, so the receiver is looked up again
        // at each step. The path is kept in screen coordinates and mapped for the receiver,
        // because the title bar moves along with the dock.
        QWidget* receiver = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : title;
        QTest::mouseMove(receiver, receiver->mapFromGlobal(spot + (target - spot) * i / 8));
    }
    QWidget* receiver = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : title;
    QTest::mouseRelease(receiver, Qt::LeftButton, Qt::NoModifier, receiver->mapFromGlobal(target));
}

}  // namespace

namespace {

// Position and size are compared value by value, with the limit included: with the default
// tolerance 100 and 102 are near, 100 and 103 are not. Window systems may shift a window slightly,
// so exact equality would be too strict.
bool near(const QRect& a, const QRect& b, int tolerance = 2) {
    return qAbs(a.x() - b.x()) <= tolerance && qAbs(a.y() - b.y()) <= tolerance &&
           qAbs(a.width() - b.width()) <= tolerance && qAbs(a.height() - b.height()) <= tolerance;
}

// Gives a std::string, which can be streamed into a gtest failure message.
std::string text(const QRect& r) {
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

}  // namespace

// The daylight program's look, from the gallery's bundle.
bool applyLook(const QString& theme) {
    // Being static, the bundle is registered at the first call and the result is kept. If that
    // failed, later calls return false too, without trying to apply a theme.
    static const bool registered = QResource::registerResource(
        QStringLiteral(SOLMERE_BIN_DIR "/../tests/libs/nwidgets/rcc/gallery.rcc"));
    return registered && applyGalleryTheme(theme);
}

// The parameter is the name of the look. It also goes into the picture names, so the runs do not
// overwrite each other's files.
class DocksEndToEnd : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Looks, DocksEndToEnd, ::testing::Values("Dark", "Light"));

TEST_P(DocksEndToEnd, PagesHideTearOutAndComeBackAndDocksFloatAndSnap) {
    const QString look = QString::fromLatin1(GetParam());
    ASSERT_TRUE(applyLook(look));
    // Starts the numbering of docks made from this page afresh, since the counter is kept in the
    // settings.
    NSettings(QStringLiteral("Materials2DockWdg")).removeKey(QStringLiteral("windowSeq"));
    DocksPage page;
    page.resize(900, 600);
    page.move(60, 60);
    ASSERT_TRUE(showAndWait(&page));
    NTextIconTabWidget* tabs = page.tabs;
    QTabBar* bar = tabs->tabBar();

    // The bar's menu hides "Materials2" and shows it again in its place.
    withMenu(bar, [](QMenu* m) { choose(m, entry(m, "Materials")); });
    EXPECT_EQ(pageNames(tabs), QStringList({"Objects", "Sky", "Cameras"}));
    withMenu(bar, [](QMenu* m) { choose(m, entry(m, "Materials")); });
    EXPECT_EQ(pageNames(tabs), QStringList({"Objects", "Materials2", "Sky", "Cameras"}));

    // Dragged down out of the bar, the page lives on in a floating dock.
    tearOut(bar, 1, bar->tabRect(1).center() + QPoint(-120, 140));
    const QList<NDockWidgetFromTab*> torn = page.findChildren<NDockWidgetFromTab*>();
    // Asserted because first() must not be called on an empty list.
    ASSERT_EQ(torn.size(), 1);
    NDockWidgetFromTab* dock = torn.first();
    EXPECT_TRUE(dock->isFloating());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->contentsWidget()->objectName(), QStringLiteral("Materials2"));
    EXPECT_EQ(pageNames(tabs), QStringList({"Objects", "Sky", "Cameras"}));
    for (int i = 1; i < bar->count(); ++i) EXPECT_EQ(bar->tabRect(i).width(), bar->tabRect(0).width());
    // The order still includes the page that is out; this is the place it has to return to.
    EXPECT_EQ(collectTabOrderNames(tabs), QStringList({"Objects", "Materials", "Sky", "Cameras"}));
    saveShot(&page, QStringLiteral("docks_end_to_end_torn_out_%1.png").arg(look));

    // Its title bar's close button puts the page back in second place.
    QPointer<NDockWidgetFromTab> guard(dock);
    QTest::mouseClick(dock->nTitleWidget()->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));
    EXPECT_EQ(pageNames(tabs), QStringList({"Objects", "Materials2", "Sky", "Cameras"}));

    // The other dock floats, snaps to the screen's left edge from 9 pixels and docks again.
    NDockWidget* props = page.propsDock;
    NToolButton* floatButton = props->nTitleWidget()->floatButton();
    QTest::mouseClick(floatButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return props->isFloating() && props->isVisible(); }));
    EXPECT_FALSE(props->nTitleWidget()->maximizeButton()->isHidden());  // the props dock can be maximized
    const QRect available = props->screen()->availableGeometry();
    // The drag itself ends 9 pixels from the edge; the rest of the way is the dock's own snapping.
    dragDockLeftTo(props, available.left() + 9);
    EXPECT_TRUE(QTest::qWaitFor([&] { return props->x() == available.left(); })) << props->x();
    saveShot(&page, QStringLiteral("docks_end_to_end_snapped_%1.png").arg(look));
    // The same button that floated the dock puts it back.
    QTest::mouseClick(props->nTitleWidget()->floatButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !props->isFloating(); }));
    EXPECT_TRUE(props->nTitleWidget()->maximizeButton()->isHidden());
}

TEST(WorkspaceEndToEnd, ACapturedWorkspaceComesBackInAFreshWindow) {
    ASSERT_TRUE(applyLook(QStringLiteral("Dark")));
    QByteArray blob;
    // Made without docks, because it serves to decode captured bytes and not to capture a window.
    WorkSpaceInformation first(nullptr, nullptr);
    QRect tornGeometry;
    QRect propsGeometry;
    {
        // This window is destroyed at the end of the block, so nothing found later can come from
        // its widgets.
        HostWindow w;
        w.move(10, 10);
        ASSERT_TRUE(showAndWait(&w));
        QTabBar* bar = w.projectTabs->tabBar();
        tearOut(bar, 2, bar->tabRect(2).center() + QPoint(300, 150));  // "Sky"
        const QList<NDockWidgetFromTab*> torn = w.findChildren<NDockWidgetFromTab*>();
        ASSERT_EQ(torn.size(), 1);
        torn.first()->resize(300, 260);
        // From here on each change touches another part of the captured state, and each is looked
        // at again after the restore.
        w.findChild<QAction*>(QStringLiteral("RibbonB"))->setVisible(false);
        // Set after the tear-out, so index 2 counts the tabs that are left in the bar.
        w.projectTabs->setCurrentIndex(2);
        w.libraryTabs->setCurrentIndex(3);
        w.sceneSubTab->setCurrentIndex(1);
        w.mainToolBar->setIconSizeMode(NToolBar::Large);
        w.propsDock->setFloating(true);
        w.propsDock->setGeometry(420, 300, 240, 180);
        // The rectangles read next serve as the reference, so the window system gets time to apply
        // what was requested.
        QTest::qWait(100);
        tornGeometry = torn.first()->geometry();
        propsGeometry = w.propsDock->geometry();
        blob = WorkSpaceHandler::getWorkSpaceData(w.projectDock, w.libraryDock);
        first.fromByteArray(blob);
        NSettings(QStringLiteral("WorkSpaces")).setValue(QStringLiteral("e2e"), blob);
        // Writes the file that the second half reads back.
        ASSERT_TRUE(NSettings::save());
        saveShot(&w, QStringLiteral("workspace_end_to_end_captured.png"));
    }
    // Checks the capture by itself first. If the page were missing here, a failure after the
    // restore would point to the wrong half.
    ASSERT_EQ(first.dragOutContentNames, QStringList({"Sky"}));

    // A later run: a fresh window in its default layout, the settings read from the file.
    auto saved = NSettings::backend();
    // A new object loaded from the file makes sure that the value has really been through the XML
    // and is not the one still in memory.
    auto io = std::make_shared<NSettingsXML>(testSettingsPath());
    ASSERT_TRUE(io->load());
    NSettings::backend() = io;
    const QByteArray stored =
        NSettings(QStringLiteral("WorkSpaces")).value(QStringLiteral("e2e")).toByteArray();
    // The bytes must survive storing unchanged; otherwise the restore would work on different data
    // than was captured.
    EXPECT_EQ(stored, blob);
    {
        HostWindow w;
        w.move(10, 10);
        ASSERT_TRUE(showAndWait(&w));
        EXPECT_TRUE(WorkSpaceHandler::restoreWorkSpace(stored, w.projectDock, w.libraryDock, false));
        // Gives the restored windows time to take up their places before they are measured.
        QTest::qWait(100);
        const QList<NDockWidgetFromTab*> torn = w.findChildren<NDockWidgetFromTab*>();
        ASSERT_EQ(torn.size(), 1);
        EXPECT_EQ(torn.first()->contentsWidget()->objectName(), QStringLiteral("Sky"));
        EXPECT_TRUE(torn.first()->isFloating());
        EXPECT_TRUE(torn.first()->isVisible());
        EXPECT_TRUE(near(torn.first()->geometry(), tornGeometry))
            << text(torn.first()->geometry()) << " " << text(tornGeometry);
        // The captured order includes "Sky", so this also checks the place to which the floating
        // page would return.
        EXPECT_EQ(collectTabOrderNames(w.projectTabs), first.tabOrder1);
        EXPECT_EQ(w.projectTabs->currentIndex(), first.currentIndex1);
        EXPECT_EQ(w.libraryTabs->currentIndex(), 3);
        EXPECT_EQ(w.sceneSubTab->currentIndex(), 1);
        EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("RibbonB"))->isVisible());
        // RibbonA was never touched, which shows that the restore does not simply hide the
        // entries.
        EXPECT_TRUE(w.findChild<QAction*>(QStringLiteral("RibbonA"))->isVisible());
        EXPECT_EQ(w.mainToolBar->currentIconSizeMode(), NToolBar::Large);
        EXPECT_TRUE(w.propsDock->isFloating());
        EXPECT_TRUE(near(w.propsDock->geometry(), propsGeometry))
            << text(w.propsDock->geometry()) << " " << text(propsGeometry);
        saveShot(&w, QStringLiteral("workspace_end_to_end_restored.png"));

        // The restored window is captured once more and compared field by field. This covers parts
        // not looked at above, such as the second tab order and the tool bar's button style.
        // Geometries are compared with near(), the rest exactly.
        WorkSpaceInformation second(nullptr, nullptr);
        second.fromByteArray(WorkSpaceHandler::getWorkSpaceData(w.projectDock, w.libraryDock));
        EXPECT_EQ(second.dragOutContentNames, first.dragOutContentNames);
        // Asserted because element 0 is read next.
        ASSERT_EQ(second.dragOutGeometries.size(), 1);
        EXPECT_TRUE(near(second.dragOutGeometries[0], first.dragOutGeometries[0]));
        EXPECT_EQ(second.tabOrder1, first.tabOrder1);
        EXPECT_EQ(second.tabOrder2, first.tabOrder2);
        EXPECT_EQ(second.currentIndex1, first.currentIndex1);
        EXPECT_EQ(second.currentIndex2, first.currentIndex2);
        EXPECT_EQ(second.visibleRibbonEntries, first.visibleRibbonEntries);
        EXPECT_EQ(second.hiddenRibbonEntries, first.hiddenRibbonEntries);
        EXPECT_EQ(second.tabWidgetNames, first.tabWidgetNames);
        EXPECT_EQ(second.tabWidgetIndexes, first.tabWidgetIndexes);
        // This is the text of the sub tab at index 1, which was selected before the first capture.
        EXPECT_EQ(second.scenePageSubTabText, QStringLiteral("Roofs"));
        EXPECT_EQ(second.mainToolBarIconSize, first.mainToolBarIconSize);
        EXPECT_EQ(second.mainToolBarIconSizeMode, first.mainToolBarIconSizeMode);
        EXPECT_EQ(second.mainToolBarButtonStyle, first.mainToolBarButtonStyle);
        EXPECT_EQ(second.mainToolBarShown, first.mainToolBarShown);
        // The loop pairs geometries by position, which makes sense only when both captures list
        // the same docks in the same order.
        ASSERT_EQ(second.dockNames, first.dockNames);
        for (int i = 0; i < second.dockGeometries.size(); ++i)
            EXPECT_TRUE(near(second.dockGeometries[i], first.dockGeometries[i]))
                << first.dockNames[i].toStdString() << text(second.dockGeometries[i]) << " "
                << text(first.dockGeometries[i]);
    }
    // Without this, later tests in the process would go on using this test's settings object.
    NSettings::backend() = saved;
}
