// The lattice textures: the default circles and their soft edge, polygons and an unknown side
// count, the angle clamp, the unit scale, flattened circles, the coordinate query, footprint
// filtering and a failed projection.

#include "patterns/lattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mapping/projection.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace {

using vorn::tex::Lattice;
using vorn::tex::LatticeCircular;
using vorn::tex::LatticePolygon;

template <class T>
struct Node {
    T t;
    vornRay ray;
    explicit Node(void (*set)(Lattice&) = nullptr) {
        if (set) set(t);
        t.init(ray);
    }
    ~Node() { t.exit(nullptr); }
};

vornRay hitAt(float x, float y) {
    vornRay ray;
    ray.hit = true;
    ray.hit_point = {x, y, 0.0};
    ray.normal = ray.geometric_normal = {0, 0, 1};
    ray.flags |= VORN_RAYFLAG_NO_DIFFERENTIALS;
    return ray;
}

TEST(Lattice, DefaultCirclesWithSoftInnerEdge) {
    Node<LatticeCircular> n;
    const struct {
        float u, v, coverage;
    } cases[] = {{0.0f, 0.0f, 1.0f},    {1.0f, 2.0f, 1.0f}, {0.2f, 0.0f, 1.0f},  {0.25f, 0.0f, 0.0f},
                 {0.2375f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.0f}, {-0.9f, 0.1f, 1.0f}, {0.0f, 0.26f, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(n.t.cell(c.u, c.v, 0.0f), c.coverage, 1e-5) << c.u << " " << c.v;
    }
    // One cell's mean, the hard core pi 0.225^2 and the soft ring, from 64 random points per
    // set-up: 50 set-ups average within 3 standard deviations.
    double sum = 0.0;
    for (int i = 0; i < 50; ++i) {
        n.t.init(n.ray);
        EXPECT_TRUE(n.t.meanCoverage >= 0.0f && n.t.meanCoverage <= 1.0f);
        sum += n.t.meanCoverage;
    }
    EXPECT_NEAR(sum / 50, 0.1773, 0.02);
}

TEST(Lattice, PolygonsAndAnUnknownSideCount) {
    const struct {
        int sides;
        float u, v, coverage;
        // The shapes are drawn at the offset from the point to the lattice point: the triangle points
        // to -u.
    } cases[] = {{4, 0.24f, 0.24f, 1.0f}, {4, 0.26f, 0.0f, 0.0f},  {3, -0.24f, 0.0f, 1.0f},
                 {3, 0.2f, 0.0f, 0.0f},   {6, -0.24f, 0.0f, 1.0f}, {6, 0.0f, 0.23f, 0.0f},
                 {5, 0.0f, 0.0f, 1.0f},   {7, 0.0f, 0.0f, 0.0f},   {7, 0.5f, 0.5f, 0.0f}};
    for (const auto& c : cases) {
        Node<LatticePolygon> n([](Lattice& t) { t.falloff = 0.0f; });
        n.t.sides = c.sides;
        n.t.init(n.ray);
        EXPECT_EQ(n.t.cell(c.u, c.v, 0.0f), c.coverage) << c.sides << " " << c.u << " " << c.v;
    }
    Node<LatticePolygon> seven([](Lattice& t) { t.sides = 7; });
    vornRay ray = hitAt(0.02f, 0.02f);
    vornColor c;
    seven.t.evaluate(c, ray);
    EXPECT_EQ(c.r, 1.0f);  // color_1 everywhere
}

TEST(Lattice, AngleClampUnitScaleAndFlatness) {
    Node<LatticeCircular> steep([](Lattice& t) { t.lattice_angle = 90.0f; });
    EXPECT_FLOAT_EQ(steep.t.tanTheta, std::tan(1.5697963f));
    EXPECT_FLOAT_EQ(steep.t.By, std::cos(1.5697963f));
    EXPECT_EQ(steep.t.projection.baseScale, 25.0f);
    EXPECT_EQ(steep.t.projection.a, 25.0f);  // unit length 1: one cell every 0.04
    Node<LatticeCircular> flat([](Lattice& t) {
        t.flatness = 0.5f;
        t.falloff = 0.0f;
    });
    const float edge = 0.25f / std::sqrt(2.0f);
    EXPECT_EQ(flat.t.cell(0.0f, edge * 0.99f, 0.0f), 1.0f);
    EXPECT_EQ(flat.t.cell(0.0f, edge * 1.01f, 0.0f), 0.0f);
    EXPECT_EQ(flat.t.cell(0.249f, 0.0f, 0.0f), 1.0f);
}

TEST(Lattice, CoordinateQueryFootprintAndFailure) {
    Node<LatticeCircular> n([](Lattice& t) { t.uvmap_projection = vorn::tex::kProjectPlanarZ; });
    vornRay ray = hitAt(0.3f, 0.1f);
    unsigned char record[68] = {};
    ASSERT_TRUE(n.t.info(&ray, VORN_QUERY_SOURCE_UV, record));
    float u, v;
    std::memcpy(&u, record + 60, 4);
    std::memcpy(&v, record + 64, 4);
    EXPECT_NEAR(u, 0.3f, 1e-5);
    EXPECT_NEAR(v, 0.1f, 1e-5);

    // A footprint of many cells: the mean coverage. (The differentials of a ray without a camera
    // are two steps of the footprint's width in the plane of the geometric normal.)
    vornRay wide = hitAt(0.3f, 0.1f);
    wide.geometric_normal = {0, 0, -1};
    wide.flags = 0;
    wide.type = 0;
    wide.footprint_width = 2.0f;
    vornColor c;
    n.t.evaluate(c, wide);
    EXPECT_NEAR(c.r, 1.0f - n.t.meanCoverage, 0.01);

    // A planar decal seen from behind: no coordinates.
    Node<LatticeCircular> decal([](Lattice& t) {
        t.uvmap_projection = vorn::tex::kProjectDecal;
        t.uvmap_two_sided = 0;
        t.color_1 = {0.2f, 0.3f, 0.4f};
    });
    vornRay back = hitAt(0.0f, 0.0f);
    back.normal = back.geometric_normal = {-1, 0, 0};
    decal.t.evaluate(c, back);
    EXPECT_EQ(c.r, 0.2f);
    EXPECT_EQ(c.b, 0.4f);
    vornVectorf b{1, 1, 1};
    decal.t.bump(b, back);
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(b.y, 0.0f);
    EXPECT_EQ(b.z, 0.0f);
    EXPECT_FALSE(decal.t.info(&back, VORN_QUERY_SOURCE_UV, record));
}

TEST(Lattice, ZeroSpacingGivesAFiniteAnswer) {
    Node<LatticeCircular> n([](Lattice& t) { t.spacing_u = t.spacing_v = 0.0f; });
    const float k = n.t.cell(0.3f, 0.2f, 0.0f);
    EXPECT_TRUE(k >= 0.0f && k <= 1.0f);
}

}  // namespace
