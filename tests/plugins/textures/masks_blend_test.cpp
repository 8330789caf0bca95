// The mask nodes, the colour blend and the RGBA shader test, made by the real plug-in and called
// through the core.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "texture_harness.h"
#include "utilities/color_blend.h"
#include "utilities/color_ops.h"
#include "utilities/masks.h"
#include "utilities/rgba_shader_test.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::tex;
using vorn_test::MessageCapture;
using vorn_test::TextureHarness;

vornColor_rgba shadeRgba(vornShader* node, vornRay& ray) {
    // No test expects -9, so a channel the node leaves unwritten fails the comparison.
    vornColor_rgba out{-9.0f, -9.0f, -9.0f, -9.0f};
    vorn_call_shader_result(&out, VORN_TYPE_COLOR_ALPHA, ray, node);
    return out;
}

vornColor_rgba shadeRgba(vornShader* node) {
    vornRay ray;
    return shadeRgba(node, ray);
}

// A tolerance of 0 asks for exact equality, which suits values that are only passed through.
void expectRgba(const vornColor_rgba& c, float r, float g, float b, float a, float tolerance = 1e-6f) {
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
    EXPECT_NEAR(c.a, a, tolerance);
}

// A colour (or RGBA) node with a fixed value that counts its evaluations.
class CountingColor : public vornShader {
public:
    explicit CountingColor(vornColor_rgba c) : c_(c) {}
    int evaluate(vornColor& out, vornRay&) override {
        // Counting lets a test prove that a node was not asked at all, which the resulting colour
        // alone cannot show.
        ++calls;
        std::memcpy(static_cast<void*>(&out), &c_, sizeof c_);
        return 1;
    }
    int calls = 0;

private:
    vornColor_rgba c_;
};

TEST(BacksideMask, TransparentBlackOnTheBackWhiteOnTheFront) {
    TextureHarness h;
    vornShader* n = h.node("vorn_backside_mask");
    ASSERT_NE(n, nullptr);
    vornRay ray;
    ray.backside = true;
    expectRgba(shadeRgba(n, ray), 0, 0, 0, 0, 0);
    ray.backside = false;
    expectRgba(shadeRgba(n, ray), 1, 1, 1, 1, 0);
}

TEST(EdgeMask, ModesScaleTheAlphaOnly) {
    TextureHarness h;
    auto* n = static_cast<EdgeMask*>(h.node("vorn_edge_mask"));
    ASSERT_NE(n, nullptr);
    n->color = {0.2f, 0.4f, 0.6f, 0.8f};
    n->alpha = {0.3f, 0.6f, 0.9f, 0.5f};
    // Mode 1 takes the alpha of the second colour: 0.8 * 0.5 = 0.4. Mode 2 takes its mean (0.3 +
    // 0.6 + 0.9) / 3 = 0.6, giving 0.48, and mode 3 the inverted mean, 0.8 * 0.4 = 0.32. Mode 0
    // and unknown modes on either side leave 0.8 alone.
    const struct {
        int mode;
        float a;
    } cases[] = {{0, 0.8f}, {1, 0.4f}, {2, 0.48f}, {3, 0.32f}, {7, 0.8f}, {-1, 0.8f}};
    for (const auto& c : cases) {
        n->mask_mode = c.mode;
        expectRgba(shadeRgba(n), 0.2f, 0.4f, 0.6f, c.a);
    }
    // A white mask has mean 1, so the inverted factor is 0; the colour channels stay as they were
    // and are not multiplied by the alpha.
    n->mask_mode = 3;
    n->alpha = {1, 1, 1, 1};
    expectRgba(shadeRgba(n), 0.2f, 0.4f, 0.6f, 0.0f);
    vornGPU_shader form;
    ASSERT_EQ(n->gpu_program(&form, *h.scene()), 1);
    EXPECT_EQ(form.parameters_size, 36u);
    EXPECT_EQ(form.kind, VORN_GPU_BLOCK_COPY);
    int32_t mode = 0;
    std::memcpy(&mode, static_cast<const char*>(form.parameters) + 32, 4);
    EXPECT_EQ(mode, 3);
    // One comparison covers both colours, 16 bytes each, so color and alpha must stay next to each
    // other in the node, in this order. The mode follows at 32.
    EXPECT_EQ(std::memcmp(form.parameters, &n->color, 32), 0);
    vorn_free(form.parameters);
}

TEST(RayMask, OpacityScalesTheMapAndHidesWithoutAsking) {
    TextureHarness h;
    auto* n = static_cast<RayMask*>(h.node("vorn_ray_mask"));
    ASSERT_NE(n, nullptr);
    vornRay ray;
    vornColor out;
    // Without a map the node scales white, so the opacity itself comes out.
    n->opacity = 0.5f;
    n->evaluate(out, ray);
    EXPECT_EQ(out.r, 0.5f);
    EXPECT_EQ(out.g, 0.5f);
    EXPECT_EQ(out.b, 0.5f);
    CountingColor map({0.2f, 0.4f, 0.8f, 1.0f});
    n->map = &map;
    // Zero and negative opacity both give black, and the map must not be evaluated for it; a
    // negative factor would otherwise produce negative colours.
    for (float opacity : {0.0f, -1.0f}) {
        n->opacity = opacity;
        out = vornColor(1.0f);
        n->evaluate(out, ray);
        EXPECT_EQ(out.r, 0.0f);
        EXPECT_EQ(out.b, 0.0f);
    }
    EXPECT_EQ(map.calls, 0);
    n->opacity = 1.0f;
    // A full opacity rules out the previous shortcut, so black for the shadow ray comes from the
    // visibility switch, again before the map is asked.
    n->visible_shadow = 0;
    ray.type = VORN_RAY_VISIBILITY;
    n->evaluate(out, ray);
    EXPECT_EQ(out.g, 0.0f);
    EXPECT_EQ(map.calls, 0);
    ray.type = VORN_RAY_CAMERA;
    n->evaluate(out, ray);
    EXPECT_EQ(out.r, 0.2f);
    EXPECT_EQ(out.g, 0.4f);
    EXPECT_EQ(out.b, 0.8f);
    EXPECT_EQ(map.calls, 1);
    // The map is a local declared after the harness and dies first; unlinking it keeps the node
    // from pointing at a dead object while the harness is torn down.
    n->map = nullptr;
}

// Each row names one switch through a pointer to member, with a ray that this switch alone should
// hide. The first check shows that all switches start on, and each is turned on again so that the
// rows stay independent. Specular and glossy rays share one switch, as do diffuse and photon rays.
TEST(RayMask, SidesAndRayKinds) {
    TextureHarness h;
    auto* n = static_cast<RayMask*>(h.node("vorn_ray_mask"));
    ASSERT_NE(n, nullptr);
    vornRay ray;
    const struct {
        int32_t RayMask::*field;
        int32_t type;
        bool back;
    } cases[] = {{&RayMask::show_front, VORN_RAY_CAMERA, false},
                 {&RayMask::show_back, VORN_RAY_CAMERA, true},
                 {&RayMask::visible_camera, VORN_RAY_CAMERA, false},
                 {&RayMask::visible_reflect, VORN_RAY_SPECULAR, false},
                 {&RayMask::visible_reflect, VORN_RAY_GLOSSY, false},
                 {&RayMask::visible_shadow, VORN_RAY_VISIBILITY, false},
                 {&RayMask::visible_gi, VORN_RAY_DIFFUSE, false},
                 {&RayMask::visible_gi, VORN_RAY_PHOTON, false}};
    for (const auto& c : cases) {
        ray.type = c.type;
        ray.backside = c.back;
        EXPECT_FALSE(n->hidden(ray)) << c.type;
        n->*c.field = 0;
        EXPECT_TRUE(n->hidden(ray)) << c.type;
        ray.type = VORN_RAY_TRANSMISSION;  // never hidden by kind
        // The ray keeps its side when its kind changes, so a transmission ray is still hidden by
        // the front and back switches but by none of the others.
        EXPECT_EQ(n->hidden(ray), c.field == &RayMask::show_front || c.field == &RayMask::show_back);
        n->*c.field = 1;
    }
}

struct Rgb {
    float r, g, b;
};

TEST(ColorBlend, ModesOverAnOpaqueBackground) {
    TextureHarness h;
    auto* n = static_cast<ColorBlend*>(h.node("vorn_color_blend"));
    ASSERT_NE(n, nullptr);
    expectRgba(shadeRgba(n), 0, 0, 0, 1);  // the defaults
    n->source = {0.8f, 0.4f, 0.2f, 1.0f};
    n->background = {0.3f, 0.6f, 0.9f, 1.0f};
    // Worked on the red channel, source 0.8 over background 0.3: mode 2 multiplies to 0.24, mode 3
    // gives 1 - 0.2 * 0.7 = 0.86, mode 1 the difference 0.5. Mode 4 chooses by the source: 0.8 is
    // above one half, so 1 - 2 * 0.2 * 0.7 = 0.72, while green with 0.4 gives 2 * 0.4 * 0.6 =
    // 0.48. Modes 7 and 8 take the smaller and the larger channel, and modes outside the list show
    // the source.
    const struct {
        int mode;
        Rgb c;
    } cases[] = {{2, {0.24f, 0.24f, 0.18f}}, {3, {0.86f, 0.76f, 0.92f}}, {4, {0.72f, 0.48f, 0.36f}},
                 {1, {0.5f, 0.2f, 0.7f}},    {10, {1.0f, 1.0f, 1.0f}},   {0, {0.8f, 0.4f, 0.2f}},
                 {11, {0.8f, 0.4f, 0.2f}},   {-1, {0.8f, 0.4f, 0.2f}},   {7, {0.3f, 0.4f, 0.2f}},
                 {8, {0.8f, 0.6f, 0.9f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        n->blend_mode = c.mode;
        expectRgba(shadeRgba(n), c.c.r, c.c.g, c.c.b, 1.0f);
    }
    n->blend_mode = 2;
    // Half the source's weight mixes the product with the background: 0.5 * 0.24 + 0.5 * 0.3 =
    // 0.27 in red. The opaque background keeps the alpha at 1.
    n->source_alpha = 0.5f;
    expectRgba(shadeRgba(n), 0.27f, 0.42f, 0.54f, 1.0f);
    // With both alphas 0 there is no combined alpha to divide by; the background's colour must
    // come through with alpha 0, whatever the mode.
    n->background_alpha = 0.0f;
    n->source_alpha = 0.0f;
    for (int mode : {0, 2, 9}) {
        n->blend_mode = mode;
        expectRgba(shadeRgba(n), 0.3f, 0.6f, 0.9f, 0.0f);
    }
}

TEST(ColorBlend, OddChannelsOfOverlayAndBurn) {
    // At one half the two branches of overlay meet, as do those of hard light: 2 * 0.3 * 0.5 and 1
    // - 2 * 0.7 * 0.5 are both 0.3.
    EXPECT_EQ(ops::blendChannel(ops::kBlendOverlay, 0.3f, 0.5f), 0.3f);
    EXPECT_EQ(ops::blendChannel(ops::kBlendHardLight, 0.5f, 0.7f), 0.7f);
    // The first argument is the divisor of burn, so 0 needs an answer of its own. For 0.8 and 0.6
    // the result is 1 - 0.4 / 0.8 = 0.5.
    EXPECT_EQ(ops::blendChannel(ops::kBlendBurn, 0.0f, 0.4f), 0.0f);
    EXPECT_FLOAT_EQ(ops::blendChannel(ops::kBlendBurn, 0.8f, 0.6f), 0.5f);
    EXPECT_EQ(ops::blendChannel(ops::kBlendBurn, 0.1f, 0.0f), 0.0f);  // the quotient capped at 1
}

TEST(ColorBlend, MaskModeNormalisedByInitAndInTheBlock) {
    TextureHarness h;
    auto* n = static_cast<ColorBlend*>(h.node("vorn_color_blend"));
    ASSERT_NE(n, nullptr);
    vornRay ray;
    ray.scene = h.scene();
    for (int32_t mode : {7, -2}) {
        n->mask_mode = mode;
        vornGPU_shader form;
        // Called before init on purpose: the block must hold the corrected mode even while the
        // node still has the value outside the range. Only the init below changes the member
        // itself.
        ASSERT_EQ(n->gpu_program(&form, *h.scene()), 1);
        ASSERT_EQ(form.parameters_size, 72u);
        EXPECT_EQ(form.kind, VORN_GPU_BLOCK_COPY);
        int32_t written = 0;
        std::memcpy(&written, static_cast<const char*>(form.parameters) + 48, 4);
        EXPECT_EQ(written, 4) << mode;
        const unsigned char zero[4] = {};
        // These four bytes must be written as zeros, not left as the allocation had them.
        EXPECT_EQ(std::memcmp(static_cast<const char*>(form.parameters) + 60, zero, 4), 0);
        vorn_free(form.parameters);
        n->init(ray);
        EXPECT_EQ(n->mask_mode, 4) << mode;
    }
    // The clipping mask's mean, inverted, times the source's alpha and the global alpha.
    CountingColor mask({0.2f, 0.4f, 0.6f, 0.0f});
    n->clipping_mask = &mask;
    n->source = {0.5f, 0.5f, 0.5f, 1.0f};
    n->invert_mask = 1;
    n->alpha = 0.5f;
    // The mask's mean is (0.2 + 0.4 + 0.6) / 3 = 0.4, inverted 0.6, and 0.6 * 1 * 0.5 = 0.3. The
    // colour is not scaled by the mask.
    expectRgba(shadeRgba(n), 0.5f, 0.5f, 0.5f, 0.3f);
    n->mask_mode = 3;  // the mask's alpha 0, inverted
    n->clip_using_source = 1;
    // The mask's alpha 0 becomes 1 when inverted, which leaves only the global alpha of 0.5.
    expectRgba(shadeRgba(n), 0.5f, 0.5f, 0.5f, 0.5f);
    n->clipping_mask = nullptr;
    n->source.a = 0.5f;
    n->background.a = 1.0f;
    // The inversion is still switched on but has no effect without a mask. The alpha is 0.5 * 0.5
    // = 0.25, although the background is opaque.
    expectRgba(shadeRgba(n), 0.75f, 0.75f, 0.75f, 0.25f);  // no mask: source alpha times alpha
}

// Upper-case digits without prefix or leading zeros, so a null reference reads "0", as the shade's
// report expects.
std::string hex(unsigned long long v) {
    char text[32];
    std::snprintf(text, sizeof text, "%llX", v);
    return text;
}

TEST(RgbaShaderTest, InitReportsTenLinesAndShadePassesThrough) {
    TextureHarness h;
    auto* n = static_cast<RgbaShaderTest*>(h.node("vorn_rgba_shader_test"));
    ASSERT_NE(n, nullptr);
    CountingColor sub({0.1f, 0.2f, 0.3f, 0.4f});
    n->shader = &sub;
    vornRay ray;
    ray.scene = h.scene();
    // Starts after the harness has loaded the plug-in, so messages from loading do not enter the
    // count.
    MessageCapture capture;
    n->init(ray);
    auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 10u);
    for (const auto& m : messages) EXPECT_EQ(m.first, VORN_MSG_CRITICAL);
    EXPECT_EQ(
        messages[0].second,
        "init: shader = " + hex(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&sub))) + "\n");
    EXPECT_EQ(messages[1].second, "---- Initializing data to ---\n");
    // One line for the reference, one heading and eight data words make the ten.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(messages[2 + i].second, "data[" + std::to_string(i) + "] = DEADBEAFDEADBEAF\n");
    expectRgba(shadeRgba(n, ray), 0.1f, 0.2f, 0.3f, 0.4f, 0.0f);
    EXPECT_EQ(capture.messages().size(), 10u);  // nothing more while the link is unchanged
    // After the reference changed, every shade reports it again.
    n->shader = nullptr;
    // With nothing linked the result is opaque white. The reference now differs from the one init
    // saw, which sets off the report.
    expectRgba(shadeRgba(n, ray), 1, 1, 1, 1, 0.0f);
    messages = capture.messages();
    ASSERT_EQ(messages.size(), 20u);
    // The shade's report puts the heading before the reference, the other way round from init, so
    // the data words again fill the last eight places, 12 to 19.
    EXPECT_EQ(messages[10].second, "shade: -------- Data is now ---------- \n");
    EXPECT_EQ(messages[11].second, "shade: shader = 0\n");
    EXPECT_EQ(messages[19].second, "data[7] = DEADBEAFDEADBEAF\n");
}

}  // namespace

namespace {

TEST(UtilityRegistrations, ResultFlagsAvailabilityAndSize) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    // 0: the core's own availability.
    const vornInstaller* core = vorn_find_shader_installer(h.scene(), "vorn_granite");
    ASSERT_NE(core, nullptr);
    const int coreAvailability = core->availability();
    // An availability of 0 in a row is not an expected value: it stands for whatever the core's
    // own installer reports, so such rows follow the core.
    const struct {
        const char* name;
        int result;
        unsigned flags;
        int availability;
    } rows[] = {{"mapping2d", 1, 0x800, 0x700},           {"vorn_mapping_warp", 1, 0x800, 0x900},
                {"vorn_test_mapping", 1, 0x800, 0},       {"vorn_warp2d", 21, 0x800, 0x600},
                {"vorn_color_adjust", 2, 0x800, 0},       {"vorn_color_invert", 2, 0x800, 0},
                {"vorn_color_distance", 2, 0x800, 0x600}, {"convert_rgba_to_float", 3, 0x800, 0x600},
                {"vorn_bumpmap_add", 5, 0, 0x600},        {"vorn_backside_mask", 2, 0x800, 0},
                {"vorn_edge_mask", 2, 0x800, 0x600},      {"vorn_ray_mask", 1, 0x800, 0},
                {"vorn_color_blend", 2, 0x800, 0x600},    {"vorn_rgba_shader_test", 2, 0x800, 0x600}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const vornInstaller* in = vorn_find_shader_installer(h.scene(), r.name);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->return_type(), r.result);
        EXPECT_EQ(in->flags(), r.flags);
        EXPECT_EQ(in->availability(), r.availability ? r.availability : coreAvailability);
    }
    // The tests above cast nodes made by the plug-in to these classes and set members directly.
    // That works only while both sides agree on the layout, and a differing size would show here.
    EXPECT_EQ(vorn_find_shader_installer(h.scene(), "vorn_color_blend")->instance_size(), sizeof(ColorBlend));
    EXPECT_EQ(vorn_find_shader_installer(h.scene(), "vorn_ray_mask")->instance_size(), sizeof(RayMask));
    EXPECT_EQ(vorn_find_shader_installer(h.scene(), "vorn_rgba_shader_test")->instance_size(),
              sizeof(RgbaShaderTest));
}

}  // namespace
