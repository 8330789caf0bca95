#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QStringList>

#include "nwidgets_export.h"

class QDockWidget;
class QTabWidget;
class QWidget;

// A dock's saved geometry and the geometry its screen had then, applied after the main
// window's state.
struct NWIDGETS_EXPORT PendingGeometry {
    QPointer<QDockWidget> dock;
    QRectF savedRect;
    QRectF savedScreenRect;

    // The saved geometry scaled from the saved screen to the dock's screen now.
    QRect targetRect(QWidget* mainWindow) const;
};

// One workspace: what a capture reads from the live windows and a restore applies, with its
// byte form (a QDataStream of version 17, big-endian).
class NWIDGETS_EXPORT WorkSpaceInformation {
public:
    static constexpr int currentVersion = 4;

    WorkSpaceInformation(QWidget* projectWindow, QWidget* libraryWindow);

    void getDataFromCurrentState();
    QByteArray toByteArray() const;
    void fromByteArray(const QByteArray& blob);
    bool restoreState(QByteArray blob);
    void restoreTabWidget(QTabWidget* tabWidget, QStringList savedOrder);
    void planDockWidgetGeometries(QWidget* mainWindow);
    void applyPendingGeometries(QWidget* mainWindow);

    QStringList dragOutContentNames;
    QStringList dragOutDockNames;
    QList<QRect> dragOutGeometries;
    QStringList tabOrder1;
    QStringList tabOrder2;
    qint32 currentIndex1 = -1;
    qint32 currentIndex2 = -1;
    QByteArray mainWindowState;
    QList<qint32> reservedIndexes;
    QRect screenGeometry;
    QRect availableGeometry;
    double devicePixelRatio = 1.0;
    QStringList hiddenRibbonEntries;
    QStringList visibleRibbonEntries;
    QStringList tabWidgetNames;
    QList<qint32> tabWidgetIndexes;
    QString scenePageSubTabText;
    QRect mainWindowGeometry;
    bool maximized = false;
    QSize mainToolBarIconSize;
    bool mainToolBarShown = true;
    qint16 mainToolBarButtonStyle = 3;
    bool dockingEnabled = true;
    QList<qint16> dragOutScreens;
    QStringList dockNames;
    QList<QRect> dockGeometries;
    QList<qint16> dockScreens;
    QList<QRect> screenGeometries;
    qint32 mainToolBarIconSizeMode = 0;
    bool streamOk = false;

    QWidget* projectWindow = nullptr;
    QWidget* libraryWindow = nullptr;
    QTabWidget* firstTabWidget = nullptr;
    QTabWidget* secondTabWidget = nullptr;
    QList<PendingGeometry> pendingGeometries;
};

// Position of the widget's screen in the application's screen list, -1 when it is not there.
NWIDGETS_EXPORT qint16 screenIndexOf(QWidget* widget);

// Debug checkpoints shared by capture and restore, switched on in the settings.
class NWIDGETS_EXPORT WorkSpaceDebugCheck {
public:
    explicit WorkSpaceDebugCheck(QWidget* mainWindow);
    void check(const char* label, const char* function, int line) const;

    bool enabled = false;
    bool expectToolbarVisible = true;
    bool expectStudioHidden = true;
    QWidget* mainWindow = nullptr;
};
