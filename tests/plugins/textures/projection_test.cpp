// Projections of 2D pattern textures: the 2D transform, the projection types, the per-object
// frames under many threads, and the camera placements through the core's camera matrix.

#include "mapping/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "mapping/texture_mapping.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::tex;

// Checks how projections turn a hit into texture coordinates, from the choice of box face to the
// shared cache of object frames and the camera placements. Most tests need no scene: they take
// parameters of one type, call init with a null scene, and pass evaluate a hand-made hit. Both
// normals of that hit are equal, so the results do not depend on which one is read. The camera
// test instead sets up a real scene and takes its hits from primary rays. In every case init has
// to come before evaluate.
vornRay hitAt(vornVectorf p, vornVectorf n) {
    vornRay ray;
    ray.hit = true;
    ray.hit_point = {p.x, p.y, p.z};
    ray.normal = ray.geometric_normal = {n.x, n.y, n.z};
    return ray;
}

// Everything but the type keeps its default; a test that needs another value changes the result
// before passing it to init.
ProjectionParameters ofType(int type) {
    ProjectionParameters p;
    p.uvmap_projection = type;
    return p;
}

TEST(Projection, UnknownTypesWarnOncePerInitAndActAsBox) {
    for (int type : {9, -1}) {
        Projection p;
        vorn_test::MessageCapture capture;
        p.init(nullptr, ofType(type));
        const std::string text =
            "Unknown projection type " + std::to_string(type) + ". Using box projection (4)\n";
        EXPECT_EQ(capture.count(text), 1) << type;
        // The fallback is stored at init, so later evaluations simply see a box projection.
        EXPECT_EQ(p.type, kProjectBox);
        vornRay ray = hitAt({0.2f, 0.3f, 0.0f}, {0, 0, 1});
        vornTex_area area;
        ASSERT_TRUE(p.evaluate(ray, area, false));
        p.init(nullptr, ofType(type));
        // The total of 2 shows two things: the evaluation in between added no warning, and a
        // second init of the same object warns again.
        EXPECT_EQ(capture.count(text), 2) << type;
    }
}

TEST(Projection, DefaultsScaleAboutTheTextureCentre) {
    // The normal's axis picks the face, and the negative normals here do not mirror the
    // coordinates. With base 2 the point (0.2, 0.3) gives u = (0.2 - 0.5) * 2 + 0.5 = -0.1 and v =
    // 0.1.
    const struct {
        float base;
        vornVectorf p, n;
        float u, v;
    } cases[] = {
        {1.0f, {0.2f, 0.3f, 0.0f}, {0, 0, 1}, 0.2f, 0.3f},                // z face: (x, y)
        {2.0f, {0.2f, 0.3f, 0.0f}, {0, 0, 1}, 0.5f - 0.6f, 0.5f - 0.4f},  // scaled about 0.5
        {1.0f, {0.7f, 0.0f, 0.1f}, {0, -1, 0}, 0.7f, 0.1f},               // y face: (x, z)
        {1.0f, {0.0f, 0.4f, 0.6f}, {-1, 0, 0}, 0.6f, 0.4f},               // x face: (z, y)
    };
    for (const auto& c : cases) {
        Projection p(c.base);
        p.init(nullptr, ofType(kProjectBox));
        vornRay ray = hitAt(c.p, c.n);
        vornTex_area area;
        ASSERT_TRUE(p.evaluate(ray, area, false));
        EXPECT_NEAR(area.u, c.u, 1e-6) << c.base;
        EXPECT_NEAR(area.v, c.v, 1e-6) << c.base;
        float x, y;
        // The raw coordinates undo the base scale about the centre: for base 2, u = -0.1 becomes
        // -0.6 / 2 + 0.5 = 0.2, the hit's own x.
        p.rawCoordinates(area.u, area.v, x, y);
        EXPECT_NEAR(x, (c.u - 0.5f) / c.base + 0.5f, 1e-6);
    }
}

TEST(Projection, DecalDepthIsInclusive) {
    ProjectionParameters params = ofType(kProjectDecal);
    params.uvmap_texture_depth = 0.5f;
    Projection p;
    p.init(nullptr, params);
    // The decal looks along x, so x is the depth, and y and z become u and v. The limit holds on
    // both sides: 0.5 and -0.5 are still accepted, 0.5001 is not.
    const struct {
        float x;
        bool accepted;
    } cases[] = {{0.5f, true}, {-0.5f, true}, {0.5001f, false}, {0.0f, true}, {-0.6f, false}};
    for (const auto& c : cases) {
        vornRay ray = hitAt({c.x, 0.25f, 0.75f}, {1, 0, 0});
        vornTex_area area;
        EXPECT_EQ(p.evaluate(ray, area, false), c.accepted) << c.x;
        // A rejection shows twice, in the return value and in the area's flag, and the two must
        // agree.
        EXPECT_EQ((area.flags & VORN_TEX_AREA_FAILED) != 0, !c.accepted) << c.x;
        if (c.accepted) {
            EXPECT_NEAR(area.u, 0.25f, 1e-6);
            EXPECT_NEAR(area.v, 0.75f, 1e-6);
        }
    }
}

TEST(Projection, CylindricalUMayBeNegative) {
    ProjectionParameters params = ofType(kProjectCylindrical);
    params.uvmap_shift_u = 0.75f;
    Projection p;
    p.init(nullptr, params);
    vornRay ray = hitAt({1.0f, 0.3f, 0.0f}, {1, 0, 0});
    vornTex_area area;
    ASSERT_TRUE(p.evaluate(ray, area, false));
    float x, y;
    p.rawCoordinates(area.u, area.v, x, y);
    // The shifted coordinate stays negative; wrapping it into 0 to 1 would give 0.75 instead. The
    // height along the cylinder's axis, y = 0.3, passes through unchanged.
    EXPECT_NEAR(x, -0.25f, 1e-6);
    EXPECT_NEAR(y, 0.3f, 1e-6);
}

TEST(Projection, OneFramePerObjectUnderManyThreads) {
    Projection p;
    p.init(nullptr, ofType(kProjectBox));
    std::vector<vornObject> objects(1000);
    // The ids are all different (3, 10, 17 and so on), because the frame's key is compared with
    // the id to tell whose frame came back.
    for (int i = 0; i < 1000; ++i) objects[i].id = i * 7 + 3;
    std::vector<std::thread> threads;
    // One slot per thread, so the workers count errors without a lock and the expectations run on
    // the main thread after the joins.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            vornRay ray;
            // Each thread has its own seed, so they ask for objects in different but repeatable
            // orders.
            uint32_t s = 17u * (t + 1);
            for (int k = 0; k < 100000; ++k) {
                s = s * 1664525u + 1013904223u;
                // The low bits of this generator repeat with short periods, so they are dropped
                // before the index is taken.
                ray.hit_object = &objects[(s >> 8) % 1000];
                const ObjectFrame* f = Projection::objectFrame(p.frameCache, ray);
                if (!f || f->key != ray.hit_object->id) ++wrong[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
    // Exactly one frame per object, although eight threads compete to build them. The 800,000
    // lookups reach each object about 800 times, so every object gets its frame.
    EXPECT_EQ(p.frameCache->built.load(), 1000);
}

// A floor seen from above by a camera of W x H pixels turned about its axis.
struct CameraScene {
    vorn_test::Session s;
    // Both the image settings and the test's expected coordinates use these sizes, so changing
    // them here keeps the two in step.
    int width = 64, height = 48;
    CameraScene() {
        vornScene_api& api = s.api();
        vorn_test::quad(api, "floor", "", {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}});
        api.camera_begin("above");
        // The camera is off centre, tilted and rolled, so a swapped or mirrored axis in the
        // placement cannot go unnoticed.
        const vornVector position{0.3, -0.2, 4.0}, direction{0.1, 0.05, -1}, up{0.3, 1, 0};
        const float fov = 50.0f;
        api.parameter("position", VORN_TYPE_VECTOR, &position);
        api.parameter("direction", VORN_TYPE_VECTOR, &direction);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        api.parameter("fov", VORN_TYPE_FLOAT, &fov);
        api.camera_end();
        api.image_begin();
        api.parameter("width", VORN_TYPE_INT, &width);
        api.parameter("height", VORN_TYPE_INT, &height);
        api.image_end();
        api.end_scene();
    }
};

TEST(CameraPlacement, ProjectionAndMappingPutEachPixelsHitAtItsPlace) {
    CameraScene c;
    // Setup runs before the two camera placements are initialised from the scene.
    ASSERT_TRUE(c.s.render->setup(VORN_SETUP_ALL));
    Projection projection;
    projection.init(c.s.scene(), ofType(kProjectCamera));
    MappingParameters camera;
    camera.uv_projection = kMappingCamera;
    TextureMapping mapping;
    vornRay init;
    init.scene = c.s.scene();
    camera.setupMapping(init, 0.5f, 0.5f, mapping);
    vornRay* r = vorn_get_primary_ray(c.s.scene(), 1, VORN_RAY_CAMERA);
    // Two opposite corners, a pixel at the middle and two uneven places in the 64 x 48 image.
    const int pixels[][2] = {{0, 0}, {63, 47}, {10, 30}, {32, 24}, {50, 5}};
    for (const auto& px : pixels) {
        ASSERT_TRUE(vorn_make_primary_ray(c.s.scene(), *r, px[0], px[1], 0.5, 0.5));
        ASSERT_TRUE(r->intersect());
        // The rays go through pixel centres, hence the half: pixel (10, 30) gives u = 10.5 / 64 =
        // 0.164 and v = 30.5 / 48 = 0.635, so the projection should answer 0.365 for its v.
        const float u = (px[0] + 0.5f) / c.width, v = (px[1] + 0.5f) / c.height;
        vornTex_area a;
        ASSERT_TRUE(projection.evaluate(*r, a, false));
        EXPECT_NEAR(a.u, u, 1e-4) << px[0] << " " << px[1];
        EXPECT_NEAR(a.v, 1.0f - v, 1e-4) << px[0] << " " << px[1];  // image rows from the top, v up
        vornTex_area b;
        ASSERT_TRUE(mapping.evaluate(*r, b));
        EXPECT_NEAR(b.u, u, 1e-4) << px[0] << " " << px[1];
        // Unlike the projection, the mapping counts v from the top row down, so v is compared
        // without the flip.
        EXPECT_NEAR(b.v, v, 1e-4) << px[0] << " " << px[1];
    }
    // One primary ray serves all the pixels and is handed back once, after the last use.
    vorn_release_primary_ray(c.s.scene(), r);
}

}  // namespace
