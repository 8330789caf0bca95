#include "NSaveFile.h"

#include <QFile>
#include <atomic>

#include "atomic_write.h"

// The open file as a Qt device: every write goes straight to the writer, which checks it.
class NSaveFile::Device final : public QIODevice {
public:
    explicit Device(atomic_write::file& file) : file_(file) {}

    bool isSequential() const override { return file_.sequential(); }
    qint64 size() const override { return static_cast<qint64>(file_.size()); }

protected:
    qint64 readData(char* data, qint64 size) override {
        if (isSequential() || size <= 0) return isSequential() ? -1 : 0;
        return static_cast<qint64>(
            file_.read_at(static_cast<uint64_t>(pos()), data, static_cast<size_t>(size)));
    }
    qint64 writeData(const char* data, qint64 size) override {
        if (size <= 0) return 0;
        const uint64_t end = file_.size();
        const uint64_t at = isSequential() ? end : static_cast<uint64_t>(pos());
        const bool ok = at == end ? file_.append(data, static_cast<size_t>(size))
                                  : file_.write_at(at, data, static_cast<size_t>(size));
        if (!ok) {
            setErrorString(QString::fromStdString(file_.reason()));
            return -1;
        }
        return size;
    }

private:
    atomic_write::file& file_;
};

NSaveFile::NSaveFile(const QString& path)
    : path_(path), file_(std::make_unique<atomic_write::file>()), device_(std::make_unique<Device>(*file_)) {}

NSaveFile::~NSaveFile() {
    if (device_->isOpen()) device_->close();
    file_->discard();
}

namespace {
std::atomic<long long> pipeWaitMs{atomic_write::default_pipe_wait.count()};
}

void NSaveFile::setPipeWait(std::chrono::milliseconds wait) {
    pipeWaitMs = wait.count();
}

bool NSaveFile::setError(const QString& reason) {
    failed_ = true;
    if (error_.isEmpty()) error_ = reason;
    return false;
}

bool NSaveFile::takeError() {
    const std::string reason = file_->reason();
    return setError(reason.empty() ? QStringLiteral("The file could not be written")
                                   : QString::fromStdString(reason));
}

bool NSaveFile::open(QIODevice::OpenMode extra) {
    failed_ = false;
    error_.clear();
    if (device_->isOpen()) device_->close();
    if (path_.isEmpty()) return setError(QStringLiteral("No file name"));
    file_->set_pipe_wait(std::chrono::milliseconds(pipeWaitMs.load()));
    if (!file_->create(QFile::encodeName(path_).toStdString())) return takeError();
    // Unbuffered: a write the disk refuses fails at once, never in a later flush.
    device_->open(QIODevice::WriteOnly | QIODevice::Unbuffered | extra);
    return true;
}

QIODevice* NSaveFile::device() {
    return device_.get();
}

bool NSaveFile::write(const char* data, qint64 size) {
    if (failed_ || !file_->is_open()) return setError(QStringLiteral("The file is not open for writing"));
    if (size <= 0) return true;
    if (device_->write(data, size) != size) return takeError();
    return true;
}

bool NSaveFile::setPermissions(QFileDevice::Permissions permissions) {
    // Qt's permission bits hold each of owner, group and others twice (as owner and as user).
    mode_t mode = 0;
    if (permissions & QFileDevice::ReadOwner) mode |= 0400;
    if (permissions & QFileDevice::WriteOwner) mode |= 0200;
    if (permissions & QFileDevice::ExeOwner) mode |= 0100;
    if (permissions & QFileDevice::ReadGroup) mode |= 0040;
    if (permissions & QFileDevice::WriteGroup) mode |= 0020;
    if (permissions & QFileDevice::ExeGroup) mode |= 0010;
    if (permissions & QFileDevice::ReadOther) mode |= 0004;
    if (permissions & QFileDevice::WriteOther) mode |= 0002;
    if (permissions & QFileDevice::ExeOther) mode |= 0001;
    return file_->set_mode(mode) || takeError();
}

void NSaveFile::fail(const QString& reason) {
    setError(reason);
}

bool NSaveFile::finish() {
    if (!file_->is_open()) return setError(QStringLiteral("The file is not open for writing"));
    if (failed_) return false;
    if (!file_->finish()) return takeError();
    return true;
}

bool NSaveFile::commit() {
    if (!file_->is_open()) return setError(QStringLiteral("The file is not open for writing"));
    device_->close();
    if (failed_) {
        file_->discard();  // the old file stays
        return false;
    }
    if (!file_->commit()) return takeError();
    return true;
}

void NSaveFile::cancel() {
    if (!file_->is_open()) return;
    device_->close();
    file_->discard();
    failed_ = true;
}

QString NSaveFile::check(const QString& path) {
    if (path.isEmpty()) return QStringLiteral("No file name");
    return QString::fromStdString(atomic_write::file::check(QFile::encodeName(path).toStdString()));
}

bool NSaveFile::save(const QString& path, const QByteArray& data, QString* error, QIODevice::OpenMode extra) {
    NSaveFile file(path);
    const bool ok = file.open(extra) && file.write(data) && file.commit();
    if (!ok && error) *error = file.errorString();
    return ok;
}
