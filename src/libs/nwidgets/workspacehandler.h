#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "nwidgets_export.h"
#include "workspacedefaults.h"

class QMainWindow;
class QToolBar;
class QWidget;

// The workspace service: captures the arrangement of the host's main window (docks, tool bars,
// tab pages, torn-out pages) into a blob and applies such a blob again; tells widgets while a
// restore runs and notices at the next start when a restore at start-up never came back.
struct NWIDGETS_EXPORT WorkSpaceHandler {
    static QByteArray getWorkSpaceData(QWidget* projectWindow, QWidget* libraryWindow);
    static bool restoreWorkSpace(const QByteArray& data, QWidget* projectWindow, QWidget* libraryWindow,
                                 bool startupRestore);

    static bool isInWorkspaceRestore() { return inWorkspaceRestore; }
    static void setDevWorkSpaceMode(bool on) { devWorkSpaceMode = on; }
    static bool workSpaceDevMode() { return devWorkSpaceMode; }

    static bool mayHaveStartupRestoreIssue();
    static void clearStartupIssueFlag();

    // Floats every dock of the window and brings the ones outside the screen back to its top.
    static void disableDockWidgets(QMainWindow* window);
    // Shows only the first of neighbouring separators and the "CAD" separator only before a
    // visible action.
    static void fixSeparators(QToolBar* toolBar);
    // The shipped defaults of the newest bundle, sorted by id; read once per process.
    static QList<DefaultWorkSpaceInfo> getDefaultWorkSpaces();
    static void writeWorkSpaceData(const QByteArray& data, const QString& name);

    static QString tr(const char* sourceText, const char* disambiguation = nullptr, int n = -1);

    static bool inWorkspaceRestore;
    static bool devWorkSpaceMode;

private:
    static void setStartupRestoreFlag(bool value, bool skipSave);
};
