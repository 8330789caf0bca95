#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <memory>

#include "NCoreGlobal.h"
#include "NImageInfo.h"

class NLoadedImage;

// Reads image files for the image cache; implemented by the host application. openImage runs on
// the caller's thread, NLoadedImage::loadPixels on a worker thread of the cache.
class NCORE_EXPORT NImageLoader : public QObject {
    Q_OBJECT

public:
    enum PixelType : qint8 {
        None = 0,
        Grey8 = 1,
        GreyFloat = 2,
        Rgb8 = 3,
        RgbFloat = 4,
        Rgba8 = 5,
        RgbaFloat = 6,
        Rgbe = 7,
    };

    explicit NImageLoader(QObject* parent = nullptr);
    ~NImageLoader() override;

    // Opens the file and reads enough to tell its size; null when it cannot be opened.
    virtual std::unique_ptr<NLoadedImage> openImage(const QString& filename) = 0;
    // The file the loader would really read for the given name.
    virtual QString resolveFilename(const QString& filename) = 0;
    // Whether the loader can read files now (the cache does not ask).
    virtual bool isReady() const = 0;

    // Bytes per pixel of a type; 0 for None and unknown types.
    static quint64 getPixelSize(PixelType type);

signals:
    void readyStatusChanged();
};

// One opened image.
class NCORE_EXPORT NLoadedImage {
public:
    virtual ~NLoadedImage();
    virtual QSizeF physicalSize() const = 0;  // metres
    virtual QSize size() const = 0;           // pixels
    virtual bool loadPixels() = 0;
    virtual NImageLoader::PixelType pixelType() const = 0;
    // width × height × getPixelSize(pixelType()) bytes, tightly packed rows; null when none.
    virtual const void* pixels() const = 0;
};

class NImageCachePrivate;

// Descriptions of image files by path. An image not cached yet is opened by the group's loader and
// described at once; its pixels are read on the group's worker thread and turned into a thumbnail
// (fitting 256 × 128) on the thread pool, announced by thumbnailDone on the main thread. The
// default group forgets the least recently used image first; the library group keeps its images
// until they are removed. Paths are keyed in their cleaned form, case-sensitively.
class NCORE_EXPORT NImageCache : public QObject {
    Q_OBJECT

public:
    enum CacheGroup { Default = 0, Library = 1 };

    NImageCache();
    ~NImageCache() override;

    NImageInfo add(const QString& filename, const QSize& size, const QSizeF& sizeMeters, const QImage& image,
                   CacheGroup group = Default);
    NImageInfo add(const QString& filename, const QImage& image, CacheGroup group = Default);
    NImageInfo add(const QString& filename, const QPixmap& pixmap, CacheGroup group = Default);
    NImageInfo add(const QString& filename, const QSize& size, const QPixmap& pixmap,
                   CacheGroup group = Default);

    NImageInfo lookup(const QString& filename) const;
    // Cached, or opened and described now with pixels and thumbnail following in the background.
    NImageInfo load(const QString& filename, CacheGroup group = Default);
    // Cached, or opened, read and thumbnailed before the call returns.
    NImageInfo loadBlocked(const QString& filename, CacheGroup group = Default);
    // Cached, or described with the default loader without reading pixels and without storing.
    NImageInfo loadInfo(const QString& filename);
    // The cached description unless the file changed since, else a fresh load.
    NImageInfo reload(const QString& filename, CacheGroup group = Default);
    bool remove(const QString& filename);

    QString resolveFilename(const QString& filename) const;
    void setCapacity(int capacity);
    void setEnableThumbnails(bool enable);
    void setLoader(NImageLoader* loader);
    void setLibraryLoader(NImageLoader* loader);
    // Waits until both pixel-load groups have run their queued tasks (not the thumbnails).
    void join();

signals:
    void thumbnailDone(NImageInfo info);

private:
    std::unique_ptr<NImageCachePrivate> d_;
};
