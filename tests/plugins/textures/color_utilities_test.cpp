// The colour utility nodes, made by the real plug-in and called through the core: colour
// adjustment, inversion, the colour key, the RGBA to float conversion, the bump blend, and the
// blocks they hand the GPU back ends.

#include "utilities/color_utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "texture_harness.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace {

using namespace vorn::tex;
using vorn_test::TextureHarness;

// Nodes are made by type name through a TextureHarness, have their fields written directly, and
// are then shaded, asked for a bump or asked for a GPU block. The shade helpers call through the
// core with an empty ray, since the expected colours depend on the node's own fields and on no
// hit. ColorDistance and ConvertRgbaToFloat hold derived fields, so init has to run again after a
// field those depend on changes. The last test reads the parameter blocks at byte offsets, which
// pins their layout as well as their values.
template <class T>
T* make(TextureHarness& h, const char* type) {
    // The cast is unchecked, so T must be the class registered under type. A null node stays null
    // through it, which lets the caller test the result.
    return static_cast<T*>(h.node(type));
}

vornColor_rgba shadeRgba(vornShader* node) {
    vornRay ray;
    // Starts at -9, a value no test here expects, so a channel the node leaves unwritten fails the
    // comparison.
    vornColor_rgba out{-9.0f, -9.0f, -9.0f, -9.0f};
    vorn_call_shader_result(&out, VORN_TYPE_COLOR_ALPHA, ray, node);
    return out;
}

// A tolerance of 0 demands an exact match, and a NaN channel fails at any tolerance.
void expectRgba(const vornColor_rgba& c, float r, float g, float b, float a, float tolerance) {
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
    EXPECT_NEAR(c.a, a, tolerance);
}

// A bump node with a fixed vector.
class FixedBump : public vornShader {
public:
    explicit FixedBump(vornVectorf v) : v_(v) {}
    int bump(vornVectorf& out, vornRay&) override {
        out = v_;
        return 1;
    }

private:
    vornVectorf v_;
};

TEST(ColorAdjust, HueSaturationContrastAndTheDefaults) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    auto* n = make<ColorAdjust>(h, "vorn_color_adjust");
    ASSERT_NE(n, nullptr);
    n->color = {1.0f, 0.0f, 0.0f, 1.0f};
    // Hue is an offset in turns, so half a turn takes red to cyan.
    n->hue = 0.5f;
    expectRgba(shadeRgba(n), 0.0f, 1.0f, 1.0f, 1.0f, 1e-6f);
    n->color = {0.8f, 0.4f, 0.2f, 0.7f};
    n->hue = 0.25f;
    n->saturation = 0.5f;
    n->contrast = 2.0f;
    // In HSV the colour is (0.0556, 0.75, 0.8). The hue moves to 0.3056 and the saturation halves
    // to 0.375, which gives (0.55, 0.8, 0.5); contrast 2 then squares each channel to (0.3025,
    // 0.64, 0.25).
    expectRgba(shadeRgba(n), 0.3025f, 0.64f, 0.25f, 0.7f, 1e-6f);
    // The defaults give back the colour, clamped, with the alpha as it is.
    n->hue = 0.0f, n->saturation = 1.0f, n->contrast = 1.0f;
    for (const vornColor_rgba& c :
         {vornColor_rgba{0.6f, 0.3f, 0.9f, 1.7f}, vornColor_rgba{0.25f, 0.5f, 0.75f, -0.5f},
          vornColor_rgba{0.0f, 0.0f, 0.0f, 1.0f}}) {
        n->color = c;
        expectRgba(shadeRgba(n), c.r, c.g, c.b, c.a, 1e-6f);
    }
    n->color = {0.5f, 0.5f, 0.5f, 1.0f};
    n->contrast = -1.0f;  // no power
    // A power of -1 would turn 0.5 into 2, or 1 after clamping, so an unchanged 0.5 shows that the
    // power was skipped.
    expectRgba(shadeRgba(n), 0.5f, 0.5f, 0.5f, 1.0f, 1e-6f);
}

TEST(ColorInvert, InvertsTheChannelsUnclampedAndKeepsAlpha) {
    TextureHarness h;
    auto* n = make<ColorInvert>(h, "vorn_color_invert");
    ASSERT_NE(n, nullptr);
    n->source = {0.2f, 0.5f, 1.5f, 0.3f};
    // Each colour channel becomes 1 minus itself, so 1.5 gives -0.5; a clamp would give 0 there.
    expectRgba(shadeRgba(n), 0.8f, 0.5f, -0.5f, 0.3f, 1e-7f);
}

TEST(ColorDistance, KeyMaskInvertedAndAgainstTheDefaultKey) {
    TextureHarness h;
    auto* n = make<ColorDistance>(h, "vorn_color_distance");
    ASSERT_NE(n, nullptr);
    vornRay ray;
    n->init(ray);
    // 0.57735026 is 1/sqrt(3), which scales the longest distance inside the unit colour cube,
    // sqrt(3), to 1. The threshold of 0.25 is put on the same scale.
    EXPECT_FLOAT_EQ(n->inverseFuzziness, 0.57735026f);
    EXPECT_FLOAT_EQ(n->thresholdDistance, 0.57735026f * 0.25f);
    expectRgba(shadeRgba(n), 0.505983f, 0.505983f, 0.505983f, 0.505983f, 1e-6f);  // black
    // A source equal to the key is at distance 0 and gives a full mask, exactly 1 in all four
    // channels, and invert turns that into exactly 0. Neither change needs a new init.
    n->source = n->color_key;
    expectRgba(shadeRgba(n), 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    n->invert = 1;
    expectRgba(shadeRgba(n), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    n->fuzziness = 0.0f;
    n->threshold = std::numeric_limits<float>::quiet_NaN();
    // Both inputs are floored at 1e-5. A fuzziness of 0 therefore gives a factor of 1 / 1e-5 =
    // 100000 instead of a division by zero, and a NaN threshold becomes 1e-5.
    n->init(ray);
    EXPECT_FLOAT_EQ(n->inverseFuzziness, 0.57735026f * 100000.0f);
    EXPECT_FLOAT_EQ(n->thresholdDistance, 0.57735026f * 1e-5f);
}

float shadeFloat(vornShader* node) {
    vornRay ray;
    float out = -9.0f;
    vorn_call_shader_result(&out, VORN_TYPE_FLOAT, ray, node);
    return out;
}

TEST(ConvertRgbaToFloat, ModesRemapAndSmoothStep) {
    TextureHarness h;
    auto* n = make<ConvertRgbaToFloat>(h, "convert_rgba_to_float");
    ASSERT_NE(n, nullptr);
    vornRay ray;
    n->input = {0.7f, 0.7f, 0.7f, 0.7f};
    n->init(ray);
    EXPECT_EQ(n->input.r, 0.0f);  // init clears the input
    n->input = {0.2f, 0.4f, 0.6f, 1.0f};
    // (0.2 + 0.4 + 0.6) / 3 = 0.4; counting alpha as a fourth channel would give 0.55.
    EXPECT_FLOAT_EQ(shadeFloat(n), 0.4f);  // mode 6, the mean
    const float channels[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    for (int mode = 0; mode < 4; ++mode) {
        n->mode = mode;
        EXPECT_FLOAT_EQ(shadeFloat(n), channels[mode]) << mode;
    }
    // Modes outside 0 to 3 and 6 fall back to the Rec. 709 luminance, here 0.0425 + 0.2861 +
    // 0.0433 = 0.3719, far enough from the mean of 0.4 to tell the two apart.
    for (int mode : {4, 5, -1, 7}) {
        n->mode = mode;
        EXPECT_FLOAT_EQ(shadeFloat(n), 0.7152f * 0.4f + 0.2126f * 0.2f + 0.0722f * 0.6f) << mode;
    }
    // Smooth with the input range (0.5, 1): 0.75 scales to 1.5, past the end of the step.
    n->mode = 0;
    n->smooth = 1;
    n->input_from = 0.5f, n->input_to = 1.0f, n->output_from = 0.2f, n->output_to = 0.9f;
    // The scale, slope and offset are derived here from the new ranges. The input is written
    // afterwards because init would clear it.
    n->init(ray);
    n->input = {0.75f, 0.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(shadeFloat(n), 0.9f);
    // An empty input range divides by nothing: q = 1.
    n->input_from = n->input_to = 0.5f;
    n->init(ray);
    EXPECT_EQ(n->smoothScale, 1.0f);
    // The slope is the output span times q: (0.9 - 0.2) * 1 = 0.7.
    EXPECT_FLOAT_EQ(n->remapSlope, 0.7f);
    n->smooth = 0;
    n->input = {0.3f, 0.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(shadeFloat(n), 0.5f * n->remapSlope + n->remapOffset);  // clamped to the input range
}

TEST(BumpmapAdd, BlendsTheTwoBumpsByTheClampedRatio) {
    TextureHarness h;
    auto* n = make<BumpmapAdd>(h, "vorn_bumpmap_add");
    ASSERT_NE(n, nullptr);
    vornRay ray;
    vornVectorf out{5.0f, 5.0f, 5.0f};
    // With no bump linked the node still writes its result, so the fives are replaced by zeros.
    n->bump(out, ray);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    FixedBump one({1.0f, 2.0f, 3.0f}), two({-4.0f, 0.5f, 8.0f});
    n->bump_1 = &one;
    n->bump_2 = &two;
    n->weight_1 = 2.0f;
    n->weight_2 = 3.0f;
    const struct {
        float ratio, x, y, z;
    } cases[] = {{-1.0f, 2.0f, 4.0f, 6.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 2.0f, 4.0f, 6.0f},
                 {2.0f, -12.0f, 1.5f, 24.0f},
                 {0.5f, -5.0f, 2.75f, 15.0f}};
    // Each bump is scaled by its weight, then mixed by the ratio. Ratio -1 and NaN both count as 0
    // and leave the first bump alone, and 2 counts as 1 and leaves the second. At 0.5, x is (1 * 2
    // + -4 * 3) / 2 = -5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        n->ratio = c.ratio;
        n->bump(out, ray);
        EXPECT_FLOAT_EQ(out.x, c.x);
        EXPECT_FLOAT_EQ(out.y, c.y);
        EXPECT_FLOAT_EQ(out.z, c.z);
    }
    // The two FixedBump locals are destroyed before the harness, so the node must not keep
    // pointing at them.
    n->bump_1 = n->bump_2 = nullptr;
}

TEST(ColorUtilities, GpuBlocksHoldTheFieldsInNodeOrder) {
    TextureHarness h;
    auto* adjust = make<ColorAdjust>(h, "vorn_color_adjust");
    auto* invert = make<ColorInvert>(h, "vorn_color_invert");
    auto* distance = make<ColorDistance>(h, "vorn_color_distance");
    auto* convert = make<ConvertRgbaToFloat>(h, "convert_rgba_to_float");
    auto* add = make<BumpmapAdd>(h, "vorn_bumpmap_add");
    ASSERT_TRUE(adjust && invert && distance && convert && add);
    vornRay ray;
    // The blocks of these two nodes carry fields that init derives, which are compared with the
    // nodes further down.
    distance->init(ray);
    convert->init(ray);
    const vornScene& scene = *h.scene();
    vornGPU_shader f[5];
    ASSERT_EQ(add->gpu_program(&f[0], scene), 1);
    ASSERT_EQ(adjust->gpu_program(&f[1], scene), 1);
    ASSERT_EQ(invert->gpu_program(&f[2], scene), 1);
    ASSERT_EQ(distance->gpu_program(&f[3], scene), 1);
    ASSERT_EQ(convert->gpu_program(&f[4], scene), 1);
    // In the order of f, not of creation. The bump blend, for one, is two 8-byte slots followed by
    // four 4-byte fields, 32 bytes in all.
    const uint32_t sizes[5] = {32, 44, 16, 44, 56};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f[i].parameters_size, sizes[i]) << i;
        EXPECT_EQ(f[i].kind, VORN_GPU_BLOCK_COPY) << i;
    }
    auto at = [](const vornGPU_shader& g, int offset) {
        float v;
        std::memcpy(&v, static_cast<const char*>(g.parameters) + offset, 4);
        return v;
    };
    auto word = [](const vornGPU_shader& g, int offset) {
        int32_t v;
        std::memcpy(&v, static_cast<const char*>(g.parameters) + offset, 4);
        return v;
    };
    const unsigned char zero[16] = {};
    EXPECT_EQ(std::memcmp(f[0].parameters, zero, 16), 0);  // the two bump slots
    EXPECT_EQ(at(f[0], 16), 0.5f);
    EXPECT_EQ(at(f[0], 20), 1.0f);
    EXPECT_EQ(at(f[0], 24), 1.0f);
    EXPECT_EQ(word(f[0], 28), 0);
    EXPECT_EQ(at(f[1], 12), 1.0f);  // colour alpha
    EXPECT_EQ(at(f[1], 16), 1.0f);  // tint
    EXPECT_EQ(at(f[1], 32), 1.0f);  // saturation
    EXPECT_EQ(at(f[2], 12), 1.0f);
    EXPECT_EQ(at(f[3], 12), 1.0f);  // the key's red
    EXPECT_EQ(at(f[3], 24), 0.25f);
    EXPECT_EQ(word(f[3], 32), 0);
    EXPECT_EQ(at(f[3], 36), distance->inverseFuzziness);
    EXPECT_EQ(at(f[3], 40), distance->thresholdDistance);
    EXPECT_EQ(word(f[4], 16), 6);
    EXPECT_EQ(at(f[4], 24), 1.0f);
    EXPECT_EQ(at(f[4], 48), convert->remapSlope);
    EXPECT_EQ(at(f[4], 52), convert->remapOffset);
    // These blocks are copies owned by the caller, unlike a record that points into its node.
    for (auto& g : f) vorn_free(g.parameters);
}

}  // namespace
