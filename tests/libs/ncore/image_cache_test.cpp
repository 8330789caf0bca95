// The image cache on real image files: pixels on the single-thread groups, thumbnails on the
// thread pool, announcements on the main thread's event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <map>

#include "NImageCache.h"
#include "qt_image_loader.h"
#include "test_support.h"

namespace {

// A loader whose one image claims what the test wants.
class FakeLoader : public NImageLoader {
public:
    // The images this loader hands out read these fields through a reference when they are asked,
    // not when they are opened. A test therefore sets them before the load and calls join() before
    // changing them, or a background thread could see the values of the next case.
    QSize size{4, 4};
    PixelType type = Rgb8;
    bool pixelsLoad = true;
    const void* pixels = nullptr;
    int opened = 0;

    // Succeeds for whatever name it is given, so no file has to exist. The count tells a cached
    // answer from a second opening, and the image points back at this loader, which must outlive
    // it.
    std::unique_ptr<NLoadedImage> openImage(const QString&) override {
        ++opened;
        return std::make_unique<Image>(*this);
    }
    QString resolveFilename(const QString& filename) override { return filename; }
    bool isReady() const override { return true; }

private:
    struct Image : NLoadedImage {
        explicit Image(const FakeLoader& l) : l(l) {}
        QSizeF physicalSize() const override { return QSizeF(2.0, 1.0); }
        QSize size() const override { return l.size; }
        bool loadPixels() override { return l.pixelsLoad; }
        PixelType pixelType() const override { return l.type; }
        const void* pixels() const override { return l.pixels; }
        const FakeLoader& l;
    };
};

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }

    QString image(const QString& name, int w, int h, QColor colour = Qt::red, bool alpha = false) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeTestImage(
            path, w, h, [&](int, int) { return colour; }, alpha));
        return path;
    }

    // Counts announcements per file name, and whether they all came on the main thread.
    void watch(NImageCache& cache) {
        // The connection names no receiver object, so the lambda runs directly in the thread that
        // emits the signal. That is what lets the thread check below notice a signal sent from a
        // pool thread; a queued connection would hide it.
        QObject::connect(&cache, &NImageCache::thumbnailDone, [this](const NImageInfo& info) {
            ++done[info.filename()];
            onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
            EXPECT_TRUE(info.hasThumbnail());
        });
    }

    // Runs the event loop for a while so that late announcements would arrive.
    static void settle() {
        // The condition is true on its first check, after a sleep of 100 ms in which other threads
        // can finish and post. Callers test that something does not happen, so there is no event
        // to wait for.
        waitUntil([] {
            QThread::msleep(100);
            return true;
        });
    }

    QTemporaryDir dir;
    std::map<QString, int> done;
    bool onMain = true;
};

TEST_F(ImageCacheTest, LoadDescribesAtOnceAndAnnouncesEachThumbnailOnce) {
    // Top half red, bottom half blue: the thumbnail must stand the right way up.
    const QString big = dir.filePath("big.jpg");
    ASSERT_TRUE(writeTestImage(big, 1000, 1000,
                               [](int, int y) { return y < 500 ? QColor(Qt::red) : QColor(Qt::blue); }));
    const QString wide = image("wide.png", 100, 10, QColor(0, 255, 0, 128), true);
    const QString grey = image("grey.png", 64, 64, QColor(64, 64, 64));

    NImageCache cache;
    QtImageLoader loader;
    QtImageLoader library;
    cache.setLoader(&loader);
    cache.setLibraryLoader(&library);
    watch(cache);
    // The descriptions are taken here and the thumbnails are later read through these same
    // objects, so a finished thumbnail must reach descriptions that were already handed out.
    const NImageInfo bigInfo = cache.load(big);
    const NImageInfo wideInfo = cache.load(wide);
    const NImageInfo greyInfo = cache.load(grey, NImageCache::Library);
    ASSERT_TRUE(bigInfo.isValid() && wideInfo.isValid() && greyInfo.isValid());
    EXPECT_EQ(bigInfo.size(), QSize(1000, 1000));
    EXPECT_EQ(bigInfo.fileSize(), QFileInfo(big).size());
    EXPECT_EQ(bigInfo.filename(), big);

    // The map is keyed by file name, so a repeated announcement would not change its size. The
    // test therefore waits for three names, lets late signals arrive, and then checks the counts.
    ASSERT_TRUE(waitUntil([&] { return done.size() == 3; }));
    settle();
    for (const auto& [name, count] : done) EXPECT_EQ(count, 1) << name.toStdString();
    EXPECT_TRUE(onMain);

    // The expected sizes are those of a box 256 wide and 128 high with the aspect ratio kept: 1000
    // x 1000 is scaled by 0.128 to 128 x 128, 64 x 64 is doubled to the same, and 100 x 10 is
    // scaled by 2.56 to 256 x 25.6.
    const QImage b = bigInfo.thumbnailImage();
    EXPECT_EQ(b.size(), QSize(128, 128));
    // Row 10 of 128 comes from about row 78 of the source, in the red half, and row 118 from about
    // row 922, in the blue half. The limits of 200 and 60 leave room for JPEG loss and smoothing.
    EXPECT_GT(qRed(b.pixel(64, 10)), 200);
    EXPECT_LT(qBlue(b.pixel(64, 10)), 60);
    EXPECT_GT(qBlue(b.pixel(64, 118)), 200);
    const QImage w = wideInfo.thumbnailImage();
    EXPECT_EQ(w.size(), QSize(256, 25));  // scaled up to fit, the height rounded down
    EXPECT_EQ(w.format(), QImage::Format_ARGB32);
    EXPECT_NEAR(qAlpha(w.pixel(128, 12)), 128, 1);
    const QImage g = greyInfo.thumbnailImage();
    EXPECT_EQ(g.size(), QSize(128, 128));
    EXPECT_NEAR(qGreen(g.pixel(64, 64)), 127, 1);  // sqrt(64 / 255) · 255
    EXPECT_EQ(cache.load(big), bigInfo);           // cached: nothing is opened again
    EXPECT_EQ(loader.opened, 2);
    EXPECT_EQ(library.opened, 1);
}

TEST_F(ImageCacheTest, DefaultGroupForgetsTheLeastRecentlyUsed) {
    NImageCache cache;
    QtImageLoader loader;
    cache.setLoader(&loader);
    cache.setCapacity(2);
    const QString p = image("p.png", 4, 4), q = image("q.png", 4, 4), r = image("r.png", 4, 4),
                  s = image("s.png", 4, 4);
    cache.load(p);
    cache.load(q);
    cache.load(r);
    EXPECT_FALSE(cache.lookup(p).isValid());
    EXPECT_TRUE(cache.lookup(q).isValid());
    EXPECT_TRUE(cache.lookup(r).isValid());
    // A lookup counts as a use. After the two lookups above, q is the older one and the load of s
    // would drop it; asking for q again makes r the oldest, so s takes the place of r.
    EXPECT_TRUE(cache.lookup(q).isValid());
    cache.load(s);
    EXPECT_TRUE(cache.lookup(q).isValid());
    EXPECT_TRUE(cache.lookup(s).isValid());
    EXPECT_FALSE(cache.lookup(r).isValid());
    // The loader is declared after the cache and so is destroyed before it. Joining here ends the
    // background work while the loader it uses still exists.
    cache.join();
}

TEST_F(ImageCacheTest, CapacityZeroDropsDefaultStoresOnly) {
    NImageCache cache;
    QtImageLoader loader;
    cache.setLoader(&loader);
    const QImage img(8, 8, QImage::Format_RGB32);
    cache.add("x.png", img, NImageCache::Library);
    cache.add("kept.png", img, NImageCache::Library);
    cache.add("d.png", img);
    cache.setCapacity(0);
    EXPECT_FALSE(cache.lookup("d.png").isValid());  // evicted at once

    const NImageInfo loaded = cache.load(image("p.png", 4, 4));
    EXPECT_TRUE(loaded.isValid());
    EXPECT_FALSE(cache.lookup(loaded.filename()).isValid());
    EXPECT_TRUE(cache.lookup("x.png").isValid());
    // x.png sits in the library group until this line. The store takes it out of there and puts it
    // in the default group, which has no room, so it ends up in neither, while kept.png stays
    // untouched.
    cache.add("x.png", img);  // a default store of a library image removes it from both
    EXPECT_FALSE(cache.lookup("x.png").isValid());
    EXPECT_TRUE(cache.lookup("kept.png").isValid());
    EXPECT_TRUE(cache.remove("kept.png"));
    EXPECT_FALSE(cache.remove("kept.png"));
    cache.join();
}

TEST_F(ImageCacheTest, KeysAreCleanedPathsAndCaseSensitive) {
    NImageCache cache;
    QtImageLoader loader;
    cache.setLoader(&loader);
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const QString clean = image("sub/a.png", 4, 4);
    // The untidy spelling comes first and becomes the file name of the stored description. The
    // other spellings then lead to the same entry, so the opening count stays at 1.
    const NImageInfo info = cache.load(dir.path() + "/sub//./a.png");
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.filename(), dir.path() + "/sub//./a.png");  // kept as given
    EXPECT_EQ(cache.load(clean), info);
    EXPECT_EQ(cache.lookup(dir.path() + "/sub/../sub/a.png"), info);
    EXPECT_EQ(loader.opened, 1);

    const QImage img(4, 4, QImage::Format_RGB32);
    const NImageInfo lower = cache.add("/lib/tex.png", img);
    const NImageInfo upper = cache.add("/lib/TEX.png", img);
    EXPECT_EQ(cache.lookup("/lib/tex.png"), lower);
    EXPECT_EQ(cache.lookup("/lib/TEX.png"), upper);
    EXPECT_NE(lower, upper);

    // A later add replaces the stored description; holders of the old one keep it.
    const NImageInfo replaced = cache.add("/lib/tex.png", img, NImageCache::Library);
    // Descriptions compare as the same object, not by contents, so the replacement differs
    // although name and picture are equal. It also went to the library group, and the older
    // default entry must not answer the lookup.
    EXPECT_NE(replaced, lower);
    EXPECT_EQ(cache.lookup("/lib/tex.png"), replaced);
    EXPECT_EQ(lower.filename(), "/lib/tex.png");
    cache.join();
}

TEST_F(ImageCacheTest, LoadInfoUsesTheDefaultLoaderAndStoresNothing) {
    NImageCache cache;
    const QString p = image("p.png", 30, 20);
    EXPECT_FALSE(cache.load(p).isValid());  // no loader: nothing, silently
    EXPECT_TRUE(cache.resolveFilename("x.png").isEmpty());
    QtImageLoader library;
    cache.setLibraryLoader(&library);
    EXPECT_FALSE(cache.loadInfo(p).isValid());
    EXPECT_EQ(library.opened, 0);

    QtImageLoader loader;
    cache.setLoader(&loader);
    const NImageInfo info = cache.loadInfo(p);
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.size(), QSize(30, 20));
    EXPECT_FALSE(info.hasThumbnail());
    EXPECT_FALSE(cache.lookup(p).isValid());
    EXPECT_EQ(cache.resolveFilename(p), QFileInfo(p).absoluteFilePath());
    cache.join();
    EXPECT_EQ(loader.pixelLoads, 0);
    EXPECT_EQ(library.opened, 0);
}

TEST_F(ImageCacheTest, ReloadKeepsUnchangedAndDeletedFilesAndRereadsChangedOnes) {
    NImageCache cache;
    QtImageLoader loader;
    cache.setLoader(&loader);
    const QString gone = image("gone.png", 4, 4);
    const QString grown = image("grown.png", 4, 4);
    const QString same = image("same.png", 4, 4);
    const NImageInfo goneInfo = cache.load(gone);
    const NImageInfo grownInfo = cache.load(grown);
    const NImageInfo sameInfo = cache.load(same);
    // The background reads must be over before the files are deleted and rewritten below, or a
    // thumbnail could be made from a missing or half-written file.
    cache.join();

    ASSERT_TRUE(QFile::remove(gone));
    EXPECT_EQ(cache.reload(gone), goneInfo);
    EXPECT_EQ(cache.reload(same), sameInfo);
    image("grown.png", 40, 30, Qt::green);
    const NImageInfo fresh = cache.reload(grown);
    ASSERT_TRUE(fresh.isValid());
    EXPECT_NE(fresh, grownInfo);
    EXPECT_EQ(fresh.size(), QSize(40, 30));
    EXPECT_EQ(cache.lookup(grown), fresh);
    cache.join();
}

TEST_F(ImageCacheTest, Grey8IsDescribedButGetsNoThumbnail) {
    NImageCache cache;
    QtImageLoader loader(NImageLoader::Grey8);
    cache.setLoader(&loader);
    watch(cache);
    const QString p = image("g.png", 20, 10, QColor(10, 200, 30));
    MessageLog log;
    const NImageInfo info = cache.load(p);
    EXPECT_EQ(info.size(), QSize(20, 10));
    const QString unable = "Unable to provide thumbnail for " + p;
    ASSERT_TRUE(waitUntil([&] { return log.messages().contains(unable); }));
    const QStringList messages = log.messages();
    const qsizetype unsupported = messages.indexOf("Unsupported pixel type");
    ASSERT_GE(unsupported, 0);
    EXPECT_LT(unsupported, messages.indexOf(unable));
    EXPECT_FALSE(info.hasThumbnail());
    EXPECT_TRUE(cache.lookup(p).isValid());
    settle();
    EXPECT_TRUE(done.empty());
}

TEST_F(ImageCacheTest, FailuresOfTheLoader) {
    NImageCache cache;
    FakeLoader loader;
    cache.setLoader(&loader);
    watch(cache);
    MessageLog log;

    // Pixels that do not load: described and cached without thumbnail, and never tried again.
    loader.pixelsLoad = false;
    const NImageInfo broken = cache.load("broken.png");
    ASSERT_TRUE(broken.isValid());
    EXPECT_EQ(broken.sizeMeters(), QSizeF(2.0, 1.0));
    EXPECT_TRUE(broken.hasPhysicalSize());
    cache.join();
    EXPECT_TRUE(log.messages().contains("Failed loading image data for broken.png"));
    EXPECT_EQ(cache.load("broken.png"), broken);
    EXPECT_EQ(loader.opened, 1);
    // loadBlocked treats the same failure differently from load: it returns an invalid description
    // and stores nothing.
    EXPECT_FALSE(cache.loadBlocked("blocked.png").isValid());
    EXPECT_TRUE(log.messages().contains("  Failed loading pixels from blocked.png"));
    EXPECT_FALSE(cache.lookup("blocked.png").isValid());

    // No pixel pointer.
    loader.pixelsLoad = true;
    cache.load("empty.png");
    cache.join();
    EXPECT_TRUE(log.messages().contains("Failed to load pixel data from empty.png"));

    // A picture that claims more pixels than memory holds is described but never copied.
    static const float few[16] = {};
    loader.pixels = few;
    // The array holds 4 RGBA pixels while the size claims 10^10, about 160 GB at 16 bytes each.
    // That count does not fit in a 32-bit int, and the refusal has to come before a pixel is
    // copied, since reading would run far past the array.
    loader.size = QSize(100000, 100000);
    loader.type = NImageLoader::RgbaFloat;
    const NImageInfo huge = cache.load("huge.exr");
    EXPECT_EQ(huge.size(), QSize(100000, 100000));
    cache.join();
    EXPECT_TRUE(log.messages().contains("Image too large for a thumbnail: huge.exr"));
    settle();
    EXPECT_FALSE(huge.hasThumbnail());
    EXPECT_TRUE(done.empty());
}

TEST_F(ImageCacheTest, LoadBlockedAndDisabledThumbnails) {
    NImageCache cache;
    QtImageLoader loader;
    cache.setLoader(&loader);
    watch(cache);
    const QString p = image("p.png", 64, 32, Qt::yellow);
    const NImageInfo info = cache.loadBlocked(p);
    ASSERT_TRUE(info.hasThumbnail());  // made before the call returned
    EXPECT_EQ(info.thumbnailImage().size(), QSize(256, 128));
    // The thumbnail is there at once, but its announcement still arrives through the event loop.
    // done[p] creates a zero entry when first asked, so the wait works before the signal comes.
    ASSERT_TRUE(waitUntil([&] { return done[p] == 1; }));

    cache.setEnableThumbnails(false);
    const QString q = image("q.png", 64, 32);
    const NImageInfo plain = cache.load(q);
    cache.join();
    EXPECT_EQ(loader.pixelLoads, 2);  // still read, then dropped
    settle();
    EXPECT_FALSE(plain.hasThumbnail());
    // count() is used because done[q] would insert an entry and spoil the size check at the end.
    EXPECT_EQ(done.count(q), 0u);

    // add gives the image as the thumbnail at once, without an announcement.
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::cyan);
    const NImageInfo added = cache.add(dir.filePath("mem.png"), img);
    EXPECT_TRUE(added.hasThumbnail());
    EXPECT_EQ(added.size(), QSize(10, 10));
    settle();
    EXPECT_EQ(done.size(), 1u);
}

TEST_F(ImageCacheTest, DestroyingTheCacheWhileThumbnailsAreMade) {
    QStringList files;
    for (int i = 0; i < 24; ++i) files << image(QString("f%1.jpg").arg(i), 600, 600, QColor(i * 10, 80, 40));
    // Loaders and counters live outside the block so that they outlast the cache, whose threads
    // and signals may still use them while it is being destroyed.
    QtImageLoader loader;
    QtImageLoader library;
    int announced = 0;
    int afterDestruction = 0;
    bool destroyed = false;
    {
        NImageCache cache;
        cache.setLoader(&loader);
        cache.setLibraryLoader(&library);
        QObject::connect(&cache, &NImageCache::thumbnailDone, [&] {
            ++announced;
            if (destroyed) ++afterDestruction;
        });
        for (int i = 0; i < files.size(); ++i)
            cache.load(files[i], i % 2 ? NImageCache::Library : NImageCache::Default);
        // Let some thumbnails get under way, then pull the cache away from under them.
        waitUntil([&] { return loader.pixelLoads >= 2; });
    }
    destroyed = true;
    // Gives signals queued before the destruction a chance to be delivered; one that got through
    // would now raise the second counter.
    settle();
    EXPECT_EQ(afterDestruction, 0);
    EXPECT_LE(announced, files.size());
}

}  // namespace
