// Services of the core for shaders that cast rays of their own: the hit stamp, the per-thread
// intersection count, per-thread storage reserved from a ray and walked slot by slot, and the
// scene switch that turns such rays off.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/threads.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::Session;

struct Plane : Session {
    Plane() {
        vorn_test::grey(api(), "grey", 0.5f);
        vorn_test::quad(api(), "floor", "grey", {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}});
        vorn_test::sky_and_camera_above(api());
        api().end_scene();
        ok = render->setup(VORN_SETUP_ALL);
    }
    vornRay* down(double x) {
        vornRay* r = vorn_get_primary_ray(scene(), 1, VORN_RAY_CAMERA);
        r->origin = {x, 0, 1};
        r->direction = {0, 0, -1};
        return r;
    }
    bool ok = false;
};

TEST(TextureRayServices, EveryHitTakesANewStampAndAMissClearsIt) {
    Plane s;
    ASSERT_TRUE(s.ok);
    vornRay* r = s.down(0.0);
    ASSERT_TRUE(r->intersect());
    const uint32_t first = r->hit_stamp;
    EXPECT_NE(first, 0u);
    ASSERT_TRUE(r->intersect());
    EXPECT_NE(r->hit_stamp, first);
    // A child ray of the same thread continues the thread's counter.
    vornRay* child = r->new_ray(0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->hit_stamp, 0u);
    child->origin = {0.5, 0, 1};
    child->direction = {0, 0, -1};
    ASSERT_TRUE(child->intersect());
    EXPECT_NE(child->hit_stamp, r->hit_stamp);
    EXPECT_NE(child->hit_stamp, first);
    child->direction = {0, 0, 1};
    EXPECT_FALSE(child->intersect());
    EXPECT_EQ(child->hit_stamp, 0u);
    vorn_release_primary_ray(s.scene(), r);
}

TEST(TextureRayServices, IntersectionsAreCountedPerThread) {
    Plane s;
    ASSERT_TRUE(s.ok);
    vornRay* r = s.down(1.0);
    const uint64_t before = vorn_intersect_count();
    r->intersect();
    r->direction = {0, 0, 1};
    r->intersect();  // a miss counts too
    EXPECT_EQ(vorn_intersect_count() - before, 2u);
    // Another thread's calls are its own.
    uint64_t other = 0;
    std::thread t([&] { other = vorn_intersect_count(); });
    t.join();
    EXPECT_EQ(other, 0u);
    vorn_release_primary_ray(s.scene(), r);
}

TEST(TextureRayServices, StorageFromARayAndTheSlotsByIndex) {
    Session s;
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    ASSERT_NE(r, nullptr);
    const int32_t offset = vorn_tls_alloc(*r, 32);
    EXPECT_GE(offset, 16);
    ASSERT_GE(vorn_tls_get_count(s.scene()), 1);
    // The slot of the ray is among those walked, in id order.
    bool found = false;
    for (int i = 0; i < vorn_tls_get_count(s.scene()); ++i) {
        char* block = vorn_tls_get_by_index(s.scene(), i);
        ASSERT_NE(block, nullptr);
        found = found || block == r->thread_data;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(vorn_tls_get_by_index(s.scene(), -1), nullptr);
    EXPECT_EQ(vorn_tls_get_by_index(s.scene(), vorn_tls_get_count(s.scene())), nullptr);
    // A slot set up later starts zeroed.
    const int id = vorn_thread_id_get(s.scene());
    ASSERT_TRUE(vorn_scene_thread_init(s.scene(), id));
    char* fresh = vorn_thread_data(s.scene(), id);
    ASSERT_NE(fresh, nullptr);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(fresh[offset + k], 0);
    // Failure is 0 in the ray's form, -1 in the scene's.
    {
        vorn_test::MessageCapture quiet;
        EXPECT_EQ(vorn_tls_alloc(s.scene(), 1 << 20), -1);
        EXPECT_EQ(vorn_tls_alloc(*r, 1 << 20), 0);
        vornRay bare;
        EXPECT_EQ(vorn_tls_alloc(bare, 16), 0);
    }
    EXPECT_EQ(vorn_tls_get_count(nullptr), 0);
    vorn_release_primary_ray(s.scene(), r);
}

TEST(TextureRayServices, TextureRaysSwitchIsOffUntilTheOptionsTurnItOn) {
    Session s;
    EXPECT_EQ(s.scene()->options.no_texture_rays, 0);
    const int32_t on = 1;
    s.api().options_begin();
    s.api().parameter("no texture rays", VORN_TYPE_BOOL, &on);
    s.api().options_end();
    EXPECT_EQ(s.scene()->options.no_texture_rays, 1);
}

}  // namespace
