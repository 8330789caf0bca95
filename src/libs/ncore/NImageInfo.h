#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QSharedPointer>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <memory>

#include "NCoreGlobal.h"

class QPixmap;

// The shared data of an NImageInfo. Its producer (the image cache, the disk cache) fills it and
// then publishes it by wrapping it in an NImageInfo; afterwards only the thumbnail image (set once
// by the cache's background thumbnail task) and the cached pixmap change.
class NCORE_EXPORT NImageInfoPrivate {
public:
    NImageInfoPrivate();
    ~NImageInfoPrivate();
    NImageInfoPrivate(const NImageInfoPrivate&) = delete;
    NImageInfoPrivate& operator=(const NImageInfoPrivate&) = delete;

    // Reads the file's modification time and size when a file exists at `filename`.
    void updateFileInfo();

    // The thumbnail image is written by a worker thread while the GUI thread may read it.
    QImage thumbnail() const;
    void setThumbnail(const QImage& image);

    QString filename;
    qint64 fileSize = -1;
    QDateTime lastModified;
    QSize size;
    QSizeF sizeMeters;
    QImage thumbnailImage;  // guarded by thumbnailLock once published
    std::unique_ptr<QPixmap> cachedPixmap;
    mutable QMutex thumbnailLock;
};

// The description of one image file, implicitly shared: copies see the same data, and two
// descriptions are equal only when they share it.
class NCORE_EXPORT NImageInfo {
public:
    NImageInfo();
    explicit NImageInfo(QSharedPointer<NImageInfoPrivate> data);
    NImageInfo(const NImageInfo&);
    NImageInfo(NImageInfo&&) noexcept;
    NImageInfo& operator=(const NImageInfo&);
    NImageInfo& operator=(NImageInfo&&) noexcept;
    ~NImageInfo();

    bool operator==(const NImageInfo& other) const { return d_ == other.d_; }
    bool operator!=(const NImageInfo& other) const { return d_ != other.d_; }

    bool isValid() const { return !d_.isNull(); }
    QString filename() const;
    qint64 fileSize() const;
    QDateTime lastModified() const;
    QSize size() const;
    QSizeF sizeMeters() const;
    bool hasPhysicalSize() const;
    bool hasThumbnail() const;
    QImage thumbnailImage() const;

    // Pixmaps of the thumbnail; GUI thread only. Each description keeps the pixmap made last.
    QPixmap thumbnail(const QSize& size) const;
    QPixmap thumbnail(int width, int height) const;
    QPixmap thumbnail() const;

    // The shared data, for the producers that complete a published description.
    NImageInfoPrivate* data() const { return d_.data(); }

    // File types by category, all lower case.
    static QList<QString> imageFileTypes();
    static QList<QString> textureFileTypes();
    static QList<QString> environmentFileTypes();
    static QList<QString> videoFileTypes();
    static QList<QString> volumeFileTypes();

    // File-dialog filters ("*.jpg;*.jpeg;...").
    static QString imageFileTypesFilter();
    static QString textureFileTypesFilter();
    static QString environmentFileTypesFilter();
    static QString videoFileTypesFilter();
    static QString volumeFileTypesFilter();

    // The path tests look at the suffix after the last dot; an extension is given without a dot.
    static bool isImageFile(const QString& path);
    static bool isImageFileExtension(const QString& extension);
    static bool isTextureFile(const QString& path);
    static bool isTextureFileExtension(const QString& extension);
    static bool isEnvironmentFile(const QString& path);
    static bool isEnvironmentFileExtension(const QString& extension);
    static bool isVideoFile(QString path);
    static bool isVideoFileExtension(QString extension);
    static bool isVolumeFile(const QString& path);
    static bool isVolumeFileExtension(const QString& extension);

    // Image-format codes and their extensions.
    static QList<QString> formatExtensions();
    static QList<QString> cmfFormatExtensions();
    static QList<QString> videoFrameFormatExtensions();
    static int formatFromExtension(const QString& extension);
    static QList<QString> formatToExtensions(int format);

private:
    QSharedPointer<NImageInfoPrivate> d_;
};

Q_DECLARE_METATYPE(NImageInfo)

namespace vorn {
// "*.ext;" for every extension, in list order.
NCORE_EXPORT QString filterFromExtensionList(const QList<QString>& extensions);
}  // namespace vorn
