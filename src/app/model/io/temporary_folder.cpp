/*
 * Joins name to Qt's temporary path with a slash; without such a path, returns an empty string and
 * fills why when given.
 */
#include "temporary_folder.h"

#include <QDir>
#include <QFile>

QString temporary_template(const QString& name, QString* why) {
    const QString folder = QDir::tempPath();
    if (!folder.isEmpty()) return folder + QLatin1Char('/') + name;
    if (why)
        *why = QStringLiteral("the temporary folder %1 (TMPDIR) does not exist")
                   .arg(QDir::toNativeSeparators(QFile::decodeName(qgetenv("TMPDIR"))));
    return {};
}
