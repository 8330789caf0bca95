// Vertex handles over a curve model: validity, sharing, hashing, and how they follow the model's
// vertex list.

#include <NContains.h>
#include <NCurveModel.h>
#include <gtest/gtest.h>

#include <QHash>
#include <unordered_map>
#include <vector>

#include "animation_curve_model.h"
#include "curve_support.h"

namespace {

nsg::AnimationCurve fourKeys() {
    return smoothCurve({{0, 0}, {1, 1}, {2, 0.5}, {3, 2}});
}

}  // namespace

TEST(CurveModelHandles, InvalidHandleAnswersNothingAndLogs) {
    SoftAsserts log;
    const NVertexHandle empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.data(NVertexPosition).isValid());
    EXPECT_FALSE(empty.hasData(NVertexPosition));
    empty.setData(NVertexPosition, QPointF(1, 1), nullptr);
    empty.remove();
    EXPECT_EQ(log.count(QStringLiteral("isValid()")), 4);
    EXPECT_EQ(log.entries().front().file, QStringLiteral("src/libs/ncore/NCurveModel"));

    // A handle whose model is gone is invalid too.
    NVertexHandle orphan;
    {
        AnimationCurveModel model(fourKeys());
        NPersistentVertexHandler handler(&model);
        orphan = handler.at(1);
        EXPECT_TRUE(orphan.isValid());
    }
    EXPECT_FALSE(orphan.isValid());
    EXPECT_FALSE(orphan.data(NVertexPosition).isValid());
}

TEST(CurveModelHandles, CopiesShareAndHashLikeTheirOriginal) {
    AnimationCurveModel a(fourKeys()), b(fourKeys());
    auto* ha = new NPersistentVertexHandler(&a);
    auto* hb = new NPersistentVertexHandler(&b);
    const NVertexHandle first = ha->at(0);
    const NVertexHandle copy = first;
    EXPECT_EQ(first, copy);
    EXPECT_EQ(std::hash<NVertexHandle>()(first), std::hash<NVertexHandle>()(copy));
    EXPECT_NE(first, hb->at(0));
    EXPECT_NE(first, ha->at(1));

    QHash<NVertexHandle, int> table;
    std::unordered_map<NVertexHandle, int> map;
    for (const NVertexHandle& h : *ha) table.insert(h, h.index()), map.emplace(h, h.index());
    for (const NVertexHandle& h : *hb) table.insert(h, 10 + h.index());
    EXPECT_EQ(table.size(), 8);
    EXPECT_EQ(table.value(copy), 0);
    EXPECT_TRUE(vorn::contains(map, copy));
    EXPECT_TRUE(vorn::contains(table, hb->at(3)));
    EXPECT_FALSE(vorn::contains(map, hb->at(3)));
    EXPECT_TRUE(vorn::contains(std::vector<int>{1, 2, 3}, 2));
}

TEST(CurveModelHandles, HandlesFollowRemovalsInsertionsAndResets) {
    AnimationCurveModel model(fourKeys());
    auto* handler = new NPersistentVertexHandler(&model);
    ASSERT_EQ(handler->size(), 4);
    const NVertexHandle removed = handler->at(1), third = handler->at(3);
    const QVariant thirdData = third.data(NVertexPosition);
    std::vector<NVertexHandle> signalled;
    QObject::connect(handler, &NPersistentVertexHandler::vertexRemoved,
                     [&](NVertexHandle h) { signalled.push_back(h); });

    model.removeVertex(1);
    EXPECT_FALSE(removed.isValid());
    ASSERT_EQ(signalled.size(), 1u);
    EXPECT_EQ(signalled.front(), removed);
    EXPECT_EQ(third.index(), 2);
    EXPECT_EQ(third.data(NVertexPosition), thirdData);
    EXPECT_EQ(handler->size(), 3);

    model.addVertex(0.5f);
    EXPECT_EQ(handler->size(), 4);
    EXPECT_EQ(third.index(), 3);
    EXPECT_EQ(third.data(NVertexPosition), thirdData);

    model.setCurve(smoothCurve({{0, 0}, {5, 5}}));
    EXPECT_FALSE(third.isValid());
    ASSERT_EQ(handler->size(), 2);
    EXPECT_EQ(handler->at(1).data(NVertexPosition).toPointF(), QPointF(5, 5));
}

TEST(CurveModelHandles, PointHandles) {
    AnimationCurveModel model(fourKeys());
    auto* handler = new NPersistentVertexHandler(&model);
    EXPECT_TRUE(NCurvePointHandle(handler->at(2), NVertexOther).isEmpty());
    const NCurvePointHandle tangent(handler->at(2), NVertexTangent2);
    EXPECT_FALSE(tangent.isEmpty());
    tangent.setData(QPointF(2.5, 3.0), nullptr);
    EXPECT_EQ(tangent.data(), QPointF(2.5, 3.0));
    EXPECT_EQ(model.curve().keyAt(2).out.y, 3.0f);
}
