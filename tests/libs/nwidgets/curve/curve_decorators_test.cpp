// Decorators of the curve view: grid positionings, pen widths in pixels, labels, the ruler and
// the time marker.

#include <NTimeMarkerDecorator.h>
#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QImage>
#include <QSignalSpy>

#include "curve_support.h"

namespace {

std::vector<float> floats(std::initializer_list<double> values) {
    std::vector<float> out;
    for (double v : values) out.push_back(static_cast<float>(v));
    return out;
}

}  // namespace

TEST(CurveGridPositioning, EqualSteps) {
    const QRectF area(QPointF(-0.3, 0.0), QPointF(1.1, 1.0));
    EXPECT_EQ(NGridEqualPositioning(0.25, 0.5).linePositions(area, {}).first,
              floats({-0.25, 0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(NGridEqualPositioning(0.25, 0.5).linePositions(area, {}).second, floats({0, 0.5, 1.0}));
    EXPECT_TRUE(NGridEqualPositioning(0.0, -1.0).linePositions(area, {}).first.empty());
    EXPECT_TRUE(NGridEqualPositioning(0.0, -1.0).linePositions(area, {}).second.empty());
}

TEST(CurveGridPositioning, ResizingStepsKeepTheirPixelDistance) {
    const QRectF area(0, 0, 10, 10);
    struct Case {
        double pixels, factor, spacing;
    };
    for (const Case& c :
         {Case{100, 1.0, 2.0}, Case{1000, 1.0, 1.0}, Case{100, 0.5, 1.0}, Case{35, 1.0, 6.0}}) {
        NGridResizingPositioning p;
        p.setSpacingFactorX(c.factor);
        const auto lines = p.linePositions(area, QTransform::fromScale(c.pixels / 10.0, c.pixels / 10.0));
        ASSERT_GE(lines.first.size(), 2u) << c.pixels;
        EXPECT_FLOAT_EQ(lines.first[1] - lines.first[0], c.spacing) << c.pixels << " " << c.factor;
        EXPECT_FLOAT_EQ(lines.first.front(), 0.f);
    }
    // Bad settings keep the old value.
    SoftAsserts log;
    NGridResizingPositioning p;
    p.setMinPixelWidth(0);
    p.setSpacingFactorY(-1.0);
    p.setMinSceneWidth(0.0);
    EXPECT_EQ(p.minPixelWidth, 20u);
    EXPECT_EQ(p.spacingFactorY, 1.0);
    EXPECT_EQ(p.minSceneWidth, 1.0);
    EXPECT_EQ(log.count(QStringLiteral("minPixelWidth > 0u")), 1);
    EXPECT_EQ(log.count(QStringLiteral("factor > 0.0")), 1);

    // A mirrored horizontal axis or a flat area: no lines, one log line from each step.
    log.clear();
    EXPECT_TRUE(p.linePositions(area, QTransform::fromScale(-10, 10)).first.empty());
    EXPECT_EQ(log.count(QStringLiteral("viewSize > 0.0"), QStringLiteral("spacing")), 1);
    EXPECT_EQ(log.count(QStringLiteral("spacing > 0"), QStringLiteral("positions")), 1);
    log.clear();
    EXPECT_TRUE(p.linePositions(QRectF(0, 0, 0, 10), QTransform::fromScale(10, 10)).first.empty());
    EXPECT_EQ(log.count(QStringLiteral("sceneSize > 0.0")), 1);
    EXPECT_EQ(log.count(QStringLiteral("to > from")), 1);
}

TEST(CurveDecorators, PenWidthsInPixels) {
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    struct Case {
        double m11;
        NScaleMethod method;
        bool cosmetic;
        double width;
    };
    for (const Case& c :
         {Case{4.0, ScaleX, false, 0.5}, Case{0.25, ScaleX, true, 2.0}, Case{4.0, ScaleY, false, 2.0},
          Case{4.0, ScaleMax, false, 0.5}, Case{4.0, ScaleMin, false, 2.0}}) {
        painter.setTransform(QTransform::fromScale(c.m11, 1.0));
        painter.setPen(QPen(Qt::black, 2.0));
        unscalePenWidth(&painter, c.method);
        EXPECT_EQ(painter.pen().isCosmetic(), c.cosmetic) << c.m11 << " " << c.method;
        EXPECT_DOUBLE_EQ(painter.pen().widthF(), c.width) << c.m11 << " " << c.method;
    }
    QPen cosmetic(Qt::black, 3.0);
    cosmetic.setCosmetic(true);
    painter.setTransform(QTransform::fromScale(4, 4));
    painter.setPen(cosmetic);
    unscalePenWidth(&painter, ScaleMax);
    EXPECT_DOUBLE_EQ(painter.pen().widthF(), 3.0);
}

TEST(CurveDecorators, GridLabels) {
    SoftAsserts log;
    QGraphicsScene scene;
    NGridLabelDecorator labels;
    labels.updateItems(QRectF(0, 0, 1, 1), QTransform());
    EXPECT_EQ(log.count(QStringLiteral("!scene_.isNull()"), QStringLiteral("updateItems")), 1);
    labels.setScene(&scene);
    labels.setPositioning(nullptr);
    EXPECT_EQ(log.count(QStringLiteral("positioning != nullptr")), 1);

    auto texts = [&] {
        QStringList out;
        for (QGraphicsSimpleTextItem* item : labels.labels()) out << item->text();
        return out;
    };
    // The old positioning (steps of 1) stayed.
    labels.updateItems(QRectF(QPointF(0, 0), QPointF(2, 1)), QTransform::fromScale(100, -100));
    EXPECT_EQ(texts(), (QStringList{"0s", "1s", "2s", "0", "1"}));
    labels.setPositioning(std::make_unique<NGridEqualPositioning>(1.5, 0.001));
    labels.updateItems(QRectF(QPointF(0, 0.001), QPointF(1.5, 0.001)), QTransform::fromScale(100, -100));
    EXPECT_EQ(texts(), (QStringList{"0s", "1.5s", "0.001"}));
    labels.setPositioning(std::make_unique<NGridEqualPositioning>(12345, 0));
    labels.updateItems(QRectF(QPointF(12000, 0), QPointF(13000, 1)), QTransform::fromScale(0.1, -100));
    EXPECT_EQ(texts(), (QStringList{"1.23e+04s"}));
    // Updated twice, one set of labels in the scene; each centred under its line.
    labels.updateItems(QRectF(QPointF(12000, 0), QPointF(13000, 1)), QTransform::fromScale(0.1, -100));
    EXPECT_EQ(scene.items().size(), 1);
    QGraphicsSimpleTextItem* label = labels.labels().first();
    EXPECT_NEAR(label->pos().x() + label->boundingRect().width() / 0.1 / 2, 12345, 1e-6);

    // Point sizes from 10 up are drawn at three quarters, at most 13.
    const QFont previous = QApplication::font();
    for (const auto& [size, drawn] : {std::pair{9, 9}, std::pair{12, 9}, std::pair{20, 13}}) {
        QFont f = previous;
        f.setPointSize(size);
        QApplication::setFont(f);
        labels.updateItems(QRectF(QPointF(12000, 0), QPointF(13000, 1)), QTransform::fromScale(0.1, -100));
        EXPECT_EQ(labels.labels().first()->font().pointSize(), drawn) << size;
    }
    QApplication::setFont(previous);
}

TEST(CurveDecorators, RulerBandAlongTheBottomEdge) {
    SoftAsserts log;
    auto* ruler = new NGridRulerDecorator;
    ruler->setHeight(12);
    ruler->setColor(QColor(40, 40, 40));
    ruler->updateItems(QRectF(0, 0, 1, 1), QTransform());
    ruler->updateItems(QRectF(0, 0, 1, 1), QTransform());
    EXPECT_EQ(log.count(QStringLiteral("!scene_.isNull()")), 2);
    EXPECT_EQ(ruler->ruler(), nullptr);

    ShownEditor shown(smoothCurve({{0, 0}, {4, 1}}));
    shown.editor->addDecoratorToBackground(ruler);
    ASSERT_TRUE(shown.show(QRectF(0, 0, 4, 1)));
    ASSERT_TRUE(ruler->ruler());
    const QRectF band = ruler->ruler()->rect();
    const QRectF shownArea = shown.view()->mapToScene(shown.viewport()->rect()).boundingRect();
    EXPECT_NEAR(band.left(), shownArea.left() - 1, 1e-9);
    EXPECT_NEAR(band.width(), shownArea.width() + 2, 1e-9);
    EXPECT_NEAR(band.top(), shownArea.top(), 1e-9);
    EXPECT_NEAR(band.height() * std::fabs(shown.view()->transform().m22()), 12.0, 1e-9);

    QSignalSpy clicked(ruler, &NGridRulerDecorator::clicked);
    QSignalSpy released(ruler, &NGridRulerDecorator::released);
    const QPoint onBand(shown.pixel(QPointF(2, 0)).x(), shown.viewport()->height() - 4);
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, onBand);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_NEAR(clicked.first().first().toFloat(), 2.0, 4.0 / 400 * 2);
    EXPECT_EQ(released.size(), 1);
}

TEST(CurveTimeMarker, TrianglePositionAndSignals) {
    ShownEditor shown(smoothCurve({{0, 0}, {4, 1}}), QSize(400, 300));
    auto* marker = new NTimeMarkerDecorator(NTimeMarkerDecorator::Bottom);
    marker->setPen(QPen(QColor(255, 0, 0), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    EXPECT_EQ(marker->topItem()->line()->pen().joinStyle(), Qt::MiterJoin);
    shown.editor->addDecoratorToForeground(marker);
    ASSERT_TRUE(shown.show(QRectF(0, 0, 4, 1)));
    QSignalSpy moved(marker, &NTimeMarkerDecorator::markerPositionChanged);
    marker->setPosition(0.0);
    EXPECT_EQ(moved.size(), 0);
    marker->setPosition(1.25);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.first().first().typeId(), QMetaType::Float);
    EXPECT_FLOAT_EQ(moved.first().first().toFloat(), 1.25f);

    // Tip 10 pixels above the bottom edge, a base 20 pixels wide on it.
    const QTransform toViewport = marker->topItem()->deviceTransform(shown.view()->viewportTransform());
    const QPolygonF triangle = toViewport.map(marker->topItem()->triangle()->polygon());
    const double bottom = shown.viewport()->height();
    EXPECT_NEAR(triangle[0].y(), bottom - 10, 1.0);
    EXPECT_NEAR(triangle[1].y(), bottom, 1.0);
    EXPECT_NEAR(triangle[2].x() - triangle[1].x(), 20.0, 1e-9);
    EXPECT_NEAR(triangle[0].x(), shown.pixel(QPointF(1.25, 0)).x(), 1.0);

    // The bottom item keeps the strip below the split, the top item the rest; with a split of 0
    // nothing of the bottom item lies inside the visible area.
    const auto top = [&](QGraphicsItem* item) { return toViewport.mapRect(item->boundingRect()).top(); };
    const double edge = toViewport.map(marker->topItem()->line()->line().p1()).y();
    EXPECT_NEAR(edge, bottom, 1.0);
    EXPECT_NEAR(top(marker->bottomItem()), edge - 1.0, 1e-6);
    marker->setSplitHeight(0.0);
    shown.view()->onStyleUpdated();
    EXPECT_GE(top(marker->bottomItem()), edge - 1e-6);
    EXPECT_LE(top(marker->topItem()), 0.0);
    EXPECT_GE(toViewport.mapRect(marker->topItem()->boundingRect()).bottom(), edge - 1e-6);
}

TEST(CurveTimeMarker, OneSceneForLife) {
    SoftAsserts log;
    NTimeMarkerDecorator marker;
    marker.setPosition(2.0);  // before a scene: free to move
    auto* first = new QGraphicsScene;
    QGraphicsScene second;
    marker.setScene(first);
    marker.setScene(&second);
    EXPECT_EQ(log.count(QStringLiteral("sceneState() == NoSceneSet"), QStringLiteral("setScene")), 1);
    EXPECT_EQ(marker.topItem()->scene(), first);
    delete first;
    EXPECT_EQ(marker.sceneState(), NTimeMarkerDecorator::SceneDeletedExternally);
    marker.setPosition(3.0);
    EXPECT_EQ(
        log.count(QStringLiteral("sceneState() != SceneDeletedExternally"), QStringLiteral("setPosition")),
        1);
    EXPECT_EQ(marker.position(), 2.0);
    marker.updateItems(QRectF(0, 0, 1, 1), QTransform());
    EXPECT_EQ(log.count(QStringLiteral("sceneState() == SceneValid")), 1);
}
