// clang-format off
// Before any Qt header: oneTBB has a member named like Qt's "emit" keyword.
#include <tbb/task_group.h>
// clang-format on

#include "NImageCache.h"

#include <ntask/NTask.h>
#include <ntask/NTaskSingleThreadGroup.h>

#include <QCache>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtDebug>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "NImageScaler.h"
#include "NMainThreadCallback.h"

namespace {

// Thumbnails fit inside this box.
const QSize kThumbnailBox(256, 128);

// The pixels of one image are copied once on their way to a thumbnail. Sizes come from image files,
// so a picture that claims more than this gets no thumbnail instead of exhausting the memory.
constexpr quint64 kMaxThumbnailSourceBytes = quint64(2) << 30;

QString keyOf(const QString& filename) {
    return QDir::cleanPath(filename);
}

void logWithName(QtMsgType type, const char* text, const QString& filename) {
    const QString message = QLatin1String(text) + filename;
    if (type == QtDebugMsg)
        qDebug().noquote() << message;
    else
        qWarning().noquote() << message;
}

// The pixels of one image on their way to a thumbnail.
struct ImagePixels {
    QPointer<NImageCache> cache;
    NImageInfo info;
    std::vector<unsigned char> bytes;
    NImageLoader::PixelType type = NImageLoader::None;
    QSize targetSize;
    QSize sourceSize;
};

}  // namespace

class NImageCachePrivate {
public:
    explicit NImageCachePrivate(NImageCache* owner) : owner(owner), guard(owner) {}

    NImageInfo lookup(const QString& filename);
    void store(const NImageInfo& info, int group);
    bool remove(const QString& key);
    NImageLoader* loaderFor(int group) const { return group == 1 ? libraryLoader : loader; }
    NTaskSingleThreadGroup* tasksFor(int group) const {
        return group == 0 ? defaultTasks.get() : libraryTasks.get();
    }
    NImageInfo describe(const QString& filename, const NLoadedImage& image) const;
    std::unique_ptr<ImagePixels> makePixels(const NImageInfo& info, const NLoadedImage& image) const;
    static void makeThumbnail(const ImagePixels& pixels);

    NImageCache* owner;
    QPointer<NImageCache> guard;
    NImageLoader* loader = nullptr;
    NImageLoader* libraryLoader = nullptr;
    tbb::task_group thumbnailTasks;
    std::unique_ptr<NTaskSingleThreadGroup> defaultTasks = std::make_unique<NTaskSingleThreadGroup>();
    std::unique_ptr<NTaskSingleThreadGroup> libraryTasks = std::make_unique<NTaskSingleThreadGroup>();
    std::atomic<bool> thumbnailsEnabled{true};
    std::recursive_mutex lock;
    std::unordered_map<QString, std::unique_ptr<NImageInfo>> libraryImages;
    QCache<QString, NImageInfo> defaultImages{500};
};

namespace {

// One background pixel load; the task library deletes it after execute().
class LoadImageTask : public NTask {
public:
    LoadImageTask(NImageCachePrivate* cache, NImageInfo info, std::unique_ptr<NLoadedImage> image)
        : cache_(cache), info_(std::move(info)), image_(std::move(image)) {
        setDeleteOnDone(true);
    }

protected:
    void execute() override {
        if (!image_->loadPixels()) {
            logWithName(QtDebugMsg, "Failed loading image data for ", info_.filename());
            return;
        }
        std::unique_ptr<ImagePixels> pixels = cache_->makePixels(info_, *image_);
        image_.reset();
        if (!cache_->thumbnailsEnabled) return;
        // A shared owner frees the pixels also when a cancelled group drops the task unrun.
        std::shared_ptr<ImagePixels> shared(std::move(pixels));
        cache_->thumbnailTasks.run([shared] { NImageCachePrivate::makeThumbnail(*shared); });
    }

private:
    NImageCachePrivate* cache_;
    NImageInfo info_;
    std::unique_ptr<NLoadedImage> image_;
};

}  // namespace

NImageInfo NImageCachePrivate::lookup(const QString& filename) {
    const QString key = keyOf(filename);
    std::lock_guard<std::recursive_mutex> locker(lock);
    if (NImageInfo* info = defaultImages.object(key)) return *info;
    const auto it = libraryImages.find(key);
    return it != libraryImages.end() ? *it->second : NImageInfo();
}

void NImageCachePrivate::store(const NImageInfo& info, int group) {
    auto copy = std::make_unique<NImageInfo>(info);
    const QString key = keyOf(info.filename());
    std::lock_guard<std::recursive_mutex> locker(lock);
    remove(key);
    if (group == 0)
        defaultImages.insert(key, copy.release(), 1);  // dropped at once when the capacity is 0
    else
        libraryImages[key] = std::move(copy);
}

bool NImageCachePrivate::remove(const QString& key) {
    std::lock_guard<std::recursive_mutex> locker(lock);
    if (defaultImages.remove(key)) return true;
    return libraryImages.erase(key) > 0;
}

NImageInfo NImageCachePrivate::describe(const QString& filename, const NLoadedImage& image) const {
    auto data = QSharedPointer<NImageInfoPrivate>::create();
    data->filename = filename;
    data->size = image.size();
    data->sizeMeters = image.physicalSize();
    data->updateFileInfo();
    return NImageInfo(data);
}

std::unique_ptr<ImagePixels> NImageCachePrivate::makePixels(const NImageInfo& info,
                                                            const NLoadedImage& image) const {
    auto pixels = std::make_unique<ImagePixels>();
    pixels->cache = guard;
    pixels->info = info;
    pixels->sourceSize = image.size();
    pixels->targetSize = pixels->sourceSize.scaled(kThumbnailBox, Qt::KeepAspectRatio);
    // A very long strip would round to no rows or columns at all.
    pixels->targetSize = pixels->targetSize.expandedTo(QSize(1, 1));
    pixels->type = image.pixelType();
    const void* source = image.pixels();
    if (!source) {
        logWithName(QtWarningMsg, "Failed to load pixel data from ", info.filename());
        return pixels;
    }
    const quint64 pixelSize = NImageLoader::getPixelSize(pixels->type);
    const QSize size = pixels->sourceSize;
    if (pixelSize == 0) return pixels;  // no scaler for it: reported when the thumbnail is made
    if (size.width() <= 0 || size.height() <= 0 ||
        quint64(size.width()) * quint64(size.height()) > kMaxThumbnailSourceBytes / pixelSize) {
        logWithName(QtWarningMsg, "Image too large for a thumbnail: ", info.filename());
        return pixels;
    }
    const size_t bytes = size_t(size.width()) * size_t(size.height()) * pixelSize;
    pixels->bytes.resize(bytes);
    std::memcpy(pixels->bytes.data(), source, bytes);
    return pixels;
}

void NImageCachePrivate::makeThumbnail(const ImagePixels& pixels) {
    if (pixels.bytes.empty()) return;
    const NImageScaler scaler;
    const auto* bytes = pixels.bytes.data();
    const auto* floats = reinterpret_cast<const float*>(bytes);
    const QSize& from = pixels.sourceSize;
    const QSize& to = pixels.targetSize;
    QImage image;
    switch (pixels.type) {
        case NImageLoader::GreyFloat:
            image = scaler.scale_greyf(floats, from, to);
            break;
        case NImageLoader::Rgb8:
            image = scaler.scale_rgb(bytes, from, to);
            break;
        case NImageLoader::RgbFloat:
            image = scaler.scale_rgbf(floats, from, to);
            break;
        case NImageLoader::Rgba8:
            image = scaler.scale_rgba(bytes, from, to);
            break;
        case NImageLoader::RgbaFloat:
            image = scaler.scale_rgbaf(floats, from, to);
            break;
        case NImageLoader::Rgbe:
            image = scaler.scale_rgbe(bytes, from, to);
            break;
        default:
            qWarning() << "Unsupported pixel type";
            break;
    }
    if (!image.isNull()) pixels.info.data()->setThumbnail(image);
    if (pixels.cache && pixels.info.hasThumbnail()) {
        QPointer<NImageCache> cache = pixels.cache;
        const NImageInfo info = pixels.info;
        new NMainThreadCallback(
            [cache, info] {
                if (cache) Q_EMIT cache->thumbnailDone(info);
            },
            cache.data());
    } else {
        logWithName(QtWarningMsg, "Unable to provide thumbnail for ", pixels.info.filename());
    }
}

// ---- NImageLoader, NLoadedImage ----

NImageLoader::NImageLoader(QObject* parent) : QObject(parent) {}
NImageLoader::~NImageLoader() = default;

quint64 NImageLoader::getPixelSize(PixelType type) {
    switch (type) {
        case Grey8:
            return 1;
        case GreyFloat:
            return 4;
        case Rgb8:
            return 3;
        case RgbFloat:
            return 12;
        case Rgba8:
            return 4;
        case RgbaFloat:
            return 16;
        case Rgbe:
            return 4;
        default:
            return 0;
    }
}

NLoadedImage::~NLoadedImage() = default;

// ---- NImageCache ----

NImageCache::NImageCache() : d_(std::make_unique<NImageCachePrivate>(this)) {}

NImageCache::~NImageCache() {
    // No pixel load runs once its group is gone; thumbnails still queued are dropped, running ones
    // finish, and their main-thread calls find the cache gone.
    d_->defaultTasks.reset();
    d_->libraryTasks.reset();
    d_->thumbnailTasks.cancel();
    d_->thumbnailTasks.wait();
    std::lock_guard<std::recursive_mutex> locker(d_->lock);
    d_->defaultImages.clear();
    d_->libraryImages.clear();
}

NImageInfo NImageCache::add(const QString& filename, const QSize& size, const QSizeF& sizeMeters,
                            const QImage& image, CacheGroup group) {
    auto data = QSharedPointer<NImageInfoPrivate>::create();
    data->filename = filename;
    data->size = size;
    data->sizeMeters = sizeMeters;
    data->thumbnailImage = image;
    data->updateFileInfo();
    const NImageInfo info(data);
    d_->store(info, group);
    return info;
}

NImageInfo NImageCache::add(const QString& filename, const QImage& image, CacheGroup group) {
    return add(filename, image.size(), QSizeF(), image, group);
}

NImageInfo NImageCache::add(const QString& filename, const QPixmap& pixmap, CacheGroup group) {
    return add(filename, pixmap.size(), pixmap, group);
}

NImageInfo NImageCache::add(const QString& filename, const QSize& size, const QPixmap& pixmap,
                            CacheGroup group) {
    return add(filename, size, QSizeF(), pixmap.toImage(), group);
}

NImageInfo NImageCache::lookup(const QString& filename) const {
    return d_->lookup(filename);
}

NImageInfo NImageCache::load(const QString& filename, CacheGroup group) {
    if (NImageInfo cached = d_->lookup(filename); cached.isValid()) return cached;
    NImageLoader* loader = d_->loaderFor(group);
    if (!loader) return NImageInfo();
    std::unique_ptr<NLoadedImage> image = loader->openImage(filename);
    if (!image) {
        logWithName(QtDebugMsg, "  Failed loading ", filename);
        return NImageInfo();
    }
    NImageInfo info = d_->describe(filename, *image);
    d_->store(info, group);
    d_->tasksFor(group)->addTask(new LoadImageTask(d_.get(), info, std::move(image)));
    return info;
}

NImageInfo NImageCache::loadBlocked(const QString& filename, CacheGroup group) {
    if (NImageInfo cached = d_->lookup(filename); cached.isValid()) return cached;
    NImageLoader* loader = d_->loaderFor(group);
    if (!loader) return NImageInfo();
    std::unique_ptr<NLoadedImage> image = loader->openImage(filename);
    if (!image) {
        logWithName(QtDebugMsg, "  Failed loading ", filename);
        return NImageInfo();
    }
    if (!image->loadPixels()) {
        logWithName(QtDebugMsg, "  Failed loading pixels from ", filename);
        return NImageInfo();
    }
    NImageInfo info = d_->describe(filename, *image);
    d_->store(info, group);
    std::unique_ptr<ImagePixels> pixels = d_->makePixels(info, *image);
    image.reset();
    if (d_->thumbnailsEnabled) NImageCachePrivate::makeThumbnail(*pixels);
    return info;
}

NImageInfo NImageCache::loadInfo(const QString& filename) {
    if (NImageInfo cached = d_->lookup(filename); cached.isValid()) return cached;
    if (!d_->loader) return NImageInfo();
    std::unique_ptr<NLoadedImage> image = d_->loader->openImage(filename);
    if (!image) {
        logWithName(QtDebugMsg, "  Failed loading ", filename);
        return NImageInfo();
    }
    return d_->describe(filename, *image);
}

NImageInfo NImageCache::reload(const QString& filename, CacheGroup group) {
    const NImageInfo cached = d_->lookup(filename);
    if (cached.isValid() && cached.lastModified().isValid()) {
        const QFileInfo file(filename);
        if (!file.exists()) return cached;
        if (!(cached.lastModified() < file.lastModified()) && cached.fileSize() == file.size()) return cached;
    }
    d_->remove(keyOf(filename));
    return load(filename, group);
}

bool NImageCache::remove(const QString& filename) {
    return d_->remove(keyOf(filename));
}

QString NImageCache::resolveFilename(const QString& filename) const {
    return d_->loader ? d_->loader->resolveFilename(filename) : QString();
}

void NImageCache::setCapacity(int capacity) {
    std::lock_guard<std::recursive_mutex> locker(d_->lock);
    d_->defaultImages.setMaxCost(capacity);
}

void NImageCache::setEnableThumbnails(bool enable) {
    d_->thumbnailsEnabled = enable;
}

void NImageCache::setLoader(NImageLoader* loader) {
    // Tasks of the old loader must not outlive the change.
    if (d_->loader) d_->defaultTasks = std::make_unique<NTaskSingleThreadGroup>();
    d_->loader = loader;
}

void NImageCache::setLibraryLoader(NImageLoader* loader) {
    if (d_->libraryLoader) d_->libraryTasks = std::make_unique<NTaskSingleThreadGroup>();
    d_->libraryLoader = loader;
}

void NImageCache::join() {
    d_->defaultTasks->join();
    d_->libraryTasks->join();
}
