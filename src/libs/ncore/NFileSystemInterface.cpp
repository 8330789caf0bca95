#include "NFileSystemInterface.h"

#include <QDir>

NFileSystemInterface::~NFileSystemInterface() = default;

bool NFileSystemInterface::fileExists(const QString& folder, const QString& name, CaseSensitive cs) const {
    if (cs == 0) return fileExistsCaseSensitive(folder, name);
    return fileExistsCaseInsensitive(folder, name);
}

bool NFileSystemInterface::fileExistsCaseInsensitive(const QString& folder, const QString& name) const {
    const QString wanted = name.toLower();
    for (const FileInfo& info : listFileEntries(folder, {name})) {
        if (leafNameOf(info.path).toLower() == wanted) return true;
    }
    return false;
}

std::list<NFileSystemInterface::FileInfo> NFileSystemInterface::listFileAndDirectoryEntries(
    const QString& folder, const QList<QString>& nameFilters) const {
    std::list<FileInfo> result = listFileEntries(folder, nameFilters);
    result.splice(result.end(), listDirectoryEntries(folder));
    return result;
}

QString NFileSystemInterface::leafNameOf(const QString& path) {
    QString text = QDir::cleanPath(path);
    // Only a root ends with '/' after cleaning; the single root "/" leaves nothing.
    while (text.endsWith(QLatin1Char('/'))) text.chop(2);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.mid(slash + 1);
}

QString NFileSystemInterface::baseNameOf(const QString& path) {
    const QString leaf = leafNameOf(path);
    const qsizetype dot = leaf.indexOf(QLatin1Char('.'));
    return dot < 0 ? leaf : leaf.left(dot);
}

QString NFileSystemInterface::completeSuffixOf(const QString& path) {
    const QString text = QDir::cleanPath(path);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = text.indexOf(QLatin1Char('.'), slash < 0 ? 0 : slash);
    return dot < 0 ? QString() : text.mid(dot + 1);
}

QString NFileSystemInterface::suffixOf(const QString& path) {
    const QString text = QDir::cleanPath(path);
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (dot < 0 || slash > dot) return QString();
    return text.mid(dot + 1).toLower();
}

QString NFileSystemInterface::parentFolderOf(const QString& path) {
    QString text = QDir::cleanPath(path);
    text.chop(leafNameOf(path).size());
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

QString NFileSystemInterface::pathJoin(const QString& a, const QString& b) {
    return pathJoin(QList<QString>{a, b});
}

QString NFileSystemInterface::pathJoin(const QList<QString>& parts) {
    const QChar sep = QDir::separator();
    QString result;
    for (const QString& raw : parts) {
        const QString part = QDir::toNativeSeparators(raw);
        const bool endsWithSep = result.endsWith(sep);
        const bool startsWithSep = part.startsWith(sep);
        if (!endsWithSep) {
            if (!startsWithSep && !result.isEmpty()) result += sep;
            result += part;
        } else if (startsWithSep) {
            result += part.mid(1);
        } else {
            result += part;
        }
    }
    return result;
}

QString NFileSystemInterface::relativePath(const QString& folder, const QString& path) {
    const QString f = QDir::cleanPath(folder);
    const QString p = QDir::cleanPath(path);
    if (!p.startsWith(f)) return QString();
    QString rest = p.mid(f.size());
    if (rest.startsWith(QLatin1Char('/')) || rest.startsWith(QLatin1Char('\\'))) rest.remove(0, 1);
    return rest;
}

bool NFileSystemInterface::isPathUnder(const QString& path, const QString& folder) {
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder));
}
