#include <NImageTools.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "test_support.h"

namespace {

// A red source with one blue pixel at (mark, mark).
QPixmap markedSource(int w, int h, int mark) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.setPixelColor(mark, mark, Qt::blue);
    return QPixmap::fromImage(image);
}

QPixmap transparent(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

TEST(ImageTools, CentringPaintsAtTheCentredOrigin) {
    ensureApp();
    struct Case {
        int w, h;      // target size
        int x, y;      // where the source's top left lands
        int warnings;  // warnings expected
    };
    for (const Case& c : {Case{15, 12, 2, 1, 0}, Case{6, 6, -2, -2, 1}}) {
        MessageLog log;
        QPixmap target = transparent(c.w, c.h);
        const int mark = 2;
        NImageTools::centerPixmapOnPixmap(target, markedSource(10, 10, mark));
        const QStringList messages = log.messages();
        EXPECT_EQ(
            messages.count("NImageTools::centerPixmapOnPixmap - trying to center larger image on smaller."),
            c.warnings);
        const QImage out = target.toImage();
        EXPECT_EQ(out.size(), QSize(c.w, c.h));
        EXPECT_EQ(out.pixelColor(c.x + mark, c.y + mark), QColor(Qt::blue)) << c.w;
        if (c.x > 0) {
            EXPECT_EQ(out.pixelColor(c.x, c.y), QColor(Qt::red));
            EXPECT_EQ(out.pixelColor(c.x - 1, c.y).alpha(), 0);
            EXPECT_EQ(out.pixelColor(c.x, c.y - 1).alpha(), 0);
            EXPECT_EQ(out.pixelColor(c.x + 9, c.y + 9), QColor(Qt::red));
            EXPECT_EQ(out.pixelColor(c.x + 10, c.y + 9).alpha(), 0);
        }
    }
}

TEST(ImageTools, CentringOntoEqualSizeCopies) {
    ensureApp();
    QPixmap target = transparent(10, 10);
    const QPixmap source = markedSource(10, 10, 3);
    NImageTools::centerPixmapOnPixmap(target, source);
    EXPECT_EQ(target.toImage(), source.toImage());
}

TEST(ImageTools, TransparentScaleFitsAndCentres) {
    ensureApp();
    struct Case {
        int w, h;        // source size
        QRect expected;  // where the opaque picture lands in 50 x 50
    };
    for (const Case& c : {Case{200, 100, QRect(0, 12, 50, 25)}, Case{20, 10, QRect(15, 20, 20, 10)}}) {
        QPixmap source(c.w, c.h);
        source.fill(Qt::red);
        const QImage out = NImageTools::transparantScalePixmap(source, QSize(50, 50)).toImage();
        ASSERT_EQ(out.size(), QSize(50, 50));
        QRect opaque;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                if (out.pixelColor(x, y).alpha() > 0) opaque |= QRect(x, y, 1, 1);
        EXPECT_EQ(opaque, c.expected) << c.w;
        EXPECT_EQ(out.pixelColor(c.expected.center()), QColor(Qt::red));
    }
    QPixmap same(50, 50);
    same.fill(Qt::green);
    EXPECT_EQ(NImageTools::transparantScalePixmap(same, QSize(50, 50)).toImage(), same.toImage());
}

}  // namespace
