// The painter node classes: defaults, buffer ownership through copies, types.
#include "vorn/painter_nodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "vorn/memory.h"

namespace {

using namespace vorn::painter;

vornNode_buffer buffer(uint32_t bytes, unsigned char fill) {
    vornNode_buffer b;
    b.data = vorn_malloc(bytes);
    std::memset(b.data, fill, bytes);
    b.count = bytes;
    return b;
}

TEST(PainterNodes, Defaults) {
    StrokeNode stroke;
    EXPECT_EQ(std::vector<float>(stroke.origin, stroke.origin + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(std::vector<float>(stroke.up, stroke.up + 3), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(std::vector<float>(stroke.right, stroke.right + 3), (std::vector<float>{1, 0, 0}));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(stroke.matrix[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    EXPECT_FALSE(stroke.has_flag(4));

    HashDAGNode dag;
    EXPECT_EQ(dag.b, -1);
    EXPECT_EQ(dag.c, -1);
    EXPECT_EQ(dag.nodes.data, nullptr);
    EXPECT_EQ(dag.indices.count, 0u);
    EXPECT_TRUE(dag.has_flag(4));
    EXPECT_TRUE(LayerNode().has_flag(4));
    EXPECT_TRUE(SVDAGSurfaceNode().has_flag(4));
    EXPECT_TRUE(HashTableArrayNode().has_flag(4));

    StampNode stamp;
    EXPECT_EQ(stamp.axis_x[0], 1.0f);
    EXPECT_EQ(stamp.axis_y[1], 1.0f);
    EXPECT_EQ(stamp.scale, 1.0f);
    EXPECT_EQ(stamp.index, -1);
    EXPECT_EQ(LayerNode().d, 1);
}

TEST(PainterNodes, CopiesOwnTheirBuffers) {
    vorn_memory_debug(true);
    const long before = vorn_memory_live_blocks();
    {
        HashDAGNode empty;  // a null pair of count 0 releases nothing
    }
    {
        auto* dag = new HashDAGNode;
        dag->nodes = buffer(64, 7);
        dag->b = 5;
        HashDAGNode copy(*dag);
        EXPECT_NE(copy.nodes.data, dag->nodes.data);
        EXPECT_EQ(static_cast<unsigned char*>(copy.nodes.data)[63], 7);
        EXPECT_EQ(copy.b, 5);
        HashDAGNode assigned;
        assigned.indices = buffer(8, 1);
        assigned = copy;
        EXPECT_EQ(assigned.nodes.count, 64u);
        EXPECT_EQ(assigned.indices.count, 0u);
        delete static_cast<vornNode*>(dag);  // the deleting destructor through the base

        StrokeNode stroke;
        stroke.points = buffer(24, 2);
        StrokeNode strokeCopy = stroke;
        SVDAGSurfaceNode surface;
        surface.leaves = buffer(12, 3);
        SVDAGSurfaceNode surfaceCopy(surface);
        surfaceCopy = surface;
        HashTableArrayNode table;
        table.third = buffer(4, 4);
        HashTableArrayNode tableCopy(table);
    }
    EXPECT_EQ(vorn_memory_live_blocks(), before);
    vorn_memory_debug(false);
}

TEST(PainterNodes, TypesAndInstall) {
    EXPECT_STREQ(SVDAGSurfaceNode::typeName(), "vorn.painter.svdag_surface");
    SVDAGSurfaceNode surface;
    EXPECT_STREQ(surface.get_type()->get_name(), "vorn.painter.svdag_surface");
    EXPECT_NE(StrokeNode().get_type(), StampNode().get_type());
    int group = 0;
    surface.install(nullptr, reinterpret_cast<vornGroup_item*>(&group), 0);
    EXPECT_EQ(surface.installs(), 1);
    StrokeNode stroke;
    stroke.install(nullptr, reinterpret_cast<vornGroup_item*>(&group), 0);
    EXPECT_EQ(stroke.installs(), 0);  // the base install
    EXPECT_FALSE(stroke.is_animated());
    EXPECT_EQ(stroke.clone(), nullptr);
}

class Brush final : public vornPainterBrush {
public:
    void op2() override {}
    void op3() override {}
    void op4() override {}
    void op5() override {}
    void op6() override {}
    void op7() override {}
    void op8() override {}
    void op9() override {}
    void op10() override {}
    void op11() override {}
    void op12() override {}
    void op13() override {}
    float radius(int index) const override { return 2.0f * static_cast<float>(index); }
    void op15() override {}
    void op16() override {}
    void op17() override {}
    void op18() override {}
    void op19() override {}
    void op20() override {}
    void op21() override {}
    void op22() override {}
};

TEST(PainterNodes, BrushDiagonalRadius) {
    Brush brush;
    EXPECT_FLOAT_EQ(brush.w_radius_diag(3), 6.0f * 1.4142135f);
}

}  // namespace
