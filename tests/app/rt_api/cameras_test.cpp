/*
 * Each test builds its own CameraScene and drives the session's camera, pick and switch calls
 * against it. Changes to an existing camera are posted as requests, so a test calls run() to apply
 * them on its own thread before it reads the result. Creating a camera, switching, picking and
 * reading back take effect within the call and need no run(). Results are checked through the
 * API's records, straight on the scene's camera objects, and by counting the captured messages.
 * One test starts the render thread and uses sync() in place of run().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "camera_scenes.h"
#include "rt_cameras.h"
#include "rt_request.h"
#include "vorn/material.h"
#include "vorn/ray.h"

namespace {

using rt_test::CameraScene;

// Without a name the lookup gives the scene's current camera. It is looked up anew on each call,
// so a test sees a change of the current camera after run().
vornCamera* current(CameraScene& c) {
    return vorn_camera_get(c.scene());
}

// Mask bit 0x1 selects the position alone, so an update with this record leaves direction, fov and
// lens as they were. The default id is -1 as an unsigned value and addresses the current camera.
vornRT_camera moved_to(float x, float y, float z, uint32_t id = 0xFFFFFFFFu) {
    vornRT_camera r;
    r.id = id;
    r.mask = 0x1;
    r.position[0] = x;
    r.position[1] = y;
    r.position[2] = z;
    return r;
}

// Setup leaves the scene's own camera in place and makes a separate one named "active" current,
// with the same view: height 1, looking down, fov 60. The environment is compared by pointer,
// because the two cameras share one shader and do not hold equal copies.
TEST(RtCameras, SetupMakesTheWorkingCameraActiveFromTheScenesCamera) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    ASSERT_NE(current(c), nullptr);
    EXPECT_STREQ(current(c)->name, "active");
    EXPECT_EQ(current(c), vorn_camera_get(c.scene(), "active"));
    EXPECT_EQ(current(c)->environment, vorn_camera_get(c.scene(), "above")->environment);
    vornRT_camera r;
    ASSERT_TRUE(c.s().camera_get_active(r));
    EXPECT_FLOAT_EQ(r.position[2], 1.0f);
    EXPECT_FLOAT_EQ(r.direction[2], -1.0f);
    EXPECT_FLOAT_EQ(r.fov, 60.0f);
}

// An update addressed to a camera that is not current is accepted when posted, yet moves neither
// camera when it is run.
TEST(RtCameras, UpdateActiveChangesTheCurrentCameraOnlyForItsOwnIdOrMinusOne) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    ASSERT_TRUE(c.s().camera_update_active(moved_to(1, 2, 3)));
    c.run();
    vornRT_camera r;
    ASSERT_TRUE(c.s().camera_get_active(r));
    EXPECT_FLOAT_EQ(r.position[0], 1.0f);
    EXPECT_FLOAT_EQ(r.position[2], 3.0f);

    // Created after the move to (1, 2, 3), so the copy starts at x = 1. The update to x = 7 below
    // must show up neither here nor in the current camera.
    const unsigned other = c.s().camera_new("second");
    ASSERT_NE(other, 0xFFFFFFFFu);
    ASSERT_TRUE(c.s().camera_update_active(moved_to(7, 7, 7, other)));
    c.run();
    ASSERT_TRUE(c.s().camera_get_active(r));
    EXPECT_FLOAT_EQ(r.position[0], 1.0f);
    ASSERT_TRUE(c.s().camera_get(other, r));
    EXPECT_FLOAT_EQ(r.position[0], 1.0f);  // the copy keeps the values it was made with

    // Its own id (the current camera's) counts as the current camera too.
    ASSERT_TRUE(c.s().camera_update_active(moved_to(4, 4, 4, static_cast<uint32_t>(current(c)->id))));
    c.run();
    ASSERT_TRUE(c.s().camera_get_active(r));
    EXPECT_FLOAT_EQ(r.position[0], 4.0f);
}

// The copy is complete when camera_new returns, so nothing is run here. The returned id is both
// the id of the hierarchy item and that of the camera it holds.
TEST(RtCameras, NewCameraIsAPlainCopyOfTheCurrentOneAndDoesNotBecomeCurrent) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    int attachment = 0;
    vornCamera* active = current(c);
    // Together these bits are 0x17. The copy must lose 0x13 (0x1, 0x2 and 0x10) and keep 0x4,
    // which shows that the flags are masked and not simply zeroed.
    active->flags |= 0x1 | 0x2 | 0x10 | 0x4;
    // Only the address matters: a non-null attachment on the source shows that the copy drops it.
    active->attachment = &attachment;
    active->position = {2, 3, 4};
    const unsigned id = c.s().camera_new("second");
    ASSERT_NE(id, 0xFFFFFFFFu);
    vornGroup_item* item = vorn_group_item_from_id(c.scene(), static_cast<int>(id));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->kind, VORN_ITEM_CAMERA);
    vornCamera* copy = item->camera;
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "second");
    EXPECT_EQ(copy, vorn_camera_get(c.scene(), "second"));
    EXPECT_EQ(copy->id, static_cast<int>(id));
    EXPECT_EQ(copy->flags & 0x13u, 0u);
    EXPECT_EQ(copy->flags & 0x4u, 0x4u);
    EXPECT_EQ(copy->attachment, nullptr);
    EXPECT_EQ(copy->position.z, 4.0);
    EXPECT_EQ(copy->environment, active->environment);
    EXPECT_EQ(current(c), active);
    // camera_new must not leave the scene lock held after it returns.
    EXPECT_TRUE(c.s().is_locked() == false);
}

// The id of the active camera passes the check made when posting, so the call returns true. The
// refusal comes only when the request is run, as a message, and the camera stays.
TEST(RtCameras, RemovingTheActiveCameraIsRefusedAndAnotherIsRemoved) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    vornGroup_item* active_item = c.camera_item("active");
    ASSERT_NE(active_item, nullptr);
    ASSERT_TRUE(c.s().camera_remove(static_cast<unsigned>(active_item->id)));
    c.run();
    EXPECT_EQ(c.messages.count("Cannot remove active camera\n"), 1);
    EXPECT_NE(vorn_camera_get(c.scene(), "active"), nullptr);

    const unsigned id = c.s().camera_new("spare");
    ASSERT_TRUE(c.s().camera_remove(id));
    c.run();
    // Removal has to clear both ways to reach the camera, the lookup by name and the lookup by id.
    EXPECT_EQ(vorn_camera_get(c.scene(), "spare"), nullptr);
    EXPECT_EQ(vorn_group_item_from_id(c.scene(), static_cast<int>(id)), nullptr);
}

// Two kinds of bad id are told apart: the floor's id exists but belongs to an object, while 99999
// names nothing in the scene. Each has its own message.
TEST(RtCameras, IdsThatNameNoCameraAreRefusedBeforeAnythingIsPosted) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    const unsigned floor = static_cast<unsigned>(c.object_id("floor"));
    struct Case {
        const char* slot;
        bool (*call)(vornRT_api&, unsigned);
    };
    // The slot is the name the message must carry, so each entry counts only its own messages. The
    // lambdas capture nothing and therefore convert to plain function pointers.
    const Case cases[] = {
        {"camera_use", [](vornRT_api& s, unsigned id) { return s.camera_use(id); }},
        {"camera_set",
         [](vornRT_api& s, unsigned id) { return s.camera_set(id, vornRT_camera{}, false, true); }},
        {"camera_remove", [](vornRT_api& s, unsigned id) { return s.camera_remove(id); }},
    };
    for (const Case& k : cases) {
        EXPECT_FALSE(k.call(c.s(), floor)) << k.slot;
        EXPECT_FALSE(k.call(c.s(), 99999u)) << k.slot;
        EXPECT_EQ(
            c.messages.count("Not camera id [" + std::to_string(floor) + "] specified for " + k.slot + "\n"),
            1);
        EXPECT_EQ(c.messages.count(std::string("Invalid id [99999] specified for ") + k.slot + "\n"), 1);
    }
    // No request may be left behind by the six refused calls. Checking the queue works because
    // this test never calls run(), which would empty it.
    EXPECT_TRUE(c.o.s().state()->queue().empty());
}

// Using a camera hands its values to "active" and does not make the camera itself current. After
// the run the current camera is still named "active" but stands at x = 5, and "second" remains a
// separate object.
TEST(RtCameras, UseMakesAnotherCameraCurrentThroughActive) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    current(c)->position = {0, 0, 2};
    const unsigned id = c.s().camera_new("second");
    vornCamera* second = vorn_camera_get(c.scene(), "second");
    // Set directly on the object after the copy was made, so the two cameras differ and x = 5 can
    // only have come from "second". Writing without a request is possible because no render thread
    // runs.
    second->position = {5, 6, 7};
    ASSERT_TRUE(c.s().camera_use(id));
    c.run();
    EXPECT_STREQ(current(c)->name, "active");
    EXPECT_EQ(current(c)->position.x, 5.0);
    EXPECT_EQ(current(c)->flags & 0x1u, 0u);
    EXPECT_NE(vorn_camera_get(c.scene(), "second"), current(c));
}

// A lock gives the camera its own environment shader and sets flag 0x10; an unlock clears the flag
// and points the camera back at the current camera's shader.
TEST(RtCameras, LockingALockedEnvironmentDoesNotCloneAgainAndUnlockingSharesTheCurrentOne) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    const unsigned id = c.s().camera_new("second");
    vornCamera* second = vorn_camera_get(c.scene(), "second");
    // The new camera starts with the current camera's shader, so this pointer is also the one
    // expected after unlocking.
    vornShader* shared = second->environment;
    ASSERT_NE(shared, nullptr);
    c.post(RT_camera_set_environment_lock, rt_cameras::id_payload{id, 1});
    c.run();
    vornShader* own = second->environment;
    EXPECT_NE(own, shared);
    EXPECT_STREQ(vorn_shader_name(own), "vorn_envmap");
    EXPECT_TRUE(second->flags & 0x10u);
    c.post(RT_camera_set_environment_lock, rt_cameras::id_payload{id, 1});
    c.run();
    // The same pointer after a second lock shows that no new clone was made; another clone would
    // also drop any edits made to the first.
    EXPECT_EQ(second->environment, own);
    c.post(RT_camera_set_environment_lock, rt_cameras::id_payload{id, 0});
    c.run();
    EXPECT_EQ(second->environment, shared);
    EXPECT_FALSE(second->flags & 0x10u);
}

// The half width is target_distance * tan(fov / 2) = 10 * tan(30 degrees) = 5.7735. The half
// height follows the image shape: 5.7735 * 480 / 640 = 4.3301. At 800 x 800 both halves are
// 5.7735.
TEST(RtCameras, ScreenWindowFollowsTheRenderSizeAndIsFittedAfterAResolutionChange) {
    CameraScene c(640, 480);
    ASSERT_TRUE(c.ready);
    vornRT_camera r;
    r.mask = 0x8;
    r.window = 1;
    r.fov = 60.0f;
    r.target_distance = 10.0f;
    ASSERT_TRUE(c.s().camera_update_active(r));
    c.run();
    // Points into the camera itself, so the checks after the resolution change read the new values
    // through it. The order is left, right, bottom, top.
    const float* w = current(c)->window;
    EXPECT_TRUE(current(c)->window_flag);
    EXPECT_NEAR(w[0], -5.7735, 1e-4);
    EXPECT_NEAR(w[1], 5.7735, 1e-4);
    EXPECT_NEAR(w[2], -4.3301, 1e-4);
    EXPECT_NEAR(w[3], 4.3301, 1e-4);

    // With the render thread holding (no passes), a new render size fits the window.
    c.o.s().state()->hold_start.store(true);
    ASSERT_TRUE(c.s().render_begin());
    // A default record addresses the resolution here: value.i carries the width and value2() the
    // height.
    vornRT_settings size;
    size.value.i = 800;
    size.value2() = 800;
    ASSERT_TRUE(c.s().settings_set(&size, 1));
    // The render thread handles the request now, so sync() has to come before the scene's options
    // and the window are read.
    ASSERT_TRUE(c.s().sync());
    EXPECT_EQ(c.scene()->options.width, 800);
    EXPECT_NEAR(w[3], 5.7735, 1e-4);
    EXPECT_NEAR(w[2], -5.7735, 1e-4);
    EXPECT_NEAR(w[1], 5.7735, 1e-4);
    vornRT_settings back;
    ASSERT_TRUE(c.s().settings_get(&back, 1));
    EXPECT_EQ(back.value.i, 800);
    EXPECT_EQ(back.value2(), 800);
    c.s().render_stop();
}

// Posting succeeds, and the refusal comes when the request is run: a message is given and the
// width stays 640.
TEST(RtCameras, ResolutionChangeBeforeTheRenderThreadRunsIsRefused) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    vornRT_settings size;
    size.value.i = 320;
    size.value2() = 200;
    ASSERT_TRUE(c.s().settings_set(&size, 1));
    c.run();
    EXPECT_EQ(c.messages.count("Cannot set resolution before renderer is initialized!\n"), 1);
    EXPECT_EQ(c.scene()->options.width, 640);
}

// The record gives the focal length in millimetres while the shader stores metres, so 50 becomes
// 0.05 in the lens and reads back as 50.
TEST(RtCameras, LensRecordBuildsADepthOfFieldLensThatReadsBack) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    vornRT_camera r;
    r.mask = 0x40;
    r.lens_valid = 1;
    r.focal_length = 50.0f;
    r.fstop = 2.8f;
    r.focus_distance = 3.0f;
    r.blades = 6;
    ASSERT_TRUE(c.s().camera_update_active(r));
    c.run();
    vornShader* lens = current(c)->lens;
    ASSERT_NE(lens, nullptr);
    EXPECT_STREQ(vorn_shader_name(lens), "rtrt_dof_effect");
    // The value is read from the shader's own storage, at the byte offset given for the parameter,
    // so the unit conversion is seen without the API converting it back.
    const int index = vorn_shader_parameter_find(lens, "focal_length");
    ASSERT_GE(index, 0);
    int type = 0, offset = 0;
    ASSERT_TRUE(vorn_shader_parameter_data(lens, index, nullptr, &type, &offset));
    float focal = 0.0f;
    std::memcpy(&focal, reinterpret_cast<const char*>(lens) + offset, sizeof focal);
    EXPECT_FLOAT_EQ(focal, 0.05f);

    vornRT_camera back;
    ASSERT_TRUE(c.s().camera_get_active(back));
    EXPECT_TRUE(back.lens_valid);
    EXPECT_FLOAT_EQ(back.fstop, 2.8f);
    EXPECT_FLOAT_EQ(back.focus_distance, 3.0f);
    EXPECT_FLOAT_EQ(back.focal_length, 50.0f);
    EXPECT_EQ(back.blades, 6);

    // A second record changes the lens it built; one without lens_valid removes it.
    r.fstop = 8.0f;
    ASSERT_TRUE(c.s().camera_update_active(r));
    c.run();
    // The same pointer shows that the existing lens was edited and not replaced.
    EXPECT_EQ(current(c)->lens, lens);
    ASSERT_TRUE(c.s().camera_get_active(back));
    EXPECT_FLOAT_EQ(back.fstop, 8.0f);
    r.lens_valid = 0;
    ASSERT_TRUE(c.s().camera_update_active(r));
    c.run();
    EXPECT_EQ(current(c)->lens, nullptr);
    ASSERT_TRUE(c.s().camera_get_active(back));
    EXPECT_FALSE(back.lens_valid);
}

// The camera is at height 1 above the centre, so pixel (32, 24) of 64 x 48 looks straight down.
// The ray meets the cover at 0.5 first and the floor at 0, a distance of 1.
TEST(RtPick, ThroughTheCutAwayCoverUnlessAskedForItAndNothingOnEmptyBackground) {
    CameraScene c(64, 48);
    ASSERT_TRUE(c.ready);
    vornRT_pick p;
    ASSERT_TRUE(c.s().pick(32, 24, p, 0));
    EXPECT_EQ(p.object_id, c.object_id("floor"));
    EXPECT_EQ(p.material_id, vorn_material_find(c.scene(), "floor")->id);
    EXPECT_NEAR(p.position[2], 0.0, 1e-6);
    EXPECT_NEAR(p.distance, 1.0, 1e-4);
    EXPECT_EQ(p.ray, c.s().ray_get());
    // The session's ray is its thread's alone: the render thread's frames take the scene's first
    // slot (thread 0's ray), and a pick holds only the scene lock, which frames do not take.
    EXPECT_NE(vorn_get_primary_ray(c.scene(), 0, 1), c.s().ray_get());

    vornRT_pick q;
    // With 1 as the last argument the cut-away cover counts as a hit, so the nearer surface at 0.5
    // is returned.
    ASSERT_TRUE(c.s().pick(32, 24, q, 1));
    EXPECT_EQ(q.object_id, c.object_id("cover"));
    EXPECT_NEAR(q.position[2], 0.5, 1e-6);

    // Looking up: nothing is hit; only the ray and the last value are written.
    vornRT_camera up;
    up.mask = 0x2;
    up.direction[2] = 1.0f;
    ASSERT_TRUE(c.s().camera_update_active(up));
    c.run();
    vornRT_pick none;
    // Arbitrary marks that no result would produce by chance; those still in place after the miss
    // show which fields the pick left alone.
    none.object_id = 77;
    none.material_id = 78;
    none.position[0] = 9.0;
    none.distance = 5.0;
    none.value = 3;
    EXPECT_FALSE(c.s().pick(32, 24, none, 0));
    EXPECT_EQ(none.ray, c.s().ray_get());
    EXPECT_EQ(none.value, 0);
    EXPECT_EQ(none.object_id, 77);
    EXPECT_EQ(none.material_id, 78);
    EXPECT_EQ(none.position[0], 9.0);
    EXPECT_EQ(none.distance, 5.0);
    // A pick that hits nothing must release the scene lock as well.
    EXPECT_FALSE(c.s().is_locked());
}

// The tolerance of 1e-9 also pins the direction to unit length, as its z component must be -1.
TEST(RtPick, PrimaryRayOfTheImageCentreLooksAlongTheCamera) {
    CameraScene c(64, 48);
    ASSERT_TRUE(c.ready);
    double origin[3], direction[3];
    ASSERT_TRUE(c.s().primary_ray_get(32, 24, origin, direction));
    EXPECT_NEAR(origin[2], 1.0, 1e-9);
    EXPECT_NEAR(direction[2], -1.0, 1e-9);
}

// camera_switch reports through messages, and it does so within the call, so nothing is run. A
// valid camera is still refused while the active one has no switch_data.
TEST(RtCameraSwitch, ReportsIdsThatNameNoCameraAndNeedsSwitchData) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    const unsigned floor = static_cast<unsigned>(c.object_id("floor"));
    c.s().camera_switch(floor);
    EXPECT_EQ(c.messages.count("Not camera id [" + std::to_string(floor) + "] specified for camera_switch\n"),
              1);
    c.s().camera_switch(99999u);
    EXPECT_EQ(c.messages.count("Invalid id [99999] specified for camera_swoitch\n"), 1);
    const unsigned id = c.s().camera_new("second");
    c.s().camera_switch(id);
    EXPECT_EQ(c.messages.count("Camera switch cannot work with this setup\n"), 1);
}

// The switch copies the view into the existing "active" object, so pointers to it stay valid. Its
// name, switch_data and environment are its own and survive, and "second" stays in the scene.
TEST(RtCameraSwitch, ActiveTakesOverTheOtherCameraAndKeepsItsEnvironment) {
    CameraScene c;
    ASSERT_TRUE(c.ready);
    int data = 0;
    vornCamera* active = current(c);
    // Any non-null pointer lets the switch go ahead; the test only compares the address
    // afterwards.
    active->switch_data = &data;
    vornShader* environment = active->environment;
    const unsigned id = c.s().camera_new("second");
    vornCamera* second = vorn_camera_get(c.scene(), "second");
    second->position = {1, 2, 3};
    second->fov = 40.0f;
    c.s().camera_switch(id);
    EXPECT_EQ(current(c), active);
    EXPECT_STREQ(active->name, "active");
    EXPECT_EQ(active->position.y, 2.0);
    EXPECT_EQ(active->fov, 40.0f);
    EXPECT_EQ(active->switch_data, &data);
    EXPECT_EQ(active->environment, environment);
    EXPECT_EQ(vorn_camera_get(c.scene(), "second"), second);
}

}  // namespace
