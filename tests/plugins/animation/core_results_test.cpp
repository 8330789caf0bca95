// What the core does with the animations' values besides placements: an object's fade kept on
// its item, and the values of node animations inside a shader block written into the shader's
// parameters (the shader set up again), seen in a rendering.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vorn/animation.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::Session;

template <class T>
T parameter(const vornShader* shader, const char* name) {
    const int index = vorn_shader_parameter_find(shader, name);
    int type = 0, offset = -1;
    const char* n = nullptr;
    T value{};
    if (index >= 0 && vorn_shader_parameter_data(shader, index, &n, &type, &offset) && offset >= 0)
        std::memcpy(&value, reinterpret_cast<const char*>(shader) + offset, sizeof value);
    return value;
}

vornGroup_item* item_named(vornScene* scene, const char* name) {
    std::vector<vornGroup_item*> stack{vorn_scene_hierarchy_get(scene)->root};
    while (!stack.empty()) {
        vornGroup_item* it = stack.back();
        stack.pop_back();
        if (it->name && std::strcmp(it->name, name) == 0 && !vorn_item_is_animation_entry(it)) return it;
        for (vornGroup_item* c = it->first_child; c; c = c->next) stack.push_back(c);
    }
    return nullptr;
}

// An emitting square whose intensity and colour are animated inside the light shader's block,
// and which fades, seen from above.
struct LitSquare {
    Session s{"vornanimation.so"};
    vornShader* light = nullptr;
    LitSquare() {
        vornScene_api& api = s.api();
        api.shader_begin(0, "vorn_mesh_light");
        api.animation_begin("node_float", "brighter");
        const float from = 2.0f, to = 4.0f, start = 0.0f, duration = 1.0f;
        const char* intensity = "intensity";
        api.parameter("from", VORN_TYPE_FLOAT, &from);
        api.parameter("to", VORN_TYPE_FLOAT, &to);
        api.parameter("start_time", VORN_TYPE_FLOAT, &start);
        api.parameter("duration", VORN_TYPE_FLOAT, &duration);
        api.parameter("parameter", VORN_TYPE_STRING, &intensity);
        api.animation_end();
        api.animation_begin("node_color", "whiter");
        const vornColor black(0.0f), two(2.0f);
        const char* color = "color";
        api.parameter("from", VORN_TYPE_COLOR, &black);
        api.parameter("to", VORN_TYPE_COLOR, &two);
        api.parameter("duration", VORN_TYPE_FLOAT, &duration);
        api.parameter("parameter", VORN_TYPE_STRING, &color);
        api.animation_end();
        light = api.shader_current();
        const int id = vorn_shader_id(light);
        api.shader_end();
        api.material_begin("glow", false);
        api.material_shader_id(1, id);
        api.material_end();
        api.object_begin("square", true);
        api.geometry_begin("triangles");
        const vornVectorf v[4] = {{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}};
        const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
        const vornPacked_array pv{v, 4}, pi{idx, 6};
        api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api.geometry_end();
        api.material_use("glow");
        api.animation_begin("fade", "out");
        const float one = 1.0f, zero = 0.0f;
        api.parameter("fade from", VORN_TYPE_FLOAT, &one);
        api.parameter("fade to", VORN_TYPE_FLOAT, &zero);
        api.parameter("duration", VORN_TYPE_FLOAT, &duration);
        api.animation_end();
        api.object_end();
        vorn_test::sky_and_camera_above(api);
        api.image_begin();
        const int32_t size = 8, samples = 1;
        api.parameter("width", VORN_TYPE_INT, &size);
        api.parameter("height", VORN_TYPE_INT, &size);
        api.parameter("samples", VORN_TYPE_INT, &samples);
        api.output_begin("picture", "texture", "rgb");
        api.output_end();
        api.image_end();
        api.end_scene();
    }
};

TEST(AnimationCoreResults, NodeValuesReachTheShaderAndFadeStaysOnTheItem) {
    LitSquare l;
    ASSERT_TRUE(l.s.loaded);
    ASSERT_NE(l.light, nullptr);
    vornGroup_item* square = item_named(l.s.scene(), "square");
    ASSERT_NE(square, nullptr);
    const struct {
        double time;
        float intensity, grey, fade;
    } cases[] = {{0.5, 3.0f, 1.0f, 0.5f}, {0.25, 2.5f, 0.5f, 0.75f}, {1.5, 4.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        ASSERT_TRUE(vorn_animation_eval(l.s.scene(), c.time, 255));
        EXPECT_FLOAT_EQ(parameter<float>(l.light, "intensity"), c.intensity) << c.time;
        const vornColor colour = parameter<vornColor>(l.light, "color");
        EXPECT_FLOAT_EQ(colour.r, c.grey) << c.time;
        EXPECT_FLOAT_EQ(colour.b, c.grey) << c.time;
        EXPECT_FLOAT_EQ(square->fade, c.fade) << c.time;
    }
    // Without the shader bit the values stay.
    ASSERT_TRUE(vorn_animation_eval(l.s.scene(), 0.5, 3));
    EXPECT_FLOAT_EQ(parameter<float>(l.light, "intensity"), 4.0f);
}

TEST(AnimationCoreResults, AnimatedLightRendersItsValue) {
    LitSquare l;
    ASSERT_TRUE(l.s.loaded);
    // Set up once, then animated: the light is set up again with its new values.
    ASSERT_TRUE(l.s.render->setup(VORN_SETUP_ALL));
    for (double t : {0.5, 0.25}) {
        ASSERT_TRUE(vorn_animation_eval(l.s.scene(), t, 255));
        ASSERT_TRUE(l.s.render->setup(VORN_SETUP_RESET_RENDER));
        ASSERT_TRUE(l.s.render->render());
        const vornImage* image = vorn_image_load(l.s.scene(), "picture", true, nullptr);
        ASSERT_NE(image, nullptr);
        const auto* data = static_cast<const float*>(image->data);
        const float expected = t == 0.5 ? 3.0f : 2.5f * 0.5f;
        for (int i = 0; i < image->width * image->height; ++i) EXPECT_NEAR(data[3 * i], expected, 1e-5) << t;
    }
}

}  // namespace
