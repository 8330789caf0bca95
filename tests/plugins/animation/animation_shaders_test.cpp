// The animated shaders evaluated for rays of a scene whose animation time is set.

#include "animation_shaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "easing.h"
#include "vorn/animation.h"
#include "vorn/camera.h"
#include "vorn/image.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::MessageCapture;
using vorn_test::Session;
using namespace vornanim;

// Array values in core memory, as the core stores them; the shader's owner releases them.
struct Arrays;
template <class T>
void fill(Arrays& held, vornArray_storage& a, std::initializer_list<T> values);

// Releases the arrays of shaders made on the stack.
struct Arrays {
    // Each block is noted as soon as it is allocated. Filling the same array twice therefore leaks
    // nothing; the earlier block just waits for the end of the test.
    std::vector<void*> held;
    ~Arrays() {
        // The blocks come from vorn_malloc and have to go back through its counterpart, not
        // through delete or free.
        for (void* data : held) vorn_free(data);
    }
};

// The values are assigned into raw memory and later freed without destructors, so T must be a
// plain type such as float or vornColor_rgba.
template <class T>
void fill(Arrays& held, vornArray_storage& a, std::initializer_list<T> values) {
    a.data = vorn_malloc(sizeof(T) * values.size());
    held.held.push_back(a.data);
    a.count = static_cast<int64_t>(values.size());
    std::copy(values.begin(), values.end(), static_cast<T*>(a.data));
}

// The smallest setting in which an animated shader can be evaluated: a session with the plugin
// loaded and a ray that knows only its scene. Nothing is set up or rendered.
struct ShaderScene {
    Session s{"vornanimation.so"};
    vornRay ray;
    ShaderScene() {
        s.api().end_scene();
        ray.scene = s.scene();
    }
    // The shaders take the time from the scene's options through the ray, so a change here acts on
    // the next evaluate call without a new set-up.
    void at(double time) { s.scene()->options.animation_time = time; }
};

// The float shaders put their single value into the first bytes of the colour output. Copying the
// bytes reads it without breaking the aliasing rules.
float as_float(const vornColor& c) {
    float v;
    std::memcpy(&v, &c, sizeof v);
    return v;
}

TEST(AnimationShaders, ColorStopsBlendHoldAndNeedTwoColours) {
    // Declared before the shaders so that it is destroyed after them: locals go in reverse order,
    // and the shaders' arrays stay valid for their whole life.
    Arrays arrays;
    ShaderScene sc;
    ASSERT_TRUE(sc.s.loaded);
    AnimationColor c;
    fill(arrays, c.stop_colors,
         {vornColor_rgba{1, 0, 0, 1}, vornColor_rgba{0, 1, 0, 1}, vornColor_rgba{0, 0, 1, 1}});
    fill(arrays, c.stop_location, {0.0f, 0.5f, 1.0f});
    fill(arrays, c.stop_slope_left, {0.0f, 0.0f, 0.0f});
    fill(arrays, c.stop_slope_right, {0.0f, 0.0f, 0.0f});
    // Without blending, a stop's colour holds from its location until the next one: 0.25 is still
    // red, 0.75 has passed the stop at 0.5 and is green, and times past 1 keep the last colour.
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
    // The scene is still at time 3 from the loop, so info reports the last stop, blue, as three
    // floats.
    ASSERT_TRUE(c.info(&sc.ray, 0, last));
    EXPECT_EQ(last[2], 1.0f);

    // Two stops, red to blue, flat slopes: the blend eases in and out (a cubic with controls
    // 0, 0, 1, 1: 3 t^2 - 2 t^3).
    AnimationColor blend;
    fill(arrays, blend.stop_colors, {vornColor_rgba{1, 0, 0, 1}, vornColor_rgba{0, 0, 1, 1}});
    fill(arrays, blend.stop_location, {0.0f, 1.0f});
    fill(arrays, blend.stop_slope_left, {0.0f, 0.0f});
    fill(arrays, blend.stop_slope_right, {0.0f, 0.0f});
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        sc.at(t);
        vornColor out;
        ASSERT_EQ(blend.evaluate(out, sc.ray), 1);
        // At t = 0.25 this gives 0.1875 - 0.03125 = 0.15625, so red has fallen to 0.84375. A
        // straight blend would give 0.75.
        const double w = 3 * t * t - 2 * t * t * t;
        EXPECT_NEAR(out.r, 1.0 - w, 1e-6) << t;
        EXPECT_NEAR(out.b, w, 1e-6) << t;
    }

    MessageCapture capture;
    // Two colours but one location: a stop needs both, so only one usable stop is left and the
    // shader declines.
    AnimationColor one;
    fill(arrays, one.stop_colors, {vornColor_rgba{1, 1, 1, 1}, vornColor_rgba{0, 0, 0, 1}});
    fill(arrays, one.stop_location, {0.0f});
    fill(arrays, one.stop_slope_left, {0.0f, 0.0f});
    fill(arrays, one.stop_slope_right, {0.0f, 0.0f});
    vornColor untouched{0.5f, 0.5f, 0.5f};
    EXPECT_EQ(one.evaluate(untouched, sc.ray), 0);
    // The second call shows that the message is given on each failing evaluation and not just
    // once.
    EXPECT_EQ(one.evaluate(untouched, sc.ray), 0);
    EXPECT_EQ(untouched.r, 0.5f);
    EXPECT_EQ(capture.count("Color animation needs at least two colors\n"), 2);
}

TEST(AnimationShaders, FloatAndCurveFollowTheFrameTime) {
    Arrays arrays;
    ShaderScene sc;
    ASSERT_TRUE(sc.s.loaded);
    AnimationFloat f;
    f.from = 2.0f;
    f.to = 4.0f;
    f.start_time = 1.0f;
    f.duration = 2.0f;
    // The animation runs from 1 to 3. Time 0 lies before it and gives the start value, 2 is
    // halfway and gives 3, and 5 lies past the end and gives the final value.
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
    // Switched off, the shader returns 0 and leaves the output alone, so the caller's own value
    // stands.
    EXPECT_EQ(f.evaluate(out, sc.ray), 0);
    EXPECT_EQ(out.r, 9.0f);
    float three[3];
    // info needs no ray and answers even while the shader is switched off. The value 2 read here
    // is the start value.
    ASSERT_TRUE(f.info(nullptr, 0, three));
    EXPECT_EQ(three[1], 2.0f);

    // A straight curve from (0, 0.2) to (1, 0.6); before its start it sits at the curve's start.
    AnimationCurveShader c;
    c.start_time = 2.0f;
    // Each key takes six floats: the in-handle, the key itself and the out-handle, each as x and
    // y. Handles placed on their key make the segment straight.
    fill(arrays, c.keys_p, {0.0f, 0.2f, 0.0f, 0.2f, 0.0f, 0.2f, 1.0f, 0.6f, 1.0f, 0.6f, 1.0f, 0.6f});
    // One letter per key. The shader only points at this buffer, which must live as long as it is
    // evaluated.
    char letters[] = "LL";
    c.keys_t = letters;
    sc.at(0.0);
    ASSERT_EQ(c.evaluate(out, sc.ray), 1);
    EXPECT_NEAR(as_float(out), 0.2f, 1e-6);
    // Half a second after the start at 2 the curve is at x = 0.5, midway between 0.2 and 0.6.
    sc.at(2.5);
    ASSERT_EQ(c.evaluate(out, sc.ray), 1);
    EXPECT_NEAR(as_float(out), 0.4f, 1e-6);
    // Keys without their letters cannot be read as a curve, so evaluate declines with 0.
    c.keys_t = nullptr;
    EXPECT_EQ(c.evaluate(out, sc.ray), 0);
    c.keys_t = letters;
}

TEST(AnimationShaders, FloatBecomesAnEquivalentCurve) {
    std::vector<float> keys;
    std::string letters;
    // Mode 3 eases at both ends and needs a key in the middle: three letters and three keys of six
    // floats make 18.
    float_curve_keys(3, 2.0f, 4.0f, keys, letters);
    ASSERT_EQ(letters, "UTU");
    ASSERT_EQ(keys.size(), 18u);
    EXPECT_EQ(keys[8], 0.5f);  // the middle key's x and y, after its in-handle
    EXPECT_EQ(keys[9], 3.0f);
    // Each mode's curve, read back as a curve, runs from 2 to 4 the way the float shader does.
    for (int mode : {0, 1, 2, 3}) {
        // The same two containers serve every round, so the function has to replace their
        // contents; appended keys would leave the previous mode's curve in front.
        float_curve_keys(mode, 2.0f, 4.0f, keys, letters);
        vornArray<float> stored;
        stored.resize(static_cast<uint32_t>(keys.size()));
        for (uint32_t i = 0; i < keys.size(); ++i) stored[i] = keys[i];
        for (float t : {0.0f, 0.5f, 1.0f})
            EXPECT_NEAR(curve_value(t, stored, letters.c_str()),
                        2.0 + 2.0 * shader_progress(t, 0.0f, 1.0f, mode), 2e-3)
                << mode << " " << t;
    }
}

// A grey square whose diffuse colour comes from a colour animation (red at 0 to blue at 1, flat
// slopes, blended), under a uniform sky of radiance 1, seen from above; the mean colour of the
// frame at each time.
TEST(AnimationShaders, AnimatedDiffuseColourRendersFrameByFrame) {
    Session s({"vornanimation.so", "vornbsdf.so"});
    ASSERT_TRUE(s.loaded);
    vornScene_api& api = s.api();
    ASSERT_TRUE(api.shader_begin(0, "animation_color"));
    const vornColor_rgba stops[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    const float locations[2] = {0.0f, 1.0f}, slopes[2] = {0.0f, 0.0f};
    // These hold only a pointer and a count; the arrays behind them must exist while the
    // parameters are passed. One slope array serves both sides, as all slopes are 0.
    const vornPacked_array pc{stops, 2}, pl{locations, 2}, ps{slopes, 2};
    api.parameter("stop_colors", VORN_TYPE_ARRAY | VORN_TYPE_COLOR_ALPHA, &pc);
    api.parameter("stop_location", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pl);
    api.parameter("stop_slope_left", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &ps);
    api.parameter("stop_slope_right", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &ps);
    // The current shader is the one between begin and end, so its pointer is fetched before
    // shader_end closes it.
    vornShader* animated = api.shader_current();
    api.shader_end();
    ASSERT_NE(animated, nullptr);
    const int id = api.shader_new("vorn_diffuse");
    // A shader reference is passed as the address of the pointer, not as the pointer itself.
    api.parameter("diffuse", VORN_TYPE_SHADER_REF, &animated);
    api.shader_end();
    api.material_begin("animated", false);
    // The material refers to its shader by the id from shader_new, while the colour link above
    // uses a pointer.
    api.material_shader_id(1, id);
    api.material_end();
    vorn_test::quad(api, "square", "animated", {{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}});
    vorn_test::sky_and_camera_above(api);
    api.image_begin();
    const int32_t size = 40, samples = 4;
    api.parameter("width", VORN_TYPE_INT, &size);
    api.parameter("height", VORN_TYPE_INT, &size);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    // The render writes into a texture named "picture" with three floats per pixel, which is how
    // the loop below finds and reads it.
    api.output_begin("picture", "texture", "rgb");
    api.output_end();
    api.image_end();
    api.end_scene();

    // Under a uniform sky of radiance 1 a diffuse surface shows its own colour, so the frame means
    // equal the blended stops. At 0.25 the eased weight is 0.15625.
    const struct {
        double time, red, blue;
    } frames[] = {{0.0, 1.0, 0.0}, {0.25, 0.84375, 0.15625}, {0.5, 0.5, 0.5}, {1.0, 0.0, 1.0}};
    for (const auto& f : frames) {
        // The order matters for each frame: first the time is applied to the scene, then the
        // set-up takes up what changed, then the frame is rendered.
        ASSERT_TRUE(vorn_animation_eval(s.scene(), f.time, 255));
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        ASSERT_TRUE(s.render->render());
        const vornImage* image = vorn_image_load(s.scene(), "picture", true, nullptr);
        ASSERT_NE(image, nullptr);
        const auto* data = static_cast<const float*>(image->data);
        const size_t n = static_cast<size_t>(image->width) * image->height;
        double red = 0.0, blue = 0.0;
        for (size_t i = 0; i < n; ++i) {
            // The channels are interleaved, red at 3 * i and blue at 3 * i + 2. The mean over all
            // pixels evens out sampling noise, and 0.02 allows for the rest.
            red += data[3 * i];
            blue += data[3 * i + 2];
        }
        EXPECT_NEAR(red / n, f.red, 0.02) << f.time;
        EXPECT_NEAR(blue / n, f.blue, 0.02) << f.time;
    }
}

// The declared type tells a caller how to take evaluate's output: the colour shader fills three
// components, the other two write one float.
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

namespace {

// The colour-animated square of the test above seen by two orthographic cameras: "camera1" above
// the square and "camera2", which a "camera_keyframe" keeps beside it (only sky in its window).
// A "camera_switch_event" at 0.5 s on "camera1" picks the camera of each frame.
TEST(AnimationShaders, CameraSwitchPicksTheCameraOfEachFrame) {
    Session s({"vornanimation.so", "vornbsdf.so"});
    ASSERT_TRUE(s.loaded);
    vornScene_api& api = s.api();
    ASSERT_TRUE(api.shader_begin(0, "animation_color"));
    const vornColor_rgba stops[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    const float locations[2] = {0.0f, 1.0f}, slopes[2] = {0.0f, 0.0f};
    const vornPacked_array pc{stops, 2}, pl{locations, 2}, ps{slopes, 2};
    api.parameter("stop_colors", VORN_TYPE_ARRAY | VORN_TYPE_COLOR_ALPHA, &pc);
    api.parameter("stop_location", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pl);
    api.parameter("stop_slope_left", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &ps);
    api.parameter("stop_slope_right", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &ps);
    vornShader* animated = api.shader_current();
    api.shader_end();
    const int id = api.shader_new("vorn_diffuse");
    api.parameter("diffuse", VORN_TYPE_SHADER_REF, &animated);
    api.shader_end();
    api.material_begin("animated", false);
    api.material_shader_id(1, id);
    api.material_end();
    vorn_test::quad(api, "square", "animated", {{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}});
    api.shader_begin(0, "vorn_envmap");
    const vornColor sky(1.0f);
    api.parameter("color", VORN_TYPE_COLOR, &sky);
    vornShader* env = api.shader_current();
    api.shader_end();
    // Only the translation differs between the keys. Both put the camera at least 20 units to the
    // side, far from the square that ends at x = 3.
    vornMatrix keys[2];
    keys[0].translate(20, 0, 5);
    keys[1].translate(30, 1, 5);
    const float key_times[2] = {0.0f, 1.0f};
    for (const char* name : {"camera2", "camera1"}) {
        api.camera_begin(name);
        // The seventh character is the digit that tells the two names apart.
        const bool first = name[6] == '1';
        // The second camera's position is only a placeholder, as its keyframes set the place for
        // each evaluated time.
        const vornVector pos = first ? vornVector{0, 0, 5} : vornVector{0, 0, 0}, dir{0, 0, -1}, up{0, 1, 0};
        // The window reaches 2 units to each side, so the first camera sees nothing but the
        // square, which reaches 3. At 20 the second one looks at x from 18 to 22 and sees only
        // sky.
        const float window[4] = {-2.0f, 2.0f, -2.0f, 2.0f};
        const char* projection = "orthographic";
        api.parameter("position", VORN_TYPE_VECTOR, &pos);
        api.parameter("direction", VORN_TYPE_VECTOR, &dir);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        api.parameter("projection", VORN_TYPE_STRING, &projection);
        api.parameter("window", VORN_TYPE_FLOAT4, window);
        api.parameter("reflection map", VORN_TYPE_SHADER_REF, &env);
        if (first) {
            // Begun inside the camera's own block, which ties the animation to the camera being
            // defined.
            api.animation_begin("camera_switch_event", "switch");
            const float start = 0.5f;
            const char* one = "camera1";
            const char* two = "camera2";
            api.parameter("start_time", VORN_TYPE_FLOAT, &start);
            api.parameter("camera1", VORN_TYPE_STRING, &one);
            api.parameter("camera2", VORN_TYPE_STRING, &two);
            api.animation_end();
        } else {
            api.animation_begin("camera_keyframe", "keys");
            // Matrices and times are paired by index, so both arrays need the same length and
            // order.
            const vornPacked_array pm{keys, 2}, pt{key_times, 2};
            const float duration = 1.0f;
            api.parameter("keyframe_matrices", VORN_TYPE_ARRAY | VORN_TYPE_MATRIX, &pm);
            api.parameter("keyframe_times", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pt);
            api.parameter("duration", VORN_TYPE_FLOAT, &duration);
            api.animation_end();
        }
        api.camera_end();
    }
    api.image_begin();
    const int32_t size = 20, samples = 4;
    api.parameter("width", VORN_TYPE_INT, &size);
    api.parameter("height", VORN_TYPE_INT, &size);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    api.output_begin("picture", "texture", "rgb");
    api.output_end();
    api.image_end();
    api.end_scene();
    // The cameras are prepared by a first set-up, as before any animated frame.
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));

    // The keyframed camera sits exactly at each key at its time.
    vornCamera* second = vorn_camera_get(s.scene(), "camera2");
    ASSERT_NE(second, nullptr);
    for (int k = 0; k < 2; ++k) {
        // Evaluating the animation is enough to move the camera; neither a set-up nor a render
        // comes in between. The expected position is the key's translation, for example (20, 0, 5)
        // at time 0.
        ASSERT_TRUE(vorn_animation_eval(s.scene(), key_times[k], 255));
        vornVector p, d, u;
        second->get_position_direction_up(p, d, u);
        EXPECT_NEAR(p.x, keys[k].e[12], 1e-9) << k;
        EXPECT_NEAR(p.y, keys[k].e[13], 1e-9) << k;
        EXPECT_NEAR(p.z, keys[k].e[14], 1e-9) << k;
    }

    // The key loop above left the scene at time 1, past the switch at 0.5. Going back to 0.25 must
    // therefore bring the first camera back, and 0.75 must choose the second again.
    const struct {
        double time;
        const char* camera;
        double red, green, blue;
    } frames[] = {{0.25, "camera1", 0.84375, 0.0, 0.15625}, {0.75, "camera2", 1.0, 1.0, 1.0}};
    for (const auto& f : frames) {
        ASSERT_TRUE(vorn_animation_eval(s.scene(), f.time, 255));
        // Without a name the lookup gives the camera in use. It is checked before the set-up, so
        // the evaluation itself must have made the choice.
        EXPECT_STREQ(vorn_camera_get(s.scene())->name, f.camera) << f.time;
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        ASSERT_TRUE(s.render->render());
        const vornImage* image = vorn_image_load(s.scene(), "picture", true, nullptr);
        ASSERT_NE(image, nullptr);
        const auto* data = static_cast<const float*>(image->data);
        const size_t n = static_cast<size_t>(image->width) * image->height;
        double mean[3] = {0, 0, 0};
        for (size_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) mean[k] += data[3 * i + k] / static_cast<double>(n);
        // All three channels are compared: green is 0 on the red-to-blue square and 1 in the sky,
        // which separates the two cameras most clearly.
        EXPECT_NEAR(mean[0], f.red, 0.02) << f.time;
        EXPECT_NEAR(mean[1], f.green, 0.02) << f.time;
        EXPECT_NEAR(mean[2], f.blue, 0.02) << f.time;
    }
}

}  // namespace

namespace {

// A float animation linked to a diffuse colour is defined again as the equivalent curve at the
// set-up, and the link reaches the curve; a second set-up defines nothing more.
TEST(AnimationShaders, FloatIsRedefinedAsACurveAtSetUp) {
    Session s({"vornanimation.so", "vornbsdf.so"});
    ASSERT_TRUE(s.loaded);
    vornScene_api& api = s.api();
    ASSERT_TRUE(api.shader_begin(0, "animation_float"));
    const float from = 0.2f, to = 0.8f;
    // Mode 3 is the one whose curve has a middle key, so the letters and the key count below
    // identify the conversion.
    const int32_t mode = 3;
    api.parameter("from", VORN_TYPE_FLOAT, &from);
    api.parameter("to", VORN_TYPE_FLOAT, &to);
    api.parameter("ease_mode", VORN_TYPE_INT, &mode);
    vornShader* animated = api.shader_current();
    api.shader_end();
    const int id = api.shader_new("vorn_diffuse");
    api.parameter("diffuse", VORN_TYPE_SHADER_REF, &animated);
    // Kept so that the link can be read again after the set-up, which replaces what it points to.
    vornShader* diffuse = api.shader_current();
    api.shader_end();
    api.material_begin("animated", false);
    api.material_shader_id(1, id);
    api.material_end();
    vorn_test::quad(api, "square", "animated", {{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}});
    vorn_test::sky_and_camera_above(api);
    api.image_begin();
    const int32_t size = 16, samples = 4;
    api.parameter("width", VORN_TYPE_INT, &size);
    api.parameter("height", VORN_TYPE_INT, &size);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    api.output_begin("picture", "texture", "rgb");
    api.output_end();
    api.image_end();
    api.end_scene();

    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    const int link = vorn_shader_parameter_find(diffuse, "diffuse");
    // Reads what the diffuse input is linked to now. It must be a different shader from the one
    // linked above, or the conversion never reached the material.
    vornShader* curve = vorn_shader_parameter_get_subshader(diffuse, link);
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(curve, animated);
    EXPECT_STREQ(vorn_shader_name(curve), "animation_curve");
    const auto* c = static_cast<const AnimationCurveShader*>(curve);
    // Three keys of six floats each, in the layout that float_curve_keys produces.
    ASSERT_EQ(c->keys_p.count, 18);
    ASSERT_NE(c->keys_t, nullptr);
    EXPECT_STREQ(c->keys_t, "UTU");
    const float* k = static_cast<const float*>(c->keys_p.data);
    EXPECT_EQ(k[8], 0.5f);
    EXPECT_FLOAT_EQ(k[9], 0.5f);  // the middle key: halfway between 0.2 and 0.8

    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    // The same pointer shows that the second set-up kept the existing curve. A new one for each
    // set-up would add a shader per frame of an animation.
    EXPECT_EQ(vorn_shader_parameter_get_subshader(diffuse, link), curve);
    // At 0.5 the curve passes its middle key, 0.5, and at 1 it reaches the end value, 0.8.
    for (double t : {0.5, 1.0}) {
        ASSERT_TRUE(vorn_animation_eval(s.scene(), t, 255));
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        ASSERT_TRUE(s.render->render());
        const vornImage* image = vorn_image_load(s.scene(), "picture", true, nullptr);
        ASSERT_NE(image, nullptr);
        const auto* data = static_cast<const float*>(image->data);
        const size_t n = static_cast<size_t>(image->width) * image->height;
        double green = 0.0;
        // Green is the telling channel: the curve writes its value into the first float only, so a
        // link that took that output for a colour would go wrong here and not in red.
        for (size_t i = 0; i < n; ++i) green += data[3 * i + 1] / static_cast<double>(n);
        EXPECT_NEAR(green, t == 0.5 ? 0.5 : 0.8, 0.02) << t;
    }
}

}  // namespace
