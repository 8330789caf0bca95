// The curve scene: misuse, the scene rectangle from the curves' bounds, gap connectors, single
// selection and its signal, right presses and double clicks.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "curve_support.h"

namespace {

// A model whose curve is a given path.
class PathModel : public AnimationCurveModel {
public:
    PathModel(QPainterPath path, nsg::AnimationCurve curve)
        : AnimationCurveModel(std::move(curve)), path_(path) {}
    QPainterPath paintCurve(const QRectF&) override { return path_; }

private:
    QPainterPath path_;
};

}  // namespace

TEST(CurveScene, MisuseIsLoggedAndChangesNothing) {
    SoftAsserts log;
    AnimationCurveModel model(smoothCurve({{0, 0}, {1, 1}}));
    NCurveScene scene;
    scene.addCurve(&model);
    EXPECT_EQ(log.count(QStringLiteral("style_ != nullptr"), QStringLiteral("addCurve")), 1);
    EXPECT_TRUE(scene.items().isEmpty());
    EXPECT_EQ(log.entries().front().file, QStringLiteral("src/libs/nwidgets/curve/NCurveScene"));

    const NCurveView2Style style = testStyle();
    scene.setStyle(&style);
    scene.addCurve(&model);
    EXPECT_FALSE(scene.items().isEmpty());
    scene.addCurve(&model);
    EXPECT_EQ(log.count(QStringLiteral("!vorn::contains(curves_, model)"), QStringLiteral("addCurve")), 1);
    AnimationCurveModel stranger;
    scene.removeCurve(&stranger);
    EXPECT_EQ(log.count(QStringLiteral("vorn::contains(curves_, model)"), QStringLiteral("removeCurve")), 1);
}

TEST(CurveScene, SceneRectangleGrowsWithTheCurvesAndNeverShrinks) {
    const NCurveView2Style style = testStyle();
    NCurveScene scene;
    scene.setStyle(&style);
    AnimationCurveModel model(smoothCurve({{0, 0.5}, {1, 0.5}}));
    scene.addCurve(&model);
    const QRectF rect = scene.sceneRect();
    EXPECT_DOUBLE_EQ(rect.left(), -0.2f);
    EXPECT_DOUBLE_EQ(rect.right(), 25.5);
    EXPECT_DOUBLE_EQ(rect.top(), -24.0);
    EXPECT_DOUBLE_EQ(rect.bottom(), 26.0);
    scene.removeCurve(&model);
    EXPECT_EQ(scene.sceneRect(), rect);
    scene.addCurve(&model);
    scene.clearCurves();
    QApplication::processEvents();
    EXPECT_EQ(scene.sceneRect(), rect);
}

TEST(CurveScene, GapConnectorsWhereThePathJumps) {
    const NCurveView2Style style = testStyle();
    NCurveScene scene;
    scene.setStyle(&style);
    for (const auto& [second, expected] : {std::pair{QPointF(2, 1), 1}, std::pair{QPointF(1, 1), 0}}) {
        QPainterPath path(QPointF(0, 0));
        path.lineTo(1, 1);
        path.moveTo(second);
        path.lineTo(3, 0);
        PathModel model(path, smoothCurve({{0, 0}, {3, 0}}));
        scene.addCurve(&model);
        const QList<QGraphicsPathItem*>& connectors = scene.curve(&model)->connectors();
        ASSERT_EQ(connectors.size(), expected);
        if (expected) {
            EXPECT_EQ(connectors.first()->path().elementAt(0), QPointF(1, 1));
            EXPECT_EQ(connectors.first()->path().elementAt(1), QPointF(2, 1));
            EXPECT_EQ(connectors.first()->pen().style(), Qt::DotLine);
            EXPECT_EQ(connectors.first()->scene(), &scene);
        }
        scene.removeCurve(&model);
        QApplication::processEvents();
    }
}

TEST(CurveScene, OneMarkerSelectedAndTheSelectedVertexPublished) {
    ShownEditor shown(smoothCurve({{0, 0}, {1, 1}, {2, 0}}));
    QSignalSpy changed(shown.scene(), &NCurveScene::selectionChanged);
    NCurveVertexItem* a = shown.item(0);
    NCurveVertexItem* b = shown.item(1);
    a->vertexMarker()->setSelected(true);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.last().first().value<NVertexHandle>(), a->handle());
    // Another marker of the same vertex: still one selected, nothing announced.
    a->tangentMarker(2)->setSelected(true);
    EXPECT_EQ(shown.scene()->selectedItems().size(), 1);
    EXPECT_EQ(changed.size(), 1);
    // A marker of another vertex.
    b->vertexMarker()->setSelected(true);
    const QList<QGraphicsItem*> selected = shown.scene()->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(dynamic_cast<NCurveVertexItem::IMarker*>(selected.first())->handle(),
              shown.scene()->selectedVertex());
    EXPECT_EQ(changed.size(), selected.first() == b->vertexMarker() ? 2 : 1);
}

TEST(CurveScene, PressesAndDoubleClicks) {
    ShownEditor shown(smoothCurve({{0, 0}, {1, 1}, {3, 0}}));
    ASSERT_TRUE(shown.show(QRectF(-0.5, -0.5, 4, 2)));
    QSignalSpy changed(shown.scene(), &NCurveScene::selectionChanged);
    const QPoint marker = shown.pixel(QPointF(1, 1));
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, marker);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed.last().first().value<NVertexHandle>().isValid());

    QTest::mouseClick(shown.viewport(), Qt::RightButton, {}, marker);
    QTest::mouseClick(shown.viewport(), Qt::RightButton, {}, shown.pixel(QPointF(2.5, 1.2)));
    EXPECT_EQ(shown.scene()->selectedItems().size(), 1);
    EXPECT_EQ(changed.size(), 1);

    // The background: the empty handle, and again at a second click.
    const QPoint background = shown.pixel(QPointF(2.5, 1.2));
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, background);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_FALSE(changed.last().first().value<NVertexHandle>().isValid());
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, background);
    ASSERT_EQ(changed.size(), 3);
    EXPECT_FALSE(changed.last().first().value<NVertexHandle>().isValid());

    // A double click adds a key at its x to the first curve.
    QTest::mouseDClick(shown.viewport(), Qt::LeftButton, {}, shown.pixel(QPointF(2, 0.8)));
    ASSERT_EQ(shown.model.vertexCount(), 4);
    EXPECT_NEAR(shown.model.curve().keyAt(2).position.x, 2.0, 2.0 * 4 / 400);
    EXPECT_EQ(shown.curve()->vertexItemCount(), 4);

    shown.editor->clearCurves();
    QTest::mouseDClick(shown.viewport(), Qt::LeftButton, {}, shown.pixel(QPointF(2.5, 0.8)));
    EXPECT_EQ(shown.model.vertexCount(), 4);
}
