#include "NSaveFile.h"

#include <unistd.h>

#include <QSaveFile>
#include <cerrno>
#include <cstring>

NSaveFile::NSaveFile(const QString& path) : path_(path), file_(std::make_unique<QSaveFile>(path)) {}

NSaveFile::~NSaveFile() {
    if (file_ && file_->isOpen()) file_->cancelWriting();
}

bool NSaveFile::setError(const QString& reason) {
    failed_ = true;
    if (error_.isEmpty()) error_ = reason;
    return false;
}

bool NSaveFile::open(QIODevice::OpenMode extra) {
    failed_ = false;
    error_.clear();
    if (!file_->open(QIODevice::WriteOnly | extra)) return setError(file_->errorString());
    return true;
}

QIODevice* NSaveFile::device() {
    return file_.get();
}

bool NSaveFile::write(const char* data, qint64 size) {
    if (failed_ || !file_->isOpen()) return setError(QStringLiteral("The file is not open for writing"));
    if (size <= 0) return true;
    if (file_->write(data, size) != size) return setError(file_->errorString());
    return true;
}

void NSaveFile::fail(const QString& reason) {
    setError(reason);
}

bool NSaveFile::commit() {
    if (!file_->isOpen()) return setError(QStringLiteral("The file is not open for writing"));
    if (failed_) {
        file_->cancelWriting();
        file_->commit();  // removes the copy; the old file stays
        return false;
    }
    // QSaveFile::commit() ignores a failure of its own last flush: flush first and look.
    bool ok = file_->flush() && file_->error() == QFileDevice::NoError;
    if (!ok) setError(file_->errorString());
    if (ok && ::fsync(file_->handle()) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;
        setError(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!ok) {
        file_->cancelWriting();
        file_->commit();
        return false;
    }
    if (!file_->commit()) return setError(file_->errorString());
    return true;
}

void NSaveFile::cancel() {
    if (!file_->isOpen()) return;
    file_->cancelWriting();
    file_->commit();
    failed_ = true;
}

bool NSaveFile::save(const QString& path, const QByteArray& data, QString* error, QIODevice::OpenMode extra) {
    NSaveFile file(path);
    const bool ok = file.open(extra) && file.write(data) && file.commit();
    if (!ok && error) *error = file.errorString();
    return ok;
}
