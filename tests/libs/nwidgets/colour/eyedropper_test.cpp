#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include "colour_support.h"
#include "ncolordialog.h"
#include "neyedropper.h"

namespace {

// A picture that differs from pixel to pixel, so that an average or a neighbour is told apart.
QRgb patternAt(int x, int y, int screen) {
    return qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, 40 + 100 * screen);
}

QPixmap patternGrab(QScreen* screen, int index) {
    const QSize size = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) line[x] = patternAt(x, y, index);
    }
    return QPixmap::fromImage(image);
}

QColor average(int x, int y, int screen, QSize size) {
    const int x0 = std::clamp(x - 1, 0, size.width() - 3), y0 = std::clamp(y - 1, 0, size.height() - 3);
    int r = 0, g = 0, b = 0;
    for (int j = y0; j < y0 + 3; ++j)
        for (int i = x0; i < x0 + 3; ++i) {
            r += qRed(patternAt(i, j, screen));
            g += qGreen(patternAt(i, j, screen));
            b += qBlue(patternAt(i, j, screen));
        }
    return QColor(r / 9, g / 9, b / 9);
}

QColor picked(const QSignalSpy& spy) {
    return toQColor(spy.last()[0].value<NColor>()).toRgb();
}

class EyeDropper : public ::testing::Test {
protected:
    void SetUp() override { NEyeDropper::setGrabFunction(patternGrab); }
    void TearDown() override { NEyeDropper::setGrabFunction({}); }
    GammaScope gamma{false, 1.0f};
};

// Run with the offscreen platform configured for two screens, the second 1280 x 720 at (1920, 0)
// with device pixel ratio 2.
TEST_F(EyeDropper, SamplesDevicePixelsOfTheScreenUnderTheCursor) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() != 2 || screens[1]->devicePixelRatio() != 2.0)
        GTEST_SKIP() << "needs the two-screen offscreen configuration";
    NEyeDropper dropper(nullptr);
    ASSERT_EQ(dropper.grabCount(), 2);
    QSignalSpy spy(&dropper, &NEyeDropper::colorSelected);
    dropper.trackPosition(QPoint(2000, 100), Qt::NoModifier);
    EXPECT_EQ(dropper.screenIndex(), 1);
    EXPECT_EQ(dropper.pixelPosition(), QPoint(160, 200));
    EXPECT_EQ(dropper.caption(), QStringLiteral("(160, 200)"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(picked(spy), QColor(patternAt(160, 200, 1)));
    EXPECT_TRUE(spy.last()[0].value<NColor>().name().empty());
    EXPECT_EQ(dropper.pos(), QPoint(2000 - 120, 100 - 120));
    EXPECT_EQ(dropper.magnified().size(), QSize(240, 240));

    // The same position again: nothing to do.
    dropper.trackPosition(QPoint(2000, 100), Qt::NoModifier);
    EXPECT_EQ(spy.count(), 1);

    // Exactly Ctrl: the 3 x 3 average; Ctrl with Shift: the single pixel.
    const QSize second(2560, 1440);
    dropper.trackPosition(QPoint(2001, 100), Qt::ControlModifier);
    EXPECT_EQ(picked(spy), average(162, 200, 1, second));
    EXPECT_NE(picked(spy), QColor(patternAt(162, 200, 1)));
    dropper.trackPosition(QPoint(2002, 100), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(picked(spy), QColor(patternAt(164, 200, 1)));
    // At a screen's top-left corner the block stays inside the picture.
    dropper.trackPosition(QPoint(1920, 0), Qt::ControlModifier);
    EXPECT_EQ(dropper.pixelPosition(), QPoint(0, 0));
    EXPECT_EQ(picked(spy), average(0, 0, 1, second));
    EXPECT_EQ(picked(spy), average(1, 1, 1, second));

    // Outside every screen: the primary one.
    dropper.trackPosition(QPoint(-500, 5000), Qt::NoModifier);
    EXPECT_EQ(dropper.screenIndex(), 0);

    // The click picks the single pixel, whatever the modifiers.
    const int before = spy.count();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(2001, 100), Qt::LeftButton,
                      Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(&dropper, &press);
    ASSERT_EQ(spy.count(), before + 1);
    EXPECT_EQ(picked(spy), QColor(patternAt(162, 200, 1)));
    EXPECT_EQ(dropper.result(), int(QDialog::Accepted));
}

// The colour dialog previews what the dropper sees and takes its colour back on Escape.
TEST_F(EyeDropper, DialogPreviewsAndRestoresOnEscape) {
    NColorDialog dialog(QPoint(100, 100), nsg::Color(NColor::fromRgb(0.2f, 0.4f, 0.6f)), QString(), nullptr);
    QSignalSpy changed(&dialog, &NColorDialog::colorChanged);
    QString previewed;
    QTimer::singleShot(0, [&] {
        auto* dropper = dialog.findChild<NEyeDropper*>();
        ASSERT_NE(dropper, nullptr);
        dropper->trackPosition(QPoint(30, 40), Qt::NoModifier);
        previewed = dialog.hexEdit()->text();
        dropper->reject();
    });
    dialog.pickMode();
    const QColor expected(patternAt(30, 40, 0));
    EXPECT_EQ(previewed, expected.name().mid(1).toUpper());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(dialog.hexEdit()->text(), QStringLiteral("336699"));

    QTimer::singleShot(0, [&] {
        auto* dropper = dialog.findChildren<NEyeDropper*>().last();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(31, 40), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dropper, &press);
    });
    dialog.pickMode();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(toQColor(dialog.currentColor().getActive()).toRgb(), QColor(patternAt(31, 40, 0)));
}

}  // namespace
