/*
 * Drives a colour triangle widget with synthetic mouse and key input and checks its geometry,
 * painted pixels, signals and colour mapping. The fixture shows a fresh pure red widget of 201 x
 * 201 for each of its tests, so the expected coordinates follow from one layout: centre (100,
 * 100), corners 80 away from it, ring marker 90 away. Pointer input is expected to emit
 * colorChanged, while setColor and the keys change the state silently. The last test builds its
 * own 2 x 2 widget outside the fixture, where the radius drops to 0.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "colour_support.h"
#include "ncolortriangle.h"
#include "theme_support.h"

namespace {

// A miss is reported at the lines in here, not at the caller, which is why the drag loop below
// adds a trace. The default tolerance covers corners written to two decimals, such as 30.72 for
// 100 - 80 * cos(30 degrees).
void expectPoint(const QPointF& actual, double x, double y, double tolerance = 0.05) {
    EXPECT_NEAR(actual.x(), x, tolerance);
    EXPECT_NEAR(actual.y(), y, tolerance);
}

// Takes a fractional position, which the 0.2 pixel step along the ring needs. The left button is
// passed as held but not as the cause of the event, as in a drag. sendEvent delivers
// synchronously, so the event can live on the stack and the result can be checked at once.
void moveTo(QWidget* widget, QPointF p) {
    QMouseEvent move(QEvent::MouseMove, p, widget->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

class ColourTriangle : public ::testing::Test {
protected:
    void SetUp() override {
        triangle = std::make_unique<NColorTriangle>(NColor::fromRgb(1, 0, 0));
        triangle->resize(201, 201);
        triangle->show();
        // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can rely on a
        // shown widget of exactly this size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(triangle.get()));
        ASSERT_EQ(triangle->contentsRect().size(), QSize(201, 201));
    }

    // Declared before the widget, so it is constructed first and destroyed last.
    GammaScope gamma{false, 1.0f};
    std::unique_ptr<NColorTriangle> triangle;
};

TEST_F(ColourTriangle, GeometryOfPureRed) {
    EXPECT_EQ(triangle->radius(), 100);
    // The lower corners are 80 * cos(30 degrees) = 69.28 to either side of the centre and 80 / 2 =
    // 40 below it. The hue marker at distance 90 is midway across the ring, which runs from 80 to
    // 100.
    expectPoint(triangle->hueVertex(), 100, 20);
    expectPoint(triangle->blackVertex(), 30.72, 140);
    expectPoint(triangle->whiteVertex(), 169.28, 140);
    expectPoint(triangle->hueMarker(), 100, 10);
    expectPoint(triangle->selector(), 100, 20);
    EXPECT_EQ(triangle->penWidth(), 2);
    EXPECT_EQ(triangle->markerSize(), 8);
    EXPECT_EQ(triangle->hue(), 0);
}

TEST_F(ColourTriangle, PaintsTheTriangleInsideTheRing) {
    const QImage image = triangle->grab().toImage();
    saveShot(*triangle, "colour_triangle.png");
    // The centre weighs the three corners equally: red, black and white give (255 + 0 + 255) / 3 =
    // 170 for red and 255 / 3 = 85 for green and blue.
    EXPECT_TRUE(near(image.pixelColor(100, 100), QColor(170, 85, 85), 2))
        << image.pixelColor(100, 100).name().toStdString();
    // The ring at the right is hue 90, at the bottom hue 180.
    EXPECT_TRUE(near(image.pixelColor(195, 100), QColor::fromHsv(90, 255, 255), 40));
    EXPECT_TRUE(near(image.pixelColor(100, 195), QColor::fromHsv(180, 255, 255), 40));
    // Near the black and white corners.
    EXPECT_TRUE(near(image.pixelColor(40, 136), QColor(0, 0, 0), 40));
    // Four pixels above the base the hue corner still has a weight of 4 / 120, so the blend here
    // is about (242, 234, 234); the wide tolerance absorbs that.
    EXPECT_TRUE(near(image.pixelColor(160, 136), QColor(255, 255, 255), 40));
}

TEST_F(ColourTriangle, RingBackdropFollowsThePalette) {
    QPalette palette = triangle->palette();
    palette.setColor(QPalette::Window, QColor(10, 200, 10));
    triangle->setPalette(palette);
    // (1, 1) is about 140 from the centre, beyond the radius of 100, so the backdrop shows there.
    EXPECT_EQ(triangle->grab().toImage().pixelColor(1, 1), QColor(10, 200, 10));
}

TEST_F(ColourTriangle, PressOnTheRingTurnsTheHueOnce) {
    QSignalSpy changed(triangle.get(), &NColorTriangle::colorChanged);
    QTest::mousePress(triangle.get(), Qt::LeftButton, Qt::NoModifier, QPoint(190, 100));
    EXPECT_EQ(triangle->hue(), 90);
    ASSERT_EQ(changed.count(), 1);
    const NColor c = changed.last()[0].value<NColor>();
    EXPECT_EQ(c.space(), NColor::RGB);
    // Hue 90 is midway between yellow at 60 and green at 120, hence half red and full green.
    EXPECT_NEAR(c.components()[0], 0.5f, 1e-4f);
    EXPECT_NEAR(c.components()[1], 1.0f, 1e-4f);
    EXPECT_NEAR(c.components()[2], 0.0f, 1e-4f);
    expectPoint(triangle->hueMarker(), 190, 100);
    // Along the ring within the same integer hue: nothing new.
    moveTo(triangle.get(), QPointF(190, 99.8));
    // At a distance of 90, 0.2 pixels turn the angle by about 0.13 degrees, too little to leave
    // hue 90 after rounding.
    EXPECT_EQ(changed.count(), 1);
    // This point is atan(30 / 90), about 18 degrees, further round, so the hue does change.
    moveTo(triangle.get(), QPointF(190, 130));
    EXPECT_EQ(changed.count(), 2);
    QTest::mouseRelease(triangle.get(), Qt::LeftButton, Qt::NoModifier, QPoint(190, 130));

    // Pressing again on the hue already shown still reports once.
    QTest::mousePress(triangle.get(), Qt::LeftButton, Qt::NoModifier, QPoint(190, 130));
    EXPECT_EQ(changed.count(), 3);
    QTest::mouseRelease(triangle.get(), Qt::LeftButton, Qt::NoModifier, QPoint(190, 130));
}

TEST_F(ColourTriangle, InnerEdgeOfTheRingBelongsToTheTriangle) {
    QSignalSpy changed(triangle.get(), &NColorTriangle::colorChanged);
    // Exactly 80 from the centre, where the ring and the triangle's area meet. Taken as ring, this
    // press would turn the hue to 180.
    QTest::mousePress(triangle.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 180));
    EXPECT_EQ(triangle->hue(), 0);
    // Kept on the black-white edge: a mid grey.
    expectPoint(triangle->selector(), 100, 140);
    ASSERT_EQ(changed.count(), 1);
    const NColor c = changed.last()[0].value<NColor>();
    EXPECT_NEAR(c.components()[0], 0.5f, 0.01f);
    EXPECT_NEAR(c.components()[1], 0.5f, 0.01f);
    QTest::mouseRelease(triangle.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 180));
}

TEST_F(ColourTriangle, DragFarOutsideStaysOnTheEdgeOrCorner) {
    // The press inside decides what the whole drag moves: later positions over the ring or outside
    // the widget still shift the selector and not the hue.
    QTest::mousePress(triangle.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    struct Case {
        QPointF pointer;
        QPointF kept;
    };
    // The left case, worked out: (-73.2, 0) is 160 out along the normal of the hue-black edge, so
    // its foot is the middle of that edge, ((100 + 30.72) / 2, (20 + 140) / 2) = (65.36, 80).
    const Case cases[] = {
        {{100, 400}, {100, 140}},     // below: the foot on the black-white edge
        {{-300, 300}, {30.72, 140}},  // beyond the black end of that edge
        {{400, 300}, {169.28, 140}},  // beyond the white end
        {{100, -500}, {100, 20}},     // above: the hue corner
        {{-73.2, 0}, {65.36, 80}},    // left: the foot on the hue-black edge
        {{120, 100}, {120, 100}},     // inside stays
    };
    for (const Case& c : cases) {
        moveTo(triangle.get(), c.pointer);
        SCOPED_TRACE(testing::Message() << c.pointer.x() << ", " << c.pointer.y());
        expectPoint(triangle->selector(), c.kept.x(), c.kept.y(), 0.5);
    }
    QTest::mouseRelease(triangle.get(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 100));
    // The drag kept the hue even through the black corner.
    EXPECT_EQ(triangle->hue(), 0);
}

TEST_F(ColourTriangle, KeysStepWithoutAnnouncing) {
    QSignalSpy changed(triangle.get(), &NColorTriangle::colorChanged);
    QTest::keyClick(triangle.get(), Qt::Key_Left);
    // The hue wraps from 0 to 359 instead of stopping at the end.
    EXPECT_EQ(triangle->hue(), 359);
    EXPECT_EQ(triangle->currentColor().hsvHue(), 359);
    QTest::keyClick(triangle.get(), Qt::Key_Right);
    EXPECT_EQ(triangle->hue(), 0);

    triangle->setColor(NColor::fromRgb(3 / 255.0f, 0, 0));
    ASSERT_EQ(triangle->currentColor().value(), 3);
    // Up lowers the value and Down raises it by 5, clamped to the range: 3 - 5 ends at 0, then 0 +
    // 5 gives 5.
    QTest::keyClick(triangle.get(), Qt::Key_Up);
    EXPECT_EQ(triangle->currentColor().value(), 0);
    QTest::keyClick(triangle.get(), Qt::Key_Down);
    EXPECT_EQ(triangle->currentColor().value(), 5);

    triangle->setColor(NColor::fromRgb(1, 3 / 255.0f, 3 / 255.0f));
    ASSERT_EQ(triangle->currentColor().hsvSaturation(), 252);
    // With Shift the same keys step the saturation: 252 + 5 is clamped to 255, then 255 - 5 gives
    // 250.
    QTest::keyClick(triangle.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(triangle->currentColor().hsvSaturation(), 255);
    QTest::keyClick(triangle.get(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(triangle->currentColor().hsvSaturation(), 250);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ColourTriangle, GreysKeepTheHueAndWhiteSitsOnItsCorner) {
    triangle->setColor(NColor::fromHsv(120, 1, 1));
    EXPECT_EQ(triangle->hue(), 120);
    const QPointF hueCorner = triangle->hueVertex();
    // A grey has no hue of its own, so the widget has to hold on to the last one; otherwise the
    // hue corner would jump as soon as a colour lost its saturation.
    triangle->setColor(NColor::fromRgb(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(triangle->hue(), 120);
    expectPoint(triangle->hueVertex(), hueCorner.x(), hueCorner.y(), 1e-9);
    triangle->setColor(NColor::fromRgb(1, 1, 1));
    expectPoint(triangle->selector(), triangle->whiteVertex().x(), triangle->whiteVertex().y(), 1e-9);
    triangle->setColor(NColor::fromRgb(0, 0, 0));
    expectPoint(triangle->selector(), triangle->blackVertex().x(), triangle->blackVertex().y(), 1e-9);
    EXPECT_EQ(triangle->hue(), 120);
}

TEST_F(ColourTriangle, SelectorOfAColourPicksThatColourBack) {
    for (const QColor& colour :
         {QColor::fromHsv(200, 128, 200), QColor::fromHsv(30, 40, 90), QColor::fromHsv(300, 250, 250)}) {
        triangle->setColor(colorFromQColor(colour));
        // Placing the selector and reading a colour at a point must be inverse mappings, here
        // within 3 levels.
        const QColor back = triangle->colorAt(triangle->selector());
        EXPECT_TRUE(near(back, colour, 3)) << colour.name().toStdString() << " " << back.name().toStdString();
    }
}

TEST(ColourTriangleTiny, EverythingCollapsesToTheCentre) {
    NColorTriangle triangle(NColor::fromRgb(0, 0, 1));
    triangle.resize(2, 2);
    triangle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&triangle));
    EXPECT_EQ(triangle.radius(), 0);
    // QRect::center() is integral, (0, 0) for a 2 x 2 rectangle. The triangle has no area at
    // radius 0, and a division by that area could yield NaN, which would fail the comparison
    // below.
    const QPointF centre(triangle.contentsRect().center());
    for (const QPointF& p : {triangle.hueVertex(), triangle.blackVertex(), triangle.whiteVertex(),
                             triangle.hueMarker(), triangle.selector()})
        expectPoint(p, centre.x(), centre.y(), 1e-9);
    EXPECT_FALSE(triangle.grab().isNull());
    // Pointer input and a repaint must also cope with the collapsed triangle, inside the widget
    // and beyond it.
    QTest::mousePress(&triangle, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    moveTo(&triangle, QPointF(5, 5));
    QTest::mouseRelease(&triangle, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_FALSE(triangle.grab().isNull());
}

}  // namespace
