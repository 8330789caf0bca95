// The core's services for baking: emitter records, the sample pattern, baked components, mesh
// area and texture coordinates through the mesh query.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "bake_scenes.h"
#include "vorn/bsdf.h"
#include "vorn/emitters.h"
#include "vorn/hierarchy.h"

namespace {

using vorn_test::Session;

struct EmitterScene {
    Session s{"vornbsdf.so"};
    explicit EmitterScene(bool two_sided) { point_light_and_square(two_sided); }
    // The light at 2 m and the 1 m wide square at 3 m both sit straight above the origin, where
    // the test puts its shading point. The material is made before the square that names it, and
    // end_scene() comes last.
    void point_light_and_square(bool two_sided) {
        auto& api = s.api();
        bake_test::point_light(api, {0, 0, 2}, 10.0f);
        bake_test::emitter(api, "glow", 1.0f, two_sided);
        bake_test::square(api, "panel", "glow", 0.5, 3.0);
        bake_test::camera_above(api);
        api.end_scene();
    }
};

TEST(BakeCoreServices, EmittersListPointLightAndSquareWithTheirKinds) {
    for (bool two_sided : {false, true}) {
        EmitterScene e(two_sided);
        ASSERT_TRUE(e.s.loaded);
        ASSERT_TRUE(e.s.render->setup(VORN_SETUP_ALL));
        vornRay* ray = vorn_get_primary_ray(e.s.scene(), 0, 1);
        ASSERT_NE(ray, nullptr);
        std::vector<vornEmitter_info> list;
        ASSERT_EQ(vorn_get_emitters(*ray, list, 0), 2);
        // The samplers aim from a surface point, so the ray is given one by hand: the origin,
        // facing up.
        ray->set_surface_hit({0, 0, 0}, {0, 0, 1});
        vornRay* shadow = ray->new_ray(16);
        ASSERT_NE(shadow, nullptr);

        vornColor le;
        ASSERT_EQ(list[0].kind, VORN_EMITTER_POINT);
        ASSERT_TRUE(list[0].sampler->sample(*ray, *shadow, le));
        EXPECT_EQ(shadow->flags, 0x10000u);
        EXPECT_NEAR(shadow->hit_point.z, 2.0, 1e-9);
        // Intensity 10 over the full sphere: 4 pi x 10, about 125.7.
        EXPECT_NEAR(le.r, 4.0 * M_PI * 10.0, 1e-3);

        ASSERT_EQ(list[1].kind, VORN_EMITTER_AREA);
        ASSERT_TRUE(list[1].sampler->sample(*ray, *shadow, le));
        // Compared whole, not masked: two-sidedness adds 0x300000 and changes nothing else that is
        // checked here.
        EXPECT_EQ(shadow->flags, two_sided ? 0x320000u : 0x20000u);
        EXPECT_NEAR(shadow->hit_point.z, 3.0, 1e-6);
        EXPECT_LE(std::fabs(shadow->hit_point.x), 0.5 + 1e-6);
        // The panel faces up, away from the point below it, yet sample() succeeds for the
        // one-sided square too. The flags, not the return value, tell the two kinds apart.
        EXPECT_NEAR(shadow->normal.z, 1.0, 1e-9);
        EXPECT_NEAR(le.r, M_PI * 1.0 * 1.0, 1e-4);  // pi x radiance x area (1 m^2)
        vorn_release_primary_ray(e.s.scene(), ray);
    }
}

TEST(BakeCoreServices, PixelOffsetsStartAtTheCentreAndNeverRepeat) {
    double dx, dy;
    vorn_pixel_offset(nullptr, 0, dx, dy);
    EXPECT_EQ(dx, 0.5);
    EXPECT_EQ(dy, 0.5);
    std::set<std::pair<double, double>> seen;
    for (int i = 0; i < 16; ++i) {
        vorn_pixel_offset(nullptr, i, dx, dy);
        EXPECT_GE(dx, 0.0);
        EXPECT_LT(dx, 1.0);
        EXPECT_GE(dy, 0.0);
        EXPECT_LT(dy, 1.0);
        // A set drops exact duplicates, so a size of 16 after 16 inserts means that no pair came
        // twice.
        seen.emplace(dx, dy);
    }
    EXPECT_EQ(seen.size(), 16u);
}

TEST(BakeCoreServices, DiffuseShaderBakesToOneDiffuseLobe) {
    Session s{"vornbsdf.so"};
    ASSERT_TRUE(s.loaded);
    vorn_test::grey(s.api(), "grey", 0.3f);
    bake_test::square(s.api(), "floor", "grey");
    bake_test::camera_above(s.api());
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornRay* ray = vorn_get_primary_ray(s.scene(), 0, 1);
    ASSERT_TRUE(ray->make_primary_ray(320, 240, 0.5, 0.5));
    ASSERT_TRUE(ray->intersect());
    // The lobes are read before the scratch memory taken since this mark is given back; nothing of
    // the baked result is used after that.
    const size_t mark = ray->scratch_level();
    vornBSDF_baked baked;
    // No shader is passed, and the lobe still comes out with the 0.3 of "grey", the material that
    // was hit.
    ASSERT_EQ(vorn_bake_shader(*ray, nullptr, baked), 1);
    const vornBSDF_lobe& l = *baked.lobes[0];
    EXPECT_EQ(l.kind, 0);
    EXPECT_EQ(l.weight, 1.0f);
    EXPECT_EQ(l.flags, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(l.color[k], 0.3f, 1e-6);
    EXPECT_NEAR(l.normal[0], ray->normal.x, 1e-6);
    EXPECT_NEAR(l.normal[2], ray->normal.z, 1e-6);
    ray->release_scratch_to(mark);
    // Starting from 0 shows that the call fills in info as well as returning the value.
    uint32_t info = 0;
    EXPECT_EQ(vorn_get_bake_info(*ray, ray->hit_shader, info), 0x10000u);
    EXPECT_EQ(info, 0x10000u);
    vorn_release_primary_ray(s.scene(), ray);
}

TEST(BakeCoreServices, MeshAreaAndTextureCoordinatesThroughTheMeshQuery) {
    Session s{"vornbsdf.so"};
    vorn_test::grey(s.api(), "grey", 0.5f);
    bake_test::square(s.api(), "floor", "grey");
    s.api().end_scene();
    vornObject* floor = vorn_object_find(s.scene(), "floor");
    ASSERT_NE(floor, nullptr);
    vornTrimesh mesh;
    // No setup() comes before this: the query works on the scene as end_scene() leaves it.
    ASSERT_TRUE(floor->info(nullptr, VORN_OBJECT_QUERY_MESH, &mesh));
    EXPECT_FLOAT_EQ(mesh.get_mesh_area(), 4.0f);
    EXPECT_TRUE(mesh.has_uv());
    ASSERT_EQ(mesh.uv_count, 4u);
    EXPECT_EQ(mesh.uvs[2], 1.0f);
    // A mesh without data has area 0 rather than an undefined value.
    EXPECT_EQ(vornTrimesh().get_mesh_area(), 0.0f);
}

}  // namespace
