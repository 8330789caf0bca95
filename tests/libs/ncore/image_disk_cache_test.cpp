// The image-information disk cache: its file, base-folder names and the return into the cache.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "NImageCache.h"
#include "NImageInfoDiskCache.h"
#include "full_disk.h"
#include "qt_image_loader.h"
#include "test_support.h"

namespace {

using Status = NImageInfoDiskCache::Status;

// Eight bytes: four letters, two version digits and the checksum of what follows, low byte first,
// so that 0x1234 is written as 34 12. As it is built by hand, the tests check the file layout
// independently of the code that writes it.
QByteArray header(quint16 checksum) {
    QByteArray bytes("QSCF10");
    bytes.append(char(checksum & 0xff));
    bytes.append(char(checksum >> 8));
    return bytes;
}

// Covers the payload alone, without the header, so a test that alters the payload has to build a
// new header to get past the checksum.
quint16 checksumOf(const QByteArray& payload) {
    return qChecksum(payload, Qt::ChecksumIso3309);
}

Status loadBytes(NImageInfoDiskCache& cache, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return cache.load(&buffer);
}

// A failed save is reported but the bytes are still returned. An empty cache gives 12 of them, 8
// for the header and 4 for the count, which the tests use as a sign that nothing was added.
QByteArray saveBytes(const NImageInfoDiskCache& cache) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(cache.save(&buffer), NImageInfoDiskCache::Ok);
    return bytes;
}

// A description of a file on disk with the given thumbnail.
NImageInfo describe(const QString& path, const QImage& thumbnail, QSize size = QSize(640, 480),
                    QSizeF meters = QSizeF()) {
    auto data = QSharedPointer<NImageInfoPrivate>::create();
    data->filename = path;
    data->size = size;
    data->sizeMeters = meters;
    data->thumbnailImage = thumbnail;
    // Needs the file name set above and the file in place, as size and time come from the disk. A
    // file changed after this call no longer matches its description.
    data->updateFileInfo();
    return NImageInfo(data);
}

// Values must stay below 256 or qRgba wraps them. The largest pictures used here keep to that: red
// reaches 31 · 8 = 248 at 32 columns, and alpha ends at 40 + 75 + 21 = 136 for 16 x 8.
QImage pattern(int w, int h, bool alpha) {
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 8, y * 12, 100 + x + y, alpha ? 40 + 5 * x + 3 * y : 255));
    return image;
}

class DiskCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }

    QString file(const QString& name, int w = 6, int h = 4) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(writeTestImage(path, w, h, [](int x, int) { return QColor(x * 30, 20, 90); }));
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(DiskCacheTest, DamagedHeadersAddNothing) {
    struct Case {
        QByteArray bytes;
        Status status;
        QStringList messages;
    };
    // Seven bytes cut the checksum in half and fail without a message, four bytes lack the version
    // and are reported, "11" replaces the digits at positions 4 and 5, and flipping one bit spoils
    // the checksum. An empty payload with the right checksum is accepted, although it has no
    // count.
    const Case cases[] = {
        {"QSCF10x", NImageInfoDiskCache::ReadError, {}},
        {"QSCF", NImageInfoDiskCache::ReadError, {"Could not load image cache file. File truncated."}},
        {header(0).replace(4, 2, "11"), NImageInfoDiskCache::VersionError, {"Invalid cache file version"}},
        {header(checksumOf({}) ^ 1),
         NImageInfoDiskCache::ChecksumError,
         {"Invalid crc checksum for cache file"}},
        {header(checksumOf({})), NImageInfoDiskCache::Ok, {}},
    };
    for (const Case& c : cases) {
        NImageInfoDiskCache cache;
        MessageLog log;
        EXPECT_EQ(loadBytes(cache, c.bytes), c.status) << c.bytes.toStdString();
        EXPECT_EQ(log.messages(), c.messages) << c.bytes.toStdString();
        EXPECT_EQ(saveBytes(cache).size(), 12);  // no entry was added
    }

    NImageInfoDiskCache cache;
    MessageLog log;
    // A buffer that was not opened gives OpenError on load but WriteError on save.
    QBuffer closed;
    EXPECT_EQ(cache.load(&closed), NImageInfoDiskCache::OpenError);
    EXPECT_EQ(cache.save(&closed), NImageInfoDiskCache::WriteError);
    EXPECT_EQ(log.messages(), QStringList({"Unable to read from device", "Unable to write to device"}));

    log.clear();
    const QString missing = dir.filePath("none.cache");
    EXPECT_EQ(cache.load(missing), NImageInfoDiskCache::OpenError);
    EXPECT_EQ(log.messages(), QStringList({"Unable to open " + missing + " for reading"}));
    const QString truncated = dir.filePath("short.cache");
    // These seven bytes failed without a message when read from a device; loading by path adds one
    // that names the file.
    ASSERT_TRUE(full_disk::put(truncated, "QSCF10x"));
    log.clear();
    EXPECT_EQ(cache.load(truncated), NImageInfoDiskCache::ReadError);
    EXPECT_EQ(log.messages(), QStringList({"Failed reading image cache " + truncated}));
}

TEST_F(DiskCacheTest, EmptyCacheIsTheHeaderAndACountOfZero) {
    NImageInfoDiskCache cache;
    const QByteArray count(4, '\0');
    EXPECT_EQ(saveBytes(cache), header(checksumOf(count)) + count);
}

TEST_F(DiskCacheTest, SaveAndLoadKeepEveryField) {
    const QString a = file("a.png"), b = file("b.jpg");
    const QImage withAlpha = pattern(16, 8, true);
    const QImage opaque = pattern(32, 16, false);
    NImageInfoDiskCache cache;
    cache.addItem(describe(a, withAlpha, QSize(640, 320), QSizeF(2.5, 1.25)));
    cache.addItem(describe(b, opaque));
    cache.addItem(NImageInfo());
    cache.addItem(describe(file("bare.png"), QImage()));  // no thumbnail: ignored

    const QString path = dir.filePath("library.cache");
    ASSERT_TRUE(full_disk::put(path, "an older cache file"));
    ASSERT_EQ(cache.save(path), NImageInfoDiskCache::Ok);
    // Readable for everybody, writable for the owner only; nothing left beside it.
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"a.png", "b.jpg", "bare.png", "library.cache"}));

    NImageInfoDiskCache loaded;
    ASSERT_EQ(loaded.load(path), NImageInfoDiskCache::Ok);
    EXPECT_FALSE(loaded.findItem(dir.filePath("bare.png")).isValid());
    const NImageInfo ia = loaded.findItem(a);
    const NImageInfo ib = loaded.findItem(b);
    ASSERT_TRUE(ia.isValid() && ib.isValid());
    EXPECT_NE(loaded.findItem(a), ia);  // each call makes a new description
    EXPECT_EQ(ia.filename(), a);
    EXPECT_EQ(ia.fileSize(), QFileInfo(a).size());
    EXPECT_EQ(ia.lastModified().toMSecsSinceEpoch(), QFileInfo(a).lastModified().toMSecsSinceEpoch());
    EXPECT_EQ(ia.size(), QSize(640, 320));
    EXPECT_EQ(ia.sizeMeters(), QSizeF(2.5, 1.25));
    EXPECT_EQ(ib.sizeMeters(), QSizeF());
    // The picture with alpha must come back bit for bit, so it is compared whole; the conversion
    // evens out the pixel format the decoder chose.
    EXPECT_EQ(ia.thumbnailImage().convertToFormat(QImage::Format_ARGB32), withAlpha);  // PNG
    const QImage jpeg = ib.thumbnailImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(jpeg.size(), opaque.size());
    // The opaque picture is stored as JPEG, which loses detail, so the largest difference in a
    // colour channel is measured and limited to 24 of 255.
    int worst = 0;
    for (int y = 0; y < jpeg.height(); ++y)
        for (int x = 0; x < jpeg.width(); ++x) {
            const QRgb p = jpeg.pixel(x, y), q = opaque.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    EXPECT_LE(worst, 24);

    // The absolute paths come back through the image cache.
    NImageCache images;
    loaded.addValidImageInfo(&images);
    EXPECT_EQ(images.lookup(a).size(), QSize(640, 320));
    EXPECT_TRUE(images.lookup(b).isValid());

    // One changed payload byte fails the checksum and adds nothing.
    QByteArray bytes = full_disk::bytes_of(path);
    // Byte 20 lies behind the 8 header bytes and the 4 count bytes, inside the first entry. The
    // letters and version stay intact, so the checksum is what refuses the file.
    bytes[20] = char(bytes[20] ^ 0x40);
    NImageInfoDiskCache damaged;
    EXPECT_EQ(loadBytes(damaged, bytes), NImageInfoDiskCache::ChecksumError);
    EXPECT_FALSE(damaged.findItem(a).isValid());
    EXPECT_EQ(saveBytes(damaged).size(), 12);
}

TEST_F(DiskCacheTest, BadPayloadKeepsTheEntriesBeforeIt) {
    NImageInfoDiskCache cache;
    cache.addItem(describe(file("a.png"), pattern(4, 4, true)));
    // Dropping the 8 header bytes leaves the count and one entry. The count is stored with its
    // highest byte first, so payload[3] is its lowest byte and the change below takes it from 1 to
    // 2.
    QByteArray payload = saveBytes(cache).mid(8);
    // A second entry whose thumbnail bytes are no image.
    payload[3] = 2;
    QDataStream out(&payload, QIODevice::Append);
    // The fields must follow the order in which the cache reads them, or the reading would fail
    // before it reaches the thumbnail bytes that this case is about.
    out << QString("x") << QString("/x") << qint64(0) << qint64(1) << QSize(1, 1) << QSizeF()
        << QByteArray("junk");
    NImageInfoDiskCache loaded;
    // The new checksum matches the altered payload, so the error comes from reading the second
    // entry and not from the header check.
    EXPECT_EQ(loadBytes(loaded, header(checksumOf(payload)) + payload), NImageInfoDiskCache::ReadError);
    EXPECT_TRUE(loaded.findItem(dir.filePath("a.png")).isValid());
    EXPECT_FALSE(loaded.findItem("x").isValid());

    // A count far beyond the data only ends the reading where the data ends.
    payload[0] = 0x7f;
    NImageInfoDiskCache counted;
    EXPECT_EQ(loadBytes(counted, header(checksumOf(payload)) + payload), NImageInfoDiskCache::ReadError);
}

TEST_F(DiskCacheTest, AFullDiskKeepsTheOldCacheFile) {
    NImageInfoDiskCache cache;
    cache.addItem(describe(file("a.png"), pattern(8, 8, false)));
    const QString folder = dir.filePath("caches");
    ASSERT_TRUE(QDir().mkpath(folder));
    MessageLog log;
    full_disk::expect_fails_with_size_limit(folder, "library.cache", [&](const QString& path) {
        return cache.save(path) == NImageInfoDiskCache::Ok;
    });
    ASSERT_FALSE(log.messages().isEmpty());
    EXPECT_TRUE(
        log.messages()[0].startsWith("Could not save image cache file: " + folder + "/library.cache."));

    const QString unwritable = dir.filePath("no/such/folder/library.cache");
    EXPECT_EQ(cache.save(unwritable), NImageInfoDiskCache::WriteError);
}

TEST_F(DiskCacheTest, NamesAreRelativeToANonEmptyBaseFolder) {
    const QString inside = file("lib/sub/a.png");
    const QString outside = file("other/b.png");
    const QString sibling = file("lib2/c.png");  // shares the base folder's name as a prefix
    NImageInfoDiskCache cache;
    EXPECT_FALSE(cache.setBasePath(dir.filePath("missing")));
    ASSERT_TRUE(cache.setBasePath(dir.filePath("lib")));
    cache.addItem(describe(inside, pattern(4, 4, false)));
    cache.addItem(describe(outside, pattern(4, 4, false)));
    // Comparing with the bare folder path would take lib2/c.png for a file in lib. The match has
    // to end at a whole folder name, so this file keeps its absolute path.
    cache.addItem(describe(sibling, pattern(4, 4, false)));
    const NImageInfo relative = cache.findItem("sub/a.png");
    ASSERT_TRUE(relative.isValid());
    EXPECT_EQ(relative.filename(), "sub/a.png");
    EXPECT_FALSE(cache.findItem(inside).isValid());
    EXPECT_TRUE(cache.findItem(outside).isValid());
    EXPECT_TRUE(cache.findItem(sibling).isValid());

    // A base folder that holds nothing visible leaves names as they are.
    const QString hidden = file("quiet/.h.png");
    NImageInfoDiskCache quiet;
    // True says that the folder exists, not that names will be relative to it.
    ASSERT_TRUE(quiet.setBasePath(dir.filePath("quiet")));
    quiet.addItem(describe(hidden, pattern(4, 4, false)));
    EXPECT_TRUE(quiet.findItem(hidden).isValid());
    EXPECT_FALSE(quiet.findItem(".h.png").isValid());
}

TEST_F(DiskCacheTest, AMovedLibraryIsFoundThroughItsBaseFolder) {
    file("lib/sub/a.png");
    file("lib/c.png");
    NImageInfoDiskCache cache;
    ASSERT_TRUE(cache.setBasePath(dir.filePath("lib")));
    cache.addItem(describe(dir.filePath("lib/sub/a.png"), pattern(4, 4, true), QSize(6, 4)));
    cache.addItem(describe(dir.filePath("lib/c.png"), pattern(4, 4, true), QSize(6, 4)));
    const QString cacheFile = dir.filePath("library.cache");
    ASSERT_EQ(cache.save(cacheFile), NImageInfoDiskCache::Ok);
    // The absolute paths that were described are gone now, so the files can be found again just
    // through relative names such as sub/a.png joined to the new base folder.
    ASSERT_TRUE(QDir(dir.path()).rename("lib", "moved"));

    NImageInfoDiskCache reread;
    ASSERT_EQ(reread.load(cacheFile), NImageInfoDiskCache::Ok);
    ASSERT_TRUE(reread.setBasePath(dir.filePath("moved")));
    NImageCache images;
    images.setCapacity(0);  // only the library group can hold what arrives
    reread.addValidImageInfo(&images);
    // The names that reach the image cache are canonical, with symbolic links resolved. The
    // temporary folder may itself lie behind a link, so the plain path could miss.
    const QString moved = QFileInfo(dir.filePath("moved/sub/a.png")).canonicalFilePath();
    const NImageInfo info = images.lookup(moved);
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.filename(), moved);
    EXPECT_EQ(info.size(), QSize(6, 4));
    EXPECT_TRUE(info.hasThumbnail());
    EXPECT_TRUE(images.lookup(QFileInfo(dir.filePath("moved/c.png")).canonicalFilePath()).isValid());
}

TEST_F(DiskCacheTest, OnlyFilesOfTheStoredSizeReturn) {
    const QString touched = file("touched.png");
    const QString grown = file("grown.png");
    NImageInfoDiskCache cache;
    cache.addItem(describe(touched, pattern(4, 4, false)));
    cache.addItem(describe(grown, pattern(4, 4, false)));
    // Written after the item was described, so the stored byte size belongs to the old 6 x 4
    // picture and no longer fits the 60 x 40 one.
    file("grown.png", 60, 40);
    const QDateTime later = QFileInfo(touched).lastModified().addSecs(3600);
    {
        // The time can be set only on an open file. The block closes it before the image cache
        // looks at the file.
        QFile f(touched);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(later, QFileDevice::FileModificationTime));
    }
    NImageCache images;
    cache.addValidImageInfo(&images);
    const NImageInfo info = images.lookup(touched);
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.lastModified(), later);  // read anew by the image cache
    EXPECT_FALSE(images.lookup(grown).isValid());
}

TEST_F(DiskCacheTest, AMissingFolderIsRemembered) {
    const QString x = file("gone/x.png");
    const QString y = file("gone/y.png");
    const QString here = file("here/z.png");
    NImageInfoDiskCache cache;
    for (const QString& path : {x, y, here}) cache.addItem(describe(path, pattern(4, 4, false)));
    const QByteArray bytes = saveBytes(cache);
    // The files are put back later with exactly these bytes. A different size would also keep them
    // out, and the test could not tell that from the remembered folder.
    const QByteArray xBytes = full_disk::bytes_of(x), yBytes = full_disk::bytes_of(y);
    ASSERT_TRUE(QDir(dir.filePath("gone")).removeRecursively());

    NImageCache first;
    cache.addValidImageInfo(&first);
    EXPECT_FALSE(first.lookup(x).isValid());
    EXPECT_TRUE(first.lookup(here).isValid());

    // The folder is back, but this disk cache still skips it; a fresh one finds it.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("gone")));
    ASSERT_TRUE(full_disk::put(x, xBytes) && full_disk::put(y, yBytes));
    NImageCache second;
    cache.addValidImageInfo(&second);
    EXPECT_FALSE(second.lookup(x).isValid());
    EXPECT_FALSE(second.lookup(y).isValid());
    cache.clear();
    EXPECT_FALSE(cache.findItem(here).isValid());

    // Loaded from bytes saved before the folder went away. It shows that the skip is kept in the
    // disk cache object, and that the restored files themselves are acceptable.
    NImageInfoDiskCache fresh;
    ASSERT_EQ(loadBytes(fresh, bytes), NImageInfoDiskCache::Ok);
    NImageCache third;
    fresh.addValidImageInfo(&third);
    EXPECT_TRUE(third.lookup(x).isValid());
    EXPECT_TRUE(third.lookup(y).isValid());
}

}  // namespace
