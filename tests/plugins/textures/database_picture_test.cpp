// Pictures of the scene's image database (a "texture" output's rendering, say) named by image
// textures: every load is counted as a file's is, so two nodes naming one picture share it, render
// it and release it without freeing it twice, and the database keeps it after them.

#include <gtest/gtest.h>

#include "texture_harness.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/render.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"

namespace {

using vorn_test::HarnessQuad;
using vorn_test::HarnessView;
using vorn_test::Picture;
using vorn_test::TextureHarness;

// An image texture of the database picture "swatch", shown as it is stored.
vornShader* swatchTexture(TextureHarness& h) {
    return h.node("texture2_rgb", [](vornScene_api& api) {
        const char* name = "swatch";
        const float contrast = 0.0f;
        api.parameter("texture", VORN_TYPE_STRING, &name);
        api.parameter("contrast", VORN_TYPE_FLOAT, &contrast);
    });
}

// A second emitting quad (0.5, 0)-(1, 1) beside the harness's own, its colour linked to node.
void secondQuad(TextureHarness& h, vornShader* node) {
    vornScene_api& api = h.api();
    api.shader_begin(0, "vorn_mesh_light");
    api.parameter("color", VORN_TYPE_SHADER_REF, &node);
    vornShader* light = api.shader_current();
    api.shader_end();
    api.material_begin("second emitter", false);
    api.material_shader(1, light);
    api.material_end();
    api.object_begin("second quad", true);
    api.geometry_begin("triangles");
    const vornVectorf v[4] = {{0.5f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5f, 1, 0}};
    const float uv[8] = {0.5f, 0, 1, 0, 1, 1, 0.5f, 1};
    const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    const vornPacked_array pv{v, 4}, pu{uv, 8}, pi{idx, 6};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pu);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
    api.material_use("second emitter");
    api.object_end();
}

TEST(DatabasePicture, TwoNodesNamingOnePictureLoadRenderAndReleaseIt) {
    const vornColor colour{0.2f, 0.5f, 0.8f};
    vorn_memory_debug(true);
    const long start = vorn_memory_live_blocks();
    {
        TextureHarness h;
        ASSERT_TRUE(h.loaded());
        vornImage* swatch = vorn_image_create_float(2, 2, 3);
        ASSERT_NE(swatch, nullptr);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                float* p = vorn_image_float_pixel(swatch, x, y);
                p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
            }
        ASSERT_TRUE(vorn_image_db_add(h.scene(), "swatch", swatch));
        vornShader* left = swatchTexture(h);
        vornShader* right = swatchTexture(h);
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        secondQuad(h, right);
        HarnessQuad quad;
        quad.x1 = 0.5;
        HarnessView view;
        view.columns = 4, view.rows = 2, view.samples = 2;
        Picture p;
        ASSERT_TRUE(h.render(left, quad, view, p)) << h.error();
        for (const vornColor& c : p.pixels) {
            EXPECT_FLOAT_EQ(c.r, colour.r);
            EXPECT_FLOAT_EQ(c.g, colour.g);
            EXPECT_FLOAT_EQ(c.b, colour.b);
        }
        // The nodes let go of their uses; the database still holds the picture.
        h.session().render->exit(VORN_EXIT_ALL);
        ASSERT_EQ(vorn_image_db_find(h.scene(), "swatch"), swatch);
        EXPECT_EQ(vorn_image_float_pixel(swatch, 1, 1)[2], colour.b);
        // Its owner's release is the last use.
        vorn_image_free(h.scene(), swatch, false);
        EXPECT_EQ(vorn_image_db_find(h.scene(), "swatch"), nullptr);
    }
    EXPECT_EQ(vorn_memory_live_blocks(), start);
    vorn_memory_debug(false);
}

}  // namespace
