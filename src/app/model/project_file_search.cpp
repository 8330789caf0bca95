#include "project_file_search.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>

#include "diagnostics.h"

namespace project_file {

namespace {

// Where a project's texture files were found: a developer trace.
Q_LOGGING_CATEGORY(project_log, "solmere.model.project", QtDebugMsg)

}  // namespace

bool accept_if_exists(const QString& candidate, QString& path) {
    if (!QFileInfo(candidate).isFile()) return false;
    qCDebug(project_log).noquote() << "Found " + candidate;
    path = candidate;
    return true;
}

bool locate_file(const QString& reference_path, QString& path) {
    if (path.isEmpty()) return false;
    if (QFileInfo(path).isFile()) return true;

    qCDebug(project_log).noquote() << "Could not find " + path;
    // Projects saved on Windows store backslash paths: either separator ends a folder name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    if (name.isEmpty()) return false;
    const QString app = program_folder();
    const QString ref = QFileInfo(reference_path).absolutePath();
    const QString sep = QDir::separator();
    const QString candidates[] = {
        app + sep + "tex" + sep + name,
        app + sep + "bsdf" + sep + name,
        ref + sep + name,
        ref + sep + "model" + sep + name,
    };
    for (const QString& c : candidates)
        if (accept_if_exists(QDir::cleanPath(c), path)) return true;
    return false;
}

}  // namespace project_file
