// The edge shaders: their nine registrations, the converters' values and GPU records, and the
// switched-off placeholder.

#include "utilities/edge_shaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "texture_harness.h"
#include "vorn/gpu.h"
#include "vorn/ray.h"

namespace {

using namespace vorn::tex;
using vorn_test::TextureHarness;

// Nodes are found or made by registered name, cast to their class and called through the core. The
// first test walks kEdgeShaderNames beside tables of expected types, inputs and sizes, so the
// order of the names matters: each animated name directly follows its plain one. The others write
// input directly and check the converted values, the fields a GPU record receives, and what the
// disabled node answers.
TEST(EdgeShaders, NineNamesOnNineInstallers) {
    TextureHarness h;
    ASSERT_TRUE(h.loaded());
    // These three tables run parallel to kEdgeShaderNames; a name added or moved there needs the
    // same change in each.
    const int types[kEdgeShaderCount] = {0, 1, 1, 3, 3, 1, 1, 2, 2};
    const char* inputs[kEdgeShaderCount] = {nullptr, "rgba",  "rgba",  "rgba", "rgba",
                                            "float", "float", "float", "float"};
    const size_t sizes[kEdgeShaderCount] = {
        sizeof(EdgeShaderDisabled),  sizeof(EdgeShaderRgbaRgb),   sizeof(EdgeShaderRgbaRgb),
        sizeof(EdgeShaderRgbaFloat), sizeof(EdgeShaderRgbaFloat), sizeof(EdgeShaderFloatRgb),
        sizeof(EdgeShaderFloatRgb),  sizeof(EdgeShaderFloatRgba), sizeof(EdgeShaderFloatRgba)};
    const vornInstaller* found[kEdgeShaderCount] = {};
    for (int i = 0; i < kEdgeShaderCount; ++i) {
        SCOPED_TRACE(kEdgeShaderNames[i]);
        const vornInstaller* in = found[i] = vorn_find_shader_installer(h.scene(), kEdgeShaderNames[i]);
        ASSERT_NE(in, nullptr);
        // A plain and an animated name agree in size and return type, yet each must have an
        // installer of its own.
        for (int j = 0; j < i; ++j) EXPECT_NE(in, found[j]);
        EXPECT_EQ(in->instance_size(), sizes[i]);
        EXPECT_EQ(in->return_type(), types[i]);
        EXPECT_EQ(in->availability(), 0x600);
        const bool animated = std::strstr(kEdgeShaderNames[i], "_animated") != nullptr;
        // An animated registration adds 0x8000 to the 0x800 of its plain one.
        EXPECT_EQ(in->flags(), i == 0 ? 0u : (animated ? 0x8800u : 0x800u));
        const vornParameter_info* t = in->parameter_info();
        EXPECT_STREQ(t[0].name, "input");
        EXPECT_STREQ(t[0].description, "");
        // The test for index 0 comes first because inputs[0] is null and must not reach strcmp.
        EXPECT_EQ(t[0].type,
                  i == 0 ? VORN_TYPE_SHADER_REF
                         : (std::strcmp(inputs[i], "rgba") == 0 ? VORN_TYPE_COLOR_ALPHA : VORN_TYPE_FLOAT));
        // The end marker in second place means that input is the node's only parameter.
        EXPECT_EQ(t[1].type, VORN_TYPE_NONE);
        // A plain and an animated registration share their node's table.
        if (animated) {
            // The plain registration is the previous entry, already stored in found by the last
            // pass.
            EXPECT_EQ(t, found[i - 1]->parameter_info());
        }
    }
    EXPECT_STREQ(kEdgeShaderNames[0], "edgeshader_disabled");
    EXPECT_STREQ(kEdgeShaderNames[8], "edgeshader_float_rgba_animated");
}

TEST(EdgeShaders, ConvertersClampOnlyTheFloatInputs) {
    TextureHarness h;
    vornRay ray;
    for (const char* name : {"edgeshader_float_rgba", "edgeshader_float_rgba_animated"}) {
        auto* n = static_cast<EdgeShaderFloatRgba*>(h.node(name));
        ASSERT_NE(n, nullptr) << name;
        const struct {
            float in, v;
        } cases[] = {
            {2.5f, 1.0f}, {-1.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0.25f, 0.25f}};
        // 2.5 is cut to 1, while -1 and NaN both become 0, so a NaN input does not spread into the
        // colour. Alpha is 1 whatever the input.
        for (const auto& c : cases) {
            n->input = c.in;
            vornColor_rgba out{-9, -9, -9, -9};
            vorn_call_shader_result(&out, VORN_TYPE_COLOR_ALPHA, ray, n);
            EXPECT_EQ(out.r, c.v) << c.in;
            EXPECT_EQ(out.g, c.v);
            EXPECT_EQ(out.b, c.v);
            EXPECT_EQ(out.a, 1.0f);
        }
    }
    auto* rgb = static_cast<EdgeShaderRgbaRgb*>(h.node("edgeshader_rgba_rgb"));
    // Values beyond 0 to 1 pass through unchanged, and the alpha of 0 does not scale the colour.
    rgb->input = {1.5f, -0.5f, 0.25f, 0.0f};
    vornColor c;
    vorn_call_shader_result(&c, VORN_TYPE_COLOR, ray, rgb);
    EXPECT_EQ(c.r, 1.5f);
    EXPECT_EQ(c.g, -0.5f);
    EXPECT_EQ(c.b, 0.25f);
    auto* mean = static_cast<EdgeShaderRgbaFloat*>(h.node("edgeshader_rgba_float"));
    mean->input = {0.3f, 0.6f, 0.9f, 0.0f};
    float f = -1.0f;
    vorn_call_shader_result(&f, VORN_TYPE_FLOAT, ray, mean);
    // (0.3 + 0.6 + 0.9) / 3 = 0.6; counting the alpha would give 0.45.
    EXPECT_NEAR(f, 0.6f, 1e-7);
    auto* grey = static_cast<EdgeShaderFloatRgb*>(h.node("edgeshader_float_rgb"));
    grey->input = 0.75f;
    vorn_call_shader_result(&c, VORN_TYPE_COLOR, ray, grey);
    EXPECT_EQ(c.r, 0.75f);
    EXPECT_EQ(c.b, 0.75f);
    // init shades once into a buffer of its own: it needs no result from the caller.
    ray.scene = h.scene();
    EXPECT_EQ(mean->init(ray), 1);
    EXPECT_EQ(rgb->init(ray), 1);
    // The converters leave the bump vector zero.
    vornVectorf b{1, 1, 1};
    // b starts at 1 so that a call which wrote nothing would show.
    vorn_call_bump_shader(b, ray, rgb);
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(b.z, 0.0f);
}

TEST(EdgeShaders, GpuRecordNamesOnlyTheInputAndItsSize) {
    TextureHarness h;
    auto* rgba = static_cast<EdgeShaderRgbaRgb*>(h.node("edgeshader_rgba_rgb"));
    auto* single = static_cast<EdgeShaderFloatRgba*>(h.node("edgeshader_float_rgba_animated"));
    ASSERT_TRUE(rgba && single);
    int marker = 0;
    for (int k = 0; k < 2; ++k) {
        vornGPU_shader form;
        // The program, its length and the kind are filled with recognisable values first, since
        // gpu_program must leave them as it found them. Only the address of marker is compared.
        form.program = &marker;
        form.program_length = 77;
        form.kind = 3;
        const int answered =
            k == 0 ? rgba->gpu_program(&form, *h.scene()) : single->gpu_program(&form, *h.scene());
        EXPECT_EQ(answered, 1);
        // The record points at the node's own input, so the node must outlive it and a later
        // change of input shows through.
        EXPECT_EQ(form.parameters,
                  k == 0 ? static_cast<void*>(&rgba->input) : static_cast<void*>(&single->input));
        // Four floats for an RGBA input, one for a float.
        EXPECT_EQ(form.parameters_size, k == 0 ? 16u : 4u);
        EXPECT_EQ(form.program, &marker);
        EXPECT_EQ(form.program_length, 77u);
        EXPECT_EQ(form.kind, 3);
    }
}

TEST(EdgeShaders, DisabledPlaceholderAnswersOnlyTheDisabledQuery) {
    TextureHarness h;
    vornShader* n = h.node("edgeshader_disabled");
    ASSERT_NE(n, nullptr);
    vornRay ray;
    int32_t answer = 0;
    EXPECT_EQ(vorn_call_info_shader(&ray, n, VORN_QUERY_DISABLED, &answer), 1);
    EXPECT_EQ(answer, 1);
    // For other queries the return value of 0 matters: it says that the node gave no answer.
    for (int query : {5, 8, 4097, 4098, 4109, 4115}) {
        answer = 0;
        EXPECT_EQ(vorn_call_info_shader(&ray, n, query, &answer), 0) << query;
    }
    vornVectorf b{1, 2, 3};
    vorn_call_bump_shader(b, ray, n);
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(b.y, 0.0f);
    EXPECT_EQ(b.z, 0.0f);
    vornGPU_shader form;
    // A return of 0 means there is no GPU form, and the record's parameters stay null.
    EXPECT_EQ(n->gpu_program(&form, *h.scene()), 0);
    EXPECT_EQ(form.parameters, nullptr);
}

}  // namespace
