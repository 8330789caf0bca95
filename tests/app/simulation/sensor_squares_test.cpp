// Sensor squares: one small square per evaluation point, across its normal, lifted by the sample
// offset, written as "spnt<i>" with the work-plane materials.
#include <gtest/gtest.h>

#include "geometry_providers.h"
#include "simulation_test_support.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/scene.h"

using namespace sim_test;

namespace {

// The lists hold one entry each: the 0 is the point's index into the list of normals, and 0.04 is
// the side length. With the default flag the square takes the material that includes direct sun.
std::vector<render::SensorPointGeometry> one_square(const vornVector& position, const vornVector& normal,
                                                    bool indirect = false) {
    return render::make_sensor_point_geometry({position}, {0}, {normal}, indirect, 0.04f);
}

TEST(SensorSquares, UpwardSquareSpansItsSideAroundThePoint) {
    const auto squares = one_square({2, 3, 0.8}, {0, 0, 1});
    ASSERT_EQ(squares.size(), 1u);
    const render::SensorPointGeometry& g = squares[0];
    const vornVector lo = g.point_at(0, 0), hi = g.point_at(1, 1);
    // Half of the 0.04 side lies on either side of the point: 2 - 0.02 = 1.98 and 2 + 0.02 = 2.02.
    EXPECT_NEAR(lo.x, 1.98, 1e-9);
    EXPECT_NEAR(hi.x, 2.02, 1e-9);
    EXPECT_NEAR(lo.y, 2.98, 1e-9);
    EXPECT_NEAR(hi.y, 3.02, 1e-9);
    // The lift here is 0.000068, larger than the 0.00001 expected for a point at the origin in the
    // next test.
    EXPECT_NEAR(lo.z, 0.800068, 1e-7);
    EXPECT_NEAR(g.point_at(0.5, 0.5).z, 0.800068, 1e-7);
    // 1 / (0.04 * 0.04) = 625.
    EXPECT_FLOAT_EQ(g.inverse_area, 625.0f);
    // Facing up: the square's own +z goes to +z.
    vornVector n;
    g.transform.transform_dir(vornVector(0, 0, 1), n);
    // Directions come out scaled by the side, so the length is divided out. The side is widened
    // from float because 0.04f differs from 0.04 by about 1e-9, far more than the tolerance.
    EXPECT_NEAR(n.z / double(0.04f), 1.0, 1e-12);
}

TEST(SensorSquares, SquaresLieAcrossTheirNormals) {
    struct Case {
        vornVector normal, b1, b2;
    };
    // In each case b1 x b2 points along the normal, so the square's front faces that way. The last
    // normal has length 2 and must not enlarge the square.
    for (const Case& c : {Case{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, Case{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                          Case{{0, 0, 2}, {1, 0, 0}, {0, 1, 0}}}) {
        const auto squares = one_square({0, 0, 0}, c.normal);
        vornVector x, y, z;
        squares[0].transform.transform_dir(vornVector(1, 0, 0), x);
        squares[0].transform.transform_dir(vornVector(0, 1, 0), y);
        squares[0].transform.transform_dir(vornVector(0, 0, 1), z);
        const vornVector n = c.normal / std::sqrt(c.normal.dot(c.normal));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(x[k], double(0.04f) * c.b1[k], 1e-12);
            EXPECT_NEAR(y[k], double(0.04f) * c.b2[k], 1e-12);
            EXPECT_NEAR(z[k], double(0.04f) * n[k], 1e-12);
        }
        // Centred on the lifted origin.
        const render::SensorPointSample s = render::sensor_point_sample({{0, 0, 0}}, {0}, {c.normal}, 0);
        // The square's centre must match the origin that sensor_point_sample gives for the same
        // point, so both use the same lift.
        const vornVector centre = squares[0].point_at(0.5, 0.5);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], s.origin[k], 1e-12);
        EXPECT_NEAR(s.origin.dot(n), 1e-5, 1e-12);
    }
}

TEST(SensorSquares, ThousandPointsGiveSpnt0ToSpnt999) {
    std::vector<vornVector> positions;
    for (int i = 0; i < 1000; ++i) positions.push_back({i * 0.1, 1.0, 0.85});
    // All thousand indices are 0, so the points share the single normal.
    auto squares =
        std::make_shared<const std::vector<render::SensorPointGeometry>>(render::make_sensor_point_geometry(
            positions, std::vector<std::size_t>(1000, 0), {{0, 0, 1}}, true, 0.04f));
    ASSERT_EQ(squares->size(), 1000u);
    render::SensorPointGeometryProvider provider(squares);
    scene document;
    TestGeometry geometry;
    render::ExportModel model(document, geometry);
    Recorder r;
    provider.addGeometry(r, model, false);
    EXPECT_EQ(r.count_prefix("object spnt"), 1000);
    EXPECT_EQ(r.lines.front(), "object spnt0");
    EXPECT_GE(r.index_of("object spnt999"), 0);
    EXPECT_EQ(r.index_of("object spnt1000"), -1);
    EXPECT_EQ(r.count("material_use workplane_indirect_only_mat"), 1000);
    EXPECT_EQ(r.transforms.size(), 1000u);
    // Squares are written in list order, so the number in a name is also the index of its point.
    EXPECT_EQ(r.transforms[7], (*squares)[7].transform);
    const Param* v = r.find("geometry triangles", "vertices");
    // The vertices are a unit square in local coordinates; position, side and direction come from
    // the transform alone.
    EXPECT_EQ(v->values, (std::vector<double>{1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(r.find("geometry triangles", "normals")->count, 4);
    // Two triangles share the diagonal from corner 0 to corner 2, both counterclockwise seen from
    // +z.
    EXPECT_EQ(r.find("geometry triangles", "triangles")->values, (std::vector<double>{0, 1, 2, 0, 2, 3}));

    Recorder link;
    // With the link flag set the provider writes nothing.
    provider.addGeometry(link, model, true);
    EXPECT_TRUE(link.lines.empty());
}

TEST(SensorSquares, DisagreeingListsGiveNoSquares) {
    MessageCapture capture;
    // One position without an index, then an index of 3 into a list of one normal: each gives an
    // empty result and one message.
    EXPECT_TRUE(render::make_sensor_point_geometry({{0, 0, 0}}, {}, {{0, 0, 1}}, false, 0.04f).empty());
    EXPECT_TRUE(render::make_sensor_point_geometry({{0, 0, 0}}, {3}, {{0, 0, 1}}, false, 0.04f).empty());
    EXPECT_EQ(capture.messages().size(), 2u);
}

// Squares written into a core scene: the sun-lit work-plane material, world placement.
TEST(SensorSquares, SquaresInACoreScene) {
    Session s;
    register_stand_ins(s.scene());
    const auto squares = one_square({2, 3, 0.8}, {0, 0, 1});
    render::write_sensor_square(squares[0], s.api(), "spnt0");
    // World placements are brought up to date before the object's transform is read below.
    vorn_scene_hierarchy_update_locations(s.scene());
    vornObject* o = vorn_object_find(s.scene(), "spnt0");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->index_count, 6);
    EXPECT_EQ(o->normal_count, 4);
    vornVector corner;
    // Local (0, 0) is the low corner, not the centre: 2 - 0.02 = 1.98.
    o->transform.transform_pos(vornVector(0, 0, 0), corner);
    EXPECT_NEAR(corner.x, 1.98, 1e-9);
    EXPECT_STREQ(o->material_name, "workplane_mat");
}

}  // namespace
