// Visibility and frame-grid animations on a scene with one camera at (0, 0, 10) looking down -z.

#include "frame_animations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "node_animations.h"
#include "test_rt_api.h"
#include "vorn/animation.h"
#include "vorn/camera.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/transform.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::MessageCapture;
using vorn_test::Session;
using namespace vornanim;

struct FrameScene {
    Session s{"vornanimation.so"};
    vornGroup_item* group = nullptr;
    FrameScene() {
        vornScene_api& api = s.api();
        api.camera_begin("view");
        const vornVector p{0, 0, 10}, d{0, 0, -1}, up{0, 1, 0};
        api.parameter("position", VORN_TYPE_VECTOR, &p);
        api.parameter("direction", VORN_TYPE_VECTOR, &d);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        api.camera_end();
        api.end_scene();
        group = new vornGroup_item;
        group->name = "shown";
        vorn_group_item_id_add(scene(), group);
        vorn_scene_hierarchy_get(scene())->root->add_group_item(group);
    }
    vornScene* scene() { return s.scene(); }
    void frame(int n) { scene()->options.frame_number = n; }
};

vornVector pos(const vornMatrix& m, const vornVector& p) {
    vornVector out;
    m.transform_pos(p, out);
    return out;
}

void expect_near(const vornVector& a, const vornVector& b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The transform an animation gives an item at the identity, or nothing when it refuses.
bool run(vornAnimation& a, vornScene* scene, float time, vornMatrix& out) {
    vornAnimation_parameters params;
    params.time = time;
    const bool ok = a.evaluate(scene, &params, nullptr);
    out = params.transform;
    return ok;
}

TEST(FrameAnimations, HideEventShowsFromItsStartAndWarnsOnBadIds) {
    FrameScene f;
    ASSERT_TRUE(f.s.loaded);
    for (bool show : {true, false}) {
        HideEvent h;
        h.id = f.group->id;
        h.show = show;
        h.start_time = 2.0f;
        ASSERT_TRUE(h.init(*f.scene()));
        vornMatrix m;
        EXPECT_TRUE(run(h, f.scene(), 1.0f, m));
        EXPECT_TRUE(m.is_identity());
        EXPECT_EQ((f.group->flags & 0x4000) != 0, show) << show;
        EXPECT_TRUE(run(h, f.scene(), 2.0f, m));
        EXPECT_EQ((f.group->flags & 0x4000) != 0, !show) << show;
    }
    MessageCapture capture;
    HideEvent missing;
    missing.id = 987654;
    EXPECT_TRUE(missing.init(*f.scene()));
    vornMatrix m;
    EXPECT_FALSE(run(missing, f.scene(), 3.0f, m));
    EXPECT_EQ(capture.count("Cannot find object or group with id 987654\n"), 1);
}

TEST(FrameAnimations, FadeBlendsAndClamps) {
    FrameScene f;
    ASSERT_TRUE(f.s.loaded);
    vornAnimation* a = vorn_animation_new(f.scene(), "fade", "fading", f.group);
    ASSERT_NE(a, nullptr);
    auto* fade = static_cast<Fade*>(a);
    EXPECT_NE(fade->flags & 0x40, 0);
    ASSERT_TRUE(a->init(*f.scene()));
    vornAnimation_parameters params;
    params.time = 0.25f;
    ASSERT_TRUE(a->evaluate(f.scene(), &params, nullptr));
    EXPECT_FLOAT_EQ(params.fade, 0.75f);
    EXPECT_TRUE(params.transform.is_identity());
    fade->fade_from = 2.0f;
    params.time = 0.0f;
    ASSERT_TRUE(a->evaluate(f.scene(), &params, nullptr));
    EXPECT_EQ(params.fade, 1.0f);
    params.fade = 0.5f;
    params.time = -1.0f;
    EXPECT_FALSE(a->evaluate(f.scene(), &params, nullptr));
    EXPECT_EQ(params.fade, 0.5f);
}

// Records the show, hide and settings requests.
class RecordingRtApi final : public vorn_test::NullRtApi {
public:
    bool object_hide(unsigned id) override {
        hidden.push_back(id);
        return true;
    }
    bool object_unhide(unsigned id) override {
        shown.push_back(id);
        return true;
    }
    bool settings_set(const vornRT_settings*, unsigned kind) override {
        kinds.push_back(kind);
        return true;
    }
    void clear() {
        hidden.clear();
        shown.clear();
        kinds.clear();
    }
    std::vector<unsigned> hidden, shown, kinds;
};

vornGroup_item* child(vornScene* scene, vornGroup_item* parent, const char* name, int kind) {
    auto* item = new vornGroup_item;
    item->kind = kind;
    item->name = name;
    vorn_group_item_id_add(scene, item);
    parent->add_group_item(item);
    return item;
}

TEST(FrameAnimations, MeshSequenceShowsTheNearerFrame) {
    FrameScene f;
    ASSERT_TRUE(f.s.loaded);
    vornGroup_item* first = child(f.scene(), f.group, "vorn_deform_0", VORN_ITEM_INSTANCE);
    vornGroup_item* three = child(f.scene(), f.group, "vorn_deform_3", VORN_ITEM_INSTANCE);
    child(f.scene(), f.group, "vorn_deform_03", VORN_ITEM_INSTANCE);
    child(f.scene(), f.group, "vorn_deform_3b", VORN_ITEM_INSTANCE);
    child(f.scene(), f.group, "vorn_deform_1", VORN_ITEM_GROUP);  // not an instance
    vornGroup_item* one = child(f.scene(), f.group, "vorn_deform_1", VORN_ITEM_INSTANCE);
    vornAnimation* a = vorn_animation_new(f.scene(), "deformable", "sequence", f.group);
    ASSERT_NE(a, nullptr);
    auto* seq = static_cast<Deformable*>(a);
    ASSERT_TRUE(a->init(*f.scene()));
    ASSERT_EQ(seq->frames.size(), 3u);
    EXPECT_EQ(seq->frames.at(3), three);
    EXPECT_EQ(seq->frames.at(0), first);
    EXPECT_EQ(seq->frames.at(1), one);

    // No timestamps: the first frame, without reading them.
    EXPECT_EQ(seq->frame_at(0.5f), 0);
    seq->timestamps.resize(3);
    seq->timestamps[0] = 0;
    seq->timestamps[1] = 40;
    seq->timestamps[2] = 80;
    seq->duration_org = 0.08f;
    EXPECT_EQ(seq->frame_at(0.3f), 1);  // 24 ms: nearer to 40 than to 0
    EXPECT_EQ(seq->frame_at(0.2f), 0);  // 16 ms
    EXPECT_EQ(seq->frame_at(-1.0f), 0);
    EXPECT_EQ(seq->frame_at(5.0f), 2);

    vornAnimation_parameters params;
    params.time = 0.3f;
    EXPECT_FALSE(a->evaluate(f.scene(), &params, nullptr));  // no RT API
    RecordingRtApi api;
    vorn_set_rt_api(f.scene(), &api);
    ASSERT_TRUE(a->evaluate(f.scene(), &params, nullptr));
    EXPECT_EQ(api.shown, std::vector<unsigned>{static_cast<unsigned>(one->id)});
    EXPECT_EQ(api.hidden,
              (std::vector<unsigned>{static_cast<unsigned>(first->id), static_cast<unsigned>(three->id)}));
    EXPECT_EQ(api.kinds, std::vector<unsigned>{73u});
    vorn_set_rt_api(f.scene(), nullptr);
}

TEST(FrameAnimations, InstanceDeformationProgress) {
    FrameScene f;
    ASSERT_TRUE(f.s.loaded);
    vornGroup_item* instance = child(f.scene(), f.group, "clip", VORN_ITEM_INSTANCE);
    MessageCapture capture;
    DeformableInstance missing;
    missing.target_object_id = f.group->id;
    EXPECT_FALSE(missing.init(*f.scene()));
    EXPECT_EQ(capture.count("Id " + std::to_string(f.group->id) + " is not an instance\n"), 1);
    vornAnimation* a = vorn_animation_new(f.scene(), "deformable_vorntlib", "deform", f.group);
    ASSERT_NE(a, nullptr);
    a->set_target_group_item_id(instance->id);
    EXPECT_FALSE(a->is_target_pivot());
    ASSERT_TRUE(a->init(*f.scene()));
    vornAnimation_parameters params;
    params.time = 1.25f;  // a quarter of five seconds
    ASSERT_TRUE(a->evaluate(f.scene(), &params, nullptr));
    EXPECT_FLOAT_EQ(params.deform_progress, 0.25f);
    a->reverse();
    ASSERT_TRUE(a->evaluate(f.scene(), &params, nullptr));
    EXPECT_FLOAT_EQ(params.deform_progress, 0.75f);
    // An evaluation of the scene hands the progress (and no source) to the instance.
    ASSERT_TRUE(vorn_animation_eval(f.scene(), 2.5, 255));
    EXPECT_FLOAT_EQ(instance->deform_progress, 0.5f);
    EXPECT_EQ(instance->deform_source, nullptr);
}

TEST(FrameAnimations, ObjectMovieStepsRoundItsGrid) {
    FrameScene f;
    ASSERT_TRUE(f.s.loaded);
    VrObject turn;
    turn.center_mode = 0;
    vornMatrix m;
    f.frame(15);  // half of a full circle of 30 frames
    ASSERT_TRUE(run(turn, f.scene(), 0.0f, m));
    expect_near(pos(m, {1, 0, 0}), {-1, 0, 0});
    vornMatrix expected;
    expected.rotate_deg(0.0, -180.0, 0.0);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(m.e[k], expected.e[k], 1e-12) << k;
    f.frame(30);
    ASSERT_TRUE(run(turn, f.scene(), 0.0f, m));
    EXPECT_TRUE(m.is_identity());
    // Half a circle in ten frames takes nine steps: frame 9 is at 180 degrees, frame 3 at 60.
    turn.end_angle = 180.0f;
    turn.hframes = 10;
    f.frame(9);
    ASSERT_TRUE(run(turn, f.scene(), 0.0f, m));
    expect_near(pos(m, {1, 0, 0}), {-1, 0, 0});
    f.frame(3);
    ASSERT_TRUE(run(turn, f.scene(), 0.0f, m));
    const vornVector q = pos(m, {1, 0, 0});
    EXPECT_NEAR(std::acos(q.x) * 180.0 / M_PI, 60.0, 1e-9);
    // About the camera's pivot (0, 0, 9): the pivot stays.
    turn.center_mode = 2;
    ASSERT_TRUE(run(turn, f.scene(), 0.0f, m));
    expect_near(pos(m, {0, 0, 9}), {0, 0, 9});
    turn.hframes = 0;
    EXPECT_FALSE(run(turn, f.scene(), 0.0f, m));
}

TEST(FrameAnimations, CameraRowsTiltAndPanoramaChecksItsGrid) {
    FrameScene f;
    ASSERT_TRUE(f.s.loaded);
    VrCamera tilt;
    const vornVector target{0, 0, 9}, camera{0, 0, 10};
    const struct {
        int frame;
        double degrees;
    } rows[] = {{0, 0.0}, {29, 0.0}, {30, 42.5}, {59, 42.5}, {60, 85.0}, {89, 85.0}};
    for (const auto& r : rows) {
        f.frame(r.frame);
        vornMatrix m;
        ASSERT_TRUE(run(tilt, f.scene(), 0.0f, m));
        expect_near(pos(m, target), target);
        const vornVector moved = pos(m, camera) - target;
        EXPECT_NEAR(moved.x, 0.0, 1e-12) << r.frame;  // about the camera's side axis (x)
        EXPECT_NEAR(std::atan2(std::fabs(moved.y), moved.z) * 180.0 / M_PI, r.degrees, 1e-9) << r.frame;
    }
    tilt.vframes = 1;
    vornMatrix m;
    EXPECT_FALSE(run(tilt, f.scene(), 0.0f, m));

    MessageCapture capture;
    VrPanorama none;
    none.hframes = 0;
    EXPECT_FALSE(none.init(*f.scene()));
    EXPECT_FALSE(run(none, f.scene(), 0.0f, m));
    VrPanorama pano;
    EXPECT_EQ(pano.link_id, -1);
    ASSERT_TRUE(pano.init(*f.scene()));
    EXPECT_EQ(capture.count("vr_panorama:\n"), 1);
    EXPECT_EQ(capture.count("frames: 30 x 1\n"), 1);
    EXPECT_EQ(capture.count("angles: [0.000000, 360.000000], [0.000000, 0.000000]\n"), 1);
    EXPECT_EQ(pano.kept_frames, 30);
    // Frame 15 of a full circle about the camera's pivot: the camera goes round to the far side.
    f.frame(15);
    ASSERT_TRUE(run(pano, f.scene(), 0.0f, m));
    expect_near(pos(m, camera), {0, 0, 8});
}

TEST(NodeAnimations, ValuesForTheTimeAndTheirParameter) {
    NodeFloat value;
    value.from = 2.0f;
    value.to = 4.0f;
    value.start_time = 1.0f;
    value.duration = 2.0f;
    char name[] = "intensity";
    value.parameter = name;
    EXPECT_STREQ(value.get_node_parameter(), "intensity");
    const struct {
        float time, expected;
    } floats[] = {{0.0f, 2.0f}, {2.0f, 3.0f}, {3.0f, 4.0f}, {9.0f, 4.0f}};
    for (const auto& c : floats) {
        vornAnimation_parameters params;
        params.time = c.time;
        ASSERT_TRUE(value.evaluate(nullptr, &params, nullptr));
        EXPECT_FLOAT_EQ(params.node_value, c.expected) << c.time;
    }
    value.reverse();
    EXPECT_EQ(value.from, 2.0f);
    EXPECT_EQ(value.to, 4.0f);

    NodeColor colour;
    EXPECT_EQ(colour.duration, 5.0f);
    for (int k = 0; k < 3; ++k) colour.to[k] = 2.0f;
    for (float t : {2.5f, 5.0f}) {
        vornAnimation_parameters params;
        params.time = t;
        ASSERT_TRUE(colour.evaluate(nullptr, &params, nullptr));
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(params.node_color[k], 1.0f) << t;
    }
    EXPECT_EQ(node_float_installer()->return_type(), VORN_TYPE_FLOAT);
    EXPECT_EQ(node_color_installer()->return_type(), VORN_TYPE_COLOR);
    EXPECT_EQ(colour.kind(), 6);
}

}  // namespace
