// Fuzz through the real core and the real curve geometry: a 1 m quad whose material runs
// "vorn_fuzz" as its geometry shader at set-up, its emitting fibres seen from above.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

TEST(FuzzEndToEnd, EmittingFibresOverABlackQuad) {
    vorn_test::Session session{{"vorntextures2.so", "vorngeometry_nurbs.so"}};
    ASSERT_TRUE(session.loaded);
    vornScene_api& api = session.api();
    vorn_test::MessageCapture messages;
    vorn_set_verbosity(VORN_MSG_VNOTE);

    api.shader_begin(0, "vorn_mesh_light");
    const vornColor orange{1, 0.5f, 0};
    const int two = 1;
    api.parameter("color", VORN_TYPE_COLOR, &orange);
    api.parameter("two_sided", VORN_TYPE_BOOL, &two);
    vornShader* glow = api.shader_current();
    api.shader_end();
    api.shader_begin(0, "vorn_fuzz");
    const float density = 300, length = 0.02f, segments = 4;
    api.parameter("density", VORN_TYPE_FLOAT, &density);
    api.parameter("length", VORN_TYPE_FLOAT, &length);
    api.parameter("segments", VORN_TYPE_FLOAT, &segments);
    api.parameter("surface", VORN_TYPE_SHADER_REF, &glow);
    vornShader* fuzz = api.shader_current();
    api.shader_end();
    api.shader_begin(0, "vorn_mesh_light");
    const vornColor black{0, 0, 0};
    api.parameter("color", VORN_TYPE_COLOR, &black);
    vornShader* base = api.shader_current();
    api.shader_end();
    api.material_begin("fur", false);
    api.material_shader(1, base);
    api.material_shader(6, fuzz);
    api.material_end();

    api.object_begin("quad", true);
    api.geometry_begin("triangles");
    const vornVectorf v[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    const vornPacked_array pv{v, 4}, pi{idx, 6};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
    api.material_use("fur");
    api.object_end();

    // From above at 45 degrees: the fibres stand along the quad's normal, and a ray along a
    // fibre's own axis would only graze it.
    const vornVector position{0.5, -0.5, 1}, look{0, 1, -1}, up{0, 1, 1};
    const float window[4] = {-0.5f, 0.5f, -0.5f, 0.5f};
    const char* projection = "orthographic";
    api.camera_begin("above");
    api.parameter("position", VORN_TYPE_VECTOR, &position);
    api.parameter("direction", VORN_TYPE_VECTOR, &look);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.parameter("projection", VORN_TYPE_STRING, &projection);
    api.parameter("window", VORN_TYPE_FLOAT4, window);
    api.camera_end();
    const int32_t w = 32, h = 32, samples = 1;
    api.options_begin();
    api.parameter("width", VORN_TYPE_INT, &w);
    api.parameter("height", VORN_TYPE_INT, &h);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    api.output_begin("fur picture", "texture", "rgb");
    api.output_end();
    api.options_end();
    api.end_scene();
    ASSERT_TRUE(session.render->setup(VORN_SETUP_ALL));
    ASSERT_TRUE(session.render->render());

    unsigned long n = 0, m = 0;
    for (const auto& [level, text] : messages.messages())
        if (std::sscanf(text.c_str(), "Generated %lu curves with %lu vertices", &n, &m) == 2) break;
    // 45,000 fibres expected per triangle: the total within three standard deviations.
    EXPECT_GE(n, 89100u);
    EXPECT_LE(n, 90900u);
    EXPECT_GE(m, 3 * n);
    int curves = 0;
    for (int i = 0; i < vorn_object_count(session.scene()); ++i) {
        vornObject* o = vorn_object_get(session.scene(), i);
        if (o->geometry == VORN_GEOMETRY_PLUGIN && (o->flags & VORN_OBJECT_GENERATED) &&
            !(o->flags & VORN_OBJECT_DELETED))
            ++curves;
    }
    EXPECT_EQ(curves, 1);
    vornImage* image = vorn_image_load(session.scene(), "fur picture", true, nullptr);
    ASSERT_NE(image, nullptr);
    int lit = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            float rgb[3] = {0, 0, 0};
            ASSERT_TRUE(image->pixel(i, j, rgb));
            // On the segment from black to the fibres' colour.
            EXPECT_NEAR(rgb[1], 0.5f * rgb[0], 1e-6) << i << " " << j;
            EXPECT_EQ(rgb[2], 0.0f) << i << " " << j;
            EXPECT_GE(rgb[0], 0.0f);
            EXPECT_LE(rgb[0], 1.0f + 1e-6f);
            lit += rgb[0] > 0.0f;
        }
    vorn_image_free(session.scene(), image, false);
    EXPECT_GT(lit, 0);
}

}  // namespace
