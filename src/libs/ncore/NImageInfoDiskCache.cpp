#include "NImageInfoDiskCache.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QtDebug>

#include "NImageCache.h"
#include "NSaveFile.h"
#include "NSoftAssert.h"

namespace {

const char kMagic[] = "QSCF10";
constexpr int kMagicSize = 6;
constexpr qint64 kWriteChunk = 65536;

// Thumbnails are small; an image of more than this from a cache file is damage, and is refused
// before it is decoded.
constexpr int kMaxThumbnailSide = 16384;

// Owner may write, everybody may read: other users must not plant thumbnails that are decoded later.
constexpr QFileDevice::Permissions kCacheFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;
static_assert(int(kCacheFilePermissions) == 0x6644);

QString saveFailedMessage(const QString& path) {
    return QStringLiteral(
               "Could not save image cache file: %1. This will slow down your library reload when Vantor "
               "is restarted.")
        .arg(path);
}

QByteArray encodeThumbnail(const QImage& image) {
    if (image.isNull()) return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, image.hasAlphaChannel() ? "PNG" : "JPEG");
    return bytes;
}

QImage decodeThumbnail(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxThumbnailSide || size.height() > kMaxThumbnailSide)) {
        qWarning().noquote() << "Image cache thumbnail too large:" << size.width() << "x" << size.height();
        return QImage();
    }
    return reader.read();
}

bool isInside(const QString& canonicalPath, const QString& folder) {
    if (folder.endsWith(QLatin1Char('/'))) return canonicalPath.startsWith(folder);  // the root
    return canonicalPath.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

class NImageInfoDiskCachePrivate {
public:
    struct Entry {
        QString name;
        QString absolutePath;
        qint64 lastModified = 0;
        qint64 fileSize = -1;
        QSize size;
        QSizeF sizeMeters;
        QImage thumbnail;
    };

    QString basePath;
    QDir baseDir{QString()};
    QHash<QString, Entry> entries;
    mutable QSet<QString> missingFolders;
};

NImageInfoDiskCache::NImageInfoDiskCache() : d_(std::make_unique<NImageInfoDiskCachePrivate>()) {}
NImageInfoDiskCache::~NImageInfoDiskCache() = default;

bool NImageInfoDiskCache::setBasePath(const QString& path) {
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir()) return false;
    d_->basePath = folder.canonicalFilePath();
    d_->baseDir = QDir(d_->basePath);
    return true;
}

void NImageInfoDiskCache::addItem(const NImageInfo& info) {
    const QImage thumbnail = info.thumbnailImage();
    if (!info.isValid() || thumbnail.isNull()) return;
    QString name = info.filename();
    // Without a base folder names stay as given (never relative to whatever the current folder is).
    if (!d_->basePath.isEmpty() && !QDir(d_->basePath).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString canonical = QFileInfo(name).canonicalFilePath();
        if (!canonical.isEmpty() && isInside(canonical, d_->basePath))
            name = d_->baseDir.relativeFilePath(canonical);
    }
    NImageInfoDiskCachePrivate::Entry entry;
    entry.name = name;
    entry.absolutePath = QDir::fromNativeSeparators(QFileInfo(info.filename()).absoluteFilePath());
    entry.lastModified = info.lastModified().toUTC().toMSecsSinceEpoch();
    entry.fileSize = info.fileSize();
    entry.size = info.size();
    entry.sizeMeters = info.sizeMeters();
    entry.thumbnail = thumbnail;
    d_->entries.insert(name, entry);
}

void NImageInfoDiskCache::addValidImageInfo(NImageCache* cache) const {
    if (!N_SOFT_ASSERT(cache != nullptr)) return;
    for (auto it = d_->entries.cbegin(); it != d_->entries.cend(); ++it) {
        const NImageInfoDiskCachePrivate::Entry& entry = it.value();
        const QString folder = QDir::cleanPath(QFileInfo(entry.absolutePath).absolutePath());
        if (d_->missingFolders.contains(folder)) continue;
        QFileInfo file(entry.absolutePath);
        if (!file.exists()) {
            file = QFileInfo(d_->baseDir.absoluteFilePath(entry.name));
            if (!file.exists()) {
                // Remembered, so that the other images of a library that is gone cost no disk access.
                if (!QFileInfo::exists(folder)) d_->missingFolders.insert(folder);
                continue;
            }
        }
        if (file.size() != entry.fileSize) continue;
        cache->add(file.absoluteFilePath(), entry.size, entry.sizeMeters, entry.thumbnail,
                   NImageCache::Library);
    }
}

NImageInfo NImageInfoDiskCache::findItem(const QString& name) {
    const auto it = d_->entries.constFind(name);
    if (it == d_->entries.cend()) return NImageInfo();
    auto data = QSharedPointer<NImageInfoPrivate>::create();
    data->filename = it->name;
    data->fileSize = it->fileSize;
    data->lastModified = QDateTime::fromMSecsSinceEpoch(it->lastModified, Qt::UTC).toLocalTime();
    data->thumbnailImage = it->thumbnail;
    data->size = it->size;
    data->sizeMeters = it->sizeMeters;
    return NImageInfo(data);
}

void NImageInfoDiskCache::clear() {
    d_->entries.clear();
}

NImageInfoDiskCache::Status NImageInfoDiskCache::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "Unable to open" << path << "for reading";
        return OpenError;
    }
    const Status status = load(&file);
    if (status != Ok) {
        file.close();
        qWarning().noquote() << "Failed reading image cache" << path;
    }
    return status;
}

NImageInfoDiskCache::Status NImageInfoDiskCache::load(QIODevice* device) {
    if (!device || !device->isReadable()) {
        qDebug() << "Unable to read from device";
        return OpenError;
    }
    const QByteArray magic = device->read(kMagicSize);
    if (magic.size() < kMagicSize) {
        qWarning() << "Could not load image cache file. File truncated.";
        return ReadError;
    }
    if (magic != QByteArray(kMagic, kMagicSize)) {
        qWarning() << "Invalid cache file version";
        return VersionError;
    }
    const QByteArray checksum = device->read(2);
    if (checksum.size() < 2) return ReadError;
    const quint16 stored = quint16(uchar(checksum[0]) | (uchar(checksum[1]) << 8));
    const QByteArray payload = device->readAll();
    if (qChecksum(payload, Qt::ChecksumIso3309) != stored) {
        qWarning() << "Invalid crc checksum for cache file";
        return ChecksumError;
    }

    QDataStream in(payload);
    qint32 count = 0;
    in >> count;
    // Entries are read one by one and nothing is allocated for the count: a damaged count only
    // makes the reading end where the data ends.
    for (qint32 i = 0; i < count; ++i) {
        NImageInfoDiskCachePrivate::Entry entry;
        QByteArray thumbnail;
        in >> entry.name >> entry.absolutePath >> entry.lastModified >> entry.fileSize >> entry.size >>
            entry.sizeMeters >> thumbnail;
        if (in.status() != QDataStream::Ok) return ReadError;
        entry.thumbnail = decodeThumbnail(thumbnail);
        if (entry.thumbnail.isNull()) return ReadError;
        d_->entries.insert(entry.name, entry);
    }
    return Ok;
}

NImageInfoDiskCache::Status NImageInfoDiskCache::save(const QString& path) const {
    // Written aside and put in place on commit: a crash or a full disk leaves the old cache file.
    // (The hidden attribute of other file systems has no counterpart here.)
    NSaveFile file(path);
    if (!file.open()) {
        qCritical().noquote() << saveFailedMessage(path);
        return WriteError;
    }
    file.setPermissions(kCacheFilePermissions);
    const Status status = save(file.device());
    if (status != Ok) file.fail(QStringLiteral("writing the image cache failed"));
    if (!file.commit()) {
        qCritical().noquote() << saveFailedMessage(path);
        if (!file.errorString().isEmpty()) qCritical().noquote() << file.errorString();
        return WriteError;
    }
    return Ok;
}

NImageInfoDiskCache::Status NImageInfoDiskCache::save(QIODevice* device) const {
    if (!device || !device->isWritable()) {
        qDebug() << "Unable to write to device";
        return WriteError;
    }
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << qint32(d_->entries.size());
        for (const NImageInfoDiskCachePrivate::Entry& entry : d_->entries)
            out << entry.name << entry.absolutePath << entry.lastModified << entry.fileSize << entry.size
                << entry.sizeMeters << encodeThumbnail(entry.thumbnail);
    }
    const quint16 checksum = qChecksum(payload, Qt::ChecksumIso3309);
    const char checksumBytes[2] = {char(checksum & 0xff), char(checksum >> 8)};
    if (device->write(kMagic, kMagicSize) != kMagicSize) return WriteError;
    if (device->write(checksumBytes, 2) != 2) return WriteError;
    for (qint64 offset = 0; offset < payload.size();) {
        const qint64 written =
            device->write(payload.constData() + offset, qMin(kWriteChunk, payload.size() - offset));
        if (written <= 0) return WriteError;
        offset += written;
    }
    return Ok;
}
