// The classic curve view: mapping, picking, selection, dragging, decorations and models that go.

#include <gtest/gtest.h>
#include <ncurveview.h>

#include <QPainter>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include "animation_curve_model.h"

namespace {

// Counts the paths a model hands out.
class CountingModel : public AnimationCurveModel {
public:
    using AnimationCurveModel::AnimationCurveModel;
    QPainterPath paintCurve(const QRectF& rect) override {
        ++paints;
        return AnimationCurveModel::paintCurve(rect);
    }
    int paints = 0;
};

struct Shown {
    Shown() : model(smoothCurve({{0.2, 0.2}, {0.5, 0.8}, {0.8, 0.4}})) {
        view.resize(200, 100);
        view.addCurve(&model);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) ADD_FAILURE() << "the view was not exposed";
        view.repaint();
    }
    QPoint pixel(QPointF p) const { return view.viewToWidgetTransform().map(p).toPoint(); }
    CountingModel model;
    NCurveView view;
};

}  // namespace

TEST(ClassicCurveView, MapsTheRectangleOntoTheWidget) {
    const QTransform t = NCurveView::viewToWidget(QSize(200, 100), QRectF(0, 0, 1, 1), false);
    EXPECT_EQ(t.map(QPointF(0, 0)), QPointF(0, 100));
    EXPECT_EQ(t.map(QPointF(1, 1)), QPointF(200, 0));
    EXPECT_TRUE(NCurveView::viewToWidget(QSize(0, 100), QRectF(0, 0, 1, 1), false).isIdentity());
    const QTransform uniform = NCurveView::viewToWidget(QSize(200, 100), QRectF(0, 0, 1, 1), true);
    EXPECT_EQ(uniform.m11(), 100.0);
}

TEST(ClassicCurveView, PicksSelectsAndDrags) {
    Shown shown;
    QSignalSpy changed(&shown.view, &NCurveView::selectionChanged);
    const QPoint vertex = shown.pixel(QPointF(0.5, 0.8));
    QTest::mousePress(&shown.view, Qt::LeftButton, {}, vertex + QPoint(3, 1));
    EXPECT_EQ(changed.size(), 0);
    QTest::mouseRelease(&shown.view, Qt::LeftButton, {}, vertex + QPoint(3, 1));
    QTest::mousePress(&shown.view, Qt::LeftButton, {}, vertex + QPoint(2, 1));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(shown.view.selection(), NVertexIndex(&shown.model, 1));
    // Dragged: the pointer plus the grab offset, without a view transform.
    QTest::mouseMove(&shown.view, vertex + QPoint(22, 1));
    EXPECT_NEAR(shown.model.curve().keyAt(1).position.x, 0.5 + 20.0 / 200, 1e-6);
    EXPECT_NEAR(shown.model.curve().keyAt(1).position.y, 0.8, 1e-6);
    EXPECT_FALSE(shown.model.lastCallHadTransform());
    QTest::mouseRelease(&shown.view, Qt::LeftButton, {}, vertex + QPoint(22, 1));

    // A press on empty space deselects; one with both buttons selects nothing.
    QTest::mousePress(&shown.view, Qt::LeftButton, {}, QPoint(100, 95));
    EXPECT_FALSE(shown.view.selection().isValid());
    QTest::mouseRelease(&shown.view, Qt::LeftButton, {}, QPoint(100, 95));
    const QPoint first = shown.pixel(QPointF(0.2, 0.2));
    QMouseEvent both(QEvent::MouseButtonPress, QPointF(first), QPointF(shown.view.mapToGlobal(first)),
                     Qt::RightButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&shown.view, &both);
    EXPECT_FALSE(shown.view.selection().isValid());
}

TEST(ClassicCurveView, EarlierCurveWinsAndSizesAreChecked) {
    Shown shown;
    CountingModel second(smoothCurve({{0.2, 0.2}, {0.9, 0.9}}));
    shown.view.addCurve(&second);
    shown.view.repaint();
    QTest::mouseClick(&shown.view, Qt::LeftButton, {}, shown.pixel(QPointF(0.2, 0.2)));
    EXPECT_EQ(shown.view.selection(), NVertexIndex(&shown.model, 0));

    shown.view.setVertexSize(0.5);
    EXPECT_EQ(shown.view.vertexSize(), 4.0);
    const int paints = shown.model.paints;
    shown.view.setView(QRectF(0, 0, 1, 1));
    EXPECT_EQ(shown.model.paints, paints);
    shown.view.setView(QRectF(0, 0, 2, 1));
    EXPECT_EQ(shown.model.paints, paints + 1);
}

TEST(ClassicCurveView, RoundedGridSteps) {
    EXPECT_DOUBLE_EQ(NGridDecorator::computeRoundedGridSize(3.0), 0.1);
    EXPECT_DOUBLE_EQ(NGridDecorator::computeRoundedGridSize(4.0), 1.0);
    NGridDecorator grid(0.3, 0.3);
    grid.setRoundToDecades(true);
    QImage image(100, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    grid.paint(painter, QRectF(0, 0, 3, 40), QTransform());
    EXPECT_DOUBLE_EQ(grid.xStep(), 0.1);
    EXPECT_DOUBLE_EQ(grid.yStep(), 10.0);
}

TEST(ClassicCurveView, SelectedModelThatGoes) {
    Shown shown;
    QTest::mouseClick(&shown.view, Qt::LeftButton, {}, shown.pixel(QPointF(0.5, 0.8)));
    ASSERT_TRUE(shown.view.selection().isValid());
    QSignalSpy changed(&shown.view, &NCurveView::selectionChanged);
    shown.view.removeCurve(&shown.model);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().value<NVertexIndex>(), NVertexIndex());

    // Destroyed while selected: the selection goes with it, and a later drag writes nothing.
    auto* doomed = new CountingModel(smoothCurve({{0.3, 0.3}, {0.7, 0.7}}));
    shown.view.addCurve(doomed);
    shown.view.repaint();
    const QPoint at = shown.pixel(QPointF(0.3, 0.3));
    QTest::mousePress(&shown.view, Qt::LeftButton, {}, at);
    ASSERT_EQ(shown.view.selection().model(), doomed);
    delete doomed;
    EXPECT_FALSE(shown.view.selection().isValid());
    QTest::mouseMove(&shown.view, at + QPoint(10, 0));
    QTest::mouseRelease(&shown.view, Qt::LeftButton, {}, at + QPoint(10, 0));
}

TEST(ClassicCurveView, DisabledViewDrawsGrey) {
    Shown shown;
    QPen red(QColor(255, 0, 0), 3);
    shown.view.setCurvePen(&shown.model, red);
    shown.view.setEnabled(false);
    const QImage image = shown.view.grab().toImage();
    bool grey = false, anyRed = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 80) anyRed = true;
            if (c == QColor(Qt::gray)) grey = true;
        }
    EXPECT_TRUE(grey);
    EXPECT_FALSE(anyRed);
}
