// Cameras and picking of a real-time session rendering the example house.
#include <gtest/gtest.h>

#include <QString>
#include <cmath>

#include "house_session.h"
#include "project_file.h"
#include "project_geometry_source.h"
#include "rt_session.h"
#include "rt_thread_state.h"
#include "scene_writer.h"
#include "simulation_test_support.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

using namespace sim_test;

namespace {

// A point of the floor with nothing above it for 1.5 m: the first hit straight down from 1.5 m
// above it is the floor itself. up is the scene's vertical axis.
bool free_floor_point(vornScene* scene, vornRay& ray, vornObject* floor, const vornVector& up,
                      vornVector& point) {
    for (int64_t t = 0; t + 2 < floor->index_count; t += 3) {
        vornVector centre{0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const vornVectorf& v = floor->vertices[floor->indices[t + k]];
            vornVector w;
            floor->transform.transform_pos(vornVector(v.x, v.y, v.z), w);
            centre = centre + w * (1.0 / 3.0);
        }
        ray.scene = scene;
        ray.origin = centre + up * 1.5;
        ray.direction = up * -1.0;
        ray.min_distance = 1e-5;
        ray.max_distance = 1e20;
        if (ray.intersect() && ray.hit_object == floor && std::fabs(ray.hit_distance - 1.5) < 1e-6) {
            point = centre;
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(RtHousePick, CameraAboveAFreeFloorPointPicksTheFloorAtTheImageCentre) {
    // A luminance rendering through a viewpoint camera (type 2): the scene has no work plane.
    HouseSession h(false, [](scene& document) {
        document.current_camera.type = 2;
        document.render.result_type = 0;
    });
    ASSERT_TRUE(h.ready);
    vornRT_api* session = h.session;
    vornScene* vs = h.vs;
    EXPECT_EQ(h.rt->state()->render_mode, 1);

    vornObject* floor = vorn_object_find(vs, "floor");
    ASSERT_NE(floor, nullptr);
    ASSERT_GT(floor->index_count, 2);
    // The floor is level: its vertical axis is the one along which all its points agree.
    const vornVectorf& v0 = floor->vertices[0];
    bool flat_z = true;
    for (int64_t i = 0; i < floor->vertex_count; ++i) flat_z = flat_z && floor->vertices[i].z == v0.z;
    const vornVector up = flat_z ? vornVector(0, 0, 1) : vornVector(0, 1, 0);
    const vornVector across = flat_z ? vornVector(0, 1, 0) : vornVector(0, 0, 1);
    vornVector point;
    ASSERT_TRUE(free_floor_point(vs, *session->ray_get(), floor, up, point));

    ASSERT_TRUE(session->render_begin());
    vornRT_camera r;
    r.mask = 0x1 | 0x2 | 0x4;
    const vornVector eye = point + up * 1.5;
    const float position[3] = {float(eye.x), float(eye.y), float(eye.z)};
    std::memcpy(r.position, position, sizeof r.position);
    r.direction[0] = float(-up.x), r.direction[1] = float(-up.y), r.direction[2] = float(-up.z);
    r.up[0] = float(across.x), r.up[1] = float(across.y), r.up[2] = float(across.z);
    ASSERT_TRUE(session->camera_update_active(r));
    ASSERT_TRUE(session->sync());

    vornRT_pick p;
    ASSERT_TRUE(session->pick(16, 12, p, 0));
    EXPECT_EQ(p.object_id, floor->id);
    const double height = flat_z ? p.position[2] : p.position[1];
    EXPECT_NEAR(height, flat_z ? point.z : point.y, 1e-4);

    vornRT_camera back;
    ASSERT_TRUE(session->camera_get_active(back));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(back.position[i], position[i], 1e-6);
        EXPECT_NEAR(back.direction[i], r.direction[i], 1e-6);
    }
}
