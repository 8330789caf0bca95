#pragma once

#include <NSettings.h>

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "nwidgets_export.h"

class QAction;
class QPushButton;
class QWidget;

// The workspace ribbon's data: the user's workspaces as parallel lists of ids and names in the
// settings group "WorkSpaces", each layout blob stored under its id.
class NWIDGETS_EXPORT WorkSpaceWidgetRibbonPrivate {
public:
    explicit WorkSpaceWidgetRibbonPrivate(QWidget* ribbon);

    void loadIdsAndNames();
    void addMissingDefaultWorkSpaces();
    void addWorkSpace(const QString& id, const QString& name, const QByteArray& data);
    void addCurrentWorkSpace(const QString& id, const QString& name);
    void saveIdsAndNames();
    void overwriteCurrentWorkSpace();
    bool restoreWorkSpace(const QByteArray& data);
    int indexOfId(const QString& id) const;
    void setProjectWindow(QWidget* window) { projectWindow = window; }
    void setLibraryWindow(QWidget* window) { libraryWindow = window; }

    QString currentId;
    QWidget* ribbon = nullptr;
    QPushButton* button = nullptr;
    QList<QPointer<QAction>> themeActions;
    QStringList ids;
    QStringList names;
    NSettings settings;
    QWidget* projectWindow = nullptr;
    QWidget* libraryWindow = nullptr;
};

// Asks for a workspace name in the text dialog, opened at the anchor's bottom-left corner raised by
// the height of "Ig" (at the cursor without a parent); "" when cancelled.
NWIDGETS_EXPORT QString askForWorkSpaceText(const QString& title, const QString& label, const QString& text,
                                            QWidget* anchor);
// The position askForWorkSpaceText opens its dialog at.
NWIDGETS_EXPORT QPoint workSpaceTextPosition(QWidget* anchor);
// Removes a key from the workspace settings group of the maintenance dialog's data.
NWIDGETS_EXPORT void removeWorkSpaceSetting(WorkSpaceWidgetRibbonPrivate* data, const QString& key);
