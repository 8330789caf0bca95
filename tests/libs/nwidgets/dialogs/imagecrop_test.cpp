/*
 * Checks the geometry, cursors, painting and result of an image crop dialog, partly on the bare
 * selector and mostly by dragging with the mouse over a shown dialog. Generated pictures have
 * position-dependent colours, so a pixel comparison shows where a crop was taken. Most tests start
 * from a 200 x 100 selection at the origin of a 400 x 300 picture, often moved to (100, 100)
 * first, and the expected numbers follow from that. Mouse points are widget coordinates, which
 * equal picture coordinates as long as the picture is not scaled down.
 */
#include <gtest/gtest.h>
#include <nimagecrop.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QImageReader>
#include <QImageWriter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QTest>

#include "test_support.h"

namespace {

// A picture written as PNG by Qt's image writer and read back through its reader.
QPixmap pngPicture(const QSize& size) {
    // Shared by all calls and removed when the process ends. File names carry the size, so a
    // repeated size overwrites its own file with the same content.
    static QTemporaryDir dir;
    QImage image(size, QImage::Format_RGB32);
    // Red is constant, green runs from 180 to 219 and blue from 160 to 219. Neighbouring pixels
    // differ, and no channel is so dark that darkening it could go unnoticed.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(200, 180 + (x % 40), 160 + (y % 60)));
    const QString path = dir.filePath(QStringLiteral("crop_%1x%2.png").arg(size.width()).arg(size.height()));
    QImageWriter writer(path, "png");
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    QImageReader reader(path);
    const QImage read = reader.read();
    EXPECT_EQ(read.size(), size);
    return QPixmap::fromImage(read);
}

// A shown crop dialog over a 400 x 300 picture with a 200 x 100 selection; the selection is
// first moved to (100, 100) through the mouse.
struct ShownCrop {
    explicit ShownCrop(QSize picture = QSize(400, 300), QSize crop = QSize(200, 100))
        : dialog(pngPicture(picture), crop), widget(dialog.cropWidget()) {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    // Selects by where the press lands: inside the selection it moves, on a corner or an edge it
    // resizes.
    void drag(QPoint from, QPoint to) {
        // Hovering first, as a hand does, so the grab zone under the press is known.
        QTest::mouseMove(widget, from + QPoint(1, 0));
        QTest::mouseMove(widget, from);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(widget, to);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
    }
    QRect selection() const { return QRect(widget->selector().position(), widget->selector().cropSize()); }
    // The press is inside the initial selection and clear of its edges, so this is a move by (100,
    // 100) and not a resize.
    void moveTo100() { drag(QPoint(150, 50), QPoint(250, 150)); }

    // Has to stay declared before the widget pointer, which is initialized from it. The dialog
    // owns the widget; the pointer just refers to it.
    NImageCropDialog dialog;
    NImageCropWidget* widget;
};

}  // namespace

TEST(SubRectSelector, NewSelectorKeepsItsSizeUntilTheFirstResize) {
    NSubRectSelector selector(QSize(200, 100));
    EXPECT_FLOAT_EQ(selector.aspectRatio(), 2.0f);
    // The picture is smaller than the selection in both directions, yet 200 x 100 is kept; fitting
    // is left to the first resize.
    selector.setImageSize(QSize(150, 90));
    EXPECT_EQ(selector.position(), QPoint(0, 0));
    EXPECT_EQ(selector.cropSize(), QSize(200, 100));
    EXPECT_EQ(selector.cursorShape(), Qt::ArrowCursor);
}

TEST(SubRectSelector, CropSizeWithoutAreaTakesThePicturesSize) {
    for (const QSize& bad : {QSize(0, 100), QSize(100, 0), QSize(0, 0)}) {
        NSubRectSelector selector(bad);
        // Created after the selector, so the one warning counted comes from setImageSize() and not
        // from the constructor.
        MessageCapture log;
        selector.setImageSize(QSize(400, 300));
        EXPECT_EQ(log.count(QtWarningMsg), 1);
        EXPECT_EQ(selector.cropSize(), QSize(400, 300));
        EXPECT_NEAR(selector.aspectRatio(), 4.0f / 3.0f, 1e-6);
    }
}

TEST(ImageCrop, MovingStopsAtTheBorders) {
    ShownCrop c;
    c.moveTo100();
    EXPECT_EQ(c.selection(), QRect(100, 100, 200, 100));
    // A move by (-500, -450), far more than the 100 pixels available either way, stops at the
    // origin and keeps the size.
    c.drag(QPoint(200, 150), QPoint(-300, -300));
    EXPECT_EQ(c.selection().topLeft(), QPoint(0, 0));
    // The axes are limited separately: x would become 800 and stops at 200, while y moves by the
    // full 10.
    c.drag(QPoint(100, 50), QPoint(900, 60));
    EXPECT_EQ(c.selection().topLeft(), QPoint(400 - 200, 10));
}

TEST(ImageCrop, BottomRightCornerIsLimitedThenKeepsTheAspect) {
    ShownCrop c;
    // The pointer asks for 700 x 700. The borders limit that to 400 x 300, then the 2:1 aspect
    // lowers the height to 200.
    c.drag(QPoint(200, 100), QPoint(700, 700));
    const QRect grown = c.selection();
    EXPECT_EQ(grown.topLeft(), QPoint(0, 0));
    // QRect::right() is the last column inside, x + width - 1, so a full-width selection ends at
    // 399.
    EXPECT_LE(grown.right(), 399);
    EXPECT_LE(grown.bottom(), 299);
    EXPECT_EQ(grown.size(), QSize(400, 200));
    // Inwards the size stops at the smallest size before the aspect ratio applies.
    c.drag(QPoint(400, 200), QPoint(-50, -50));
    // The pointer went past the fixed corner at (0, 0), but the selection neither flips over nor
    // shrinks to nothing.
    EXPECT_EQ(c.selection().size(), QSize(20, 10));
}

TEST(ImageCrop, TopLeftCornerPastTheBorderKeepsTheOppositeCorner) {
    ShownCrop c;
    c.moveTo100();
    c.drag(QPoint(100, 100), QPoint(-100, -100));
    const QRect r = c.selection();
    EXPECT_EQ(r.x() + r.width(), 300);
    EXPECT_EQ(r.y() + r.height(), 200);
    EXPECT_GE(r.x(), 0);
    EXPECT_GE(r.y(), 0);
    EXPECT_EQ(r.width(), 2 * r.height());
    // The corner is first stopped at (0, 0), giving 300 x 200 up to the fixed corner (300, 200).
    // The aspect then cuts the height to 150, and with the bottom held at 200 the top lands at 50.
    EXPECT_EQ(r, QRect(0, 50, 300, 150));
}

TEST(ImageCrop, TopEdgeKeepsTheCentreAndTheBottom) {
    ShownCrop c;
    c.moveTo100();
    c.drag(QPoint(200, 100), QPoint(200, 50));
    const QRect r = c.selection();
    // Raising the top by 50 makes the height 150, so the width becomes 300. It grows evenly around
    // the centre x = 200, which puts the left side at 50.
    EXPECT_EQ(r, QRect(50, 50, 300, 150));
    EXPECT_EQ(r.x() + r.width() / 2, 200);
    EXPECT_EQ(r.y() + r.height(), 200);
}

TEST(ImageCrop, HoverCursorsFollowTheTable) {
    ShownCrop c;
    c.moveTo100();
    struct Case {
        QPoint at;
        Qt::CursorShape shape;
    };
    // The selection spans (100, 100) to (300, 200). A point 3 pixels inside a corner still counts
    // as the corner, while 6 pixels outside the left edge no longer counts as the edge. The closed
    // hand appears inside the selection and well outside it alike.
    const Case cases[] = {
        {{10, 10}, Qt::ClosedHandCursor},  {{200, 150}, Qt::ClosedHandCursor},
        {{103, 103}, Qt::SizeFDiagCursor}, {{300, 100}, Qt::SizeBDiagCursor},
        {{100, 200}, Qt::SizeBDiagCursor}, {{300, 200}, Qt::SizeFDiagCursor},
        {{200, 100}, Qt::SizeVerCursor},   {{200, 200}, Qt::SizeVerCursor},
        {{100, 150}, Qt::SizeHorCursor},   {{300, 150}, Qt::SizeHorCursor},
        {{94, 150}, Qt::ClosedHandCursor},
    };
    for (const Case& k : cases) {
        QTest::mouseMove(c.widget, k.at);
        EXPECT_EQ(c.widget->cursor().shape(), k.shape) << k.at.x() << "," << k.at.y();
    }
}

TEST(ImageCrop, ShownPictureIsDarkenedOutsideTheSelection) {
    ShownCrop c;
    c.moveTo100();
    const QImage picture = c.widget->getImage();
    const QImage shown = c.widget->displayPicture().toImage();
    // Equal sizes mean no scaling, so the same coordinates can be compared in both images.
    ASSERT_EQ(shown.size(), picture.size());
    EXPECT_EQ(shown.pixel(200, 150), picture.pixel(200, 150));
    // The outline is black and runs along x = 100 on the left; on the far side it passes through
    // (300, 200), one pixel beyond the last selected one.
    EXPECT_EQ(shown.pixelColor(100, 120), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(300, 200), QColor(Qt::black));
    const QColor outside = shown.pixelColor(20, 20);
    const QColor original = picture.pixelColor(20, 20);
    EXPECT_EQ(outside.alpha(), 255);
    EXPECT_LT(outside.red(), original.red());
    EXPECT_LT(outside.green(), original.green());
    EXPECT_LT(outside.blue(), original.blue());
    // Tinted through (70, 50, 50): red keeps more than the other two.
    EXPECT_GT(outside.red() * 1.0 / original.red(), outside.green() * 1.0 / original.green());
}

TEST(ImageCrop, TallPictureIsScaledDownWhenShown) {
    // Nine tenths of the usable screen height, rounded down. The picture is made 200 pixels taller
    // than that, so it has to be scaled on any screen.
    const int limit =
        static_cast<int>(std::floor(0.9 * QGuiApplication::primaryScreen()->availableGeometry().height()));
    ShownCrop c(QSize(300, limit + 200), QSize(100, 100));
    EXPECT_EQ(c.widget->getImage().height(), limit);
    EXPECT_EQ(c.selection().topLeft(), QPoint(0, 0));
}

TEST(ImageCrop, CropGivesTheSelectionAndApplyWithoutItTheWholePicture) {
    {
        ShownCrop c;
        c.moveTo100();
        auto* crop = c.dialog.findChild<QPushButton*>(QStringLiteral("CropButton"));
        ASSERT_NE(crop, nullptr);
        EXPECT_EQ(crop->text(), QStringLiteral("Crop"));
        // Taken before the click, because cropping replaces the dialog's picture. Pixel (0, 0) of
        // the result must then equal (100, 100) of this copy.
        const QImage before = c.widget->getImage();
        QTest::mouseClick(crop, Qt::LeftButton);
        EXPECT_EQ(c.dialog.getImage().size(), QSize(200, 100));
        EXPECT_EQ(c.dialog.getImage().pixel(0, 0), before.pixel(100, 100));
        auto* box = c.dialog.findChild<QDialogButtonBox*>();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_EQ(c.dialog.result(), QDialog::Accepted);
        EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Apply"));
    }
    // The selection was moved but Crop was not pressed, so either button leaves the full 400 x 300
    // picture.
    for (QDialogButtonBox::StandardButton which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        ShownCrop c;
        c.moveTo100();
        QTest::mouseClick(c.dialog.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
        EXPECT_EQ(c.dialog.getImage().size(), QSize(400, 300));
    }
}

// Run in a process of its own on a platform without screens.
TEST(ImageCropNoScreen, TallPictureIsLimitedTo512) {
    // Skipped wherever a screen exists, as the fixed limit of 512 replaces the screen-based one
    // only without it.
    if (!QGuiApplication::screens().isEmpty()) GTEST_SKIP() << "needs a platform without screens";
    NImageCropWidget widget(pngPicture(QSize(300, 900)), QSize(100, 100));
    // No window can be made without a screen: the show event alone, as a shown widget gets it.
    ASSERT_EQ(widget.screen(), nullptr);
    QShowEvent show;
    QApplication::sendEvent(&widget, &show);
    EXPECT_EQ(widget.getImage().height(), 512);
    // The width is rounded to nearest: 300 * 512 / 900 is 170 with remainder 600, which is at
    // least half of 900, so 171 is expected.
    EXPECT_EQ(widget.getImage().width(), 300 * 512 / 900 + (300 * 512 % 900 >= 450 ? 1 : 0));
}
