#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QTest>

#include "ngraphicsrectitem.h"

namespace {

struct Placed {
    qreal sceneWidth;
    snapMode mode;
    QPointF start;
    QPointF expected;
};

class SnappingPlacement : public ::testing::TestWithParam<Placed> {};

TEST_P(SnappingPlacement, ConfineToScenePlacesByMode) {
    const Placed& c = GetParam();
    QGraphicsScene scene(0, 0, c.sceneWidth, 300);
    auto* item = new NGraphicsRectItem;
    item->setRect(0, 0, 100, 50);
    scene.addItem(item);
    item->setSnap(c.mode);
    item->setPos(c.start);
    item->confineToScene();
    EXPECT_EQ(item->pos(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, SnappingPlacement,
                         ::testing::Values(Placed{400, SnapBottomCenter, {0, 0}, {150, 247}},
                                           Placed{400, SnapTopLeft, {9, 9}, {2, 2}},
                                           Placed{400, SnapTopRight, {0, 0}, {297, 2}},
                                           Placed{400, SnapBottomRight, {0, 0}, {297, 247}},
                                           Placed{400, SnapFree, {-20, 100}, {2, 100}},
                                           Placed{400, SnapFree, {100, 290}, {100, 247}},
                                           Placed{400, SnapFree, {380, -5}, {297, 2}},
                                           Placed{400, SnapFree, {50, 60}, {50, 60}},
                                           Placed{80, SnapBottomRight, {0, 0}, {-23, 247}},
                                           Placed{80, SnapTopCenter, {0, 0}, {-11, 2}}));

TEST(SnappingItem, NewItemDefaultsAndVisibilityPlacesIt) {
    QGraphicsScene scene(0, 0, 400, 300);
    auto* item = new NGraphicsRectItem;
    EXPECT_EQ(item->getSnap(), SnapBottomCenter);
    EXPECT_TRUE(item->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_TRUE(item->flags() & QGraphicsItem::ItemIsSelectable);
    item->setRect(0, 0, 100, 50);
    item->hide();
    scene.addItem(item);
    item->show();
    EXPECT_EQ(item->pos(), QPointF(150, 247));
}

class SnappingDrag : public ::testing::Test {
protected:
    void SetUp() override {
        scene.setSceneRect(0, 0, 400, 300);
        item = new NGraphicsRectItem;
        item->setRect(0, 0, 100, 50);
        scene.addItem(item);
        item->setSnap(SnapFree);
        item->setPos(150, 120);
        view.setScene(&scene);
        view.resize(440, 340);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QPoint viewPoint(const QPointF& scenePos) const { return view.mapFromScene(scenePos); }
    // Drags the item by its centre with the mouse so that its top-left corner moves to `target`.
    void dragTo(const QPointF& target) {
        const QPointF grab = item->pos() + QPointF(50, 25);
        const QPointF end = target + QPointF(50, 25);
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, viewPoint(grab));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(view.viewport(), viewPoint(grab + (end - grab) * i / 4.0));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, viewPoint(end));
    }

    QGraphicsScene scene;
    QGraphicsView view;
    NGraphicsRectItem* item = nullptr;
};

TEST_F(SnappingDrag, NearTheBottomLeftCornerSnapsThere) {
    dragTo(QPointF(20, 230));
    EXPECT_EQ(item->getSnap(), SnapBottomLeft);
    EXPECT_EQ(item->pos(), QPointF(2, 247));
}

TEST_F(SnappingDrag, OnlyAllowedModesAreChosen) {
    item->setAllowedSnapping(127 & ~SnapBottomLeft);
    dragTo(QPointF(20, 230));
    EXPECT_EQ(item->getSnap(), SnapFree);
    EXPECT_NE(item->pos(), QPointF(2, 247));
}

TEST_F(SnappingDrag, FarFromEdgesStaysFree) {
    dragTo(QPointF(120, 100));
    EXPECT_EQ(item->getSnap(), SnapFree);
    EXPECT_EQ(item->pos(), QPointF(120, 100));
}

}  // namespace
