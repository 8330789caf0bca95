// The curve graphics view: zoom, wheel and keys, the visible area and its margins, vertex drags
// with their offset, axis snapping and automatic scrolling, and the drag signals.

#include <gtest/gtest.h>

#include <QCursor>
#include <QSignalSpy>
#include <QStyleHints>
#include <QWheelEvent>
#include <cmath>

#include "curve_support.h"

namespace {

nsg::AnimationCurve fourKeys() {
    return smoothCurve({{0, 0}, {2, 0.5}, {4, 1.5}, {6, 1}});
}

// Holds a modifier key as the application sees it (through the window system) while it lives.
class HeldKey {
public:
    HeldKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifier modifier)
        : window_(widget->window()->windowHandle()), key_(key) {
        QTest::keyPress(window_, key_, modifier);
    }
    ~HeldKey() { QTest::keyRelease(window_, key_, Qt::NoModifier); }

private:
    QWindow* window_;
    Qt::Key key_;
};

void wheel(QWidget* viewport, QPoint at, int delta) {
    QWheelEvent event(QPointF(at), QPointF(viewport->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, QGuiApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

}  // namespace

TEST(CurveGraphicsView, ZoomArguments) {
    SoftAsserts log;
    ShownEditor shown(fourKeys());
    ASSERT_TRUE(shown.show(QRectF(0, -0.5, 6, 2.5)));
    QSignalSpy changed(shown.view(), &NCurveGraphicsView::visibleAreaChanged);
    const QTransform before = shown.view()->transform();
    shown.view()->zoom(1.f, 1.f, QPointF(1, 1));
    shown.view()->zoom(0.f, 1.f, QPointF(1, 1));
    EXPECT_EQ(shown.view()->transform(), before);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(log.count(QStringLiteral("xScale > 0.f && yScale > 0.f"), QStringLiteral("zoom")), 1);
    EXPECT_EQ(log.entries().front().file, QStringLiteral("src/libs/nwidgets/curve/NCurveGraphicsView"));
}

TEST(CurveGraphicsView, WheelZoomsAboutTheCursorOrTheCentre) {
    ShownEditor shown(fourKeys());
    ASSERT_TRUE(shown.show(QRectF(0, -0.5, 6, 2.5)));
    NCurveGraphicsView* view = shown.view();
    const QPoint cursor(120, 90);
    const double notch = 1.0618365;
    struct Case {
        int delta;
        Qt::Key key;
        double fx, fy;
    };
    for (const Case& c :
         {Case{120, Qt::Key_unknown, notch, notch}, Case{-120, Qt::Key_unknown, 1 / notch, 1 / notch},
          Case{120, Qt::Key_Shift, notch, 1.0}, Case{120, Qt::Key_Alt, 1.0, notch}}) {
        const QTransform before = view->transform();
        const QPointF underCursor = view->mapToScene(cursor);
        const QPointF centre = view->visibleArea().center();
        std::unique_ptr<HeldKey> held;
        if (c.key == Qt::Key_Shift) held = std::make_unique<HeldKey>(view, c.key, Qt::ShiftModifier);
        if (c.key == Qt::Key_Alt) held = std::make_unique<HeldKey>(view, c.key, Qt::AltModifier);
        wheel(shown.viewport(), cursor, c.delta);
        held.reset();
        EXPECT_NEAR(view->transform().m11() / before.m11(), c.fx, 1e-6) << c.delta << " " << c.key;
        EXPECT_NEAR(view->transform().m22() / before.m22(), c.fy, 1e-6) << c.delta << " " << c.key;
        // The point under the cursor, or the centre of the area, stays in its place on screen.
        const QPointF fixed = c.key == Qt::Key_unknown ? underCursor : centre;
        const QPointF fixedPixel = c.key == Qt::Key_unknown ? QPointF(cursor) : QPointF(shown.pixel(centre));
        EXPECT_NEAR(view->mapFromScene(fixed).x(), fixedPixel.x(), 1.0) << c.delta << " " << c.key;
        EXPECT_NEAR(view->mapFromScene(fixed).y(), fixedPixel.y(), 1.0) << c.delta << " " << c.key;
    }
}

TEST(CurveGraphicsView, KeysZoomAboutTheSelectedVertex) {
    ShownEditor shown(fourKeys());
    ASSERT_TRUE(shown.show(QRectF(0, -0.5, 6, 2.5)));
    NCurveGraphicsView* view = shown.view();
    shown.item(1)->vertexMarker()->setSelected(true);
    const QPoint pixel = shown.pixel(QPointF(2, 0.5));
    double m11 = view->transform().m11();
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(view->transform().m11() / m11, 1.1, 1e-6);
    EXPECT_NEAR(shown.pixel(QPointF(2, 0.5)).x(), pixel.x(), 1);
    EXPECT_NEAR(shown.pixel(QPointF(2, 0.5)).y(), pixel.y(), 1);
    m11 = view->transform().m11();
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(view->transform().m11() / m11, 1 / 1.1, 1e-6);

    NCurveView2Style still = testStyle();
    still.navigationEnabled = false;
    shown.editor->setStyle(&still);
    m11 = view->transform().m11();
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(view->transform().m11(), m11);
}

TEST(CurveGraphicsView, VisibleAreaIsStoredUntilShownAndKeepsTheMargins) {
    NCurveView2Style style = testStyle();
    style.viewportMargins = QMargins(10, 0, 0, 20);
    ShownEditor shown(fourKeys(), QSize(400, 300), style);
    QSignalSpy changed(shown.view(), &NCurveGraphicsView::visibleAreaChanged);
    const QRectF area(0, -0.5, 6, 2.5);
    shown.editor->setVisibleArea(area);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(shown.view()->visibleArea(), area);
    shown.editor->setVisibleArea(area.translated(1e-14, 0));
    EXPECT_EQ(changed.size(), 1);

    ASSERT_TRUE(shown.show());
    const QRect viewport = shown.viewport()->rect();
    // The area's top left on screen (the y axis points up) at the left margin, its bottom right at
    // the bottom margin.
    const QPoint topLeft = shown.pixel(QPointF(area.left(), area.bottom()));
    const QPoint bottomRight = shown.pixel(QPointF(area.right(), area.top()));
    EXPECT_NEAR(topLeft.x(), 10, 1);
    EXPECT_NEAR(topLeft.y(), 0, 1);
    EXPECT_NEAR(bottomRight.x(), viewport.width(), 1);
    EXPECT_NEAR(bottomRight.y(), viewport.height() - 20, 1);
}

TEST(CurveGraphicsView, DraggedVertexKeepsItsGrabOffset) {
    ShownEditor shown(fourKeys());
    ASSERT_TRUE(shown.show(QRectF(0, -0.5, 6, 2.5)));
    QSignalSpy started(shown.view(), &NCurveGraphicsView::dragStarted);
    QSignalSpy ended(shown.view(), &NCurveGraphicsView::dragEnded);
    const QPoint centre = shown.pixel(QPointF(2, 0.5));
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, centre + QPoint(3, 0));
    QTest::mouseMove(shown.viewport(), centre + QPoint(13, 0));
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, centre + QPoint(13, 0));
    const QPointF moved(shown.model.curve().keyAt(1).position.x, shown.model.curve().keyAt(1).position.y);
    EXPECT_NEAR(shown.pixel(moved).x(), centre.x() + 10, 1);
    EXPECT_NEAR(shown.pixel(moved).y(), centre.y(), 1);
    EXPECT_TRUE(shown.model.lastCallHadTransform());
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(ended.size(), 1);
}

TEST(CurveGraphicsView, ShiftSnapsToOneAxis) {
    ShownEditor shown(fourKeys());
    ASSERT_TRUE(shown.show(QRectF(0, -0.5, 6, 2.5)));
    // Test mouse events carry the application's modifier state.
    const auto moveWithShift = [&](QPoint at) {
        QTest::mouseEvent(QTest::MouseMove, shown.viewport(), Qt::NoButton, Qt::ShiftModifier, at);
    };
    const int distance = QApplication::startDragDistance();
    const QPoint centre = shown.pixel(QPointF(2, 0.5));
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, centre);
    const auto keyPixel = [&](int k) {
        const vorn::AnimationKey key = shown.model.curve().keyAt(k);
        return shown.pixel(QPointF(key.position.x, key.position.y));
    };
    // The vertex stays where the pointer was when Shift was first seen, until the pointer has
    // gone the drag distance; then it moves along one axis.
    const QPoint seen = centre + QPoint(3, 3);
    moveWithShift(seen);
    EXPECT_EQ(keyPixel(1), seen);
    moveWithShift(seen + QPoint(distance / 3, distance / 3));
    EXPECT_EQ(keyPixel(1), seen);
    moveWithShift(seen + QPoint(distance + 20, 4));
    EXPECT_NEAR(keyPixel(1).x(), seen.x() + distance + 20, 1);
    EXPECT_NEAR(keyPixel(1).y(), seen.y(), 1);
    // Shift let go: free again at the next move.
    QTest::mouseMove(shown.viewport(), seen + QPoint(distance + 20, 4));
    EXPECT_NEAR(keyPixel(1).y(), seen.y() + 4, 1);
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, seen + QPoint(distance + 20, 4));

    // A snapped tangent lies on the horizontal or vertical line through its vertex.
    NCurveVertexItem* item = shown.item(2);
    const QPoint tangent = shown.pixel(item->anchor(2)->pos());
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, tangent);
    moveWithShift(tangent + QPoint(distance + 30, 4));
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, tangent + QPoint(distance + 30, 4));
    const vorn::AnimationKey k = shown.model.curve().keyAt(2);
    // Within the pixel the snapping works in.
    const double pixel = 1.0 / std::fabs(shown.view()->transform().m22());
    EXPECT_NEAR(k.out.y, k.position.y, pixel);
    EXPECT_GT(k.out.x, k.position.x);
}

TEST(CurveGraphicsView, DatumOutsideTheViewportScrollsTheArea) {
    ShownEditor shown(smoothCurve({{0, 0}, {2, 0.5}, {8, 1}}), QSize(502, 302));
    ASSERT_TRUE(shown.show(QRectF(0, -0.5, 10, 2)));
    ASSERT_EQ(shown.view()->effectiveViewport().width(), 500);
    const QPoint centre = shown.pixel(QPointF(8, 1));
    const QPoint outside(shown.view()->effectiveViewport().right() + 10, centre.y());
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, centre);
    QCursor::setPos(shown.viewport()->mapToGlobal(outside));
    const double right = shown.view()->visibleArea().right();
    const int calls = shown.model.setVertexDataCalls();
    QTest::mouseMove(shown.viewport(), outside);
    // The move itself starts the scrolling; the timer moves the datum.
    EXPECT_EQ(shown.model.setVertexDataCalls(), calls);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.model.setVertexDataCalls() >= calls + 1; }, 2000));
    const double first = shown.model.curve().keyAt(2).position.x;
    EXPECT_NEAR(first, right + 10 * 10.0 / 500, 10.0 / 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.model.setVertexDataCalls() >= calls + 2; }, 2000));
    const double second = shown.model.curve().keyAt(2).position.x;
    EXPECT_GT(second, first);
    EXPECT_LT(second - first, 0.2);
    EXPECT_NEAR(shown.view()->visibleArea().right(), second, 10.0 / 500);

    // Back inside: the datum follows the pointer at once and the timer stops.
    const QPoint inside = shown.view()->effectiveViewport().center();
    QTest::mouseMove(shown.viewport(), inside);
    const int afterInside = shown.model.setVertexDataCalls();
    QTest::qWait(120);
    EXPECT_EQ(shown.model.setVertexDataCalls(), afterInside);
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, inside);
}

TEST(CurveGraphicsView, EveryDragStartsAndEndsOnce) {
    ShownEditor shown(fourKeys());
    ASSERT_TRUE(shown.show(QRectF(0, -0.5, 6, 2.5)));
    QStringList order;
    QObject::connect(shown.view(), &NCurveGraphicsView::dragStarted, [&] { order << "started"; });
    QObject::connect(shown.view(), &NCurveGraphicsView::dragEnded, [&] { order << "ended"; });
    QObject::connect(&shown.model, &NCurveModel::vertexRemoved,
                     [&](int i) { order << QString("removed %1").arg(i); });

    // Ended by a new press.
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, shown.pixel(QPointF(2, 0.5)));
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, shown.pixel(QPointF(4, 1.5)));
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, shown.pixel(QPointF(4, 1.5)));
    EXPECT_EQ(order, (QStringList{"started", "ended", "started", "ended"}));

    // Ended by Delete, before the selected vertex goes.
    order.clear();
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, shown.pixel(QPointF(2, 0.5)));
    QTest::keyClick(shown.view(), Qt::Key_Delete);
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, shown.pixel(QPointF(2, 0.5)));
    EXPECT_EQ(order, (QStringList{"started", "ended", "removed 1"}));
    EXPECT_EQ(shown.model.vertexCount(), 3);
}

TEST(CurveGraphicsView, ViewSqueezedToItsMarginsWritesNothing) {
    SoftAsserts log;
    NCurveView2Style style = testStyle();
    style.viewportMargins = QMargins(250, 0, 250, 0);
    ShownEditor shown(fourKeys(), QSize(400, 300), style);
    ASSERT_TRUE(shown.show(QRectF(0, -0.5, 6, 2.5)));
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(shown.viewport(), QPoint(500, 150));
    QTest::qWait(80);
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, QPoint(500, 150));
    EXPECT_EQ(shown.model.setVertexDataCalls(), 0);
    EXPECT_GE(log.count(QStringLiteral("isValid()")), 1);
}
