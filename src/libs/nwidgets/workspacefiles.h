#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "nwidgets_export.h"

// Workspace files (".nsw"): one line of Base64 text of a Qt 5.6 data stream holding the format
// version 1, the ids, the names and the layout blobs of the exported workspaces.
struct NWIDGETS_EXPORT WorkSpaceFileContent {
    QStringList ids;
    QStringList names;
    QList<QByteArray> blobs;
};

// The text a workspace file holds; ids without "Exp" get that prefix.
NWIDGETS_EXPORT QByteArray workSpaceFileText(const WorkSpaceFileContent& content);
// Writes the file atomically; false (the old file whole) when any step fails.
NWIDGETS_EXPORT bool writeWorkSpaceFile(const QString& path, const WorkSpaceFileContent& content,
                                        QString* error = nullptr);
// Reads a file: false when it cannot be opened (`unreadable` set), is larger than 64 MiB, is not
// Base64 of a complete block, or its three lists differ in length or are empty.
NWIDGETS_EXPORT bool readWorkSpaceFile(const QString& path, WorkSpaceFileContent& content,
                                       bool* unreadable = nullptr);
// The id an imported entry gets: "wsid<k>" with the lowest k from 1 (then 2, 3, ...) that is in
// none of the lists.
NWIDGETS_EXPORT QString importedWorkSpaceId(const QStringList& taken);
// The name an imported entry gets: "Imported" for an empty one, and while it is taken its trailing
// number goes up by one (Living -> Living1, Plan9 -> Plan10).
NWIDGETS_EXPORT QString importedWorkSpaceName(QString name, const QStringList& taken);
