#include "NDiskFileSystem.h"

#include <QFile>
#include <QFileInfo>

#include "NSaveFile.h"
#include "NZipCore.h"

NDiskFileSystem::~NDiskFileSystem() = default;

bool NDiskFileSystem::exists(const QString& path) const {
    return QFileInfo::exists(path);
}

bool NDiskFileSystem::copyFile(const QString& source, const QString& target) {
    // Never over an existing name (a file, a link, a device), as Qt's copy; the copy is written
    // through the one writer, with the source's permissions.
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    NSaveFile out(target);
    if (!out.open() || !out.setPermissions(in.permissions())) return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (!out.write(chunk)) return false;
    return in.error() == QFileDevice::NoError && out.commit();
}

bool NDiskFileSystem::isDirectory(const QString& path) const {
    return QFileInfo(path).isDir();
}

std::list<NFileSystemInterface::FileInfo> NDiskFileSystem::listFileEntries(
    const QString& folder, const QList<QString>& nameFilters) const {
    return listEntries(folder, nameFilters, QDir::Files | QDir::Hidden);
}

std::list<NFileSystemInterface::FileInfo> NDiskFileSystem::listDirectoryEntries(const QString& folder) const {
    return listEntries(folder, {}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

std::list<NFileSystemInterface::FileInfo> NDiskFileSystem::listEntries(const QString& folder,
                                                                       const QList<QString>& nameFilters,
                                                                       QDir::Filters filter) const {
    std::list<FileInfo> result;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(nameFilters, filter, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) result.emplace_back(entry.canonicalFilePath(), entry.isDir());
    return result;
}

std::unique_ptr<QIODevice> NDiskFileSystem::openFile(const QString& path) const {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) return nullptr;
    return file;
}

bool NDiskFileSystem::createZip(const QList<QString>& paths, const QString& zipPath,
                                std::optional<QString> metaData) {
    // Written aside and put in place only when complete, so a failed pack neither leaves a
    // broken archive nor harms an existing file of that name.
    NSaveFile output(zipPath);
    if (!output.open()) return false;
    {
        NZipCore zip(output.device(), true, true);
        if (metaData) zip.setMetaData(*metaData);
        for (const QString& path : paths) {
            if (!zip.add(path, QString(), -1)) {
                zip.close();
                output.cancel();
                return false;
            }
        }
        zip.close();
        if (zip.lastError() != NoError && zip.lastError() != MetaDataTooLong) {
            output.cancel();
            return false;
        }
    }
    return output.commit();
}

QString NDiskFileSystem::temporaryFolderPath() const {
    return QDir::tempPath();
}

bool NDiskFileSystem::rename(const QString& from, const QString& to) {
    if (!exists(from) || exists(to)) return false;
    return QDir().rename(from, to);
}

bool NDiskFileSystem::remove(const QString& path) {
    if (!exists(path)) return false;
    return QDir().remove(path);
}

bool NDiskFileSystem::mkdir(const QString& path) {
    return QDir().mkdir(path);
}

bool NDiskFileSystem::rmdir(const QString& path) {
    if (!exists(path)) return false;
    return QDir().rmdir(path);
}

bool NDiskFileSystem::rmdirRecursively(const QString& path) {
    return QDir(path).removeRecursively();
}

namespace {

// Writes through the one writer: the file takes its name when the device is closed (or
// destroyed), unless a write or the commit failed; the older file then stays as it was and
// errorString() says why.
class SavingDevice final : public QIODevice {
public:
    explicit SavingDevice(const QString& path) : save_(path) {}
    ~SavingDevice() override { SavingDevice::close(); }

    bool start() {
        if (save_.open()) return QIODevice::open(QIODevice::WriteOnly);
        setErrorString(save_.errorString());
        return false;
    }
    void close() override {
        if (!isOpen()) return;
        if (!save_.commit()) setErrorString(save_.errorString());
        QIODevice::close();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (save_.write(data, size)) return size;
        setErrorString(save_.errorString());
        return -1;
    }

private:
    NSaveFile save_;
};

}  // namespace

std::unique_ptr<QIODevice> NDiskFileSystem::openFileForWriting(const QString& path) {
    auto file = std::make_unique<SavingDevice>(path);
    if (!file->start()) return nullptr;
    return file;
}

bool NDiskFileSystem::fileExistsCaseSensitive(const QString& folder, const QString& name) const {
    const QDir dir(folder);
    if (!dir.exists()) return false;
    const QFileInfo info(dir.absoluteFilePath(name));
    return info.exists() && info.isFile();
}

bool NDiskFileSystem::createFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    file.close();
    return true;
}
