// The keyframed paths on a scene with one camera at (0, 0, 10) looking down -z.

#include "keyframe_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "registration.h"
#include "vorn/camera.h"
#include "vorn/scene_api.h"
#include "vorn/transform.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::Session;
using namespace vornanim;

// Relies on a new vornMatrix being the identity, so only the translation in elements 12 to 14
// needs setting.
vornMatrix at(double x, double y, double z) {
    vornMatrix m;
    m.e[12] = x;
    m.e[13] = y;
    m.e[14] = z;
    return m;
}

// The full transform applies, translation included: the origin reads back a matrix's own
// translation, and (0, 0, 10) shows where the camera ends up.
vornVector pos(const vornMatrix& m, const vornVector& p) {
    vornVector out;
    m.transform_pos(p, out);
    return out;
}

// Sizes the array first, because the loop then writes by index and nothing grows on the way.
template <class T>
void fill(vornArray<T>& a, std::initializer_list<T> values) {
    a.resize(static_cast<uint32_t>(values.size()));
    uint32_t i = 0;
    for (const T& v : values) a[i++] = v;
}

// The session member is built before the constructor body uses its api. The constructor does not
// look at whether the plugin loaded, so each test asserts c.s.loaded before it goes on.
struct CameraScene {
    Session s{"vornanimation.so"};
    CameraScene() {
        vornScene_api& api = s.api();
        api.camera_begin("view");
        const vornVector p{0, 0, 10}, d{0, 0, -1}, up{0, 1, 0};
        api.parameter("position", VORN_TYPE_VECTOR, &p);
        api.parameter("direction", VORN_TYPE_VECTOR, &d);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        api.camera_end();
        api.end_scene();
    }
    vornScene* scene() { return s.scene(); }
};

// Where the camera at (0, 0, 10) goes under the path's answer at the time; untouched marks a
// refusal.
struct Step {
    bool moved;
    vornVector place;
};
// The place is computed whether or not the path moved the camera. A refusal therefore reads as (7,
// 7, 17), the marker added to (0, 0, 10), and can't be taken for a real answer.
Step run(CameraPath& path, vornScene* scene, float time) {
    vornAnimation_parameters params;
    params.transform = at(7, 7, 7);  // a marker the path must not overwrite when it refuses
    params.time = time;
    const bool moved = path.evaluate(scene, &params, nullptr);
    return {moved, pos(params.transform, {0, 0, 10})};
}

void expect_near(const vornVector& a, const vornVector& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(KeyframePaths, CameraPathWindowEndsAndOneTransform) {
    CameraScene c;
    ASSERT_TRUE(c.s.loaded);
    {
        CameraPath one;
        // A single transform leaves nothing to run between, so init fails and evaluate must then
        // refuse too.
        fill(one.camera_transform, {at(1, 0, 0)});
        EXPECT_FALSE(one.init(*c.scene()));
        const Step s = run(one, c.scene(), 2.0f);
        EXPECT_FALSE(s.moved);
        // Tolerance 0 asks for the marker bit for bit; a path that wrote even a nearly equal
        // matrix would fail.
        expect_near(s.place, {7, 7, 17}, 0.0);
    }
    CameraPath path;
    // With the duration of 5 that the path has unless told otherwise, the window runs from 1 to 6.
    path.start_time = 1.0f;
    fill(path.camera_transform, {at(0, 0, 0), at(1, 0, 0), at(2, 0, 0)});
    ASSERT_TRUE(path.init(*c.scene()));
    EXPECT_EQ(path.duration, 5.0f);
    // Before the start the path refuses and leaves the transform alone, while past the end, at 9,
    // it still answers and holds the last key.
    const Step before = run(path, c.scene(), 0.5f);
    EXPECT_FALSE(before.moved);
    expect_near(before.place, {7, 7, 17}, 0.0);
    const Step end = run(path, c.scene(), 9.0f);
    EXPECT_TRUE(end.moved);
    expect_near(end.place, {2, 0, 10}, 1e-9);
    // (3.5 - 1) / 5 = 0.5, and halfway along two equal steps lies the second key, x = 1. The ends
    // are held to 1e-9, inner points only to 5e-3.
    const Step middle = run(path, c.scene(), 3.5f);
    EXPECT_TRUE(middle.moved);
    expect_near(middle.place, {1, 0, 10}, 5e-3);

    // Reversed, the path starts where it ended and runs back to the first transform.
    path.reverse();
    // Places are measured from the path's first key. Reversed, the keys x = 2, 1, 0 count as 0,
    // -1, -2, so the camera starts at its own place and ends at x = -2. No init follows reverse,
    // which has to leave the path ready to run.
    expect_near(run(path, c.scene(), 1.0f).place, {0, 0, 10}, 1e-9);
    expect_near(run(path, c.scene(), 6.0f).place, {-2, 0, 10}, 1e-9);
}

TEST(KeyframePaths, ClosedCameraPathReturnsAndInfoStaysInsideTheKeys) {
    CameraScene c;
    ASSERT_TRUE(c.s.loaded);
    CameraPath path;
    path.closed = true;
    path.tension = 4.0f;  // clamped to 1
    fill(path.camera_transform, {at(0, 0, 0), at(2, 0, 0), at(1, 2, 0)});
    ASSERT_TRUE(path.init(*c.scene()));
    EXPECT_EQ(path.tension, 1.0f);
    // Closing adds a key equal to the first behind the three given, so valid indices run from 0 to
    // 3.
    EXPECT_EQ(path.spline.key_count(), 4u);
    expect_near(run(path, c.scene(), 5.0f).place, {0, 0, 10}, 1e-9);
    // Shows that the camera really leaves its place, since a path standing still would also pass
    // the check at 5.
    EXPECT_GT(run(path, c.scene(), 2.0f).place.x, 0.1);

    CameraPathInfo record;
    // One below the range, one above it and one far off. The time of -3 is a marker that has to
    // survive, as a refused query may not write to the record.
    for (int index : {-1, 4, 1000000}) {
        record.index = index;
        record.time = -3.0f;
        EXPECT_EQ(path.info(*c.scene(), static_cast<vornAnimation_info>(CAMERA_PATH_INFO), &record), 0)
            << index;
        EXPECT_EQ(record.time, -3.0f);
    }
    // The added closing key can be queried like the others and lies at the full duration.
    record.index = 3;
    EXPECT_EQ(path.info(*c.scene(), static_cast<vornAnimation_info>(CAMERA_PATH_INFO), &record), 1);
    EXPECT_NEAR(record.time, 5.0f, 1e-6);
    record.index = 0;
    EXPECT_EQ(path.info(*c.scene(), static_cast<vornAnimation_info>(CAMERA_PATH_INFO), &record), 1);
    EXPECT_NEAR(record.time, 0.0f, 1e-6);
    // Query 1 evaluates at a time for an index outside the keys only.
    record.query = 1;
    record.time = 5.0f;
    // The index is still 0 here, a valid key, which is why query 1 refuses until the index becomes
    // -1.
    EXPECT_EQ(path.info(*c.scene(), static_cast<vornAnimation_info>(CAMERA_PATH_INFO), &record), 0);
    record.index = -1;
    EXPECT_EQ(path.info(*c.scene(), static_cast<vornAnimation_info>(CAMERA_PATH_INFO), &record), 1);
    // Time 5 is the end of the closed path, so the transform is back at the first key.
    expect_near(pos(record.transform, {0, 0, 0}), {0, 0, 0}, 1e-9);
    // Query 2 needs a target looked at.
    record.query = 2;
    record.index = 1;
    EXPECT_EQ(path.info(*c.scene(), static_cast<vornAnimation_info>(CAMERA_PATH_INFO), &record), 0);
}

TEST(KeyframePaths, KeyframesCutTheirArraysAndPlayInSceneTime) {
    CameraScene c;
    ASSERT_TRUE(c.s.loaded);
    CameraKeyframe keys;
    // Five matrices meet three times, and init cuts both arrays to the shorter length, dropping x
    // = 6 and x = 8.
    fill(keys.keyframe_matrices, {at(0, 0, 0), at(2, 0, 0), at(4, 0, 0), at(6, 0, 0), at(8, 0, 0)});
    fill(keys.keyframe_times, {10.0f, 12.0f, 14.0f});
    // Key times are scene times, so a duration of 20 must not stretch them: the second key still
    // plays at 12.
    keys.duration = 20.0f;
    ASSERT_TRUE(keys.init(*c.scene()));
    EXPECT_EQ(keys.keyframe_matrices.size(), 3u);
    EXPECT_EQ(keys.keyframe_times.size(), 3u);
    EXPECT_EQ(keys.keys.spline.key_count(), 3u);
    EXPECT_NE(keys.flags & VORN_ANIMATION_REPLACES, 0);

    vornAnimation_parameters params;
    params.time = 11.0f;
    ASSERT_TRUE(keys.evaluate(c.scene(), &params, nullptr));
    // Evenly spaced straight keys: halfway between the first two in time is x = 1.
    expect_near(pos(params.transform, {0, 0, 0}), {1, 0, 0}, 2e-3);
    // On the keys themselves x is the time minus 10, giving 0, 2 and 4, and must match to 1e-9.
    for (float t : {10.0f, 12.0f, 14.0f}) {
        params.time = t;
        ASSERT_TRUE(keys.evaluate(c.scene(), &params, nullptr));
        expect_near(pos(params.transform, {0, 0, 0}), {t - 10.0 == 0 ? 0.0 : (t - 10.0), 0, 0}, 1e-9);
    }
    // The info query takes its time from the record and has to agree with evaluate at the same
    // time.
    KeyframeInfo info;
    info.time = 11.0f;
    EXPECT_EQ(keys.info(*c.scene(), static_cast<vornAnimation_info>(KEYFRAME_INFO), &info), 1);
    expect_near(pos(info.transform, {0, 0, 0}), {1, 0, 0}, 2e-3);

    // No keyframes: the camera type writes the identity, the object type the item's own place.
    CameraKeyframe none;
    // Init raises a zero duration to 1 even though it fails for want of keys.
    none.duration = 0.0f;
    EXPECT_FALSE(none.init(*c.scene()));
    EXPECT_EQ(none.duration, 1.0f);
    // Unlike CameraPath, a refusing keyframe animation does write the transform, so this marker
    // must be gone afterwards.
    params.transform = at(3, 3, 3);
    EXPECT_FALSE(none.evaluate(c.scene(), &params, nullptr));
    EXPECT_TRUE(params.transform.is_identity());

    ObjectKeyframe object;
    vornGroup_item group;
    group.kind = VORN_ITEM_GROUP;
    group.base_transform = at(1, 0, 0);
    group.animation_transform = at(0, 2, 0);
    object.attached = &group;
    EXPECT_FALSE(object.init(*c.scene()));
    EXPECT_FALSE(object.evaluate(c.scene(), &params, nullptr));
    // The item's place joins its base (1, 0, 0) with its animation transform (0, 2, 0).
    expect_near(pos(params.transform, {0, 0, 0}), {1, 2, 0}, 1e-12);
    // With keys, a group's base matrix follows the keyframe's.
    fill(object.keyframe_matrices, {at(0, 0, 0), at(0, 0, 4)});
    fill(object.keyframe_times, {0.0f, 1.0f});
    ASSERT_TRUE(object.init(*c.scene()));
    params.time = 1.0f;
    ASSERT_TRUE(object.evaluate(c.scene(), &params, nullptr));
    // Base (1, 0, 0) plus the last key (0, 0, 4). The animation transform's y = 2 no longer counts
    // once there are keys.
    expect_near(pos(params.transform, {0, 0, 0}), {1, 0, 4}, 1e-9);
    // The group is declared after the object and so destroyed before it; clearing the pointer
    // keeps the object's destructor from seeing a dead item.
    object.attached = nullptr;
}

// Asking for a table again must return the same pointer and the same count. A table extended on
// every call would grow or lose its end mark, which sits at index n, right behind the last counted
// entry.
TEST(KeyframePaths, MemberListTablesKeepOneTerminator) {
    for (const vornInstaller* in : {camera_keyframe_installer(), object_keyframe_installer()}) {
        const vornParameter_info* first = in->parameter_info();
        const int n = vorn_parameter_count(first);
        for (int again = 0; again < 3; ++again) {
            EXPECT_EQ(in->parameter_info(), first);
            EXPECT_EQ(vorn_parameter_count(in->parameter_info()), n);
        }
        EXPECT_STREQ(first[0].name, "start_time");
        EXPECT_STREQ(first[6].name, "folder");
        EXPECT_STREQ(first[7].name, "keyframe_matrices");
        EXPECT_EQ(first[7].description, nullptr);
        EXPECT_STREQ(first[n - 1].name, "keys_t");
        EXPECT_STREQ(first[n - 1].description, ":");
        EXPECT_EQ(first[n].type, VORN_TYPE_NONE);
        EXPECT_STREQ(first[n].name, "");
    }
    EXPECT_EQ(vorn_parameter_count(camera_keyframe_installer()->parameter_info()), 14);
    EXPECT_EQ(vorn_parameter_count(object_keyframe_installer()->parameter_info()), 13);
    EXPECT_EQ(camera_keyframe_installer()->availability(), 3072);
    EXPECT_EQ(object_keyframe_installer()->availability(), 2560);
    EXPECT_EQ(camera_path_installer()->availability(), 1536);
}

}  // namespace
