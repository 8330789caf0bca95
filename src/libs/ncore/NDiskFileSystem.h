#pragma once

#include <QDir>

#include "NFileSystemInterface.h"

// The file system on the real disk. Relative paths are taken relative to the current folder.
// Failures are reported only through results.
class NCORE_EXPORT NDiskFileSystem : public NFileSystemInterface {
public:
    NDiskFileSystem() = default;
    NDiskFileSystem(const NDiskFileSystem&) = default;
    NDiskFileSystem(NDiskFileSystem&&) = default;
    ~NDiskFileSystem() override;

    bool exists(const QString& path) const override;
    // Refuses an existing target; the copy appears whole or not at all (NSaveFile).
    bool copyFile(const QString& source, const QString& target) override;
    bool isDirectory(const QString& path) const override;
    // Sorted by name ignoring case, hidden files included; paths are absolute and canonical.
    std::list<FileInfo> listFileEntries(const QString& folder,
                                        const QList<QString>& nameFilters) const override;
    std::list<FileInfo> listDirectoryEntries(const QString& folder) const override;
    std::unique_ptr<QIODevice> openFile(const QString& path) const override;
    // Each path becomes one entry named by its file name (a folder gives only its own entry).
    // The archive is written aside and replaces zipPath only when complete.
    bool createZip(const QList<QString>& paths, const QString& zipPath,
                   std::optional<QString> metaData) override;
    QString temporaryFolderPath() const override;
    bool rename(const QString& from, const QString& to) override;
    bool remove(const QString& path) override;
    bool mkdir(const QString& path) override;
    bool rmdir(const QString& path) override;
    bool rmdirRecursively(const QString& path) override;
    // Through the one writer (NSaveFile): the file appears whole when the device is closed or
    // destroyed; a failed write or commit keeps the older file, errorString() giving the reason.
    std::unique_ptr<QIODevice> openFileForWriting(const QString& path) override;
    bool fileExistsCaseSensitive(const QString& folder, const QString& name) const override;

    // Creates the file when missing; an existing file keeps its content.
    bool createFile(const QString& path);

private:
    std::list<FileInfo> listEntries(const QString& folder, const QList<QString>& nameFilters,
                                    QDir::Filters filter) const;
};
