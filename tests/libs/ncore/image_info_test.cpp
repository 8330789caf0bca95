// Image descriptions and the library's file-type vocabulary.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QTemporaryDir>

#include "NImageInfo.h"
#include "test_support.h"

namespace {

TEST(ImageFileTypes, ListsAndFilters) {
    const QString filter = NImageInfo::imageFileTypesFilter();
    const QStringList patterns = filter.split(';', Qt::SkipEmptyParts);
    EXPECT_EQ(patterns.size(), 25);
    EXPECT_TRUE(filter.startsWith("*.jpg;*.jpeg;"));
    EXPECT_TRUE(filter.endsWith("*.arw;"));
    EXPECT_EQ(NImageInfo::imageFileTypes().size(), 25);

    const QList<QString> textures = NImageInfo::textureFileTypes();
    EXPECT_EQ(textures.size(), 28);
    EXPECT_TRUE(textures.contains("ies"));
    EXPECT_TRUE(textures.contains("lmt"));
    EXPECT_FALSE(NImageInfo::textureFileTypesFilter().contains("ies"));
    EXPECT_TRUE(NImageInfo::textureFileTypesFilter().endsWith("*.vdb;"));
    EXPECT_FALSE(NImageInfo::isTextureFileExtension("ies"));
    EXPECT_TRUE(NImageInfo::isTextureFileExtension("VDB"));

    EXPECT_EQ(NImageInfo::environmentFileTypesFilter(), "*.dds;*.hdr;*.hdz;*.exr;*.zez;");
    EXPECT_EQ(NImageInfo::volumeFileTypesFilter(), "*.vdb;");
    EXPECT_EQ(NImageInfo::videoFileTypes().size(), 14);
    EXPECT_EQ(vorn::filterFromExtensionList({"jpg", "png"}), "*.jpg;*.png;");
    EXPECT_EQ(vorn::filterFromExtensionList({}), "");
}

TEST(ImageFileTypes, CategoryTests) {
    struct Case {
        bool result;
        bool expected;
        const char* what;
    };
    const Case cases[] = {
        {NImageInfo::isImageFile("x.JPG"), true, "image path in capitals"},
        {NImageInfo::isImageFile("/a.b/photo"), false, "no suffix"},
        {NImageInfo::isImageFileExtension(".jpg"), false, "the dot is not removed"},
        {NImageInfo::isImageFileExtension("JPG"), true, "extension in capitals"},
        {NImageInfo::isTextureFile("cloud.vdb"), true, "volume is a texture"},
        {NImageInfo::isTextureFile("lamp.ies"), false, "light profile is no texture file"},
        {NImageInfo::isEnvironmentFile("sky.HDR"), true, "environment"},
        {NImageInfo::isEnvironmentFileExtension("zez"), true, "environment extension"},
        {NImageInfo::isEnvironmentFile("x.png"), false, "png is no environment"},
        {NImageInfo::isVideoFile("clip.Mp4"), true, "video"},
        {NImageInfo::isVideoFileExtension("264"), true, "video extension"},
        {NImageInfo::isVolumeFile("x.exr"), false, "exr is no volume"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(ImageFileTypes, FormatCodes) {
    ensureApp();
    MessageLog log;
    EXPECT_EQ(NImageInfo::formatFromExtension("png"), 5);
    EXPECT_EQ(NImageInfo::formatFromExtension("tiff"), 1);
    EXPECT_EQ(NImageInfo::formatFromExtension("exr"), 2);
    EXPECT_EQ(NImageInfo::formatFromExtension("psd"), 6);
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_EQ(NImageInfo::formatFromExtension("JPG"), 0);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0], "Unknown extension: JPG");

    log.clear();
    EXPECT_TRUE(NImageInfo::formatToExtensions(4).isEmpty());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith("Unknown format:"));
    EXPECT_EQ(NImageInfo::formatToExtensions(3), QList<QString>({"tif", "tiff"}));
    EXPECT_EQ(NImageInfo::formatToExtensions(8), QList<QString>({"psd"}));
    EXPECT_EQ(NImageInfo::formatToExtensions(0), QList<QString>({"jpg", "jpeg"}));
}

NImageInfo infoWithThumbnail(const QImage& image) {
    auto data = QSharedPointer<NImageInfoPrivate>::create();
    data->filename = "picture.png";
    data->thumbnailImage = image;
    return NImageInfo(data);
}

TEST(ImageInfo, ThumbnailPixmapIsKeptAtTheSizeMadeLast) {
    ensureApp();
    QImage image(256, 128, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const NImageInfo info = infoWithThumbnail(image);
    EXPECT_TRUE(info.hasThumbnail());

    const QPixmap first = info.thumbnail(64, 64);
    EXPECT_EQ(first.size(), QSize(64, 32));
    const QPixmap again = info.thumbnail(64, 64);  // the kept one is 64 × 32: scaled anew
    EXPECT_EQ(again.size(), QSize(64, 32));
    EXPECT_NE(again.cacheKey(), first.cacheKey());
    const QPixmap kept = info.thumbnail(64, 32);
    EXPECT_EQ(kept.cacheKey(), again.cacheKey());

    const QPixmap whole = info.thumbnail();
    EXPECT_EQ(whole.size(), QSize(256, 128));
    EXPECT_EQ(info.thumbnail().cacheKey(), whole.cacheKey());
    const NImageInfo copy = info;  // copies share the kept pixmap
    EXPECT_EQ(copy.thumbnail().cacheKey(), whole.cacheKey());
}

TEST(ImageInfo, InvalidAndThumbnailFreeInfos) {
    ensureApp();
    const NImageInfo invalid;
    EXPECT_FALSE(invalid.isValid());
    EXPECT_TRUE(invalid.filename().isEmpty());
    EXPECT_EQ(invalid.fileSize(), -1);
    EXPECT_FALSE(invalid.lastModified().isValid());
    EXPECT_EQ(invalid.size(), QSize());
    EXPECT_EQ(invalid.sizeMeters(), QSizeF());
    EXPECT_TRUE(invalid.thumbnail(8, 8).isNull());
    EXPECT_EQ(invalid, NImageInfo());

    const NImageInfo bare = infoWithThumbnail(QImage());
    EXPECT_FALSE(bare.hasThumbnail());
    EXPECT_TRUE(bare.thumbnail().isNull());
    EXPECT_TRUE(bare.thumbnail(16, 16).isNull());
}

TEST(ImageInfo, PhysicalSizeNeedsBothSidesPositive) {
    auto data = QSharedPointer<NImageInfoPrivate>::create();
    const NImageInfo info(data);
    EXPECT_FALSE(info.hasPhysicalSize());
    data->sizeMeters = QSizeF(0.0, 2.0);
    EXPECT_FALSE(info.hasPhysicalSize());
    data->sizeMeters = QSizeF(1.5, 2.0);
    EXPECT_TRUE(info.hasPhysicalSize());
}

TEST(ImageInfo, EqualityIsIdentityAndFileInfoIsRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();

    auto make = [&] {
        auto data = QSharedPointer<NImageInfoPrivate>::create();
        data->filename = path;
        data->updateFileInfo();
        return NImageInfo(data);
    };
    const NImageInfo a = make();
    const NImageInfo b = make();
    EXPECT_NE(a, b);
    const NImageInfo copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(a.fileSize(), 5);
    EXPECT_TRUE(a.lastModified().isValid());

    auto missing = QSharedPointer<NImageInfoPrivate>::create();
    missing->filename = dir.filePath("none.png");
    missing->updateFileInfo();
    EXPECT_EQ(missing->fileSize, -1);
    EXPECT_FALSE(missing->lastModified.isValid());
}

TEST(ImageInfo, IsARegisteredMetaType) {
    EXPECT_TRUE(QMetaType::fromName("NImageInfo").isValid());
}

}  // namespace
