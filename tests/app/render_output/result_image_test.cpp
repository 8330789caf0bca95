/*
 * Checks the way of a result picture from float pixels to the screen and into JPEG, PNG and
 * OpenEXR files. renderDisplayImage() maps the pixels and lays overlays on them;
 * saveImageWithLegend() adds the legend strip and picks the file format by its type number: 0, 1
 * or 2 in that order. Much of the rest is about failed saves, which must return false, give the
 * reason where one is asked for, and leave older files untouched with no partial file beside them.
 */
#include "result_image.h"

#include <ImfChannelList.h>
#include <ImfCompression.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfRgbaFile.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "full_disk.h"

using namespace render_output;

namespace {

// Row by row from the top, index x + y * w. Red rises with x while blue falls, so a shifted column
// or swapped channels change the colour: at x = 18 of 37, red is about 0.49 and blue 0.51.
std::vector<Rgb> ramp(int w, int h) {
    std::vector<Rgb> p(std::size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = float(x) / float(w);
            p[std::size_t(x + y * w)] = {v, 0.5f, 1.0f - v};
        }
    return p;
}

// OpenEXR refuses pictures wider or higher than the limit while it lasts: the library's own
// failure, for the tests of its reason.
class ExrSizeLimit {
public:
    ExrSizeLimit(int width, int height) { Imf::Header::setMaxImageSize(width, height); }
    ~ExrSizeLimit() { Imf::Header::setMaxImageSize(0, 0); }
    ExrSizeLimit(const ExrSizeLimit&) = delete;
    ExrSizeLimit& operator=(const ExrSizeLimit&) = delete;
};

LegendDescription falseColourLegend() {
    // The result of the lookup is dereferenced at once, so the name must be one that
    // findFalseColorMap() knows.
    return LegendDescription("DA", "%", FalseColor, *findFalseColorMap("Obrant"), 0.0f, 100.0f, 0);
}

}  // namespace

TEST(ResultImage, EmptyPixelsGiveBlack) {
    const DirectColorMapper direct;
    // Having no pixels is not an error: the picture still gets the requested size and is filled
    // with black.
    const DisplayImage d = renderDisplayImage({}, 30, 20, direct, {});
    EXPECT_EQ(d.image.size(), QSize(30, 20));
    EXPECT_EQ(d.image.format(), QImage::Format_RGB888);
    EXPECT_EQ(d.image.pixel(29, 19), qRgb(0, 0, 0));
    EXPECT_EQ(d.pixmap.size(), QSize(30, 20));
    EXPECT_EQ(blankDisplayImage(5, 4).image.pixel(4, 3), qRgb(0, 0, 0));
}

TEST(ResultImage, PixelsAreMappedInPlace) {
    // A row of 37 RGB888 pixels takes 111 bytes, but QImage pads rows to a multiple of four, here
    // 112. Copying the rows without that byte would shift each further row, which the samples in
    // rows 11 and 22 would show.
    const int w = 37, h = 23;
    const auto pixels = ramp(w, h);
    const DirectColorMapper direct;
    const DisplayImage d = renderDisplayImage(pixels, w, h, direct, {});
    for (int y : {0, 11, 22})
        for (int x : {0, 18, 36}) {
            const auto c = direct.mapToRgb8(pixels[std::size_t(x + y * w)], x, y);
            EXPECT_EQ(d.image.pixel(x, y), qRgb(c[0], c[1], c[2])) << x << "," << y;
        }
}

TEST(ResultImage, OverlayAlphaReplacesOrLeaves) {
    const std::vector<Rgb> pixels(4, Rgb{1.0f, 1.0f, 1.0f});
    QImage overlay(2, 2, QImage::Format_ARGB32);
    overlay.fill(qRgba(255, 0, 0, 0));
    // Alpha works as a switch, not as a blend: even 1 of 255 replaces the pixel completely, while
    // the transparent red around it leaves the white below. ARGB32 is not premultiplied, so the
    // colour survives such a low alpha.
    overlay.setPixel(1, 0, qRgba(10, 20, 30, 1));
    QImage second(2, 2, QImage::Format_ARGB32);
    second.fill(qRgba(0, 0, 0, 0));
    second.setPixel(0, 1, qRgba(0, 200, 0, 255));
    const DirectColorMapper direct;
    const DisplayImage d = renderDisplayImage(pixels, 2, 2, direct, {overlay, second});
    EXPECT_EQ(d.image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(d.image.pixel(1, 0), qRgb(10, 20, 30));
    EXPECT_EQ(d.image.pixel(0, 1), qRgb(0, 200, 0));
}

TEST(ResultImage, SavedLegendStripIsSevenPercent) {
    QTemporaryDir dir;
    QImage image(100, 150, QImage::Format_RGB888);
    image.fill(QColor(10, 200, 30));
    const QString withLegend = dir.filePath("with.png");
    // Type 1 is PNG, which is lossless, so exact colours can be compared after reading it back.
    ASSERT_TRUE(saveImageWithLegend(withLegend, 1, image, falseColourLegend()));
    const QImage read(withLegend);
    // 7 percent of 100 is 7 columns, added on the left: the strip takes x 0 to 6 and the picture
    // moves to x 7 to 106, with its height unchanged.
    EXPECT_EQ(read.size(), QSize(107, 150));
    for (int y : {0, 75, 149}) {
        EXPECT_EQ(read.pixel(7, y), qRgb(10, 200, 30));
        EXPECT_EQ(read.pixel(106, y), qRgb(10, 200, 30));
    }
    bool legendDrawn = false;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 7; ++x)
            if (read.pixel(x, y) != qRgb(0, 0, 0)) legendDrawn = true;
    EXPECT_TRUE(legendDrawn);

    const QString plain = dir.filePath("plain.jpg");
    ASSERT_TRUE(saveImageWithLegend(plain, 0, image, LegendDescription::none()));
    // Without a legend no strip is added. Only the size is compared, as JPEG does not keep colours
    // exactly.
    EXPECT_EQ(QImage(plain).size(), QSize(100, 150));
    // Type 3 stands for no format, so the call fails before a file appears.
    EXPECT_FALSE(saveImageWithLegend(dir.filePath("x.bmp"), 3, image, LegendDescription::none()));
    EXPECT_FALSE(QFile::exists(dir.filePath("x.bmp")));
}

TEST(ResultImage, OpenExrIsRgbaHalfPiz) {
    QTemporaryDir dir;
    QImage image(4, 3, QImage::Format_RGB888);
    image.fill(QColor(51, 102, 255));
    image.setPixel(0, 0, qRgb(0, 128, 1));
    const QString path = dir.filePath("out.exr");
    ASSERT_TRUE(saveImageWithLegend(path, 2, image, LegendDescription::none()));

    // Read with the general interface first, because the Rgba one supplies an alpha of 1 when the
    // channel is missing and so could not show that A was stored.
    Imf::InputFile raw(path.toUtf8().constData());
    EXPECT_EQ(raw.header().compression(), Imf::PIZ_COMPRESSION);
    for (const char* c : {"R", "G", "B", "A"}) {
        const Imf::Channel* ch = raw.header().channels().findChannel(c);
        ASSERT_NE(ch, nullptr) << c;
        EXPECT_EQ(ch->type, Imf::HALF) << c;
    }
    Imf::RgbaInputFile in(path.toUtf8().constData());
    const Imath::Box2i dw = in.dataWindow();
    const int w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 3);
    std::vector<Imf::Rgba> px(std::size_t(w * h));
    // Strides count whole Rgba pixels, 1 to the next column and 4 to the next row, and the address
    // given is that of pixel (0, 0).
    in.setFrameBuffer(px.data(), 1, std::size_t(w));
    in.readPixels(dw.min.y, dw.max.y);
    EXPECT_EQ(float(px[0].r), float(half(0.0f)));
    // Byte values are only divided by 255, with no gamma taken out, and then rounded to half
    // precision; the expected value goes through half as well so that both round alike.
    EXPECT_EQ(float(px[0].g), float(half(128.0f / 255.0f)));
    EXPECT_EQ(float(px[0].b), float(half(1.0f / 255.0f)));
    // Index 5 is pixel (1, 1) in rows of four, which has the fill colour; index 11 is the last
    // pixel.
    EXPECT_EQ(float(px[5].r), float(half(51.0f / 255.0f)));
    EXPECT_EQ(float(px[5].b), 1.0f);
    EXPECT_EQ(float(px[11].a), 1.0f);
}

TEST(ResultImage, UnwritableFolderFails) {
    // A plain file in place of the folder: not writable whatever the rights of the test.
    QTemporaryDir dir;
    const QString blocker = dir.filePath("blocker");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QImage image(10, 10, QImage::Format_RGB888);
    image.fill(Qt::white);
    EXPECT_FALSE(saveImageWithLegend(blocker + "/a.png", 1, image, falseColourLegend()));
    EXPECT_FALSE(saveImageWithLegend(blocker + "/a.exr", 2, image, falseColourLegend()));
    // A missing folder is not created on the way.
    EXPECT_FALSE(saveImageWithLegend(dir.filePath("missing/a.exr"), 2, image, LegendDescription::none()));
}

TEST(ResultImage, AFailedOpenExrEncodingKeepsTheLibrarysReason) {
    QTemporaryDir dir;
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    // Both pictures, 40 by 30 and the wider one with its strip, exceed 8 by 8. The limit lasts to
    // the end of the test.
    const ExrSizeLimit limit(8, 8);
    // Both ways to an OpenEXR file: false, nothing written, and the library's words in the reason.
    QString why;
    EXPECT_FALSE(saveImageWithLegend(dir.filePath("a.exr"), 2, image, falseColourLegend(), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("maximum width"))) << why.toStdString();
    QString direct;
    EXPECT_FALSE(writeExrImage(dir.filePath("b.exr").toUtf8(), image, &direct));
    // The reason is passed on unchanged: both calls give the same text although the first picture
    // is wider by its legend strip.
    EXPECT_EQ(direct, why);
    EXPECT_FALSE(QFile::exists(dir.filePath("a.exr")));
    EXPECT_FALSE(QFile::exists(dir.filePath("b.exr")));
    // Hidden files are listed too, so that a temporary file with a leading dot would be noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ResultImage, AFailedSaveLeavesTheOldPictureWhole) {
    // Each kind of picture onto a disk that takes no more bytes: false, the old file as it was and
    // nothing left beside it.
    QTemporaryDir dir;
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    const char* names[] = {"picture.jpg", "picture.png", "picture.exr"};
    for (int type = 0; type < 3; ++type)
        full_disk::expect_fails_with_size_limit(
            dir.path(), QString::fromLatin1(names[type]),
            [&](const QString& path) { return saveImageWithLegend(path, type, image, falseColourLegend()); });
    // Without the limit the same saves replace the old pictures.
    for (int type = 0; type < 3; ++type) {
        const QString path = dir.filePath(QString::fromLatin1(names[type]));
        ASSERT_TRUE(saveImageWithLegend(path, type, image, falseColourLegend()));
        // The old contents began with this text, which none of the picture formats does, so a
        // difference shows that the file was replaced.
        EXPECT_NE(full_disk::bytes_of(path).left(5), QByteArray("an ol"));
    }
    EXPECT_FALSE(QImage(dir.filePath("picture.png")).isNull());
}

// Each kind of result picture into a file that cannot be written: a path through a plain file
// where its folder should be, and /dev/full (a device written in place, whose writes find the disk
// full). False, with the system's reason, and /dev/full still the device.
TEST(ResultImage, EachFormatIntoAnUnwritableFileFailsWithTheReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocker = dir.filePath("blocker");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a file, not a folder");
    }
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    struct Format {
        int type;
        const char* extension;
    };
    struct Target {
        QString path;  // the extension is appended
        const char* reason;
    };
    const Format formats[] = {{0, ".jpg"}, {1, ".png"}, {2, ".exr"}};
    // The reasons are the system's own texts for a path that runs through a plain file and for a
    // full device.
    const Target targets[] = {{blocker + "/a", "Not a directory"},
                              {QStringLiteral("/dev/full"), "No space left on device"}};
    for (const Format& format : formats)
        for (const Target& target : targets) {
            // The device has a fixed name and takes no extension, so there the type number alone
            // decides the format.
            const QString path = target.path.startsWith(QLatin1String("/dev/"))
                                     ? target.path
                                     : target.path + QLatin1String(format.extension);
            SCOPED_TRACE(path.toStdString());
            QString why;
            EXPECT_FALSE(saveImageWithLegend(path, format.type, image, falseColourLegend(), &why));
            EXPECT_TRUE(why.contains(QLatin1String(target.reason))) << why.toStdString();
            // OpenEXR has a second entry point, which has to report the same reason when called
            // directly.
            if (format.type == 2) {
                QString direct;
                EXPECT_FALSE(writeExrImage(path.toUtf8(), image, &direct));
                EXPECT_TRUE(direct.contains(QLatin1String(target.reason))) << direct.toStdString();
            }
        }
    // Saving through a temporary file that is then renamed over the target would put a regular
    // file in place of the device.
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a file, not a folder"));
}

// Each kind of result picture into a folder that cannot be written whoever runs the test (a file
// system mounted read-only over an older picture): false with the reason, the older picture whole
// and nothing beside it.
TEST(ResultImage, EachFormatIntoAReadOnlyFolderKeepsTheOlderPicture) {
    const full_disk::small_tmpfs disk;
    SOLMERE_NEED_SMALL_TMPFS(disk);
    const QByteArray folder = QFile::encodeName(disk.path());
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    const char* names[] = {"picture.jpg", "picture.png", "picture.exr"};
    for (int type = 0; type < 3; ++type) {
        const QString path = disk.path() + QLatin1Char('/') + QLatin1String(names[type]);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(full_disk::put(path, "an older picture"));
        // The older picture has to be written before this. A read-only mount refuses writes even
        // to root, whom permission bits would not stop.
        ASSERT_EQ(mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        QString why;
        const bool saved = saveImageWithLegend(path, type, image, falseColourLegend(), &why);
        // Writable again before the result is checked, so that the next round can put down its own
        // older picture; the outcome is kept in saved until then.
        ASSERT_EQ(mount(nullptr, folder.constData(), nullptr, MS_REMOUNT, nullptr), 0);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(why.contains(QLatin1String("read-only"), Qt::CaseInsensitive)) << why.toStdString();
        EXPECT_EQ(full_disk::bytes_of(path), QByteArray("an older picture"));
        // The files of earlier rounds stay, so one is expected after the JPEG, two after the PNG
        // and three after the OpenEXR picture; one more would be a leftover.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), type + 1);
    }
}
