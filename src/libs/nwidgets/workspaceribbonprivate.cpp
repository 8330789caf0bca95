#include "workspaceribbonprivate.h"

#include <QCursor>
#include <QFontMetrics>
#include <QWidget>

#include "workspacehandler.h"
#include "workspacetextdialog.h"

WorkSpaceWidgetRibbonPrivate::WorkSpaceWidgetRibbonPrivate(QWidget* owner)
    : ribbon(owner), settings(QStringLiteral("WorkSpaces")) {
    loadIdsAndNames();
}

void WorkSpaceWidgetRibbonPrivate::loadIdsAndNames() {
    ids = settings.value(QStringLiteral("ids")).toStringList();
    names = settings.value(QStringLiteral("names")).toStringList();
    if (settings.value(QStringLiteral("DefaultWorkspacesCount"), 0).toInt() < 10) {
        addMissingDefaultWorkSpaces();
        settings.setValue(QStringLiteral("DefaultWorkspacesCount"), 10);
        saveIdsAndNames();
    }
}

void WorkSpaceWidgetRibbonPrivate::addMissingDefaultWorkSpaces() {
    const QStringList held = ids;
    for (const DefaultWorkSpaceInfo& info : WorkSpaceHandler::getDefaultWorkSpaces())
        if (!held.contains(info.id)) addWorkSpace(info.id, info.name, info.data);
}

void WorkSpaceWidgetRibbonPrivate::addWorkSpace(const QString& id, const QString& name,
                                                const QByteArray& data) {
    ids.append(id);
    names.append(name);
    settings.setValue(id, data, QString());
}

void WorkSpaceWidgetRibbonPrivate::addCurrentWorkSpace(const QString& id, const QString& name) {
    addWorkSpace(id, name, WorkSpaceHandler::getWorkSpaceData(projectWindow, libraryWindow));
    saveIdsAndNames();
}

void WorkSpaceWidgetRibbonPrivate::saveIdsAndNames() {
    if (ids.size() != names.size()) return;
    settings.setValue(QStringLiteral("ids"), ids);
    settings.setValue(QStringLiteral("names"), names);
    NSettings::save();
}

void WorkSpaceWidgetRibbonPrivate::overwriteCurrentWorkSpace() {
    settings.setValue(currentId, WorkSpaceHandler::getWorkSpaceData(projectWindow, libraryWindow));
    NSettings::save();
}

bool WorkSpaceWidgetRibbonPrivate::restoreWorkSpace(const QByteArray& data) {
    return WorkSpaceHandler::restoreWorkSpace(data, projectWindow, libraryWindow, false);
}

int WorkSpaceWidgetRibbonPrivate::indexOfId(const QString& id) const {
    return int(ids.indexOf(id));
}

QPoint workSpaceTextPosition(QWidget* anchor) {
    QPoint position;
    if (anchor && anchor->parentWidget())
        position = anchor->parentWidget()->mapToGlobal(anchor->geometry().bottomLeft());
    else
        position = QCursor::pos();
    const QFont font = anchor ? anchor->font() : QFont();
    position.ry() -= QFontMetrics(font).boundingRect(QStringLiteral("Ig")).height();
    return position;
}

QString askForWorkSpaceText(const QString& title, const QString& label, const QString& text,
                            QWidget* anchor) {
    return WorkSpaceTextDialog::getText(title, label, text, workSpaceTextPosition(anchor));
}

void removeWorkSpaceSetting(WorkSpaceWidgetRibbonPrivate* data, const QString& key) {
    if (data) data->settings.removeKey(key);
}
