#include <NSettings.h>
#include <NSettingsXML.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "ndockwidget.h"
#include "nmessagebox.h"
#include "ntaborder.h"
#include "ntabwidget.h"
#include "ntabwidgetdragdrophelper.h"
#include "ntexticontabwidget.h"
#include "workspace_support.h"
#include "workspacehandler.h"
#include "workspaceinformation.h"

namespace {

QByteArray capture(HostWindow& w) {
    return WorkSpaceHandler::getWorkSpaceData(w.projectDock, w.libraryDock);
}

bool restore(HostWindow& w, const QByteArray& blob) {
    return WorkSpaceHandler::restoreWorkSpace(blob, w.projectDock, w.libraryDock, false);
}

WorkSpaceInformation read(const QByteArray& blob) {
    WorkSpaceInformation info(nullptr, nullptr);
    info.fromByteArray(blob);
    return info;
}

QStringList criticalMessages() {
    return NMessageBox::getMessages(NMessageBox::Critical);
}

// Uses another settings file while it lives.
class OtherSettings {
public:
    explicit OtherSettings(const QString& path) : m_saved(NSettings::backend()) {
        auto io = std::make_shared<NSettingsXML>(path);
        io->load();
        NSettings::backend() = io;
    }
    ~OtherSettings() { NSettings::backend() = m_saved; }

private:
    std::shared_ptr<NSettingsIO> m_saved;
};

class Workspace : public ::testing::Test {
protected:
    void SetUp() override { criticalMessages(); }
};

}  // namespace

// ---- handler ----

TEST_F(Workspace, AStartupRestoreThatNeverCameBackIsNoticedNextTime) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("startup.xml"));
    {
        OtherSettings settings(file);
        EXPECT_FALSE(WorkSpaceHandler::mayHaveStartupRestoreIssue());
    }
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--restore-and-die"), file});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    {
        OtherSettings settings(file);
        EXPECT_TRUE(WorkSpaceHandler::mayHaveStartupRestoreIssue());
        WorkSpaceHandler::clearStartupIssueFlag();
        EXPECT_FALSE(WorkSpaceHandler::mayHaveStartupRestoreIssue());
        ASSERT_TRUE(NSettings::save());
    }
    {
        OtherSettings settings(file);
        EXPECT_FALSE(WorkSpaceHandler::mayHaveStartupRestoreIssue());
    }
}

TEST_F(Workspace, TheRestoreFlagIsUpExactlyWhileARestoreRuns) {
    HostWindow w;
    ASSERT_TRUE(showAndWait(&w));
    const QByteArray blob = capture(w);
    NSettings ui(QStringLiteral("ui"));
    ui.removeKey(QStringLiteral("DoingStartupRestore"));
    QList<bool> seen;
    QTimer::singleShot(0, [&] { seen << WorkSpaceHandler::isInWorkspaceRestore(); });
    EXPECT_FALSE(WorkSpaceHandler::isInWorkspaceRestore());
    EXPECT_TRUE(restore(w, blob));
    EXPECT_FALSE(WorkSpaceHandler::isInWorkspaceRestore());
    EXPECT_EQ(seen, QList<bool>({true}));
    EXPECT_FALSE(ui.hasKey(QStringLiteral("DoingStartupRestore")));
}

TEST_F(Workspace, SeparatorsFollowTheVisibleActions) {
    QToolBar bar;
    QAction* s1 = bar.addSeparator();
    QAction* a = bar.addAction(QStringLiteral("A"));
    QAction* s2 = bar.addSeparator();
    QAction* b = bar.addAction(QStringLiteral("B"));
    a->setVisible(false);
    WorkSpaceHandler::fixSeparators(&bar);
    EXPECT_TRUE(s1->isVisible());
    EXPECT_FALSE(s2->isVisible());
    EXPECT_TRUE(b->isVisible());

    QToolBar cad;
    cad.addAction(QStringLiteral("X"));
    QAction* last = cad.addSeparator();
    last->setObjectName(QStringLiteral("xCADx"));
    QAction* after = cad.addAction(QStringLiteral("Y"));
    after->setVisible(false);
    WorkSpaceHandler::fixSeparators(&cad);
    EXPECT_FALSE(last->isVisible());
    after->setVisible(true);
    WorkSpaceHandler::fixSeparators(&cad);
    EXPECT_TRUE(last->isVisible());
}

TEST_F(Workspace, DisabledDockingFloatsEveryDockOnTheScreen) {
    QMainWindow main;
    main.setCentralWidget(new QLabel(QStringLiteral("centre")));
    auto* high = new QDockWidget(QStringLiteral("High"), &main);
    auto* docked = new QDockWidget(QStringLiteral("Docked"), &main);
    main.addDockWidget(Qt::LeftDockWidgetArea, high);
    main.addDockWidget(Qt::RightDockWidgetArea, docked);
    ASSERT_TRUE(showAndWait(&main));
    high->setFloating(true);
    high->move(300, -500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return high->pos() == QPoint(300, -500); }));
    WorkSpaceHandler::disableDockWidgets(&main);
    EXPECT_TRUE(high->isFloating());
    EXPECT_TRUE(docked->isFloating());
    const QRect area = QGuiApplication::screenAt(main.pos())->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return high->pos() == QPoint(300, area.top()); }))
        << high->pos().x() << "," << high->pos().y();
}

TEST_F(Workspace, WritingWorkspaceDataStoresNothing) {
    const QStringList before = NSettings().keys();
    WorkSpaceHandler::writeWorkSpaceData(QByteArray("blob"), QStringLiteral("name"));
    EXPECT_EQ(NSettings().keys(), before);
}

// ---- blob ----

TEST_F(Workspace, ACaptureWithoutTornOutPagesWritesEmptyLists) {
    HostWindow w;
    ASSERT_TRUE(showAndWait(&w));
    const QByteArray blob = capture(w);
    EXPECT_EQ(blob.left(16), QByteArray::fromHex("00000004"
                                                 "00000000"
                                                 "00000000"
                                                 "00000000"));
    const WorkSpaceInformation info = read(blob);
    EXPECT_TRUE(info.streamOk);
    EXPECT_TRUE(info.dragOutScreens.isEmpty());
    EXPECT_TRUE(info.reservedIndexes.isEmpty());
    EXPECT_EQ(info.tabOrder1, QStringList({"Objects", "Materials", "Sky", "Cameras"}));
    EXPECT_EQ(info.tabWidgetNames, QStringList({"ScenePageSubTab"}));
    EXPECT_EQ(info.scenePageSubTabText, QStringLiteral("Walls"));
    EXPECT_EQ(info.visibleRibbonEntries, QStringList({"A", "B", "StudiosTggl"}));
    EXPECT_EQ(info.dockNames, QStringList({"ProjectDock", "LibraryDock", "Props"}));
    EXPECT_EQ(info.screenGeometries.size(), QGuiApplication::screens().size());
    EXPECT_EQ(info.mainToolBarIconSizeMode, int(NToolBar::Small));
    EXPECT_EQ(info.mainToolBarIconSize, NToolBar::getIconSize(NToolBar::Small));
    // Field 24 is an empty list too: it follows field 23 when read back.
    WorkSpaceInformation again = info;
    EXPECT_EQ(again.toByteArray(), blob);
}

TEST_F(Workspace, AHiddenTornOutPageIsWrittenWithTheUnitRectangle) {
    HostWindow w;
    ASSERT_TRUE(showAndWait(&w));
    QDockWidget* dock = w.projectTabs->changeTab2Window(1);
    ASSERT_NE(dock, nullptr);
    // Docked once by the user, the dock is part of the main window's layout.
    w.addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->setFloating(true);
    dock->hide();
    const QByteArray blob = capture(w);
    const WorkSpaceInformation info = read(blob);
    EXPECT_EQ(info.dragOutContentNames, QStringList({"Materials2"}));
    EXPECT_EQ(info.dragOutScreens, QList<qint16>({0}));
    const int at = 4 + 4 + 4 + 2 * 10 + 4 + 4;  // version, names, dock names, geometry count
    EXPECT_EQ(blob.mid(at, 16), QByteArray::fromHex("00000001000000010000000100000001"));
    // The main window's state names the dock by its temporary name.
    EXPECT_EQ(dock->objectName(), QStringLiteral("NDWMaterials_"));
    const QString temporary = QStringLiteral("NDWMaterials_");
    QByteArray utf16;
    for (QChar c : temporary) utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xff);
    EXPECT_TRUE(info.mainWindowState.contains(utf16));
    delete dock;
}

TEST_F(Workspace, RibbonEntriesAreActionsNamedWithThePrefix) {
    HostWindow w;
    w.ribbon->addAction(QStringLiteral("plain"))->setObjectName(QStringLiteral("Ribbon"));
    w.ribbon->addAction(QStringLiteral("other case"))->setObjectName(QStringLiteral("ribbonX"));
    QAction* hidden = w.ribbon->actions().at(1);
    hidden->setVisible(false);
    ASSERT_TRUE(showAndWait(&w));
    const WorkSpaceInformation info = read(capture(w));
    EXPECT_EQ(info.visibleRibbonEntries, QStringList({"A", "StudiosTggl", ""}));
    EXPECT_EQ(info.hiddenRibbonEntries, QStringList({"B"}));
}

TEST_F(Workspace, ARoundTripKeepsEveryField) {
    WorkSpaceInformation a(nullptr, nullptr);
    a.dragOutContentNames = {"P1", "P2"};
    a.dragOutDockNames = {"ignored", "ignored"};
    a.dragOutGeometries = {QRect(1, 2, 3, 4), QRect(5, 6, 7, 8)};
    a.tabOrder1 = {"A", "B"};
    a.tabOrder2 = {"C"};
    a.currentIndex1 = 3;
    a.currentIndex2 = 7;
    a.mainWindowState = QByteArray("state");
    a.reservedIndexes = {9};
    a.screenGeometry = QRect(0, 0, 1600, 1200);
    a.availableGeometry = QRect(0, 20, 1600, 1180);
    a.devicePixelRatio = 1.25;
    a.hiddenRibbonEntries = {"H"};
    a.visibleRibbonEntries = {"V", "W"};
    a.tabWidgetNames = {"T1", "T2"};
    a.tabWidgetIndexes = {1, 2};
    a.scenePageSubTabText = QStringLiteral("Roofs");
    a.mainWindowGeometry = QRect(10, 20, 800, 600);
    a.maximized = true;
    a.mainToolBarIconSize = QSize(24, 24);
    a.mainToolBarShown = false;
    a.mainToolBarButtonStyle = 1;
    a.dockingEnabled = false;
    a.dragOutScreens = {0, 1};
    a.dockNames = {"D"};
    a.dockGeometries = {QRect(4, 3, 2, 1)};
    a.dockScreens = {-1};
    a.screenGeometries = {QRect(0, 0, 1600, 1200), QRect(1600, 0, 800, 600)};
    a.mainToolBarIconSizeMode = 2;
    const WorkSpaceInformation b = read(a.toByteArray());
    EXPECT_TRUE(b.streamOk);
    EXPECT_TRUE(b.dragOutDockNames.isEmpty());  // never written
    EXPECT_EQ(b.dragOutContentNames, a.dragOutContentNames);
    EXPECT_EQ(b.dragOutGeometries, a.dragOutGeometries);
    EXPECT_EQ(b.tabOrder1, a.tabOrder1);
    EXPECT_EQ(b.tabOrder2, a.tabOrder2);
    EXPECT_EQ(b.currentIndex1, 3);
    EXPECT_EQ(b.currentIndex2, 7);
    EXPECT_EQ(b.mainWindowState, a.mainWindowState);
    EXPECT_EQ(b.reservedIndexes, a.reservedIndexes);
    EXPECT_EQ(b.screenGeometry, a.screenGeometry);
    EXPECT_EQ(b.availableGeometry, a.availableGeometry);
    EXPECT_EQ(b.devicePixelRatio, 1.25);
    EXPECT_EQ(b.hiddenRibbonEntries, a.hiddenRibbonEntries);
    EXPECT_EQ(b.visibleRibbonEntries, a.visibleRibbonEntries);
    EXPECT_EQ(b.tabWidgetNames, a.tabWidgetNames);
    EXPECT_EQ(b.tabWidgetIndexes, a.tabWidgetIndexes);
    EXPECT_EQ(b.scenePageSubTabText, a.scenePageSubTabText);
    EXPECT_EQ(b.mainWindowGeometry, a.mainWindowGeometry);
    EXPECT_TRUE(b.maximized);
    EXPECT_EQ(b.mainToolBarIconSize, a.mainToolBarIconSize);
    EXPECT_FALSE(b.mainToolBarShown);
    EXPECT_EQ(b.mainToolBarButtonStyle, 1);
    EXPECT_FALSE(b.dockingEnabled);
    EXPECT_EQ(b.dragOutScreens, a.dragOutScreens);
    EXPECT_EQ(b.dockNames, a.dockNames);
    EXPECT_EQ(b.dockGeometries, a.dockGeometries);
    EXPECT_EQ(b.dockScreens, a.dockScreens);
    EXPECT_EQ(b.screenGeometries, a.screenGeometries);
    EXPECT_EQ(b.mainToolBarIconSizeMode, 2);

    // Older versions stop earlier; the rest of the bytes is left unread.
    QByteArray v3 = a.toByteArray();
    v3[3] = 3;
    const WorkSpaceInformation c = read(v3);
    EXPECT_EQ(c.screenGeometries, a.screenGeometries);
    EXPECT_EQ(c.mainToolBarIconSizeMode, 0);
    QByteArray v2 = a.toByteArray();
    v2[3] = 2;
    const WorkSpaceInformation d = read(v2);
    EXPECT_TRUE(d.streamOk);
    EXPECT_EQ(d.visibleRibbonEntries, a.visibleRibbonEntries);
    EXPECT_TRUE(d.dragOutScreens.isEmpty());
    EXPECT_TRUE(d.dockNames.isEmpty());
    EXPECT_TRUE(d.screenGeometries.isEmpty());
    EXPECT_EQ(d.mainToolBarIconSizeMode, 0);
}

TEST_F(Workspace, ShortAndDamagedBlobsReadWithTheirErrorNoted) {
    WorkSpaceInformation a(nullptr, nullptr);
    a.dockingEnabled = false;
    a.mainWindowState = QByteArray("state");
    QByteArray cut;
    {
        QDataStream out(&cut, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_6);
        out << qint32(4) << QStringList() << QStringList() << QList<QRect>() << QStringList({"A"})
            << QStringList() << qint32(0) << qint32(1) << QByteArray("state");
    }
    const WorkSpaceInformation b = read(cut);
    EXPECT_FALSE(b.streamOk);
    EXPECT_TRUE(b.dockingEnabled);
    EXPECT_EQ(b.tabOrder1, QStringList({"A"}));
    EXPECT_EQ(b.mainWindowState, QByteArray("state"));

    // A list claiming 0x7FFFFFF0 entries fails the read without reserving room for them.
    const QByteArray huge = QByteArray::fromHex(
                                "00000004"
                                "7FFFFFF0") +
                            QByteArray(64, '\0');
    const WorkSpaceInformation c = read(huge);
    EXPECT_FALSE(c.streamOk);
    EXPECT_TRUE(c.dragOutContentNames.isEmpty());
    EXPECT_TRUE(c.dockingEnabled);
    const QByteArray hugeRects = QByteArray::fromHex(
                                     "00000004"
                                     "00000000"
                                     "00000000"
                                     "7FFFFFF0") +
                                 QByteArray(64, '\0');
    EXPECT_FALSE(read(hugeRects).streamOk);
}

TEST_F(Workspace, WithoutUsableWindowsACaptureGivesTheInitialValues) {
    const QByteArray initial = WorkSpaceInformation(nullptr, nullptr).toByteArray();
    EXPECT_EQ(WorkSpaceHandler::getWorkSpaceData(nullptr, nullptr), initial);
    QMainWindow plain;
    auto* dock = new QDockWidget(&plain);
    dock->setWidget(new QTabWidget);
    EXPECT_EQ(WorkSpaceHandler::getWorkSpaceData(dock, dock), initial);
    NTextIconTabWidget loose;  // no main window around it
    EXPECT_EQ(WorkSpaceHandler::getWorkSpaceData(&loose, &loose), initial);
    const WorkSpaceInformation info = read(initial);
    EXPECT_EQ(info.currentIndex1, -1);
    EXPECT_EQ(info.mainToolBarIconSize, QSize(-1, -1));
    EXPECT_EQ(info.mainToolBarButtonStyle, 3);
    EXPECT_TRUE(info.dockingEnabled);
    EXPECT_EQ(info.devicePixelRatio, 1.0);
    EXPECT_TRUE(info.scenePageSubTabText.isNull());
    EXPECT_TRUE(criticalMessages().isEmpty());
}

// ---- restore rules ----

TEST_F(Workspace, InconsistentTornOutListsAreRefusedBeforeAnythingChanges) {
    HostWindow w;
    ASSERT_TRUE(showAndWait(&w));
    WorkSpaceInformation info = read(capture(w));
    info.dragOutContentNames = {"Materials", "Sky"};
    info.dragOutGeometries = {QRect(100, 100, 200, 200)};
    info.tabOrder1 = {"Cameras", "Sky", "Materials", "Objects"};
    EXPECT_FALSE(restore(w, info.toByteArray()));
    EXPECT_EQ(criticalMessages(), QStringList({"Could not set/restore desktop state"}));
    EXPECT_EQ(pageNames(w.projectTabs), QStringList({"Objects", "Materials2", "Sky", "Cameras"}));
    EXPECT_TRUE(w.findChildren<NDockWidgetFromTab*>().isEmpty());

    EXPECT_FALSE(WorkSpaceHandler::restoreWorkSpace(info.toByteArray(), w.propsDock, w.libraryDock, false));
    EXPECT_EQ(criticalMessages(), QStringList({"Internal error in Vantor (Workspace restore)"}));
}

TEST_F(Workspace, TornOutDockNamesMustMatchTheirPagesInNumber) {
    HostWindow w;
    ASSERT_TRUE(showAndWait(&w));
    WorkSpaceInformation info = read(capture(w));
    info.dragOutContentNames = {"Sky"};
    info.dragOutGeometries = {QRect(1, 1, 1, 1)};
    // Field 2 is never written by the library; a blob of another writer may carry it.
    QByteArray blob = info.toByteArray();
    auto withDockNames = [&](const QStringList& names) {
        QByteArray b;
        QDataStream out(&b, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_6);
        out << qint32(4) << info.dragOutContentNames << names;
        const int skip = 4 + 4 + 4 + 6 + 4;  // version, one name of 3 characters, empty field 2
        return b + blob.mid(skip);
    };
    EXPECT_TRUE(restore(w, withDockNames({"NDWSky1"})));
    EXPECT_TRUE(criticalMessages().isEmpty());
    EXPECT_FALSE(restore(w, withDockNames({"NDWSky1", "NDWSky2"})));
    EXPECT_EQ(criticalMessages(), QStringList({"Could not set/restore desktop state"}));
}

TEST_F(Workspace, TornOutPagesComeBackAndPageNamesLoseTheirDigits) {
    HostWindow w;
    ASSERT_TRUE(showAndWait(&w));
    WorkSpaceInformation info = read(capture(w));
    info.dragOutContentNames = {"Materials", "Sky"};
    info.dragOutGeometries = {QRect(1, 1, 1, 1), QRect(500, 300, 260, 220)};
    info.dragOutScreens = {0, 0};
    // "Cameras" is unknown to this blob and keeps its place among the saved pages.
    info.tabOrder1 = {"Sky", "Objects", "Materials"};
    info.currentIndex1 = 0;
    EXPECT_TRUE(restore(w, info.toByteArray()));
    const QList<NDockWidgetFromTab*> torn = w.findChildren<NDockWidgetFromTab*>();
    ASSERT_EQ(torn.size(), 2);
    NDockWidgetFromTab* hidden = torn[0]->contentsWidget()->objectName() == "Materials" ? torn[0] : torn[1];
    NDockWidgetFromTab* shown = hidden == torn[0] ? torn[1] : torn[0];
    EXPECT_TRUE(hidden->isFloating());
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_TRUE(hidden->hideAllowedInRestore());
    EXPECT_EQ(hidden->objectName(), QStringLiteral("NDWMaterials_"));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->isFloating());
    EXPECT_EQ(shown->size(), QSize(260, 220));
    EXPECT_EQ(pageNames(w.projectTabs), QStringList({"Objects", "Cameras"}));
    EXPECT_EQ(collectTabOrderNames(w.projectTabs), QStringList({"Sky", "Objects", "Materials", "Cameras"}));
}

TEST_F(Workspace, NamedTabWidgetsAndRibbonEntriesFollowTheBlob) {
    HostWindow w;
    w.ribbon->addAction(QStringLiteral("GPU"))->setObjectName(QStringLiteral("RibbonGPU"));
    w.ribbon->addAction(QStringLiteral("Step"))->setObjectName(QStringLiteral("RibbonStudiosStep"));
    ASSERT_TRUE(showAndWait(&w));
    WorkSpaceInformation info = read(capture(w));
    info.scenePageSubTabText = QStringLiteral("Doors");
    info.tabWidgetIndexes = {0};
    info.visibleRibbonEntries = {"A"};
    info.hiddenRibbonEntries = {};
    EXPECT_TRUE(restore(w, info.toByteArray()));
    EXPECT_EQ(w.sceneSubTab->currentIndex(), 2);  // chosen by text, not by index
    auto visible = [&](const char* name) {
        return w.findChild<QAction*>(QString::fromLatin1(name))->isVisible();
    };
    EXPECT_TRUE(visible("RibbonA"));
    EXPECT_FALSE(visible("RibbonB"));
    EXPECT_FALSE(visible("RibbonStudiosTggl"));
    EXPECT_TRUE(visible("RibbonGPU"));

    info.visibleRibbonEntries = {"A", "B", "StudiosTggl", "StudiosStep"};
    info.hiddenRibbonEntries = {"Studios"};
    EXPECT_TRUE(restore(w, info.toByteArray()));
    EXPECT_TRUE(visible("RibbonB"));
    EXPECT_FALSE(visible("RibbonStudiosTggl"));
    EXPECT_FALSE(visible("RibbonStudiosStep"));
    EXPECT_TRUE(visible("RibbonGPU"));  // unknown to the blob, shown since the hidden list is not empty

    // Names and indexes of different lengths: the state is applied, the named pages are not.
    w.sceneSubTab->setCurrentIndex(0);
    info.tabWidgetIndexes = {0, 1};
    w.propsDock->hide();
    EXPECT_FALSE(restore(w, info.toByteArray()));
    EXPECT_TRUE(criticalMessages().isEmpty());
    EXPECT_TRUE(w.propsDock->isVisible());
    EXPECT_EQ(w.sceneSubTab->currentIndex(), 0);
}

TEST_F(Workspace, BlockedAnimationsLeaveEveryDockWithItsBaseStyle) {
    HostWindow w;
    ASSERT_TRUE(showAndWait(&w));
    NSettings ui(QStringLiteral("ui"));
    ui.setValue(QStringLiteral("BlockWorkspaceAnimations"), true);
    QMap<QDockWidget*, QStyle*> before;
    for (QDockWidget* dock : w.findChildren<QDockWidget*>()) before.insert(dock, dock->style());
    const QByteArray blob = capture(w);
    EXPECT_TRUE(restore(w, blob));
    EXPECT_TRUE(restore(w, blob));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QDockWidget* dock : w.findChildren<QDockWidget*>()) {
        EXPECT_EQ(dock->style(), before.value(dock)) << dock->objectName().toStdString();
        EXPECT_TRUE(dock->findChildren<AnimationControlStyler*>().isEmpty());
    }
    ui.setValue(QStringLiteral("BlockWorkspaceAnimations"), false);

    AnimationControlStyler styler(nullptr, QApplication::style());
    EXPECT_EQ(styler.styleHint(QStyle::StyleHint(100)), 0);
    EXPECT_EQ(styler.styleHint(QStyle::SH_DialogButtonLayout),
              QApplication::style()->styleHint(QStyle::SH_DialogButtonLayout));
}

namespace {

QStringList* collectedWarnings = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && collectedWarnings) collectedWarnings->append(message);
}

}  // namespace

TEST_F(Workspace, RestoreWritesDockingBackAndHidesTheHostsCloudAndLightWindows) {
    HostWindow w;
    auto* cloud = new QLabel(QStringLiteral("cloud"), w.centralWidget());
    cloud->setObjectName(QStringLiteral("NCloudWidget"));
    auto* lights = new QLabel(QStringLiteral("lights"), w.centralWidget());
    lights->setObjectName(QStringLiteral("NLightManager"));
    ASSERT_TRUE(showAndWait(&w));
    NSettings ui(QStringLiteral("ui"));
    WorkSpaceInformation info = read(capture(w));
    info.dockingEnabled = false;
    info.mainToolBarIconSizeMode = int(NToolBar::Medium);
    EXPECT_TRUE(restore(w, info.toByteArray()));
    EXPECT_FALSE(ui.value(QStringLiteral("EnableDocking")).toBool());
    EXPECT_TRUE(cloud->isHidden());
    EXPECT_TRUE(lights->isHidden());
    EXPECT_EQ(w.mainToolBar->currentIconSizeMode(), NToolBar::Medium);

    // A blob cut short leaves the tool bar alone and docking on.
    QByteArray cut = info.toByteArray();
    info.mainToolBarIconSizeMode = int(NToolBar::Large);
    cut = info.toByteArray().left(cut.size() - 200);
    restore(w, cut);
    EXPECT_TRUE(ui.value(QStringLiteral("EnableDocking")).toBool());
    EXPECT_EQ(w.mainToolBar->currentIconSizeMode(), NToolBar::Medium);
}

TEST_F(Workspace, TheDebugCheckpointsWarnAboutAVisibleStudio) {
    HostWindow w;
    auto* studio = new QDockWidget(QStringLiteral("Studio"), &w);
    studio->setObjectName(QStringLiteral("StudioDockWidget"));
    w.addDockWidget(Qt::RightDockWidgetArea, studio);
    ASSERT_TRUE(showAndWait(&w));
    NSettings group(QStringLiteral("WorkSpaces"));
    QStringList warnings;
    collectedWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    capture(w);  // off by default: no warning, but the keys appear
    EXPECT_TRUE(warnings.filter(QStringLiteral("Studio was expected")).isEmpty());
    EXPECT_TRUE(group.hasKey(QStringLiteral("debugEnabledOnWS")));
    EXPECT_TRUE(group.value(QStringLiteral("debugExpectToolbarVisible")).toBool());
    group.setValue(QStringLiteral("debugEnabledOnWS"), true);
    capture(w);
    qInstallMessageHandler(previous);
    collectedWarnings = nullptr;
    group.setValue(QStringLiteral("debugEnabledOnWS"), false);
    const QStringList studioWarnings = warnings.filter(QStringLiteral("Studio was expected to be hidden:"));
    ASSERT_EQ(studioWarnings.size(), 2);
    EXPECT_TRUE(studioWarnings[0].contains(
        QStringLiteral("at store 1 - Called from WorkSpaceInformation::getDataFromCurrentState (line)")));
    EXPECT_TRUE(studioWarnings[1].contains(QStringLiteral("at store 2")));
}
