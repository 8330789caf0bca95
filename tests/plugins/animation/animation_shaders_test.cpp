// The animated shaders evaluated for rays of a scene whose animation time is set.

#include "animation_shaders.h"
#include "easing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::MessageCapture;
using vorn_test::Session;
using namespace vornanim;

template <class T>
void fill(vornArray<T>& a, std::initializer_list<T> values) {
    a.resize(static_cast<uint32_t>(values.size()));
    uint32_t i = 0;
    for (const T& v : values) a[i++] = v;
}

struct ShaderScene {
    Session s{"vornanimation.so"};
    vornRay ray;
    ShaderScene() {
        s.api().end_scene();
        ray.scene = s.scene();
    }
    void at(double time) { s.scene()->options.animation_time = time; }
};

float as_float(const vornColor& c) {
    float v;
    std::memcpy(&v, &c, sizeof v);
    return v;
}

TEST(AnimationShaders, ColorStopsBlendHoldAndNeedTwoColours) {
    ShaderScene sc;
    ASSERT_TRUE(sc.s.loaded);
    AnimationColor c;
    fill(c.stop_colors, {vornColor_rgba{1, 0, 0, 1}, vornColor_rgba{0, 1, 0, 1}, vornColor_rgba{0, 0, 1, 1}});
    fill(c.stop_location, {0.0f, 0.5f, 1.0f});
    fill(c.stop_slope_left, {0.0f, 0.0f, 0.0f});
    fill(c.stop_slope_right, {0.0f, 0.0f, 0.0f});
    c.blend = false;
    const struct {
        double time;
        vornColor expected;
    } held[] = {{0.25, {1, 0, 0}}, {0.75, {0, 1, 0}}, {1.0, {0, 0, 1}}, {3.0, {0, 0, 1}}};
    for (const auto& h : held) {
        sc.at(h.time);
        vornColor out;
        EXPECT_EQ(c.evaluate(out, sc.ray), 1);
        EXPECT_EQ(out.r, h.expected.r) << h.time;
        EXPECT_EQ(out.g, h.expected.g) << h.time;
        EXPECT_EQ(out.b, h.expected.b) << h.time;
    }
    float last[3];
    ASSERT_TRUE(c.info(&sc.ray, 0, last));
    EXPECT_EQ(last[2], 1.0f);

    // Two stops, red to blue, flat slopes: the blend eases in and out (a cubic with controls
    // 0, 0, 1, 1: 3 t^2 - 2 t^3).
    AnimationColor blend;
    fill(blend.stop_colors, {vornColor_rgba{1, 0, 0, 1}, vornColor_rgba{0, 0, 1, 1}});
    fill(blend.stop_location, {0.0f, 1.0f});
    fill(blend.stop_slope_left, {0.0f, 0.0f});
    fill(blend.stop_slope_right, {0.0f, 0.0f});
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        sc.at(t);
        vornColor out;
        ASSERT_EQ(blend.evaluate(out, sc.ray), 1);
        const double w = 3 * t * t - 2 * t * t * t;
        EXPECT_NEAR(out.r, 1.0 - w, 1e-6) << t;
        EXPECT_NEAR(out.b, w, 1e-6) << t;
    }

    MessageCapture capture;
    AnimationColor one;
    fill(one.stop_colors, {vornColor_rgba{1, 1, 1, 1}, vornColor_rgba{0, 0, 0, 1}});
    fill(one.stop_location, {0.0f});
    fill(one.stop_slope_left, {0.0f, 0.0f});
    fill(one.stop_slope_right, {0.0f, 0.0f});
    vornColor untouched{0.5f, 0.5f, 0.5f};
    EXPECT_EQ(one.evaluate(untouched, sc.ray), 0);
    EXPECT_EQ(one.evaluate(untouched, sc.ray), 0);
    EXPECT_EQ(untouched.r, 0.5f);
    EXPECT_EQ(capture.count("Color animation needs at least two colors\n"), 2);
}

TEST(AnimationShaders, FloatAndCurveFollowTheFrameTime) {
    ShaderScene sc;
    ASSERT_TRUE(sc.s.loaded);
    AnimationFloat f;
    f.from = 2.0f;
    f.to = 4.0f;
    f.start_time = 1.0f;
    f.duration = 2.0f;
    const struct {
        double time;
        float expected;
    } values[] = {{0.0, 2.0f}, {2.0, 3.0f}, {5.0, 4.0f}};
    for (const auto& v : values) {
        sc.at(v.time);
        vornColor out;
        ASSERT_EQ(f.evaluate(out, sc.ray), 1);
        EXPECT_FLOAT_EQ(as_float(out), v.expected) << v.time;
    }
    f.enabled = false;
    vornColor out{9, 9, 9};
    EXPECT_EQ(f.evaluate(out, sc.ray), 0);
    EXPECT_EQ(out.r, 9.0f);
    float three[3];
    ASSERT_TRUE(f.info(nullptr, 0, three));
    EXPECT_EQ(three[1], 2.0f);

    // A straight curve from (0, 0.2) to (1, 0.6); before its start it sits at the curve's start.
    AnimationCurveShader c;
    c.start_time = 2.0f;
    fill(c.keys_p, {0.0f, 0.2f, 0.0f, 0.2f, 0.0f, 0.2f, 1.0f, 0.6f, 1.0f, 0.6f, 1.0f, 0.6f});
    char letters[] = "LL";
    c.keys_t = letters;
    sc.at(0.0);
    ASSERT_EQ(c.evaluate(out, sc.ray), 1);
    EXPECT_NEAR(as_float(out), 0.2f, 1e-6);
    sc.at(2.5);
    ASSERT_EQ(c.evaluate(out, sc.ray), 1);
    EXPECT_NEAR(as_float(out), 0.4f, 1e-6);
    c.keys_t = nullptr;
    EXPECT_EQ(c.evaluate(out, sc.ray), 0);
    c.keys_t = letters;
}

TEST(AnimationShaders, FloatBecomesAnEquivalentCurve) {
    std::vector<float> keys;
    std::string letters;
    float_curve_keys(3, 2.0f, 4.0f, keys, letters);
    ASSERT_EQ(letters, "UTU");
    ASSERT_EQ(keys.size(), 18u);
    EXPECT_EQ(keys[8], 0.5f);  // the middle key's x and y, after its in-handle
    EXPECT_EQ(keys[9], 3.0f);
    // Each mode's curve, read back as a curve, runs from 2 to 4 the way the float shader does.
    for (int mode : {0, 1, 2, 3}) {
        float_curve_keys(mode, 2.0f, 4.0f, keys, letters);
        vornArray<float> stored;
        stored.resize(static_cast<uint32_t>(keys.size()));
        for (uint32_t i = 0; i < keys.size(); ++i) stored[i] = keys[i];
        for (float t : {0.0f, 0.5f, 1.0f})
            EXPECT_NEAR(curve_value(t, stored, letters.c_str()), 2.0 + 2.0 * shader_progress(t, 0.0f, 1.0f, mode), 2e-3)
                << mode << " " << t;
    }
}

TEST(AnimationShaders, InstallersReportTheirKinds) {
    EXPECT_EQ(animation_color_installer()->return_type(), VORN_TYPE_COLOR);
    EXPECT_EQ(animation_float_installer()->return_type(), VORN_TYPE_FLOAT);
    EXPECT_EQ(animation_curve_installer()->return_type(), VORN_TYPE_FLOAT);
    EXPECT_EQ(animation_color_installer()->flags(), 0x8000u);
    EXPECT_EQ(animation_float_installer()->flags(), 0x18000u);
    EXPECT_EQ(animation_curve_installer()->availability(), 2304);
    EXPECT_EQ(animation_color_installer()->availability(), 1536);
}

}  // namespace
