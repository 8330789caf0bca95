#include "NInMemoryFileSystem.h"

#include <QBuffer>
#include <QDir>
#include <vector>

NInMemoryFileSystem::NInMemoryFileSystem(NInMemoryFileSystem&& other) noexcept
    : NFileSystemInterface(other), files(std::move(other.files)), folders(std::move(other.folders)) {
    other.files.clear();
    other.folders.clear();
}

NInMemoryFileSystem& NInMemoryFileSystem::operator=(NInMemoryFileSystem&& other) noexcept {
    if (this != &other) {
        files = std::move(other.files);
        folders = std::move(other.folders);
        other.files.clear();
        other.folders.clear();
    }
    return *this;
}

NInMemoryFileSystem::~NInMemoryFileSystem() = default;

QString NInMemoryFileSystem::cleanPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool NInMemoryFileSystem::isPathBelow(const QString& path, const QString& folder) {
    return path.size() > folder.size() && path.startsWith(folder) &&
           path.at(folder.size()) == QDir::separator();
}

bool NInMemoryFileSystem::isPathImmediateChildOf(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return !path.isEmpty() && !path.contains(QDir::separator());
    if (!isPathBelow(path, folder)) return false;
    const QString rest = path.mid(folder.size() + 1);
    return !rest.isEmpty() && !rest.contains(QDir::separator());
}

bool NInMemoryFileSystem::exists(const QString& path) const {
    const QString key = cleanPath(path);
    return files.count(key) > 0 || folders.count(key) > 0;
}

bool NInMemoryFileSystem::copyFile(const QString& source, const QString& target) {
    const auto it = files.find(cleanPath(source));
    if (it == files.end()) return false;
    const QByteArray bytes = *it->second.content;
    createFile(target, bytes);
    return true;
}

bool NInMemoryFileSystem::isDirectory(const QString& path) const {
    return folders.count(cleanPath(path)) > 0;
}

std::list<NFileSystemInterface::FileInfo> NInMemoryFileSystem::listFileEntries(
    const QString& folder, const QList<QString>& nameFilters) const {
    const QString key = cleanPath(folder);
    std::list<FileInfo> result;
    for (const auto& [path, entry] : files) {
        if (!isPathImmediateChildOf(path, key)) continue;
        FileInfo info(path, false);
        if (doesPathSatisfyFilter(info, nameFilters)) result.push_back(std::move(info));
    }
    return result;
}

std::list<NFileSystemInterface::FileInfo> NInMemoryFileSystem::listDirectoryEntries(
    const QString& folder) const {
    const QString key = cleanPath(folder);
    std::list<FileInfo> result;
    for (const auto& [path, text] : folders) {
        if (isPathImmediateChildOf(path, key)) result.emplace_back(path, true);
    }
    return result;
}

std::unique_ptr<QIODevice> NInMemoryFileSystem::openFile(const QString& path) const {
    return openFile(path, QIODevice::ReadOnly);
}

std::unique_ptr<QIODevice> NInMemoryFileSystem::openFile(const QString& path,
                                                         QIODevice::OpenMode mode) const {
    const auto it = files.find(cleanPath(path));
    if (it == files.end()) return nullptr;
    auto buffer = std::make_unique<QBuffer>(it->second.content.get());
    if (!buffer->open(mode)) return nullptr;
    return buffer;
}

bool NInMemoryFileSystem::createZip(const QList<QString>& paths, const QString& zipPath,
                                    std::optional<QString> /*metaData*/) {
    for (const QString& path : paths) {
        if (!exists(path)) return false;
    }
    createFile(zipPath);
    return true;
}

QString NInMemoryFileSystem::temporaryFolderPath() const {
    return QStringLiteral("Temp");
}

bool NInMemoryFileSystem::rename(const QString& from, const QString& to) {
    if (!exists(from) || exists(to)) return false;
    QString fromKey = cleanPath(from);
    QString toKey = cleanPath(to);
    if (isDirectory(from))
        renameFolder(fromKey, toKey);
    else
        renameFile(fromKey, toKey);
    return true;
}

bool NInMemoryFileSystem::remove(const QString& path) {
    return files.erase(cleanPath(path)) > 0;
}

bool NInMemoryFileSystem::mkdir(const QString& path) {
    if (exists(path)) return false;
    const QString key = cleanPath(path);
    folders[key] = key;
    return true;
}

bool NInMemoryFileSystem::rmdir(const QString& path) {
    const QString key = cleanPath(path);
    for (const auto& [folderKey, text] : folders) {
        if (folderKey != key && isPathBelow(text, key)) return false;
    }
    for (const auto& [fileKey, entry] : files) {
        if (isPathBelow(entry.path, key)) return false;
    }
    return folders.erase(key) > 0;
}

bool NInMemoryFileSystem::rmdirRecursively(const QString& path) {
    if (!exists(path)) return false;
    const QString key = cleanPath(path);
    std::erase_if(folders,
                  [&](const auto& item) { return item.second == key || isPathBelow(item.second, key); });
    std::erase_if(files, [&](const auto& item) { return isPathBelow(item.second.path, key); });
    return true;
}

std::unique_ptr<QIODevice> NInMemoryFileSystem::openFileForWriting(const QString& path) {
    if (!exists(path)) createFile(path);
    return openFile(path, QIODevice::WriteOnly);
}

bool NInMemoryFileSystem::fileExistsCaseSensitive(const QString& folder, const QString& name) const {
    return files.count(cleanPath(folder + QLatin1Char('/') + name)) > 0;
}

void NInMemoryFileSystem::createFile(const QString& path, const QByteArray& bytes) {
    const QString key = cleanPath(path);
    auto content = std::make_shared<QByteArray>(bytes);
    const qsizetype sep = key.lastIndexOf(QDir::separator());
    if (sep > 0) createFolder(key.left(sep));
    files[key] = FileEntry{key, std::move(content)};
}

void NInMemoryFileSystem::createFile(const QString& path, const QString& text) {
    createFile(path, text.toUtf8());
}

void NInMemoryFileSystem::createFile(const QString& path) {
    createFile(path, QByteArray());
}

void NInMemoryFileSystem::createFolder(const QString& path) {
    const QString key = cleanPath(path);
    const qsizetype sep = key.lastIndexOf(QDir::separator());
    if (sep > 0) createFolder(key.left(sep));
    folders[key] = key;
}

bool NInMemoryFileSystem::doesPathSatisfyFilter(const FileInfo& info, const QList<QString>& filters) {
    if (filters.isEmpty() || filters.contains(QStringLiteral("*"))) return true;
    const QString path = info.path.toLower();
    const bool anySuffix = filters.contains(QStringLiteral("*.*"));
    const QString suffix = suffixOf(path);
    for (const QString& raw : filters) {
        const QString filter = raw.toLower();
        if (filter.startsWith(QLatin1String("*."))) {
            if (!suffix.isEmpty() && anySuffix) return true;
            if (suffix == filter.mid(2)) return true;
        } else if (filter.contains(QLatin1Char('*'))) {
            continue;
        } else if (filter == leafNameOf(path)) {
            return true;
        }
    }
    return false;
}

void NInMemoryFileSystem::renameFile(QString& from, QString& to) {
    const auto it = files.find(from);
    if (it == files.end()) return;
    std::shared_ptr<QByteArray> content = it->second.content;
    files.erase(it);
    files[to] = FileEntry{to, std::move(content)};
}

void NInMemoryFileSystem::renameFolder(QString& from, QString& to) {
    std::vector<FileEntry> moved;
    for (auto it = files.begin(); it != files.end();) {
        if (isPathBelow(it->second.path, from)) {
            moved.push_back(FileEntry{to + it->second.path.mid(from.size()), it->second.content});
            it = files.erase(it);
        } else {
            ++it;
        }
    }
    for (FileEntry& entry : moved) files[entry.path] = entry;

    std::vector<QString> movedFolders;
    for (auto it = folders.begin(); it != folders.end();) {
        if (isPathBelow(it->second, from)) {
            movedFolders.push_back(to + it->second.mid(from.size()));
            it = folders.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& key : movedFolders) folders[key] = key;
    folders.erase(from);
    folders[to] = to;
}
