// UV adjacency, the triangle lookup and the texel ray.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bake_scenes.h"
#include "texel_sampler.h"
#include "triangle_lookup.h"
#include "uv_mesh.h"

namespace {

using vorn::bake::LookupHit;
using vorn::bake::TriangleLookup;

// A lookup over the unit square of 10 x 10 cells with search distance 0.05.
struct Grid {
    TriangleLookup lookup{10, 0.0f, 0.0f, 1.0f, 1.0f, 0.05f};
    std::vector<float> uvs;
    std::vector<uint32_t> tris;
    void add() { lookup.add_mesh(7, tris.data(), uint32_t(tris.size() / 3), uvs.data(), uvs.size(), 2); }
    bool find(float u, float v, LookupHit& hit) {
        hit = LookupHit();
        hit.distance = std::numeric_limits<float>::infinity();
        const float q[2] = {u, v};
        return lookup.find(q, hit);
    }
};

TEST(TriangleLookup, FindsTrianglesOfBothWindingsAndTheirBarycentrics) {
    for (bool clockwise : {false, true}) {
        Grid g;
        g.uvs = {0.2f, 0.2f, 0.8f, 0.2f, 0.2f, 0.8f};
        g.tris = clockwise ? std::vector<uint32_t>{0, 2, 1} : std::vector<uint32_t>{0, 1, 2};
        g.add();
        LookupHit hit;
        ASSERT_TRUE(g.find(0.35f, 0.45f, hit)) << clockwise;
        EXPECT_EQ(hit.distance, 0.0f);
        EXPECT_EQ(hit.key, 7u);
        // The barycentrics give the point back.
        const float u =
            hit.q[0][0] + hit.b1 * (hit.q[1][0] - hit.q[0][0]) + hit.b2 * (hit.q[2][0] - hit.q[0][0]);
        const float v =
            hit.q[0][1] + hit.b1 * (hit.q[1][1] - hit.q[0][1]) + hit.b2 * (hit.q[2][1] - hit.q[0][1]);
        EXPECT_NEAR(u, 0.35f, 1e-6);
        EXPECT_NEAR(v, 0.45f, 1e-6);
    }
}

TEST(TriangleLookup, MarginPointsTakeTheNearestBorderEdgeWithinTheSearchDistance) {
    Grid g;
    g.uvs = {0.2f, 0.2f, 0.8f, 0.2f, 0.2f, 0.8f};
    g.tris = {0, 1, 2};
    g.add();
    struct Case {
        float u, v;
        bool near;
        float b1, b2, distance;
    } cases[] = {
        {0.5f, 0.17f, true, 0.5f, 0.0f, 0.03f},  // below edge q0 -> q1
        {0.17f, 0.5f, true, 0.0f, 0.5f, 0.03f},  // left of edge q0 -> q2
        {0.5f, 0.12f, false, 0, 0, 0},           // 0.08 below: beyond the search distance
    };
    for (const Case& c : cases) {
        LookupHit hit;
        EXPECT_FALSE(g.find(c.u, c.v, hit));
        if (!c.near) {
            EXPECT_TRUE(hit.triangle < 0 || hit.distance > g.lookup.search_distance()) << c.u << " " << c.v;
            continue;
        }
        ASSERT_EQ(hit.triangle, 0) << c.u << " " << c.v;
        EXPECT_NEAR(hit.b1, c.b1, 1e-5);
        EXPECT_NEAR(hit.b2, c.b2, 1e-5);
        EXPECT_NEAR(hit.distance, c.distance, 1e-5);
    }
}

TEST(TriangleLookup, ZeroAreaTrianglesAreNeverInsertedAndTinyGridsHaveNoCells) {
    Grid g;
    g.uvs = {0.2f, 0.2f, 0.5f, 0.5f, 0.8f, 0.8f};  // on one line
    g.tris = {0, 1, 2};
    g.add();
    EXPECT_EQ(g.lookup.inserted(), 0);
    LookupHit hit;
    EXPECT_FALSE(g.find(0.5f, 0.5f, hit));
    EXPECT_LT(hit.triangle, 0);

    TriangleLookup none(0, 0, 0, 1, 1, 0.1f);
    const float uvs[6] = {0, 0, 1, 0, 0, 1};
    const uint32_t tri[3] = {0, 1, 2};
    none.add_mesh(1, tri, 1, uvs, 6, 2);
    const float q[2] = {0.1f, 0.1f};
    EXPECT_FALSE(none.find(q, hit));
    EXPECT_EQ(none.cells_per_side(), 0);
}

TEST(TriangleLookup, HugeBudgetsGetACappedGrid) {
    TriangleLookup big(1 << 20, 0, 0, 1, 1, 0.0f);
    EXPECT_EQ(big.cells_per_side(), TriangleLookup::kMaxCellsPerSide);
    EXPECT_LT(int64_t(big.cells_per_side()) * big.cells_per_side(), int64_t(1) << 24);
}

TEST(UvAdjacency, SharedEdgesAreNeighboursAndADisconnectedMeshWarns) {
    vorn_test::MessageCapture messages;
    const uint32_t pair[6] = {0, 1, 2, 0, 2, 3};
    const auto adj = vorn::bake::uvAdjacency(pair, 2);
    EXPECT_EQ(adj[0], 1);  // edge (2, 0) of triangle 0 is edge (0, 2) of triangle 1
    EXPECT_EQ(adj[1], -1);
    EXPECT_EQ(adj[3], 0);
    EXPECT_EQ(messages.count("UV mesh is not connected\n"), 0);

    const uint32_t apart[6] = {0, 1, 2, 3, 4, 5};
    const auto none = vorn::bake::uvAdjacency(apart, 2);
    EXPECT_EQ(messages.count("UV mesh is not connected\n"), 1);
    for (int32_t a : none) EXPECT_EQ(a, -1);

    // Every triangle of such a mesh is a border triangle: margin points find both.
    Grid g;
    g.uvs = {0.1f, 0.1f, 0.4f, 0.1f, 0.1f, 0.4f, 0.6f, 0.6f, 0.9f, 0.6f, 0.6f, 0.9f};
    g.tris = {0, 1, 2, 3, 4, 5};
    g.add();
    LookupHit hit;
    g.find(0.2f, 0.08f, hit);
    EXPECT_EQ(hit.triangle, 0);
    g.find(0.7f, 0.58f, hit);
    EXPECT_EQ(hit.triangle, 1);
}

// The square of the core: 2 m, UV 0 to 1, camera 5 m above its centre.
struct SquareScene {
    vorn_test::Session s{"vornbsdf.so"};
    vornObject* floor = nullptr;
    SquareScene() {
        vorn_test::grey(s.api(), "grey", 0.3f);
        bake_test::square(s.api(), "floor", "grey");
        bake_test::camera_above(s.api());
        s.api().end_scene();
        s.render->setup(VORN_SETUP_ALL);
        floor = vorn_object_find(s.scene(), "floor");
    }
};

TEST(TexelSampler, TexelRayOfTheSquareArrivesAtItsPoint) {
    SquareScene sq;
    ASSERT_NE(sq.floor, nullptr);
    vorn::bake::UvMesh uv(sq.floor);
    ASSERT_EQ(uv.uv_count(), 4u);
    EXPECT_FLOAT_EQ(uv.mesh_area(), 4.0f);
    vorn::bake::TexelSampler sampler(&uv, sq.floor, 100, 100, {}, 1.5f);
    ASSERT_TRUE(sampler.build(sq.s.scene()));
    EXPECT_EQ(sampler.lookup()->cells_per_side(), 50);
    vornRay* ray = vorn_get_primary_ray(sq.s.scene(), 0, 0);
    ASSERT_TRUE(sampler.setup_ray(*ray, 74, 49, 1));
    EXPECT_NEAR(ray->hit_point.x, 0.49, 1e-6);
    EXPECT_NEAR(ray->hit_point.y, 0.01, 1e-6);
    EXPECT_NEAR(ray->hit_point.z, 0.0, 1e-9);
    EXPECT_NEAR(ray->geometric_normal.z, 1.0, 1e-12);
    EXPECT_NEAR(ray->normal.z, 1.0, 1e-12);
    EXPECT_EQ(ray->flags, 0x4004Cu);
    EXPECT_FLOAT_EQ(ray->surface_offset, 1e-5f);
    const double d = (vornVector(0, 0, 5) - ray->hit_point).length();
    EXPECT_NEAR(ray->hit_distance, d, 1e-9);
    EXPECT_NEAR(ray->origin.z, d, 1e-9);
    EXPECT_NEAR(ray->origin.x, 0.49, 1e-6);
    EXPECT_NEAR(ray->direction.z, -1.0, 1e-12);
    EXPECT_EQ(ray->hit_object, sq.floor);
    EXPECT_EQ(ray->pixel_x, 74);
    EXPECT_EQ(ray->sample_index, 1);
    EXPECT_EQ(vorn_bake_thread_data(*ray)->margin_distance, 0.0f);
    EXPECT_NEAR(vorn_bake_thread_data(*ray)->dpdu[0], 1.0, 1e-9);
    EXPECT_NEAR(vorn_bake_thread_data(*ray)->dpdv[1], 1.0, 1e-9);
    EXPECT_FALSE(sampler.setup_ray(*ray, 100, 0, 1));

    // Texels of a window that reaches past the square: the margin within 1.5 texels, then none.
    vorn::bake::TexelSampler wide(&uv, sq.floor, 100, 100, {1.2f, 1.2f, -0.1f, -0.1f}, 1.5f);
    ASSERT_TRUE(wide.build(sq.s.scene()));
    ASSERT_TRUE(wide.setup_ray(*ray, 7, 50, 1));  // u = -0.01
    EXPECT_GT(vorn_bake_thread_data(*ray)->margin_distance, 0.0f);
    EXPECT_NEAR(ray->hit_point.x, -1.0, 1e-6);
    EXPECT_FALSE(wide.setup_ray(*ray, 6, 50, 1));  // u = -0.022: beyond 1.5 texels (0.018)

    vorn::bake::TexelSampler tiny(&uv, sq.floor, 1, 3, {}, 1.5f);
    ASSERT_TRUE(tiny.build(sq.s.scene()));
    EXPECT_FALSE(tiny.setup_ray(*ray, 0, 1, 1));
    vorn_release_primary_ray(sq.s.scene(), ray);
}

TEST(TexelSampler, DegenerateUvDerivativesTakeTheFrameOfTheNormal) {
    vorn_test::Session s{"vornbsdf.so"};
    vorn_test::grey(s.api(), "grey", 0.3f);
    // A triangle in the x = 0 plane (normal +x) with a UV triangle of area 1.25e-15.
    s.api().object_begin("wall", true);
    s.api().geometry_begin("triangles");
    const vornVectorf v[3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float uv[6] = {0, 0, 5e-8f, 0, 0, 5e-8f};
    const int32_t idx[3] = {0, 1, 2};
    const vornPacked_array pv{v, 3}, pi{idx, 3}, pu{uv, 3};
    s.api().parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    s.api().parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    s.api().parameter("uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT2, &pu);
    s.api().geometry_end();
    s.api().material_use("grey");
    s.api().object_end();
    s.api().end_scene();
    vornObject* wall = vorn_object_find(s.scene(), "wall");
    vorn::bake::UvMesh mesh(wall);
    vorn::bake::TexelSampler sampler(&mesh, wall, 10, 10, {5e-8f, 5e-8f, 0, 0}, 0.0f);
    ASSERT_TRUE(sampler.build(s.scene()));
    vornRay* ray = vorn_get_primary_ray(s.scene(), 0, 0);
    ASSERT_TRUE(sampler.setup_ray(*ray, 1, 8, 1));
    const vornBake_thread_data* td = vorn_bake_thread_data(*ray);
    EXPECT_NEAR(td->dpdu[0], 0.0, 1e-12);
    EXPECT_NEAR(td->dpdu[2], -1.0, 1e-12);
    EXPECT_NEAR(td->dpdv[1], 1.0, 1e-12);
    EXPECT_NEAR(ray->geometric_normal.x, 1.0, 1e-12);
    vorn_release_primary_ray(s.scene(), ray);
}

TEST(TexelSampler, MissingOrNonTriangleObjectsAreReportedAndNeverSample) {
    vorn_test::MessageCapture messages;
    vorn::bake::TexelSampler none(nullptr, nullptr, 10, 10, {}, 1.0f);
    EXPECT_EQ(messages.count("[bake] Missing object information.\n"), 1);
    EXPECT_FALSE(none.usable());
    vorn_test::Session s;
    s.api().object_begin("ball", true);
    s.api().geometry_begin("sphere");
    s.api().geometry_end();
    s.api().object_end();
    s.api().end_scene();
    vornObject* ball = vorn_object_find(s.scene(), "ball");
    vorn::bake::UvMesh mesh(ball);
    EXPECT_EQ(mesh.uv_count(), 0u);
    vorn::bake::TexelSampler sampler(&mesh, ball, 10, 10, {}, 1.0f);
    EXPECT_EQ(messages.count("[bake] Baking object without triangle geometry.\n"), 1);
    ASSERT_TRUE(sampler.build(s.scene()));
    vornRay* ray = vorn_get_primary_ray(s.scene(), 0, 0);
    EXPECT_FALSE(sampler.setup_ray(*ray, 5, 5, 1));
    vorn_release_primary_ray(s.scene(), ray);
}

}  // namespace
