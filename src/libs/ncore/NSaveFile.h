#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QString>
#include <chrono>
#include <memory>

#include "NCoreGlobal.h"

namespace atomic_write {
class file;
}

// Writes a file aside and puts it in place only once every byte reached the disk: Qt's face of
// the tree's one writer (src/platform/atomic_write). Every write is checked as it is made (there
// is no buffer whose last flush could fail unseen), commit() syncs, checks the size and renames;
// on any failure it returns false, the half-written copy is removed and the old file stays as it
// was. A device or a pipe is written in place, a pipe without a reader fails after the pipe wait,
// a symbolic link to a regular file writes that file and a link to anything else is refused.
// The program's Qt code saves its files through this class.
class NCORE_EXPORT NSaveFile {
public:
    explicit NSaveFile(const QString& path);
    ~NSaveFile();  // cancels when not committed
    NSaveFile(const NSaveFile&) = delete;
    NSaveFile& operator=(const NSaveFile&) = delete;

    // How long a pipe may keep the saves opened from now on waiting (for a reader, then for each
    // write); ten seconds unless set.
    static void setPipeWait(std::chrono::milliseconds wait);

    // Opens for writing; `extra` adds flags such as QIODevice::Text.
    bool open(QIODevice::OpenMode extra = {});
    // For streams and XML writers (unbuffered: each write reaches the file at once).
    QIODevice* device();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Gives the new file these permissions instead of the umask's or the old file's.
    bool setPermissions(QFileDevice::Permissions permissions);
    // Marks the save as failed (a caller's own check went wrong); commit() then cancels.
    void fail(const QString& reason);
    // Everything of the commit that can fail but the rename: the file synced and its size on disk
    // checked. Files that must be replaced together are all finished before the first is
    // committed, so that one that fails leaves every older one as it was.
    bool finish();
    // Finishes (when not done yet) and only then replaces the target. False (and the old file
    // untouched) on any failure.
    bool commit();
    void cancel();

    QString fileName() const { return path_; }
    // Why the last open, write or commit failed.
    QString errorString() const { return error_; }

    // Why the file could not be saved, found before anything is computed for it (see
    // atomic_write::file::check): empty when it can be.
    static QString check(const QString& path);

    // The whole save in one call.
    static bool save(const QString& path, const QByteArray& data, QString* error = nullptr,
                     QIODevice::OpenMode extra = {});

private:
    class Device;

    bool setError(const QString& reason);
    bool takeError();

    QString path_;
    std::unique_ptr<atomic_write::file> file_;
    std::unique_ptr<Device> device_;
    bool failed_ = false;
    QString error_;
};
