// The mapping node, the colour blend through an edge shader and the ray mask rendered through
// the real core and plug-in with the texture harness.

#include <gtest/gtest.h>

#include "texture_harness.h"
#include "vorn/installer.h"
#include "vorn/values.h"

namespace {

using vorn_test::HarnessQuad;
using vorn_test::HarnessView;
using vorn_test::Picture;
using vorn_test::TextureHarness;

void expectPixel(const vornColor& c, float r, float g, float b, float tolerance) {
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
}

TEST(UtilitiesEndToEnd, Mapping2dShowsTheChecksOfTheUvSet) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* node = h.node("mapping2d", [](vornScene_api& api) {
        const int32_t uvSet = 4;
        api.parameter("uv_projection", VORN_TYPE_INT, &uvSet);
    });
    ASSERT_NE(node, nullptr);
    HarnessQuad quad;
    quad.x1 = quad.y1 = 4.0;
    HarnessView view;
    view.x1 = view.y1 = 4.0;
    view.columns = view.rows = 80;  // pixels 0.05 wide: the lines fill whole pixels
    view.samples = 4;
    Picture p;
    ASSERT_TRUE(h.render(node, quad, view, p)) << h.error();
    for (int j = 0; j < 80; ++j)
        for (int i = 0; i < 80; ++i) {
            SCOPED_TRACE(testing::Message() << i << ", " << j);
            // A mapping node's UV set is centred on 0: (u, v) = (x - 0.5, y - 0.5), so ten pixels
            // shift the squares.
            const int ri = (i + 10) % 20, rj = (j + 10) % 20;
            if (ri == 0 || ri == 19)
                expectPixel(p.at(i, j), 1.0f, 0.25f, 0.25f, 1e-4f);
            else if (rj == 0 || rj == 19)
                expectPixel(p.at(i, j), 0.25f, 0.25f, 1.0f, 1e-4f);
            else if (ri >= 2 && ri <= 17 && rj >= 2 && rj <= 17) {
                const int cells = (i + 10) / 20 - 1 + (j + 10) / 20 - 1;
                const float w = (cells & 1) ? 1.0f : 0.0f;
                expectPixel(p.at(i, j), w, w, w, 1e-4f);
            }
            if (HasFailure()) return;
        }
}

// "vorn_mesh_light" colour <- "edgeshader_rgba_rgb" <- "vorn_color_blend" (Multiply).
vornShader* blendChain(TextureHarness& h, bool invertedSource) {
    vornShader* invert = nullptr;
    if (invertedSource)
        invert = h.node("vorn_color_invert", [](vornScene_api& api) {
            const vornColor_rgba s{0.2f, 0.5f, 0.7f, 1.0f};
            api.parameter("source", VORN_TYPE_COLOR_ALPHA, &s);
        });
    vornShader* blend = h.node("vorn_color_blend", [invert](vornScene_api& api) {
        const vornColor_rgba s{0.8f, 0.4f, 0.2f, 1.0f}, b{0.3f, 0.6f, 0.9f, 1.0f};
        const int32_t multiply = 2;
        api.parameter("source", VORN_TYPE_COLOR_ALPHA, &s);
        if (invert) api.parameter("source", VORN_TYPE_SHADER_REF, &invert);
        api.parameter("background", VORN_TYPE_COLOR_ALPHA, &b);
        api.parameter("blend_mode", VORN_TYPE_INT, &multiply);
    });
    if (!blend) return nullptr;
    return h.node("edgeshader_rgba_rgb",
                  [blend](vornScene_api& api) { api.parameter("input", VORN_TYPE_SHADER_REF, &blend); });
}

TEST(UtilitiesEndToEnd, MultiplyBlendThroughTheConverter) {
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        TextureHarness h;
        ASSERT_TRUE(h.loaded());
        vornShader* edge = blendChain(h, inverted);
        ASSERT_NE(edge, nullptr);
        HarnessView view;
        view.columns = view.rows = 4;
        view.samples = 2;
        Picture p;
        ASSERT_TRUE(h.render(edge, {}, view, p)) << h.error();
        for (const vornColor& c : p.pixels) {
            if (inverted)
                expectPixel(c, 0.24f, 0.3f, 0.27f, 1e-5f);
            else
                expectPixel(c, 0.24f, 0.24f, 0.18f, 1e-5f);
        }
    }
}

TEST(UtilitiesEndToEnd, RayMaskHiddenFromTheCameraRendersBlack) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    vornShader* mask = h.node("vorn_ray_mask", [](vornScene_api& api) {
        const int32_t no = 0;
        api.parameter("visible_camera", VORN_TYPE_BOOL, &no);
    });
    ASSERT_NE(mask, nullptr);
    HarnessView view;
    view.columns = view.rows = 4;
    view.samples = 2;
    Picture p;
    ASSERT_TRUE(h.render(mask, {}, view, p)) << h.error();
    for (const vornColor& c : p.pixels) expectPixel(c, 0.0f, 0.0f, 0.0f, 0.0f);
    // Seen by the camera, the unlinked map is white.
    TextureHarness shown;
    vornShader* visible = shown.node("vorn_ray_mask");
    Picture q;
    ASSERT_TRUE(shown.render(visible, {}, view, q)) << shown.error();
    for (const vornColor& c : q.pixels) expectPixel(c, 1.0f, 1.0f, 1.0f, 1e-6f);
}

}  // namespace
