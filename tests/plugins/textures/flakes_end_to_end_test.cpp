// Flakes and bubbles through the real core: a closed 1 m cube whose material runs "vorn_flakes"
// (or "vorn_bubbles") as its geometry shader at the core's set-up, seen from above.

#include <gtest/gtest.h>

#include <string>

#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/messages.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace {

struct CubeScene {
    vorn_test::Session session{{"vorntextures2.so"}};
    vornScene_api& api() { return session.api(); }

    // The cube [-0.5, 0.5]^3 with a black surface and the geometry shader `type`.
    void build(const char* type, bool withSurface) {
        vornShader* red = nullptr;
        if (withSurface) {
            api().shader_begin(0, "vorn_mesh_light");
            const vornColor colour{1, 0, 0};
            const int two = 1;
            api().parameter("color", VORN_TYPE_COLOR, &colour);
            api().parameter("two_sided", VORN_TYPE_BOOL, &two);
            red = api().shader_current();
            api().shader_end();
        }
        api().shader_begin(0, type);
        if (red) api().parameter("surface", VORN_TYPE_SHADER_REF, &red);
        vornShader* geometry = api().shader_current();
        api().shader_end();
        api().shader_begin(0, "vorn_mesh_light");
        const vornColor black{0, 0, 0};
        api().parameter("color", VORN_TYPE_COLOR, &black);
        vornShader* base = api().shader_current();
        api().shader_end();
        api().material_begin("cube material", false);
        api().material_shader(1, base);
        api().material_shader(6, geometry);
        api().material_end();

        api().object_begin("cube", true);
        api().geometry_begin("triangles");
        vornVectorf v[8];
        for (int i = 0; i < 8; ++i) v[i] = {i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
        const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        int32_t idx[36];
        for (int f = 0; f < 6; ++f) {
            const int32_t* q = faces[f];
            const int32_t t[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            for (int k = 0; k < 6; ++k) idx[6 * f + k] = t[k];
        }
        const vornPacked_array pv{v, 8}, pi{idx, 36};
        api().parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api().parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api().geometry_end();
        api().material_use("cube material");
        api().object_end();

        const vornVector position{0, 0, 3}, look{0, 0, -1}, up{0, 1, 0};
        const float window[4] = {-0.75f, 0.75f, -0.75f, 0.75f};
        const char* projection = "orthographic";
        api().camera_begin("above");
        api().parameter("position", VORN_TYPE_VECTOR, &position);
        api().parameter("direction", VORN_TYPE_VECTOR, &look);
        api().parameter("up", VORN_TYPE_VECTOR, &up);
        api().parameter("projection", VORN_TYPE_STRING, &projection);
        api().parameter("window", VORN_TYPE_FLOAT4, window);
        api().camera_end();
        const int32_t w = 24, h = 24, samples = 1;
        api().options_begin();
        api().parameter("width", VORN_TYPE_INT, &w);
        api().parameter("height", VORN_TYPE_INT, &h);
        api().parameter("samples", VORN_TYPE_INT, &samples);
        api().output_begin("flakes picture", "texture", "rgb");
        api().output_end();
        api().options_end();
        api().end_scene();
    }

    vornObject* object(const char* name) {
        // The live one: a later set-up deletes what an earlier one generated.
        for (int i = 0; i < vorn_object_count(session.scene()); ++i) {
            vornObject* o = vorn_object_get(session.scene(), i);
            if (o->name && std::string(o->name) == name && !(o->flags & VORN_OBJECT_DELETED)) return o;
        }
        return nullptr;
    }
};

int generatedFlakes(vorn_test::MessageCapture& m) {
    for (const auto& [level, text] : m.messages()) {
        const size_t at = text.find(" flakes generated");
        if (at != std::string::npos) return std::stoi(text.substr(0, at));
    }
    return -1;
}

TEST(FlakesEndToEnd, RedFlakesFillTheCubesSilhouette) {
    CubeScene s;
    ASSERT_TRUE(s.session.loaded);
    vorn_test::MessageCapture messages;
    vorn_set_verbosity(VORN_MSG_VNOTE);
    s.build("vorn_flakes", true);
    ASSERT_TRUE(s.session.render->setup(VORN_SETUP_ALL));
    ASSERT_TRUE(s.session.render->render());
    const int flakes = generatedFlakes(messages);
    ASSERT_GT(flakes, 40000);
    vornObject* base = s.object("cube");
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->flags & VORN_OBJECT_HIDDEN);
    vornObject* made = s.object("cube (generated)");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->flags & VORN_OBJECT_GENERATED);
    EXPECT_EQ(made->generated_from, base->id);
    EXPECT_EQ(made->index_count / 3, 2 * flakes);

    vornImage* image = vorn_image_load(s.session.scene(), "flakes picture", true, nullptr);
    ASSERT_NE(image, nullptr);
    int inside = 0, red = 0;
    for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 24; ++i) {
            float rgb[3] = {0, 0, 0};
            ASSERT_TRUE(image->pixel(i, j, rgb));
            // Pixel centres at -0.75 + (i + 0.5) / 16.
            const double x = -0.75 + (i + 0.5) / 16.0, y = -0.75 + (j + 0.5) / 16.0;
            if (std::abs(x) > 0.5 || std::abs(y) > 0.5) {
                EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0.0f) << i << " " << j;
                continue;
            }
            ++inside;
            red += rgb[0] > 0.0f && rgb[1] == 0.0f && rgb[2] == 0.0f;
        }
    vorn_image_free(s.session.scene(), image, false);
    EXPECT_EQ(inside, 256);
    EXPECT_GE(red, 0.8 * inside);
}

TEST(FlakesEndToEnd, BubblesKeepTheBase) {
    CubeScene s;
    ASSERT_TRUE(s.session.loaded);
    s.build("vorn_bubbles", false);
    ASSERT_TRUE(s.session.render->setup(VORN_SETUP_ALL));
    vornObject* base = s.object("cube");
    ASSERT_NE(base, nullptr);
    EXPECT_FALSE(base->flags & VORN_OBJECT_HIDDEN);
    vornObject* made = s.object("cube (generated)");
    ASSERT_NE(made, nullptr);
    EXPECT_GT(made->index_count, 0);
}

}  // namespace
