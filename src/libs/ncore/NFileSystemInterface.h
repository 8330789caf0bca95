#pragma once

#include <QIODevice>
#include <QList>
#include <QString>
#include <list>
#include <memory>
#include <optional>

#include "NCoreGlobal.h"

// An abstract file system, so that code can run unchanged on the disk or on an in-memory tree.
// The static path functions work on text only and never touch a file system.
class NCORE_EXPORT NFileSystemInterface {
public:
    struct NCORE_EXPORT FileInfo {
        QString path;
        bool isDir = false;

        FileInfo() = default;
        FileInfo(const QString& p, bool dir) : path(p), isDir(dir) {}
        FileInfo(const FileInfo&) = default;
        FileInfo(FileInfo&&) = default;
        FileInfo& operator=(const FileInfo&) = default;
        FileInfo& operator=(FileInfo&&) = default;
        ~FileInfo() = default;
    };

    enum CaseSensitive { Yes = 0, No = 1 };

    NFileSystemInterface() = default;
    NFileSystemInterface(const NFileSystemInterface&) = default;
    virtual ~NFileSystemInterface();

    virtual bool exists(const QString& path) const = 0;
    virtual bool copyFile(const QString& source, const QString& target) = 0;
    virtual bool isDirectory(const QString& path) const = 0;
    virtual std::list<FileInfo> listFileEntries(const QString& folder,
                                                const QList<QString>& nameFilters) const = 0;
    virtual std::list<FileInfo> listDirectoryEntries(const QString& folder) const = 0;
    virtual std::unique_ptr<QIODevice> openFile(const QString& path) const = 0;
    virtual bool createZip(const QList<QString>& paths, const QString& zipPath,
                           std::optional<QString> metaData) = 0;
    virtual QString temporaryFolderPath() const = 0;
    virtual bool rename(const QString& from, const QString& to) = 0;
    virtual bool remove(const QString& path) = 0;
    virtual bool mkdir(const QString& path) = 0;
    virtual bool rmdir(const QString& path) = 0;
    virtual bool rmdirRecursively(const QString& path) = 0;
    virtual std::unique_ptr<QIODevice> openFileForWriting(const QString& path) = 0;
    virtual bool fileExistsCaseSensitive(const QString& folder, const QString& name) const = 0;

    // Yes uses the implementation's own name comparison; any other value compares lower-cased
    // leaf names of a listing.
    bool fileExists(const QString& folder, const QString& name, CaseSensitive cs) const;
    // The file entries (filtered) followed by the folder entries (never filtered).
    std::list<FileInfo> listFileAndDirectoryEntries(const QString& folder,
                                                    const QList<QString>& nameFilters) const;

    // Path text functions. Paths are cleaned with QDir::cleanPath first; comparisons are
    // case-sensitive. The root "/" has an empty leaf, base name and parent folder.
    static QString leafNameOf(const QString& path);
    static QString baseNameOf(const QString& path);
    static QString suffixOf(const QString& path);          // after the last '.', lower-cased
    static QString completeSuffixOf(const QString& path);  // after the leaf's first '.', case kept
    static QString parentFolderOf(const QString& path);
    static QString pathJoin(const QString& a, const QString& b);
    static QString pathJoin(const QList<QString>& parts);
    // The path relative to the folder, or empty when it does not begin with the folder text.
    static QString relativePath(const QString& folder, const QString& path);
    // A plain text-prefix test on the cleaned texts ("/data2/x" lies under "/data").
    static bool isPathUnder(const QString& path, const QString& folder);

private:
    bool fileExistsCaseInsensitive(const QString& folder, const QString& name) const;
};
