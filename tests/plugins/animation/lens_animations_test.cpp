// Lens and camera-switch animations on a scene with the cameras "camera1" and "camera2".

#include "lens_animations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "test_rt_api.h"
#include "vorn/animation.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::MessageCapture;
using vorn_test::Session;
using namespace vornanim;

// Answers camera queries with a record of its own and records switches.
class CameraRtApi final : public vorn_test::NullRtApi {
public:
    // The whole record is copied over the caller's, so the id and mask the caller filled in are
    // saved first and put back. The ids asked for are logged to let a test see which camera was
    // queried.
    bool camera_get(unsigned id, vornRT_camera& r) override {
        asked.push_back(id);
        const uint32_t keep_id = r.id, keep_mask = r.mask;
        r = record;
        r.id = keep_id;
        r.mask = keep_mask;
        return true;
    }
    // Fills in the id only; the rest of the caller's record stays as it was.
    bool camera_get_active(vornRT_camera& r) override {
        r.id = active_id;
        return true;
    }
    // Logs the switch without changing active_id, so a test that needs another active camera has
    // to set it by hand.
    void camera_switch(unsigned item_id) override { switched.push_back(item_id); }
    // Tests change this between evaluations to pose as a differently shaped lens.
    vornRT_camera record;
    unsigned active_id = 0;
    std::vector<unsigned> asked, switched;
};

// The scene holds a pointer to the api member. The destructor's body runs before any member is
// destroyed, so the scene lets go of that pointer while the object behind it still exists.
struct LensScene {
    Session s{"vornanimation.so"};
    CameraRtApi api;
    LensScene() {
        vornScene_api& a = s.api();
        for (const char* name : {"camera1", "camera2"}) {
            a.camera_begin(name);
            const vornVector p{0, 0, 10}, d{0, 0, -1}, up{0, 1, 0};
            a.parameter("position", VORN_TYPE_VECTOR, &p);
            a.parameter("direction", VORN_TYPE_VECTOR, &d);
            a.parameter("up", VORN_TYPE_VECTOR, &up);
            a.camera_end();
        }
        // The scene is ended before the cameras are looked up by name and marked ready; a camera
        // that is not ready would be refused by the switch event.
        a.end_scene();
        // As a set-up leaves them.
        for (const char* name : {"camera1", "camera2"}) vorn_camera_get(scene(), name)->ready = 1;
        vorn_set_rt_api(scene(), &api);
    }
    ~LensScene() { vorn_set_rt_api(scene(), nullptr); }
    vornScene* scene() { return s.scene(); }
    // Walks the item tree with a stack of its own and returns the first camera item of that name,
    // or null when there is none. Items may have no name, so that is tested before the comparison.
    vornGroup_item* camera_item(const char* name) {
        std::vector<vornGroup_item*> stack{vorn_scene_hierarchy_get(scene())->root};
        while (!stack.empty()) {
            vornGroup_item* it = stack.back();
            stack.pop_back();
            if (it->kind == VORN_ITEM_CAMERA && it->name && std::strcmp(it->name, name) == 0) return it;
            for (vornGroup_item* c = it->first_child; c; c = c->next) stack.push_back(c);
        }
        return nullptr;
    }
};

TEST(LensAnimations, ZoomRewritesTheActiveCamerasAngles) {
    LensScene l;
    ASSERT_TRUE(l.s.loaded);
    vornGroup_item* item = l.camera_item("camera1");
    ASSERT_NE(item, nullptr);
    vornAnimation* a = vorn_animation_new(l.scene(), "camera_zoom", "zoom", item);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->init(*l.scene()));
    // The record is in degrees: a field of view of 54 is 27 to either side, a centred lens.
    l.api.record.fov = 54.0f;
    for (float& h : l.api.record.half_angles) h = 27.0f;
    vornCamera* active = active_camera(l.scene());
    ASSERT_NE(active, nullptr);
    // The focal length ends at 70 when the time reaches 5; 52.5 at half that time is midway
    // between 35 and 70.
    const struct {
        float time;
        double f;
    } cases[] = {{5.0f, 70.0}, {2.5f, 52.5}};
    for (const auto& c : cases) {
        vornAnimation_parameters params;
        params.time = c.time;
        ASSERT_TRUE(a->evaluate(l.scene(), &params, nullptr));
        // Half the film back of 36 over the focal length gives the tangent. The scene's camera
        // keeps radians, unlike the record: 52.5 gives atan(18 / 52.5) = 0.330, about 18.9
        // degrees.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(active->half_angles[k], std::atan(18.0 / c.f), 1e-6) << c.f;
    }
    // The animation asks by the id of the item it is attached to.
    EXPECT_EQ(l.api.asked.back(), static_cast<unsigned>(item->id));
    // Plain arithmetic, tying a focal length of 70 to the degrees on each side.
    EXPECT_NEAR(std::atan(18.0 / 70.0) * 180.0 / M_PI, 14.4208, 1e-4);

    // A horizontal pair adding up to 0 gives no lens: the camera stays as it is.
    const float kept = active->half_angles[0];
    // 10 and -10 add up to no width at all, so there is no ratio to keep. The evaluation has to
    // return false and leave the angles of the earlier pass in place.
    l.api.record.half_angles[0] = 10.0f;
    l.api.record.half_angles[1] = -10.0f;
    vornAnimation_parameters params;
    params.time = 5.0f;
    EXPECT_FALSE(a->evaluate(l.scene(), &params, nullptr));
    EXPECT_EQ(active->half_angles[0], kept);
}

TEST(LensAnimations, ZoomKeepsTheShiftOfAnOffCentreLens) {
    vornRT_camera record;
    // The two horizontal angles differ, which shifts the lens sideways; the vertical pair is equal
    // and stays centred.
    record.half_angles[0] = 10.0f;
    record.half_angles[1] = 30.0f;
    record.half_angles[2] = 20.0f;
    record.half_angles[3] = 20.0f;
    record.flags = 0x4000;  // both angles from a 36 mm film back
    double out[4];
    ASSERT_TRUE(zoomed_half_angles(record, 50.0, out));
    // The image plane at distance 1: the edges at tan(-10) and tan(30) keep their ratio to the
    // width when the width shrinks to 2 * 18 / 50.
    const double l0 = std::tan(10.0 * M_PI / 180.0), r0 = std::tan(30.0 * M_PI / 180.0);
    const double width = 36.0 / 50.0;
    // The edges lie at 0.176 and 0.577, together 0.754. Scaled to a width of 0.72 they become
    // 0.168 and 0.552, so the shift survives the zoom. Scaling the angles themselves would not
    // keep this ratio.
    EXPECT_NEAR(std::tan(out[0] * M_PI / 180.0), width * l0 / (l0 + r0), 1e-9);
    EXPECT_NEAR(std::tan(out[1] * M_PI / 180.0), width * r0 / (l0 + r0), 1e-9);
    // The centred pair needs no ratio and gets half the full angle, 19.8 degrees. Results are in
    // degrees, as in the record.
    EXPECT_NEAR(out[2], std::atan(18.0 / 50.0) * 180.0 / M_PI, 1e-9);
}

TEST(LensAnimations, PanoramicCamerasZoomBothAxesOnTheFilmBack) {
    vornRT_camera record;
    const float half[4] = {25.0f, 25.0f, 15.0f, 15.0f};  // centred, not square: 0x2000
    std::memcpy(record.half_angles, half, sizeof half);
    double plain[4], panoramic[4];
    ASSERT_TRUE(zoomed_half_angles(record, 50.0, plain));
    record.panoramic = 1;
    ASSERT_TRUE(zoomed_half_angles(record, 50.0, panoramic));
    // Twice 19.8 degrees, about 39.6. A panoramic camera gets this on both axes, although its
    // angles started out as 50 and 30.
    const double full = 2.0 * std::atan(18.0 / 50.0) * 180.0 / M_PI;
    EXPECT_NEAR(panoramic[0] + panoramic[1], full, 1e-9);
    EXPECT_NEAR(panoramic[2] + panoramic[3], full, 1e-9);
    // Guards the check above: if the ordinary lens also came out at 39.6 degrees across, the
    // panoramic case would prove nothing.
    EXPECT_GT(std::fabs(plain[0] + plain[1] - full), 1e-3);
    record.flags = 0x2000;  // a type bit comes first
    double typed[4];
    ASSERT_TRUE(zoomed_half_angles(record, 50.0, typed));
    // With a type bit set, the panoramic setting no longer decides and the result equals the
    // ordinary one.
    EXPECT_NEAR(typed[0], plain[0], 1e-12);
}

TEST(LensAnimations, SwitchWaitsForAPreparedCamera) {
    LensScene l;
    ASSERT_TRUE(l.s.loaded);
    char c1[] = "camera1", c2[] = "camera2";
    // Takes back the ready mark that the fixture sets.
    for (const char* name : {"camera1", "camera2"}) vorn_camera_get(l.scene(), name)->ready = 0;
    CameraSwitchEvent e;
    e.start_time = 1.0f, e.camera1 = c1, e.camera2 = c2;
    vornAnimation_parameters pass;
    // The pass is later than the event's start, and both names exist, so only the missing ready
    // mark can hold the switch back.
    pass.time = 2.0f;
    EXPECT_FALSE(e.evaluate(l.scene(), &pass, nullptr));
    EXPECT_TRUE(l.api.switched.empty());
    EXPECT_EQ(pass.result_flags & VORN_ANIMATION_RESULT_CAMERA_SWITCHED, 0u);
    e.camera1 = e.camera2 = nullptr;
}

// Events of one pass share the parameters, and switch_time in them tells a later event what has
// already happened. Each block below therefore starts with parameters of its own, or sets
// switch_time by hand.
TEST(LensAnimations, SwitchEventsOfOnePass) {
    LensScene l;
    ASSERT_TRUE(l.s.loaded);
    vornGroup_item* item = l.camera_item("camera1");
    ASSERT_NE(item, nullptr);
    const unsigned id1 = static_cast<unsigned>(vorn_camera_get(l.scene(), "camera1")->id);
    const unsigned id2 = static_cast<unsigned>(vorn_camera_get(l.scene(), "camera2")->id);
    ASSERT_NE(id1, id2);
    l.api.active_id = id1;
    char c1[] = "camera1", c2[] = "camera2", nowhere[] = "nowhere";
    // Leaves every other field at its default; a null name is passed through as it is.
    auto event = [&](float start, char* first, char* second) {
        CameraSwitchEvent e;
        e.start_time = start;
        e.camera1 = first;
        e.camera2 = second;
        return e;
    };
    CameraSwitchEvent at2 = event(2.0f, c1, c2), at5 = event(5.0f, c1, c2);
    vornAnimation_parameters pass;
    pass.time = 6.0f;
    // camera1 is active and the start has passed, so the event goes to camera2 and writes its
    // start, 2, as the switch time.
    EXPECT_TRUE(at2.evaluate(l.scene(), &pass, nullptr));
    EXPECT_EQ(pass.switch_time, 2.0f);
    l.api.active_id = id1;
    // 5 lies after the switch at 2 and before the pass time of 6, so the later event takes over
    // and raises switch_time to 5. The active id is still camera1, which is why camera2 is logged
    // twice.
    EXPECT_TRUE(at5.evaluate(l.scene(), &pass, nullptr));
    EXPECT_EQ(pass.switch_time, 5.0f);
    EXPECT_EQ(l.api.switched, (std::vector<unsigned>{id2, id2}));
    EXPECT_NE(pass.result_flags & VORN_ANIMATION_RESULT_CAMERA_SWITCHED, 0u);

    // Starting after the pass time: only a pass without a switch yet takes it, with "camera1".
    l.api.switched.clear();
    l.api.active_id = id2;
    CameraSwitchEvent later = event(8.0f, c1, c2);
    vornAnimation_parameters fresh;
    fresh.time = 6.0f;
    EXPECT_TRUE(later.evaluate(l.scene(), &fresh, nullptr));
    EXPECT_EQ(l.api.switched, std::vector<unsigned>{id1});
    vornAnimation_parameters switched;
    switched.time = 6.0f;
    // The same event and the same pass time as before; a switch already noted at 2 is all that
    // makes it refuse.
    switched.switch_time = 2.0f;
    EXPECT_FALSE(later.evaluate(l.scene(), &switched, nullptr));
    // Bits 0x100 and 0x200 keep it out.
    later.flags = 0x100;
    vornAnimation_parameters blocked;
    blocked.time = 6.0f;
    EXPECT_FALSE(later.evaluate(l.scene(), &blocked, nullptr));
    // -1 stands for no switch yet, and a refusal has to leave it so for the events that follow.
    EXPECT_EQ(blocked.switch_time, -1.0f);

    MessageCapture capture;
    CameraSwitchEvent unnamed = event(1.0f, c1, nullptr), lost = event(1.0f, nowhere, c2);
    vornAnimation_parameters p1, p2;
    // The starts lie after 0.5, but no switch is noted in either pass, so both events go on to
    // their cameras. An absent name and an unknown name then give different messages, one each.
    p1.time = p2.time = 0.5f;
    EXPECT_FALSE(unnamed.evaluate(l.scene(), &p1, nullptr));
    EXPECT_FALSE(lost.evaluate(l.scene(), &p2, nullptr));
    EXPECT_EQ(capture.count("Missing cameras!\n"), 1);
    EXPECT_EQ(capture.count("Could not find camera nowhere\n"), 1);
    unnamed.camera1 = nullptr;
}

// The same rules as above, reached through the scene's own evaluation, which has to carry the
// switch time from one event to the next and drop it between evaluations.
TEST(LensAnimations, OneEvaluationHandsItsSwitchTimeOn) {
    LensScene l;
    ASSERT_TRUE(l.s.loaded);
    vornGroup_item* item = l.camera_item("camera1");
    ASSERT_NE(item, nullptr);
    const char* first = "camera1";
    const char* second = "camera2";
    for (float start : {2.0f, 5.0f}) {
        vornAnimation* a = vorn_animation_new(l.scene(), "camera_switch_event", "switch", item);
        ASSERT_NE(a, nullptr);
        // Values go in by address, so for a string it is the address of the pointer that is
        // passed.
        vorn_animation_parameter_set(l.scene(), a, "start_time", VORN_TYPE_FLOAT, &start);
        vorn_animation_parameter_set(l.scene(), a, "camera1", VORN_TYPE_STRING, &first);
        vorn_animation_parameter_set(l.scene(), a, "camera2", VORN_TYPE_STRING, &second);
    }
    const unsigned id1 = static_cast<unsigned>(vorn_camera_get(l.scene(), "camera1")->id);
    const unsigned id2 = static_cast<unsigned>(vorn_camera_get(l.scene(), "camera2")->id);
    l.api.active_id = id1;
    vornCamera* cam = vorn_camera_get(l.scene(), "camera1");
    vornVector p0, d0, u0;
    cam->get_position_direction_up(p0, d0, u0);
    // At 6 s both act (the second sees 2 < 5 < 6); at 1 s each evaluation starts afresh, so the
    // first one acts again and picks "camera1".
    ASSERT_TRUE(vorn_animation_eval(l.scene(), 6.0, 255));
    EXPECT_EQ(l.api.switched, (std::vector<unsigned>{id2, id2}));
    l.api.switched.clear();
    l.api.active_id = id2;
    // Had the switch time of 5 from the evaluation at 6 been kept, neither event would act.
    // Starting afresh, the first one acts and its switch keeps the second out, so there is one
    // entry and not two.
    ASSERT_TRUE(vorn_animation_eval(l.scene(), 1.0, 255));
    EXPECT_EQ(l.api.switched, std::vector<unsigned>{id1});
    // Switching moves no camera.
    vornVector p, d, u;
    // The position and direction were read before the first evaluation, so this covers both of
    // them.
    cam->get_position_direction_up(p, d, u);
    EXPECT_NEAR(p.z, p0.z, 1e-12);
    EXPECT_NEAR(d.z, d0.z, 1e-12);
}

TEST(LensAnimations, DepthOfFieldNeedsTheDofLens) {
    LensScene l;
    ASSERT_TRUE(l.s.loaded);
    vornAnimation* a = vorn_animation_new(l.scene(), "camera_dof", "dof", l.camera_item("camera1"));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->init(*l.scene()));
    vornAnimation_parameters params;
    params.time = 2.5f;
    // A marker in the translation: without a fitting lens the animation returns false and leaves
    // the transform alone.
    params.transform.e[12] = 3.0;
    EXPECT_FALSE(a->evaluate(l.scene(), &params, nullptr));  // a camera without a lens shader
    EXPECT_EQ(params.transform.e[12], 3.0);
    const vornParameter_info* t = camera_dof_installer()->parameter_info();
    // The table is asked for twice and must be the same one, not a copy built anew.
    EXPECT_EQ(t, camera_dof_installer()->parameter_info());
    EXPECT_EQ(vorn_parameter_count(t), 14);
    EXPECT_STREQ(t[7].name, "fstop1");
    EXPECT_STREQ(t[13].name, "keys_t");
}

TEST(LensAnimations, DepthOfFieldDrivesTheDofLens) {
    // The lens shader comes from a second plugin, so both are loaded here and LensScene is not
    // used.
    Session s({"vornanimation.so", "vornlens.so"});
    ASSERT_TRUE(s.loaded);
    vornScene_api& api = s.api();
    ASSERT_TRUE(api.shader_begin(0, "rtrt_dof_effect"));
    // The shader is fetched while its block is open, and before the camera that refers to it is
    // begun.
    vornShader* lens = api.shader_current();
    api.shader_end();
    ASSERT_NE(lens, nullptr);
    api.camera_begin("view");
    const vornVector p{0, 0, 10}, d{0, 0, -1}, up{0, 1, 0};
    api.parameter("position", VORN_TYPE_VECTOR, &p);
    api.parameter("direction", VORN_TYPE_VECTOR, &d);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.parameter("lens", VORN_TYPE_SHADER_REF, &lens);
    // Begun inside the camera's block, which makes this camera the one whose lens the animation
    // drives.
    api.animation_begin("camera_dof", "focus");
    const float f1 = 2.0f, f2 = 4.0f;
    api.parameter("fstop1", VORN_TYPE_FLOAT, &f1);
    api.parameter("fstop2", VORN_TYPE_FLOAT, &f2);
    api.animation_end();
    api.camera_end();
    api.end_scene();
    ASSERT_EQ(vorn_camera_get(s.scene())->lens, lens);
    // 2.5 is half of the default run of 5, so the f-stop should be midway between 2 and 4.
    ASSERT_TRUE(vorn_animation_eval(s.scene(), 2.5, 255));
    vornRay* ray = vorn_get_primary_ray(s.scene(), 0, 1);
    ASSERT_NE(ray, nullptr);
    // Starts zeroed, so the 3 and the 1 below can only come from the call.
    vornLens_block block{};
    // The values are asked of the lens shader itself, which shows that the animation reached it.
    // The call needs a ray, which is given back as soon as the block is filled.
    EXPECT_NE(vorn_call_info_shader(ray, lens, 4116, &block), 0);
    vorn_release_primary_ray(s.scene(), ray);
    EXPECT_FLOAT_EQ(block.fstop, 3.0f);
    // No focus distance was set above, so this is the value the animation hands on by default.
    EXPECT_FLOAT_EQ(block.focus_distance, 1.0f);
}

}  // namespace
