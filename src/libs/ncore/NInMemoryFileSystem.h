#pragma once

#include <QByteArray>
#include <map>
#include <memory>

#include "NFileSystemInterface.h"

// A file system held in memory: files and folders are plain text keys (native separators, no
// resolution of '.' or '..'), file contents are shared buffers. Copies share the buffers, so
// bytes written through one are seen by the other, while adding, removing or renaming entries
// stays private to each copy. Failures are reported only through results.
class NCORE_EXPORT NInMemoryFileSystem : public NFileSystemInterface {
public:
    struct FileEntry {
        QString path;
        std::shared_ptr<QByteArray> content;
    };

    NInMemoryFileSystem() = default;
    NInMemoryFileSystem(const NInMemoryFileSystem&) = default;
    NInMemoryFileSystem(NInMemoryFileSystem&& other) noexcept;
    NInMemoryFileSystem& operator=(const NInMemoryFileSystem&) = default;
    NInMemoryFileSystem& operator=(NInMemoryFileSystem&& other) noexcept;
    ~NInMemoryFileSystem() override;

    bool exists(const QString& path) const override;
    bool copyFile(const QString& source, const QString& target) override;
    bool isDirectory(const QString& path) const override;
    std::list<FileInfo> listFileEntries(const QString& folder,
                                        const QList<QString>& nameFilters) const override;
    std::list<FileInfo> listDirectoryEntries(const QString& folder) const override;
    // The device works on the stored buffer in place; it is valid while its file entry exists.
    std::unique_ptr<QIODevice> openFile(const QString& path) const override;
    // Checks that every path exists and creates an empty file at zipPath; no archive is made.
    bool createZip(const QList<QString>& paths, const QString& zipPath,
                   std::optional<QString> metaData) override;
    QString temporaryFolderPath() const override;
    bool rename(const QString& from, const QString& to) override;
    bool remove(const QString& path) override;
    bool mkdir(const QString& path) override;
    bool rmdir(const QString& path) override;
    bool rmdirRecursively(const QString& path) override;
    std::unique_ptr<QIODevice> openFileForWriting(const QString& path) override;
    bool fileExistsCaseSensitive(const QString& folder, const QString& name) const override;

    // Creates (or replaces) a file with its own copy of the bytes, and its parent folders.
    void createFile(const QString& path, const QByteArray& bytes);
    void createFile(const QString& path, const QString& text);  // stored as UTF-8
    void createFile(const QString& path);
    // Creates the folder and all its ancestors.
    void createFolder(const QString& path);

    // The key of a path: native separators, nothing else changed.
    static QString cleanPath(const QString& path);

private:
    std::unique_ptr<QIODevice> openFile(const QString& path, QIODevice::OpenMode mode) const;
    static bool doesPathSatisfyFilter(const FileInfo& info, const QList<QString>& filters);
    static bool isPathImmediateChildOf(const QString& path, const QString& folder);
    static bool isPathBelow(const QString& path, const QString& folder);
    void renameFile(QString& from, QString& to);
    void renameFolder(QString& from, QString& to);

    std::map<QString, FileEntry> files;
    std::map<QString, QString> folders;
};
