#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

#include "NCoreGlobal.h"

class QSaveFile;

// Writes a file aside and puts it in place only once every byte reached the disk. A buffered
// write that fails on its final flush (a full disk, a file size limit) is caught here: commit()
// then returns false, the half-written copy is removed and the old file stays as it was.
// Every file the program saves goes through this class.
class NCORE_EXPORT NSaveFile {
public:
    explicit NSaveFile(const QString& path);
    ~NSaveFile();  // cancels when not committed
    NSaveFile(const NSaveFile&) = delete;
    NSaveFile& operator=(const NSaveFile&) = delete;

    // Opens for writing; `extra` adds flags such as QIODevice::Text.
    bool open(QIODevice::OpenMode extra = {});
    // For streams and XML writers; streams must be flushed before commit().
    QIODevice* device();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Marks the save as failed (a caller's own check went wrong); commit() then cancels.
    void fail(const QString& reason);
    // Flushes, checks the device and syncs; only then replaces the target. False (and the old
    // file untouched) on any failure.
    bool commit();
    void cancel();

    QString fileName() const { return path_; }
    // Why the last open, write or commit failed.
    QString errorString() const { return error_; }

    // The whole save in one call.
    static bool save(const QString& path, const QByteArray& data, QString* error = nullptr,
                     QIODevice::OpenMode extra = {});

private:
    bool setError(const QString& reason);

    QString path_;
    std::unique_ptr<QSaveFile> file_;
    bool failed_ = false;
    QString error_;
};
