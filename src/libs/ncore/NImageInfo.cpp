#include "NImageInfo.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QPixmap>
#include <QtDebug>

#include "NPictureFormat.h"

namespace {

const QList<QString> kCommonImageTypes = {"jpg", "jpeg", "tif", "tiff", "bmp", "png", "gif", "dds",
                                          "hdr", "hdz",  "exr", "tga",  "ppm", "ktx", "psd"};
const QList<QString> kFurtherImageTypes = {"heif", "heic", "webp", "cr2", "raf",
                                           "nef",  "orf",  "rw2",  "pef", "arw"};
const QList<QString> kEnvironmentTypes = {"dds", "hdr", "hdz", "exr", "zez"};
const QList<QString> kVolumeTypes = {"vdb"};
const QList<QString> kExtraTextureTypes = {"ies", "lmt"};
const QList<QString> kVideoTypes = {"avi", "mp4", "mpeg", "flv",  "webm", "dv",  "f4v",
                                    "mov", "mlv", "m4v",  "hevc", "264",  "ogg", "ogv"};

// Descriptions travel in queued signals (NImageCache::thumbnailDone).
void registerImageInfoType() {
    qRegisterMetaType<NImageInfo>("NImageInfo");
}
Q_CONSTRUCTOR_FUNCTION(registerImageInfoType)

bool isImageType(const QString& lowerExtension) {
    return kCommonImageTypes.contains(lowerExtension) || kFurtherImageTypes.contains(lowerExtension);
}

QString suffixOf(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

}  // namespace

// ---- NImageInfoPrivate ----

NImageInfoPrivate::NImageInfoPrivate() = default;
NImageInfoPrivate::~NImageInfoPrivate() = default;

void NImageInfoPrivate::updateFileInfo() {
    const QFileInfo info(filename);
    if (!info.exists()) return;
    lastModified = info.lastModified();
    fileSize = info.size();
}

QImage NImageInfoPrivate::thumbnail() const {
    QMutexLocker lock(&thumbnailLock);
    return thumbnailImage;
}

void NImageInfoPrivate::setThumbnail(const QImage& image) {
    QMutexLocker lock(&thumbnailLock);
    thumbnailImage = image;
}

// ---- NImageInfo ----

NImageInfo::NImageInfo() = default;
NImageInfo::NImageInfo(QSharedPointer<NImageInfoPrivate> data) : d_(std::move(data)) {}
NImageInfo::NImageInfo(const NImageInfo&) = default;
NImageInfo::NImageInfo(NImageInfo&&) noexcept = default;
NImageInfo& NImageInfo::operator=(const NImageInfo&) = default;
NImageInfo& NImageInfo::operator=(NImageInfo&&) noexcept = default;
NImageInfo::~NImageInfo() = default;

QString NImageInfo::filename() const {
    return d_ ? d_->filename : QString();
}

qint64 NImageInfo::fileSize() const {
    return d_ ? d_->fileSize : -1;
}

QDateTime NImageInfo::lastModified() const {
    return d_ ? d_->lastModified : QDateTime();
}

QSize NImageInfo::size() const {
    return d_ ? d_->size : QSize();
}

QSizeF NImageInfo::sizeMeters() const {
    return d_ ? d_->sizeMeters : QSizeF();
}

bool NImageInfo::hasPhysicalSize() const {
    return d_ && d_->sizeMeters.width() > 0 && d_->sizeMeters.height() > 0;
}

bool NImageInfo::hasThumbnail() const {
    return d_ && !d_->thumbnail().isNull();
}

QImage NImageInfo::thumbnailImage() const {
    return d_ ? d_->thumbnail() : QImage();
}

QPixmap NImageInfo::thumbnail(const QSize& size) const {
    if (!d_) return QPixmap();
    std::unique_ptr<QPixmap>& cached = d_->cachedPixmap;
    if (!cached) cached = std::make_unique<QPixmap>();
    if (cached->size() == size) return *cached;
    const QImage image = d_->thumbnail();
    if (size.isEmpty()) {
        if (image.size() != cached->size()) *cached = QPixmap::fromImage(image);
        return *cached;
    }
    *cached = QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return *cached;
}

QPixmap NImageInfo::thumbnail(int width, int height) const {
    return thumbnail(QSize(width, height));
}

QPixmap NImageInfo::thumbnail() const {
    return thumbnail(QSize());
}

// ---- file types ----

QList<QString> NImageInfo::imageFileTypes() {
    return kCommonImageTypes + kFurtherImageTypes;
}

QList<QString> NImageInfo::textureFileTypes() {
    return kCommonImageTypes + kFurtherImageTypes + kVolumeTypes + kExtraTextureTypes;
}

QList<QString> NImageInfo::environmentFileTypes() {
    return kEnvironmentTypes;
}

QList<QString> NImageInfo::videoFileTypes() {
    return kVideoTypes;
}

QList<QString> NImageInfo::volumeFileTypes() {
    return kVolumeTypes;
}

QString NImageInfo::imageFileTypesFilter() {
    static const QString filter = vorn::filterFromExtensionList(kCommonImageTypes + kFurtherImageTypes);
    return filter;
}

QString NImageInfo::textureFileTypesFilter() {
    // The extra texture types (light profiles) are listed but not offered in the dialogs.
    static const QString filter =
        vorn::filterFromExtensionList(kCommonImageTypes + kFurtherImageTypes + kVolumeTypes);
    return filter;
}

QString NImageInfo::environmentFileTypesFilter() {
    static const QString filter = vorn::filterFromExtensionList(kEnvironmentTypes);
    return filter;
}

QString NImageInfo::videoFileTypesFilter() {
    static const QString filter = vorn::filterFromExtensionList(kVideoTypes);
    return filter;
}

QString NImageInfo::volumeFileTypesFilter() {
    static const QString filter = vorn::filterFromExtensionList(kVolumeTypes);
    return filter;
}

bool NImageInfo::isImageFile(const QString& path) {
    return isImageType(suffixOf(path));
}

bool NImageInfo::isImageFileExtension(const QString& extension) {
    return isImageType(extension.toLower());
}

bool NImageInfo::isTextureFile(const QString& path) {
    return isImageFile(path) || isVolumeFile(path);
}

bool NImageInfo::isTextureFileExtension(const QString& extension) {
    return isImageFileExtension(extension) || isVolumeFileExtension(extension);
}

bool NImageInfo::isEnvironmentFile(const QString& path) {
    return kEnvironmentTypes.contains(suffixOf(path));
}

bool NImageInfo::isEnvironmentFileExtension(const QString& extension) {
    return kEnvironmentTypes.contains(extension.toLower());
}

bool NImageInfo::isVideoFile(QString path) {
    return kVideoTypes.contains(suffixOf(path));
}

bool NImageInfo::isVideoFileExtension(QString extension) {
    return kVideoTypes.contains(extension.toLower());
}

bool NImageInfo::isVolumeFile(const QString& path) {
    return kVolumeTypes.contains(suffixOf(path));
}

bool NImageInfo::isVolumeFileExtension(const QString& extension) {
    return kVolumeTypes.contains(extension.toLower());
}

QList<QString> NImageInfo::formatExtensions() {
    QList<QString> out;
    for (const NPictureFormat* f = NPictureFormats::begin(); f != NPictureFormats::end(); ++f)
        for (const char* e : f->extensions)
            if (e && !out.contains(QLatin1String(e))) out.append(QString::fromLatin1(e));
    return out;
}

QList<QString> NImageInfo::cmfFormatExtensions() {
    return {"jpg", "jpeg", "png"};
}

QList<QString> NImageInfo::videoFrameFormatExtensions() {
    return {"jpg", "jpeg", "png", "tif", "tiff"};
}

int NImageInfo::formatFromExtension(const QString& extension) {
    const NPictureFormat* f = NPictureFormats::fromExtension(extension.toLatin1().constData());
    if (f && f->outputType >= 0) return f->outputType;
    qWarning().noquote() << "Unknown extension:" << extension;
    return 0;
}

QList<QString> NImageInfo::formatToExtensions(int format) {
    const NPictureFormat* f = NPictureFormats::fromOutputType(format);
    if (!f) {
        qWarning().noquote() << "Unknown format:" << format;
        return {};
    }
    QList<QString> out;
    for (const char* e : f->extensions)
        if (e) out.append(QString::fromLatin1(e));
    return out;
}

QString vorn::filterFromExtensionList(const QList<QString>& extensions) {
    QString filter;
    for (const QString& extension : extensions) filter += QStringLiteral("*.%1;").arg(extension);
    return filter;
}
