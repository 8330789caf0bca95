/*
 * Captures the window layout (tabs, torn-off docks, ordinary docks, ribbon and main tool bar) into
 * a versioned binary blob and applies such a blob again. Saving runs getDataFromCurrentState() and
 * then toByteArray(); restoring runs fromByteArray(), rebuilds tabs and torn-off docks, lets
 * QMainWindow place the docks and only then corrects their sizes. Geometry corrections are
 * collected in pendingGeometries along the way and applied in one go. The handler functions wrap
 * this with a restore flag and a startup marker kept in the settings, which outlives a crash in
 * the middle of a restore.
 */
#include "workspacehandler.h"

#include <NSettings.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "nmessagebox.h"
#include "ntaborder.h"
#include "ntabwidget.h"
#include "ntabwidgetdragdrophelper.h"
#include "ntexticontabwidget.h"
#include "nwidgetstexts.h"
#include "nwindowplacement.h"
#include "workspaceinformation.h"

// True only while restoreWorkSpace() is inside restoreState().
bool WorkSpaceHandler::inWorkspaceRestore = false;
bool WorkSpaceHandler::devWorkSpaceMode = false;

namespace {

const QString uiGroup = QStringLiteral("ui");
const QString enableDockingKey = QStringLiteral("EnableDocking");
const QString mainToolBarName = QStringLiteral("MainToolBar");
// Marks a hidden torn-off dock in the saved geometries. It is part of the stored format:
// restoreTabWidget() compares against exactly this rectangle, so changing it would turn hidden
// docks in existing blobs into visible 1x1 ones.
const QRect hiddenRect(1, 1, 1, 1);
// Shared by the whole process: the original tab order can be recorded only before the first
// restore has rearranged the tabs.
bool firstRestore = true;

QTabWidget* findTextIconTabWidget(QWidget* window) {
    if (!window) return nullptr;
    for (QTabWidget* tabWidget : window->findChildren<QTabWidget*>())
        if (qobject_cast<NTextIconTabWidget*>(tabWidget)) return tabWidget;
    return nullptr;
}

// Leaves out docks torn from a tab widget; those are saved by the object name of their contents
// and recreated on restore, while these exist already and are found by their own name.
QList<QDockWidget*> ordinaryDocks(QWidget* mainWindow) {
    QList<QDockWidget*> docks;
    for (QDockWidget* dock : mainWindow->findChildren<QDockWidget*>())
        if (!qobject_cast<NDockWidgetFromTab*>(dock)) docks << dock;
    return docks;
}

QString trInfo(const char* text) {
    return QCoreApplication::translate("WorkSpaceInformation", text);
}

// Lists are read with their count checked against the bytes left, so a damaged count fails
// the read instead of reserving memory for it.
template <class T, class Read>
void readList(QDataStream& in, QList<T>& list, qint64 minimumElementSize, Read read) {
    // Cleared before the status check, so a stream that has already failed yields empty lists and
    // not stale ones.
    list.clear();
    if (in.status() != QDataStream::Ok) return;
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok) return;
    const qint64 left = in.device() ? in.device()->bytesAvailable() : 0;
    // Computed in 64 bits so that a large count cannot wrap. A count of 1000 rectangles needs at
    // least 16000 bytes; with 200 left the stream is marked corrupt and every later readList()
    // returns at once.
    if (qint64(count) * minimumElementSize > left) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    list.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        T value;
        read(in, value);
        // A list that breaks off midway is dropped whole, so callers never see a partial one.
        if (in.status() != QDataStream::Ok) {
            list.clear();
            return;
        }
        list.append(value);
    }
}

// A streamed QString starts with a 4-byte length, even when it is empty or null, so 4 is the least
// an element can take.
void readStrings(QDataStream& in, QStringList& list) {
    readList(in, list, 4, [](QDataStream& s, QString& v) { s >> v; });
}
// A QRect is streamed as four 32-bit integers, hence 16 bytes.
void readRects(QDataStream& in, QList<QRect>& list) {
    readList(in, list, 16, [](QDataStream& s, QRect& v) { s >> v; });
}
template <class I>
void readInts(QDataStream& in, QList<I>& list) {
    readList(in, list, qint64(sizeof(I)), [](QDataStream& s, I& v) { s >> v; });
}

// The counterpart of readList(): a 32-bit count, then the elements. Both have to change together.
template <class T>
void writeList(QDataStream& out, const QList<T>& list) {
    out << quint32(list.size());
    for (const T& value : list) out << value;
}

void hideNamed(QWidget* mainWindow, const QString& name) {
    for (QWidget* widget : mainWindow->findChildren<QWidget*>(name)) {
        widget->hide();
        return;
    }
}

}  // namespace

// ---- handler --------------------------------------------------------------------------------

QByteArray WorkSpaceHandler::getWorkSpaceData(QWidget* projectWindow, QWidget* libraryWindow) {
    WorkSpaceInformation info(projectWindow, libraryWindow);
    info.getDataFromCurrentState();
    return info.toByteArray();
}

// The startup marker is saved to the settings before the restore begins and cleared after it
// returns. If the program dies in between, the marker is still set at the next start, which is
// what mayHaveStartupRestoreIssue() reports.
bool WorkSpaceHandler::restoreWorkSpace(const QByteArray& data, QWidget* projectWindow,
                                        QWidget* libraryWindow, bool startupRestore) {
    if (startupRestore) setStartupRestoreFlag(true, false);
    inWorkspaceRestore = true;
    WorkSpaceInformation info(projectWindow, libraryWindow);
    const bool result = info.restoreState(data);
    inWorkspaceRestore = false;
    if (startupRestore) setStartupRestoreFlag(false, false);
    return result;
}

bool WorkSpaceHandler::mayHaveStartupRestoreIssue() {
    return NSettings(uiGroup).value(nwidgets::texts::doingStartupRestoreKey, false).toBool();
}

// Changes only the value and leaves saving to a later NSettings::save(), unlike the two calls in
// restoreWorkSpace(), which must reach the disk at once to be of use after a crash.
void WorkSpaceHandler::clearStartupIssueFlag() {
    setStartupRestoreFlag(false, true);
}

void WorkSpaceHandler::setStartupRestoreFlag(bool value, bool skipSave) {
    NSettings(uiGroup).setValue(nwidgets::texts::doingStartupRestoreKey, value, QString());
    if (!skipSave) NSettings::save();
}

void WorkSpaceHandler::disableDockWidgets(QMainWindow* window) {
    if (!window) return;
    // screenAt() gives null when the window's corner lies on no screen; the primary screen then
    // serves as the reference.
    QScreen* screen = QGuiApplication::screenAt(window->pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
        // Floating again would put an already floating dock back where Qt first undocked it.
        if (!dock->isFloating()) dock->setFloating(true);
        if (!screen) continue;
        const QRect area = screen->availableGeometry();
        if (!area.contains(dock->pos())) dock->move(dock->pos().x(), area.top());
    }
}

// Works in two passes. The first hides a separator when no visible action stands between it and
// the previous separator: for A, separator, hidden B, separator, C the second separator goes. The
// second pass looks at one particular separator from the end.
void WorkSpaceHandler::fixSeparators(QToolBar* toolBar) {
    if (!toolBar) return;
    const QList<QAction*> actions = toolBar->actions();
    bool afterSeparator = false;
    for (QAction* action : actions) {
        if (action->isSeparator()) {
            action->setVisible(!afterSeparator);
            afterSeparator = true;
        } else if (action->isVisible()) {
            afterSeparator = false;
        }
    }
    bool visibleAfter = false;
    for (qsizetype i = actions.size() - 1; i >= 1; --i) {
        QAction* action = actions[i];
        if (!action->isSeparator()) {
            if (action->isVisible()) visibleAfter = true;
            continue;
        }
        // Only the last separator with "CAD" in its name is handled. It is shown exactly when a
        // visible action follows it, which overrides what the first pass decided for it.
        if (!action->objectName().contains(QStringLiteral("CAD"))) continue;
        action->setVisible(visibleAfter);
        break;
    }
}

QList<DefaultWorkSpaceInfo> WorkSpaceHandler::getDefaultWorkSpaces() {
    // Both statics are filled on the first call, so the bundles are read once per process and
    // callers get copies of the same list.
    static WorkSpaceDefaults defaults;
    static QList<DefaultWorkSpaceInfo> list = [] {
        QList<DefaultWorkSpaceInfo> entries;
        for (const DefaultWorkSpaceInfo& info : defaults.getCurrentDefaults()) entries << info;
        return entries;
    }();
    std::sort(list.begin(), list.end(),
              [](const DefaultWorkSpaceInfo& a, const DefaultWorkSpaceInfo& b) { return a.id < b.id; });
    return list;
}

void WorkSpaceHandler::writeWorkSpaceData(const QByteArray&, const QString&) {}

QString WorkSpaceHandler::tr(const char* sourceText, const char* disambiguation, int n) {
    return QCoreApplication::translate("WorkSpaceHandler", sourceText, disambiguation, n);
}

// ---- record ---------------------------------------------------------------------------------

qint16 screenIndexOf(QWidget* widget) {
    // The index refers to the screen order at the time of the call, and -1 means no screen. Code
    // that uses a stored index must check it against the saved screen list.
    QScreen* screen = widgetScreen(widget);
    return qint16(screen ? QGuiApplication::screens().indexOf(screen) : -1);
}

WorkSpaceDebugCheck::WorkSpaceDebugCheck(QWidget* main) : mainWindow(main) {
    NSettings group(QStringLiteral("WorkSpaces"));
    enabled = group.value(QStringLiteral("debugEnabledOnWS"), false).toBool();
    expectToolbarVisible = group.value(QStringLiteral("debugExpectToolbarVisible"), true).toBool();
    expectStudioHidden = group.value(QStringLiteral("debugExpectStudioHidden"), true).toBool();
    // Writing the values back puts the keys into the settings group even when they were never set,
    // with their defaults.
    group.setValue(QStringLiteral("debugEnabledOnWS"), enabled, QString());
    group.setValue(QStringLiteral("debugExpectToolbarVisible"), expectToolbarVisible, QString());
    group.setValue(QStringLiteral("debugExpectStudioHidden"), expectStudioHidden, QString());
}

void WorkSpaceDebugCheck::check(const char* label, const char* function, int line) const {
    if (!enabled || !expectStudioHidden || !mainWindow) return;
    auto* studio = mainWindow->findChild<QDockWidget*>(QStringLiteral("StudioDockWidget"));
    if (studio && studio->isVisible())
        qWarning().noquote() << "Studio was expected to be hidden:" << label << "- Called from" << function
                             << "(line)" << line;
}

// The tab widgets are looked up once, here. Either may end up null, and both the capture and the
// restore check for that before doing anything.
WorkSpaceInformation::WorkSpaceInformation(QWidget* project, QWidget* library)
    : projectWindow(project),
      libraryWindow(library),
      firstTabWidget(findTextIconTabWidget(project)),
      secondTabWidget(findTextIconTabWidget(library)) {}

void WorkSpaceInformation::getDataFromCurrentState() {
    QMainWindow* main = findMainWindow(projectWindow);
    if (!firstTabWidget || !secondTabWidget || !main) return;
    WorkSpaceDebugCheck debug(main);
    debug.check("at store 1", "WorkSpaceInformation::getDataFromCurrentState", __LINE__);

    // Pages torn out of either tab widget go into the same lists; on restore each tab widget picks
    // out its own by page name.
    const QList<NDockWidgetFromTab*> torn =
        dockWidgetsFromTabWidget(firstTabWidget) + dockWidgetsFromTabWidget(secondTabWidget);
    for (NDockWidgetFromTab* dock : torn) {
        dock->markForRenaming();
        QWidget* contents = dock->contentsWidget();
        // A dock without contents is skipped before anything is appended, since the name, geometry
        // and screen lists are matched by index.
        if (!contents) continue;
        dragOutContentNames << contents->objectName();
        dragOutGeometries << (dock->isVisible() ? dock->geometry() : hiddenRect);
        dragOutScreens << screenIndexOf(dock);
    }
    dragOutDockNames.clear();

    tabOrder1 = collectTabOrderNames(firstTabWidget);
    tabOrder2 = collectTabOrderNames(secondTabWidget);
    currentIndex1 = firstTabWidget->currentIndex();
    currentIndex2 = secondTabWidget->currentIndex();
    // The 0 is QMainWindow's own state version and must equal the one passed to
    // main->restoreState(), which otherwise rejects the state.
    mainWindowState = main->saveState(0);

    if (QScreen* screen = widgetScreen(main)) {
        screenGeometry = screen->geometry();
        availableGeometry = screen->availableGeometry();
    }
    devicePixelRatio = main->devicePixelRatioF();
    mainWindowGeometry = main->geometry();
    maximized = main->isMaximized();

    if (auto* ribbon = main->findChild<QToolBar*>(nwidgets::texts::ribbonName)) {
        for (QAction* action : ribbon->actions()) {
            if (!action->objectName().startsWith(nwidgets::texts::ribbonName)) continue;
            // Entries are stored without the ribbon name in front, so the action named ribbonName
            // + "GPU" is saved as "GPU". restoreState() strips the same prefix before comparing.
            const QString entry = action->objectName().mid(nwidgets::texts::ribbonName.size());
            (action->isVisible() ? visibleRibbonEntries : hiddenRibbonEntries) << entry;
        }
    }

    QList<QTabWidget*> named = firstTabWidget->findChildren<QTabWidget*>();
    named += secondTabWidget->findChildren<QTabWidget*>();
    // Torn-off pages are no longer children of the tab widgets, so the tab widgets nested in them
    // have to be collected from their docks.
    for (NDockWidgetFromTab* dock :
         dockWidgetsFromTabWidget(secondTabWidget) + dockWidgetsFromTabWidget(firstTabWidget))
        named += dock->findChildren<QTabWidget*>();
    for (QTabWidget* tabWidget : named) {
        // This tab is remembered by its text, because the restore selects it by text and not by
        // index.
        if (tabWidget->objectName() == nwidgets::texts::scenePageSubTabName)
            scenePageSubTabText = tabWidget->tabText(tabWidget->currentIndex());
        if (!tabWidget->objectName().isEmpty()) {
            tabWidgetNames << tabWidget->objectName();
            tabWidgetIndexes << tabWidget->currentIndex();
        }
    }

    if (auto* bar = main->findChild<NToolBar*>(mainToolBarName)) {
        mainToolBarIconSize = bar->iconSize();
        mainToolBarIconSizeMode = int(bar->currentIconSizeMode());
        mainToolBarShown = !bar->isHidden();
        mainToolBarButtonStyle = qint16(bar->toolButtonStyle());
    }
    dockingEnabled = NSettings(uiGroup).value(enableDockingKey, true).toBool();

    for (QDockWidget* dock : ordinaryDocks(main)) {
        // Hidden docks are left out, and so are unnamed ones, because the name is the only key by
        // which the restore finds a dock again.
        if (!dock->isVisible() || dock->objectName().isEmpty()) continue;
        dockNames << dock->objectName();
        dockGeometries << dock->geometry();
        dockScreens << screenIndexOf(dock);
    }
    // The saved screen indexes point into this list, which lets a restore on other screens scale
    // from the old screen's rectangle.
    for (QScreen* screen : QGuiApplication::screens()) screenGeometries << screen->geometry();
    debug.check("at store 2", "WorkSpaceInformation::getDataFromCurrentState", __LINE__);
}

// The order of the fields is the format: fromByteArray() reads them in exactly this sequence
// without any tags. A new field belongs at the end, with a higher version and a version check in
// the reader.
QByteArray WorkSpaceInformation::toByteArray() const {
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_6);
    out << qint32(currentVersion);
    writeList(out, dragOutContentNames);
    // Holds the place of the torn-off dock names, which the reader still expects here. An empty
    // list is accepted by the size check in restoreState().
    writeList(out, QStringList());
    writeList(out, dragOutGeometries);
    writeList(out, tabOrder1);
    writeList(out, tabOrder2);
    out << currentIndex1 << currentIndex2 << mainWindowState;
    writeList(out, reservedIndexes);
    out << screenGeometry << availableGeometry << devicePixelRatio;
    writeList(out, hiddenRibbonEntries);
    writeList(out, tabWidgetNames);
    writeList(out, tabWidgetIndexes);
    out << scenePageSubTabText << mainWindowGeometry << maximized << mainToolBarIconSize << mainToolBarShown
        << mainToolBarButtonStyle << dockingEnabled;
    writeList(out, visibleRibbonEntries);
    writeList(out, dragOutScreens);
    writeList(out, dockNames);
    writeList(out, dockGeometries);
    writeList(out, dockScreens);
    writeList(out, screenGeometries);
    out << mainToolBarIconSizeMode;
    return blob;
}

void WorkSpaceInformation::fromByteArray(const QByteArray& blob) {
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_5_6);
    qint32 version = 0;
    in >> version;
    readStrings(in, dragOutContentNames);
    readStrings(in, dragOutDockNames);
    readRects(in, dragOutGeometries);
    readStrings(in, tabOrder1);
    readStrings(in, tabOrder2);
    in >> currentIndex1 >> currentIndex2 >> mainWindowState;
    readInts(in, reservedIndexes);
    in >> screenGeometry >> availableGeometry >> devicePixelRatio;
    readStrings(in, hiddenRibbonEntries);
    readStrings(in, tabWidgetNames);
    readInts(in, tabWidgetIndexes);
    in >> scenePageSubTabText >> mainWindowGeometry >> maximized >> mainToolBarIconSize >> mainToolBarShown >>
        mainToolBarButtonStyle >> dockingEnabled;
    readStrings(in, visibleRibbonEntries);
    // Taken before the fields that depend on the version, so it covers only the part common to all
    // versions; damage further on does not clear it.
    streamOk = in.status() == QDataStream::Ok;
    // A damaged blob may have left this false by accident, so docking stays enabled then.
    dockingEnabled = dockingEnabled || !streamOk;
    if (version >= 3) {
        readInts(in, dragOutScreens);
        readStrings(in, dockNames);
        readRects(in, dockGeometries);
        readInts(in, dockScreens);
        readRects(in, screenGeometries);
    }
    // Blobs older than version 4 carry no mode and get 0; restoreState() falls back to the stored
    // icon size when the mode is not a known one.
    mainToolBarIconSizeMode = 0;
    if (version >= 4) in >> mainToolBarIconSizeMode;
}

// ---- restore --------------------------------------------------------------------------------

QRect PendingGeometry::targetRect(QWidget* mainWindow) const {
    if (!dock) return QRect();
    // A hidden dock may not be tied to the right screen yet, so it is moved first; the screen
    // index looked up below depends on it.
    if (dock->isHidden() && mainWindow && mainWindow->isVisible()) {
        if (dock->isFloating()) moveWidgetToScreenAt(dock, dock->geometry().center());
        if (dock->windowHandle() && !dock->windowHandle()->screen()) moveWidgetToPrimaryScreen(dock);
    }
    const qint16 index = screenIndexOf(dock);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size()) return QRect();
    QScreen* screen = screens[index];
    // Without a saved screen there is nothing to scale from, so the current position is kept and
    // the size is divided by the pixel ratio: 800 wide at ratio 2 gives 400.
    if (savedScreenRect.isEmpty()) {
        const QRect g = dock->geometry();
        const double ratio = screen->devicePixelRatio();
        return QRect(g.topLeft(),
                     QSize(int(std::lround(g.width() / ratio)), int(std::lround(g.height() / ratio))));
    }
    const QRectF s = screen->geometry();
    // Example: left 960 and width 480 saved on a screen 1920 wide starting at 0, now on one 2560
    // wide starting at 1920, give x = 1920 + 960 / 1920 * 2560 = 3200 and a width of 640.
    const double x =
        s.left() + (savedRect.left() - savedScreenRect.left()) / savedScreenRect.width() * s.width();
    double y = s.top() + (savedRect.top() - savedScreenRect.top()) / savedScreenRect.height() * s.height();
    QStyleOptionTitleBar option;
    option.titleBarState = 1;
    option.titleBarFlags = Qt::Window;
    const QStyle* style = mainWindow ? mainWindow->style() : QApplication::style();
    const int titleHeight = style->pixelMetric(QStyle::PM_TitleBarHeight, &option, dock);
    // The geometry of a floating window excludes its frame, so the title bar lies above y. The top
    // is kept at least a title bar height, and no less than 8 pixels, below the start of the
    // available area, so the window can still be grabbed.
    const double minTop = qMax(8, titleHeight) + screen->availableGeometry().top();
    y = qMax(y, minTop);
    const double w = savedRect.width() / savedScreenRect.width() * s.width();
    const double h = savedRect.height() / savedScreenRect.height() * s.height();
    return QRectF(x, y, w, h).toRect();
}

// Sorts the pages into the saved order, then tears out those that were separate docks when the
// layout was saved. The order list is taken by value because pages it lacks are added to it.
void WorkSpaceInformation::restoreTabWidget(QTabWidget* tabWidget, QStringList savedOrder) {
    if (!tabWidget) return;
    const QSet<QString> known(savedOrder.cbegin(), savedOrder.cend());
    for (int i = 0; i < tabWidget->count(); ++i) {
        QWidget* page = tabWidget->widget(i);
        const QString name = chopTrailingDigits(page->objectName());
        page->setObjectName(name);
        // A page the blob does not know keeps roughly its present place: with saved order A, B and
        // an unknown X at index 1 the list becomes A, X, B. An index past the end appends.
        if (!known.contains(name)) savedOrder.insert(qMin(qsizetype(i), savedOrder.size()), name);
    }
    QHash<QString, int> position;
    for (int i = 0; i < savedOrder.size(); ++i) position.insert(savedOrder[i], i);
    for (int i = 0; i < tabWidget->count(); ++i)
        setTabOrderProperty(tabWidget->widget(i), position.value(tabWidget->widget(i)->objectName()));
    sortTabsByTabOrder(tabWidget);

    NDragOutEventFilter* filter = nullptr;
    for (QObject* child : tabWidget->findChildren<QObject*>(nwidgets::texts::dragOutEventFilterName))
        if ((filter = qobject_cast<NDragOutEventFilter*>(child))) break;
    // Without the filter no page can be torn out; the tabs are sorted by then and the rest is
    // skipped.
    if (!filter) return;
    QHash<QString, int> tornOut;
    for (int j = 0; j < dragOutContentNames.size(); ++j) tornOut.insert(dragOutContentNames[j], j);
    // Tearing out a page moves the next one to index k, so k advances only for pages that stay.
    for (int k = 0; k < tabWidget->count();) {
        const auto it = tornOut.constFind(tabWidget->widget(k)->objectName());
        if (it == tornOut.constEnd()) {
            ++k;
            continue;
        }
        const int j = *it;
        const QRect savedRect = dragOutGeometries.value(j);
        auto* dock = static_cast<NDockWidgetFromTab*>(filter->makeDockFromTab(k));
        if (!dock) {
            ++k;
            continue;
        }
        if (dock->contentsWidget()) dock->contentsWidget()->show();
        // A null rectangle leaves the dock unfloated; it is queued with empty rectangles, so
        // targetRect() works from its current geometry.
        if (savedRect.isNull()) {
            pendingGeometries << PendingGeometry{dock, QRectF(), QRectF()};
        } else {
            dock->setFloating(true);
            if (savedRect == hiddenRect) {
                dock->setHideAllowedInRestore(true);
                dock->hide();
            } else {
                QRectF screenRect;
                const int s = dragOutScreens.value(j, -1);
                // Blobs before version 3 have no screen list. The screen rectangle then stays
                // empty, which targetRect() takes as "do not scale".
                if (dragOutScreens.size() == dragOutGeometries.size() && s >= 0 &&
                    s < screenGeometries.size())
                    screenRect = screenGeometries[s];
                pendingGeometries << PendingGeometry{dock, savedRect, screenRect};
                // A first placement only; applyPendingGeometries() sets the scaled rectangle once
                // the main window state is restored.
                dock->setGeometry(savedRect);
                ensureNiceWidgetPosition(dock);
                dock->show();
            }
        }
        dock->connectRestoreSignals();
        dock->markForRenaming();
    }
}

void WorkSpaceInformation::planDockWidgetGeometries(QWidget* mainWindow) {
    // Lists of unequal length cannot be matched by index, so ordinary docks then get only what
    // QMainWindow restores.
    if (dockNames.size() != dockGeometries.size() || dockNames.size() != dockScreens.size()) return;
    QHash<QString, QPair<QRect, QRect>> saved;
    for (int i = 0; i < dockNames.size(); ++i) {
        const int s = dockScreens[i];
        saved.insert(dockNames[i], {dockGeometries[i],
                                    s >= 0 && s < screenGeometries.size() ? screenGeometries[s] : QRect()});
    }
    for (QDockWidget* dock : ordinaryDocks(mainWindow)) {
        const auto it = saved.constFind(dock->objectName());
        if (dock->objectName().isEmpty() || it == saved.constEnd()) continue;
        pendingGeometries << PendingGeometry{dock, QRectF(it->first), QRectF(it->second)};
    }
}

// Runs in two passes. The first pins the docks to their target sizes, the event loop then lets the
// layout settle on them, and the second lifts the limits so the user can resize again.
void WorkSpaceInformation::applyPendingGeometries(QWidget* mainWindow) {
    for (const PendingGeometry& pending : std::as_const(pendingGeometries)) {
        QDockWidget* dock = pending.dock;
        if (!dock) continue;
        const QRect rect = pending.targetRect(mainWindow);
        if (dock->isFloating()) {
            if (!rect.isEmpty()) dock->setGeometry(rect);
            ensureNiceWidgetPosition(dock);
            dock->setFixedSize(dock->size());
        } else {
            // A docked widget is pinned only across its area: one confined to the left and right
            // gets a fixed width, one confined to the top and bottom a fixed height. One allowed
            // on both kinds of sides gets neither.
            const Qt::DockWidgetAreas areas = dock->allowedAreas();
            if (!(areas & (Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea)))
                dock->setFixedWidth(rect.width());
            if (!(areas & (Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea)))
                dock->setFixedHeight(rect.height());
        }
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    for (const PendingGeometry& pending : std::as_const(pendingGeometries)) {
        QDockWidget* dock = pending.dock;
        // Checked again because events have run since the first pass and the dock may be gone.
        if (!dock) continue;
        // Read before the limits are lifted, so that the size reached under them is the one kept.
        const QSize size = dock->size();
        dock->setMinimumSize(0, 0);
        dock->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        dock->resize(size);
    }
    pendingGeometries.clear();
}

// The order of steps matters: decode, recreate the torn-off docks, restore the QMainWindow state,
// then correct geometries, ribbon and tool bar. The result is that of QMainWindow::restoreState()
// unless an earlier check fails.
bool WorkSpaceInformation::restoreState(QByteArray blob) {
    QMainWindow* main = findMainWindow(projectWindow);
    if (!firstTabWidget || !secondTabWidget || !main) {
        NMessageBox::critical(nullptr, trInfo("Error"),
                              trInfo("Internal error in Vantor (Workspace restore)"), QMessageBox::Ok);
        return false;
    }
    hideNamed(main, QStringLiteral("NCloudWidget"));
    hideNamed(main, QStringLiteral("NLightManager"));
    if (firstRestore) {
        firstRestore = false;
        storeOriginalTabOrder(firstTabWidget);
        storeOriginalTabOrder(secondTabWidget);
    }
    fromByteArray(blob);
    // Plans ordinary docks only, so deleting the torn-off ones further down leaves no planned
    // entry pointing at a deleted dock.
    planDockWidgetGeometries(main);
    if ((!dragOutDockNames.isEmpty() && dragOutDockNames.size() != dragOutContentNames.size()) ||
        dragOutGeometries.size() != dragOutContentNames.size()) {
        NMessageBox::critical(nullptr, trInfo("Error"), trInfo("Could not set/restore desktop state"),
                              QMessageBox::Ok);
        return false;
    }
    for (NDockWidgetFromTab* dock : main->findChildren<NDockWidgetFromTab*>()) delete dock;
    // QMainWindow::restoreState() matches docks by object name, so the torn-off docks have to
    // exist before it is called.
    restoreTabWidget(firstTabWidget, tabOrder1);
    restoreTabWidget(secondTabWidget, tabOrder2);
    // The indexes were saved while the torn-off pages were missing from the tab widgets, so they
    // fit only after those pages have been taken out again.
    firstTabWidget->setCurrentIndex(currentIndex1);
    secondTabWidget->setCurrentIndex(currentIndex2);

    NSettings ui(uiGroup);
    const bool blockAnimations = ui.value(QStringLiteral("BlockWorkspaceAnimations"), false).toBool();
    ui.setValue(QStringLiteral("BlockWorkspaceAnimations"), blockAnimations, QString());
    if (blockAnimations) {
        // The wrapper style is in place only during the state restore. The cast keeps a dock that
        // already has one from being wrapped twice.
        for (QDockWidget* dock : main->findChildren<QDockWidget*>())
            if (!dynamic_cast<AnimationControlStyler*>(dock->style()))
                dock->setStyle(new AnimationControlStyler(dock, dock->style()));
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool result = main->restoreState(mainWindowState, 0);
    if (blockAnimations) {
        for (QDockWidget* dock : main->findChildren<QDockWidget*>()) {
            if (auto* styler = dynamic_cast<AnimationControlStyler*>(dock->style())) {
                // The base style goes back first, so the dock no longer uses the wrapper when it
                // is deleted.
                dock->setStyle(styler->baseStyle());
                styler->deleteLater();
            }
        }
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Has to follow the state restore, which places the docks itself and would undo sizes set
    // earlier.
    applyPendingGeometries(main);

    auto* ribbon = main->findChild<QToolBar*>(nwidgets::texts::ribbonName);
    if (ribbon) {
        const QStringList& hidden = hiddenRibbonEntries;
        const QStringList& visible = visibleRibbonEntries;
        const bool studiosHidden = hidden.contains(QStringLiteral("Studios"));
        static const QStringList alwaysShown = {QStringLiteral("ToolBoxBtn"), QStringLiteral("GPU"),
                                                QStringLiteral("Denoise"), QStringLiteral("HDPI")};
        for (QAction* action : ribbon->actions()) {
            if (!action->objectName().startsWith(nwidgets::texts::ribbonName)) continue;
            // With both lists empty the blob says nothing about the ribbon, so its actions stay as
            // they are.
            if (hidden.isEmpty() && visible.isEmpty()) continue;
            const QString entry = action->objectName().mid(nwidgets::texts::ribbonName.size());
            const bool inVisible = visible.contains(entry);
            const bool inHidden = hidden.contains(entry);
            // An entry in neither list is shown if the blob has hidden entries, since it would
            // have been listed there. With only visible entries recorded it is hidden, unless
            // alwaysShown names it.
            bool show = inVisible || (!hidden.isEmpty() && !inHidden);
            if (!inVisible && !inHidden && alwaysShown.contains(entry)) show = true;
            if (studiosHidden && (action->objectName() == QLatin1String("RibbonStudiosTggl") ||
                                  action->objectName() == QLatin1String("RibbonStudiosStep")))
                show = false;
            if (QWidget* widget = ribbon->widgetForAction(action)) {
                // The enabled state is put back after the action changes, so showing or hiding an
                // entry does not alter whether it can be used.
                const bool enabled = widget->isEnabled();
                action->setVisible(show);
                widget->setEnabled(enabled);
                widget->setVisible(show);
            } else {
                action->setVisible(show);
            }
        }
        // Runs after the loop because it judges separators by the final visibility of the actions
        // around them.
        WorkSpaceHandler::fixSeparators(ribbon);
    }
    if (tabWidgetNames.size() != tabWidgetIndexes.size()) return false;
    for (int i = 0; i < tabWidgetNames.size(); ++i) {
        auto* tabWidget = main->findChild<QTabWidget*>(tabWidgetNames[i]);
        if (!tabWidget) continue;
        if (tabWidgetNames[i] == nwidgets::texts::scenePageSubTabName) {
            for (int t = 0; t < tabWidget->count(); ++t) {
                // Selected by text, so it is found even at another index; if no tab has that text,
                // the current one stays.
                if (tabWidget->tabText(t) == scenePageSubTabText) {
                    tabWidget->setCurrentIndex(t);
                    break;
                }
            }
        } else {
            tabWidget->setCurrentIndex(tabWidgetIndexes[i]);
        }
    }
    WorkSpaceDebugCheck debug(main);
    auto* bar = main->findChild<NToolBar*>(mainToolBarName);
    // Tool bar values from a damaged blob, or one without an icon size, are not applied.
    if (bar && streamOk && !mainToolBarIconSize.isEmpty()) {
        bar->setUpdatesEnabled(false);
        const auto mode = NToolBar::IconSizeMode(mainToolBarIconSizeMode);
        if (NToolBar::isKnownMode(mode))
            bar->setIconSizeMode(mode);
        else
            bar->setBestIconSizeModeFromSize(mainToolBarIconSize);
        const auto style = Qt::ToolButtonStyle(mainToolBarButtonStyle);
        bar->setToolButtonStyle(style);
        // The buttons are set one by one as well, so each gets the saved size and style itself.
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            button->setIconSize(mainToolBarIconSize);
            button->setToolButtonStyle(style);
        }
        bar->setUpdatesEnabled(true);
        bar->setVisible(!bar->isHidden());
    }
    if (ribbon) {
        ribbon->setProperty("ForceNotificationUpdate", true);
        ribbon->setVisible(!ribbon->isHidden());
    }
    debug.check("at restore 3", "WorkSpaceInformation::restoreState", __LINE__);
    // Reached only when no check above has returned early, so a rejected blob leaves the docking
    // setting alone.
    ui.setValue(enableDockingKey, dockingEnabled, QString());
    return result;
}
