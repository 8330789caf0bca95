// The mesh pattern: centres and gaps with the defaults, the lattice kinds, the deeper of two
// shapes and ties, the patch limits, the falloff and its bump, unknown shapes, the queries and
// the GPU block.

#include "patterns/mesh_pattern.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace {

using vorn::tex::MeshPattern;
using vorn::tex::MeshShape;
using vorn::tex::ShapeHit;

struct Node {
    MeshPattern t;
    // `set` runs before init because init derives the lattice steps, the patch limits and the
    // shape from the parameters. It is a plain function pointer, so lambdas passed here cannot
    // capture.
    explicit Node(void (*set)(MeshPattern&) = nullptr) {
        if (set) set(t);
        vornRay ray;
        t.init(ray);
    }
    ~Node() { t.exit(nullptr); }
};

// Box mapping of a hit on the plane z = 0 seen from +z: (u, v) = (x, y).
vornRay hitAt(float x, float y) {
    vornRay ray;
    ray.hit = true;
    ray.hit_point = {x, y, 0.0};
    ray.normal = ray.geometric_normal = {0, 0, 1};
    // The ray is built by hand and carries no differentials, so the flag tells the texture not to
    // rely on them.
    ray.flags |= VORN_RAYFLAG_NO_DIFFERENTIALS;
    return ray;
}

// `out` must have room for four floats: the texture writes alpha behind the three colour channels,
// although the call takes a vornColor.
void rgba(MeshPattern& t, float x, float y, float* out) {
    vornRay ray = hitAt(x, y);
    t.evaluate(*reinterpret_cast<vornColor*>(out), ray);
}

TEST(MeshPattern, DefaultsGiveHolesAtTheCirclesAndBackgroundBetween) {
    Node n;
    float c[4];
    rgba(n.t, 0.0f, 0.0f, c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[3], 0.0f);
    rgba(n.t, 0.03f, -0.02f, c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[3], 0.0f);
    // Midway between the centres in both directions. The values in this file fit circles 0.005
    // wide at steps of 0.01: the nearest centre is about 0.0071 away, well beyond the radius of
    // 0.0025.
    rgba(n.t, 0.005f, 0.005f, c);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 1.0f);
    EXPECT_EQ(c[3], 1.0f);
}

// init replaces the lattice parameters according to the kind. Kind 1 takes distance_u for v with
// no shift, kind 2 adds a shift of one half, and kind 3 uses the row height of equilateral
// triangles, sqrt(3) / 2 = 0.8660254. Kind 0 keeps the values given.
TEST(MeshPattern, LatticeKindsWriteTheirDistancesBack) {
    const struct {
        int mesh;
        float distance_v, shift, rowX, rowY;
    } cases[] = {{1, 1.0f, 0.0f, 0.0f, 1.0f},
                 {2, 1.0f, 0.5f, 0.5f, 1.0f},
                 {3, 0.8660254f, 0.5f, 0.5f, 0.8660254f},
                 {0, 0.3f, 0.2f, 0.2f, 0.3f}};
    for (const auto& c : cases) {
        MeshPattern t;
        // 0.3 and 0.2 differ from what kinds 1 to 3 derive, so a value that init failed to
        // overwrite would show.
        t.m.mesh = c.mesh, t.m.distance_u = 1.0f, t.m.distance_v = 0.3f, t.m.shift = 0.2f;
        vornRay ray;
        t.init(ray);
        EXPECT_FLOAT_EQ(t.m.distance_v, c.distance_v) << c.mesh;
        EXPECT_FLOAT_EQ(t.m.shift, c.shift);
        EXPECT_FLOAT_EQ(t.m.rowStep[0], c.rowX);
        EXPECT_FLOAT_EQ(t.m.rowStep[1], c.rowY);
        EXPECT_EQ(t.m.columnStep[0], 1.0f);
        t.exit(nullptr);
    }
}

TEST(MeshPattern, DeeperShapeWinsAndTiesByKind) {
    const struct {
        int shape;
        float u;
        int column;
    } cases[] = {{0, 0.4f, 0}, {0, 0.6f, 1}, {0, 0.5f, 1}, {6, 0.5f, 1},
                 {2, 0.5f, 0}, {2, 0.6f, 1}, {5, 0.5f, 0}, {4, 0.5f, 0}};
    for (const auto& c : cases) {
        Node n([](MeshPattern& t) {
            t.m.distance_u = 1.0f;
            t.m.shape_width = t.m.shape_height = 1.2f;
        });
        // The lambda above cannot capture the case, so the kind is set afterwards. The second init
        // is needed to rebuild the shape from it.
        n.t.m.shape = c.shape;
        vornRay ray;
        n.t.init(ray);
        ShapeHit hit;
        ASSERT_TRUE(n.t.search(c.u, 0.0f, hit)) << c.shape << " " << c.u;
        EXPECT_EQ(hit.column, c.column) << c.shape << " " << c.u;
        EXPECT_EQ(hit.row, 0);
    }
}

TEST(MeshPattern, PatchLimits) {
    Node n([](MeshPattern& t) {
        t.map.uv_flags |= vorn::tex::kMeshLimitU;
        t.map.uv_scale_u = 1.0f;
        t.m.distance_u = 0.1f;
        t.m.shape_width = t.m.shape_height = 0.2f;
    });
    // The patch reaches 0.5 from the centre and a shape 0.1 from its own. Shapes are drawn for
    // centres up to 0.5 - 0.1, less a margin of 0.00001, and no point beyond 0.5 + 0.1 can hit.
    EXPECT_FLOAT_EQ(n.t.m.innerLimitU, 0.39999f);
    EXPECT_FLOAT_EQ(n.t.m.outerLimitU, 0.6f);
    ShapeHit hit;
    EXPECT_TRUE(n.t.search(0.3f, 0.0f, hit));
    EXPECT_EQ(hit.column, 3);
    // Column 4 is centred at 0.4, just past the inner limit of 0.39999. The search therefore falls
    // back to column 3, whose centre is 0.08 away and within the radius of 0.1.
    EXPECT_TRUE(n.t.search(0.38f, 0.0f, hit));  // the deeper shape of column 4 is not drawn
    EXPECT_EQ(hit.column, 3);
    // 0.49 would lie in column 4, which is left out, and is 0.19 from column 3, so nothing is hit.
    EXPECT_FALSE(n.t.search(0.4f + 0.09f, 0.0f, hit));
    EXPECT_FALSE(n.t.search(0.61f, 0.0f, hit));
    EXPECT_TRUE(n.t.search(0.0f, 5.0f, hit));  // v is not limited
}

TEST(MeshPattern, FalloffEdgeAndBump) {
    Node n([](MeshPattern& t) {
        t.m.falloff = 0.5f;
        t.m.alpha_mode = 3;
    });
    const float bg[3] = {1, 1, 1}, fg[3] = {0, 0, 0};
    float out[4];
    const struct { float depth, f; } cases[] = {{0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 1.0f}, {0.8f, 1.0f}};
    for (const auto& c : cases) {
        // Called with a depth directly, so no search is involved. The blend runs from background
        // to foreground over the falloff: depth 0.25 of 0.5 gives one half, and from 0.5 inwards
        // the shape is solid. In this alpha mode the blend weight is also the alpha.
        n.t.m.shade(c.depth, bg, fg, bg, out);
        EXPECT_FLOAT_EQ(out[3], c.f) << c.depth;
        EXPECT_FLOAT_EQ(out[0], 1.0f - c.f);
    }
    // The bump exists just inside the falloff band. It is 0 at the outline and from the falloff
    // depth inwards, and peaks halfway between.
    EXPECT_EQ(n.t.m.bumpFactor(0.0f), 0.0f);
    EXPECT_EQ(n.t.m.bumpFactor(0.5f), 0.0f);
    EXPECT_EQ(n.t.m.bumpFactor(0.6f), 0.0f);
    EXPECT_FLOAT_EQ(n.t.m.bumpFactor(0.25f), 0.25f);
    EXPECT_GT(n.t.m.bumpFactor(0.25f), n.t.m.bumpFactor(0.2f));
    EXPECT_GT(n.t.m.bumpFactor(0.25f), n.t.m.bumpFactor(0.3f));
}

TEST(MeshPattern, UnknownShapesAreCircles) {
    // 0 is the circle's own number; 7 and -1 lie outside the known kinds and must leave a usable
    // shape as well, because the search works through `shape`.
    for (int shape : {7, -1, 0}) {
        Node n;
        n.t.m.shape = shape;
        vornRay ray;
        n.t.init(ray);
        EXPECT_EQ(n.t.shape->kind, MeshShape::Circle) << shape;
    }
}

TEST(MeshPattern, Queries) {
    Node n;
    // The range goes in filled: the 1 comes back as 0.1, while the 2 is returned as it was.
    float range[2] = {1.0f, 2.0f};
    ASSERT_TRUE(n.t.info(nullptr, VORN_QUERY_SIZE_RANGE, range));
    EXPECT_FLOAT_EQ(range[0], 0.1f);
    EXPECT_EQ(range[1], 2.0f);

    // Shape coordinates: -0.5..0.5 across each shape.
    vornRay ray = hitAt(0.01125f, 0.0f);
    vornTex_area area;
    ASSERT_TRUE(n.t.info(&ray, VORN_QUERY_MAPPING, &area));
    // The centre nearest to 0.01125 is 0.01, and 0.00125 over a shape width of 0.005 gives 0.25.
    EXPECT_NEAR(area.u, 0.25f, 1e-4);
    EXPECT_NEAR(area.v, 0.0f, 1e-6);
    ray = hitAt(0.005f, 0.005f);
    // Between the shapes there are no shape coordinates, so the query reports failure.
    EXPECT_FALSE(n.t.info(&ray, VORN_QUERY_MAPPING, &area));

    vornGPU_shader form;
    ASSERT_EQ(n.t.gpu_program(&form, *reinterpret_cast<const vornScene*>(&n.t)), 1);
    EXPECT_EQ(form.parameters_size, 408u);
    EXPECT_EQ(form.kind, 5);
    // The parameter block is allocated by gpu_program, and the caller has to release it.
    vorn_free(form.parameters);
}

}  // namespace
