#pragma once
// Where the program's private temporary folders go.

#include <QString>

// The template of a private temporary folder or file called name ("obrantImport-XXXXXX") in the
// temporary folder. Empty when there is no temporary folder to put it in: TMPDIR names a folder
// that does not exist, where Qt's temporary path is empty and the name would land in the current
// folder (or at the file system's root); why then says so, naming TMPDIR.
QString temporary_template(const QString& name, QString* why = nullptr);
