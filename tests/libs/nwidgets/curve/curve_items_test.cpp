// The style's value types and the vertex items: transform, index printing, curve pens, marker
// sizes on screen, tangents that come and go, selection looks and removal through markers.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDebug>
#include <QGraphicsScene>
#include <QImage>

#include "curve_support.h"

TEST(CurveValueTypes, ViewTransformKeepsOnScreenLengths) {
    const ViewTransform scaled(QTransform::fromScale(2.0, 1.0));
    EXPECT_EQ(scaled.scaleToViewLength(QPointF(1, 0), QPointF(0, 3)), QPointF(1.5, 0));
    // A zero vector and a degenerate transform have no length to match: the vector comes back.
    EXPECT_EQ(scaled.scaleToViewLength(QPointF(0, 0), QPointF(0, 3)), QPointF(0, 0));
    const ViewTransform flat(QTransform::fromScale(0.0, 1.0));
    EXPECT_EQ(flat.scaleToViewLength(QPointF(1, 2), QPointF(0, 3)), QPointF(1, 2));
}

TEST(CurveValueTypes, VertexIndex) {
    AnimationCurveModel model(smoothCurve({{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_FALSE(NVertexIndex().isValid());
    EXPECT_FALSE(NVertexIndex(&model, -1).isValid());
    EXPECT_FALSE(NVertexIndex(nullptr, 0).isValid());
    const NVertexIndex index(&model, 3);
    EXPECT_TRUE(index.isValid());
    EXPECT_EQ(index.data(NVertexPosition).toPointF(), QPointF(3, 3));
    QString text;
    QDebug(&text) << index;
    text = text.trimmed();
    EXPECT_TRUE(text.startsWith(QStringLiteral("NVertexIndex(model = AnimationCurveModel(")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(", index  = 3)"))) << text.toStdString();
}

TEST(CurveVertexItems, CurvePensComeFromTheStyle) {
    ShownEditor shown(smoothCurve({{0, 0}, {1, 1}}));
    NCurveView2Style style = testStyle();
    style.curveWidths.insert(&shown.model, 2.9f);
    style.curveColors.insert(&shown.model, QColor(1, 2, 3));
    shown.editor->setStyle(&style);
    EXPECT_EQ(shown.curve()->pathItem()->pen().width(), 2);
    EXPECT_EQ(shown.curve()->pathItem()->pen().color(), QColor(1, 2, 3));
    AnimationCurveModel other(smoothCurve({{0, 1}, {1, 2}}));
    shown.editor->addCurve(&other);
    const QPen pen = shown.scene()->curve(&other)->pathItem()->pen();
    EXPECT_EQ(pen.width(), style.defaultCurveWidth);
    EXPECT_EQ(pen.color(), style.defaultCurveColor);
    EXPECT_TRUE(pen.isCosmetic());
}

namespace {

// The width in pixels of what differs from the background along the row through `centre`.
int paintedWidth(const QImage& image, QPoint centre, QRgb background) {
    int left = centre.x(), right = centre.x();
    while (left > 0 && image.pixel(left - 1, centre.y()) != background) --left;
    while (right + 1 < image.width() && image.pixel(right + 1, centre.y()) != background) ++right;
    return right - left + 1;
}

}  // namespace

TEST(CurveVertexItems, MarkersKeepTheirPixelSizeAtEveryZoom) {
    SixteenPixelFont font;
    const double h = font.height();
    NCurveView2Style style = testStyle();
    style.vertexDiameter = 1.0;
    style.vertexOutlineWidth = 0.2;
    // A flat curve without tangents, drawn in the background's colour, so only the marker shows.
    style.defaultCurveColor = style.backgroundColor;
    nsg::AnimationCurve curve({vorn::AnimationKey{{1.f, 1.f}, {1.f, 1.f}, {1.f, 1.f}},
                               vorn::AnimationKey{{9.f, 1.f}, {9.f, 1.f}, {9.f, 1.f}}});
    ShownEditor shown(curve, QSize(400, 300), style);
    ASSERT_TRUE(shown.show(QRectF(0, 0, 10, 2)));
    NCurveVertexItem::Marker* marker = shown.item(0)->vertexMarker();
    EXPECT_NEAR(marker->path().boundingRect().width(), (1.0 - 0.5 * 0.2) * h, 1e-9);
    EXPECT_FALSE(shown.item(0)->anchor(1)->isVisible());
    EXPECT_FALSE(shown.item(0)->tangentLine(2)->isVisible());
    for (double zoom : {1.0, 3.0}) {
        shown.view()->zoom(static_cast<float>(zoom), static_cast<float>(zoom), QPointF(1, 1));
        QApplication::processEvents();
        const QImage image = shown.viewport()->grab().toImage();
        const int painted = paintedWidth(image, shown.pixel(QPointF(1, 1)), style.backgroundColor.rgb());
        // The circle's box plus half the outline on either side: 14.4 + 3.2 at 16 pixels.
        EXPECT_NEAR(painted, (1.0 - 0.1) * h + 0.2 * h, 1.5) << "zoom " << zoom;
    }
}

TEST(CurveVertexItems, TangentsComeAndGoWithTheirData) {
    ShownEditor shown(smoothCurve({{0, 0}, {1, 1}, {2, 0}}));
    NCurveVertexItem* item = shown.item(1);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->anchor(2)->isVisible());
    EXPECT_NEAR(item->anchor(2)->pos().x(), 1 + 1.0 / 3, 1e-6);
    EXPECT_NEAR(item->anchor(2)->pos().y(), 1 - 1.0 / 3, 1e-6);

    // A selected tangent that falls onto its vertex hands the selection to the vertex marker.
    item->tangentMarker(2)->setSelected(true);
    EXPECT_EQ(item->vertexMarker()->outlinePen().color(), testStyle().selectionColor);
    item->tangentMarker(2)->remove();
    EXPECT_EQ(shown.model.curve().keyAt(1).out.x, 1.0f);
    EXPECT_FALSE(item->anchor(2)->isVisible());
    EXPECT_FALSE(item->tangentLine(2)->isVisible());
    EXPECT_TRUE(item->vertexMarker()->isSelected());
    EXPECT_TRUE(item->anchor(1)->isVisible());

    // Moved away again, it shows at the next update.
    shown.model.setVertexData(1, NVertexTangent2, QPointF(1.5, 2), nullptr);
    EXPECT_TRUE(item->anchor(2)->isVisible());
    EXPECT_EQ(item->tangentLine(2)->line(), QLineF(QPointF(1, 1), QPointF(1.5, 2)));

    // The vertex marker's remove takes the vertex.
    item->vertexMarker()->remove();
    EXPECT_EQ(shown.model.vertexCount(), 2);
}

TEST(CurveVertexItems, SelectionLookAndBadDiameters) {
    SoftAsserts log;
    ShownEditor shown(smoothCurve({{0, 0}, {1, 1}, {2, 0}}));
    NCurveVertexItem* item = shown.item(1);
    const NCurveView2Style style = testStyle();
    EXPECT_EQ(item->vertexMarker()->brush().color(), style.vertexFillColor);
    item->tangentMarker(1)->setSelected(true);
    EXPECT_EQ(item->vertexMarker()->outlinePen().color(), style.selectionColor);
    EXPECT_EQ(item->tangentMarker(2)->outlinePen().color(), style.selectionColor);
    EXPECT_EQ(item->tangentLine(1)->pen().color(), style.selectionColor);
    EXPECT_EQ(item->tangentMarker(1)->brush().color(), style.tangentSelectedFillColor);
    shown.scene()->clearSelection();
    EXPECT_EQ(item->vertexMarker()->outlinePen().color(), style.vertexOutlineColor);
    EXPECT_EQ(item->tangentLine(1)->pen().color(), style.tangentLineColor);

    item->vertexMarker()->setDiameter(0.0);
    EXPECT_EQ(log.count(QStringLiteral("size > 0.0"), QStringLiteral("setDiameter")), 1);
    EXPECT_EQ(item->vertexMarker()->diameter(), style.vertexDiameter);
}

TEST(CurveVertexItems, SceneDestroyedBeforeItsVertexItems) {
    AnimationCurveModel model(smoothCurve({{0, 0}, {1, 1}}));
    auto* handler = new NPersistentVertexHandler(&model);
    const NCurveView2Style style = testStyle();
    auto* scene = new QGraphicsScene;
    auto item = std::make_unique<NCurveVertexItem>(scene, handler->at(0), &style);
    EXPECT_EQ(scene->items().size(), 8);  // two lines, three anchors, three markers
    delete scene;
    item.reset();
    QApplication::processEvents();
    SUCCEED();
}
