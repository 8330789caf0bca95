// Geometry types registered by plug-ins: registration, construction by type name, parameter
// storage by the installer's table, build and the release of refused instances.

#include "vorn/geometry.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/node.h"
#include "vorn_test_support.h"

using vorn_test::MessageCapture;
using vorn_test::Session;

namespace {

constexpr vornParameter_info kTable[] = {
    {VORN_TYPE_INT, "order", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_DOUBLE, "knot", ""},
    {VORN_TYPE_DOUBLE, "lo", ""},
    {VORN_TYPE_BOOL, "flag", ""},
    {},
};

struct Params {
    int32_t order;
    vornArray_storage knot;
    double lo;
    int32_t flag;
};

struct Shape {
    int64_t header;  // stands for the object's base part
    Params params;
    bool constructed;
};

static_assert(vorn_parameter_storage_offset(kTable, 2, 0) == offsetof(Params, lo),
              "table and Params disagree");

// Builds the instance when "order" is positive; otherwise releases it and refuses.
class ShapeInstaller : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(Shape); }
    void* construct(vornScene*, void* memory) const override {
        auto* s = static_cast<Shape*>(memory);
        s->constructed = true;
        return s;
    }
    void* build(vornScene*, void* instance) const override {
        auto* s = static_cast<Shape*>(instance);
        if (s->params.order > 0) return s;
        vorn_parameter_arrays_free(this, s);
        vorn_free(s);
        return nullptr;
    }
    const vornParameter_info* parameter_info() const override { return kTable; }
    int parameter_offset() const override { return static_cast<int>(offsetof(Shape, params)); }
};

TEST(Geometry, OffsetsFollowTheTableWithNaturalAlignment) {
    EXPECT_EQ(vorn_type_size(VORN_TYPE_DOUBLE), 8);
    EXPECT_EQ(vorn_type_align(VORN_TYPE_DOUBLE), 8);
    EXPECT_EQ(vorn_element_size(VORN_TYPE_DOUBLE), 8);
    EXPECT_EQ(vorn_parameter_storage_offset(kTable, 0, 0), 0);
    EXPECT_EQ(vorn_parameter_storage_offset(kTable, 1, 0), 8);
    EXPECT_EQ(vorn_parameter_storage_offset(kTable, 2, 0), 24);
    EXPECT_EQ(vorn_parameter_storage_offset(kTable, 3, 0), 32);
}

TEST(Geometry, TypesAreRegisteredPerSceneByName) {
    Session a, b;
    static const ShapeInstaller installer;
    static const ShapeInstaller unnamed;
    EXPECT_STREQ(unnamed.get_name(), "");
    EXPECT_FALSE(vorn_register_geometry(a.scene(), "", &installer));
    EXPECT_FALSE(vorn_register_geometry(a.scene(), "shape", nullptr));
    EXPECT_TRUE(vorn_register_geometry(a.scene(), "shape", &installer));
    EXPECT_EQ(vorn_find_geometry_installer(a.scene(), "shape"), &installer);
    EXPECT_STREQ(installer.get_name(), "shape");
    EXPECT_EQ(vorn_find_geometry_installer(b.scene(), "shape"), nullptr);
    MessageCapture capture;
    EXPECT_EQ(vorn_geometry_construct(b.scene(), "shape", nullptr), nullptr);
    EXPECT_EQ(capture.count("Unknown geometry type \"shape\"\n", VORN_MSG_ERROR), 1);
}

TEST(Geometry, ConstructStoreAndBuild) {
    Session s;
    static const ShapeInstaller installer;
    ASSERT_TRUE(vorn_register_geometry(s.scene(), "shape", &installer));
    const vornInstaller* found = nullptr;
    auto* shape = static_cast<Shape*>(vorn_geometry_construct(s.scene(), "shape", &found));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(found, &installer);
    EXPECT_TRUE(shape->constructed);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(shape) % 16, 0u);
    EXPECT_EQ(shape->params.order, 0);  // zeroed memory
    EXPECT_EQ(shape->params.knot.count, 0);

    const int32_t order = 3;
    const double knots[] = {0.0, 0.5, 1.0};
    const double lo = -0.25;
    EXPECT_TRUE(vorn_geometry_set_parameter(&installer, shape, "order", VORN_TYPE_INT, &order, 1));
    EXPECT_TRUE(
        vorn_geometry_set_parameter(&installer, shape, "knot", VORN_TYPE_ARRAY | VORN_TYPE_DOUBLE, knots, 3));
    EXPECT_TRUE(vorn_geometry_set_parameter(&installer, shape, "lo", VORN_TYPE_DOUBLE, &lo, 1));
    EXPECT_EQ(shape->params.order, 3);
    ASSERT_EQ(shape->params.knot.count, 3);
    EXPECT_NE(shape->params.knot.data, knots);  // a core-owned copy
    EXPECT_EQ(static_cast<double*>(shape->params.knot.data)[1], 0.5);
    EXPECT_EQ(shape->params.lo, -0.25);

    MessageCapture capture;
    const float wrong = 1.0f;
    EXPECT_FALSE(vorn_geometry_set_parameter(&installer, shape, "lo", VORN_TYPE_FLOAT, &wrong, 1));
    EXPECT_EQ(capture.count("Geometry parameter \"lo\" has the wrong type\n", VORN_MSG_WARNING), 1);
    EXPECT_EQ(shape->params.lo, -0.25);
    EXPECT_FALSE(vorn_geometry_set_parameter(&installer, shape, "nothing", VORN_TYPE_INT, &order, 1));
    EXPECT_EQ(capture.count_containing("\"nothing\""), 1);

    EXPECT_EQ(vorn_geometry_build(s.scene(), &installer, shape), shape);
    vorn_parameter_arrays_free(&installer, shape);
    vorn_free(shape);
}

TEST(Geometry, RefusedBuildLeavesNoBlocks) {
    Session s;
    static const ShapeInstaller installer;
    ASSERT_TRUE(vorn_register_geometry(s.scene(), "shape", &installer));
    vorn_memory_debug(true);
    const long before = vorn_memory_live_blocks();
    void* shape = vorn_geometry_construct(s.scene(), "shape", nullptr);
    const double knots[] = {0.0, 1.0};
    ASSERT_TRUE(
        vorn_geometry_set_parameter(&installer, shape, "knot", VORN_TYPE_ARRAY | VORN_TYPE_DOUBLE, knots, 2));
    EXPECT_EQ(vorn_geometry_build(s.scene(), &installer, shape), nullptr);
    EXPECT_EQ(vorn_memory_live_blocks(), before);
    vorn_memory_debug(false);
}

}  // namespace

// Tangents of a unit square in the xy plane whose uv follow (x, y) scaled by 2 in u: along u the
// surface moves in +x, along v in +y; two vectors per uv entry, normalised.
TEST(Geometry, UvTangentsFollowThePositions) {
    float v[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    uint32_t t[] = {0, 1, 2, 0, 2, 3};
    float uv[] = {0, 0, 2, 0, 2, 1, 0, 1};
    vornTrimesh m;
    EXPECT_FALSE(m.compute_uv_tangent_vectors());  // nothing to work from
    m.vertices = v;
    m.vertex_count = 4;
    m.triangles = t;
    m.triangle_count = 2;
    m.uvs = uv;
    m.uv_stride = 2;
    m.uv_count = 4;
    ASSERT_TRUE(m.compute_uv_tangent_vectors());
    ASSERT_NE(m.uv_tangents, nullptr);
    EXPECT_EQ(static_cast<void*>(m.uv_tangents), m.reserved_a[2]);
    for (int e = 0; e < 4; ++e) {
        const float* du = m.uv_tangents + 6 * e;
        const float* dv = du + 3;
        EXPECT_NEAR(du[0], 1.0f, 1e-6);
        EXPECT_NEAR(du[1], 0.0f, 1e-6);
        EXPECT_NEAR(dv[0], 0.0f, 1e-6);
        EXPECT_NEAR(dv[1], 1.0f, 1e-6);
    }
    vorn_free(m.uv_tangents);
}
