// The GPU programs of the mapping node, the colour utilities, the edge mask and the colour
// blend: each inflates to the length its record carries and holds the three direct callables;
// the blocks handed out are the receiver's to free. The device sources of the colour nodes,
// compiled for the host, agree with the CPU nodes.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#define VORN_GPU_ON_HOST 1
#include "gpu/device.h"
#include "gpu/programs.h"
#include "images/mapping_nodes.h"
#include "utilities/color_blend.h"
#include "utilities/color_ops.h"
#include "utilities/color_utilities.h"
#include "utilities/masks.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"

namespace color_blend_gpu {
#include "gpu/color_blend.cu"
}
namespace color_adjust_gpu {
#include "gpu/color_adjust.cu"
}

namespace {

using namespace vorn::tex;

template <class T>
vornGPU_shader formOf(T& node) {
    vornGPU_shader form;
    EXPECT_EQ(node.gpu_program(&form, *reinterpret_cast<const vornScene*>(&node)), 1);
    return form;
}

TEST(UtilityGpuModules, InflateToTheirLengthWithTheThreeEntries) {
    Mapping2d mapping;
    ColorAdjust adjust;
    ColorInvert invert;
    ColorDistance distance;
    ConvertRgbaToFloat convert;
    BumpmapAdd add;
    EdgeMask edge;
    ColorBlend blend;
    const struct {
        vornGPU_shader form;
        GpuTexture which;
        uint32_t block;
    } cases[] = {{formOf(mapping), GpuTexture::mapping2d, 184},
                 {formOf(adjust), GpuTexture::color_adjust, 44},
                 {formOf(invert), GpuTexture::color_invert, 16},
                 {formOf(distance), GpuTexture::color_distance, 44},
                 {formOf(convert), GpuTexture::convert_rgba_to_float, 56},
                 {formOf(add), GpuTexture::bumpmap_add, 32},
                 {formOf(edge), GpuTexture::edge_mask, 36},
                 {formOf(blend), GpuTexture::color_blend, 72}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.which));
        EXPECT_EQ(c.form.kind, VORN_GPU_BLOCK_COPY);
        EXPECT_EQ(c.form.parameters_size, c.block);
        const GpuProgram program = gpuProgram(c.which);
        ASSERT_NE(program.data, nullptr);
        EXPECT_EQ(c.form.program, program.data);
        std::string text(c.form.program_length, '\0');
        uLongf size = text.size();
        ASSERT_EQ(
            uncompress(reinterpret_cast<Bytef*>(text.data()), &size, program.data, program.compressed_length),
            Z_OK);
        EXPECT_EQ(size, c.form.program_length);
        for (const char* entry :
             {".visible .func __direct_callable__shade", ".visible .func __direct_callable__bump",
              ".visible .func  (.param .b32 func_retval0) __direct_callable__info("})
            EXPECT_NE(text.find(entry), std::string::npos) << entry;
        EXPECT_EQ(text.find(".extern .func"), std::string::npos);
        vorn_free(c.form.parameters);
    }
}

TEST(UtilityGpuModules, DeviceBlendAndAdjustAgreeWithTheNodes) {
    ColorBlend blend;
    blend.source = {0.8f, 0.4f, 0.2f, 1.0f};
    blend.background = {0.3f, 0.6f, 0.9f, 1.0f};
    blend.source_alpha = 0.5f;
    ColorAdjust adjust;
    adjust.color = {0.8f, 0.4f, 0.2f, 0.7f};
    adjust.hue = 0.25f, adjust.saturation = 0.5f, adjust.contrast = 2.0f;
    const vornColor_rgba a = adjust.adjust();
    vornGPU_shader fa = formOf(adjust);
    float out[8] = {};
    color_adjust_gpu::__direct_callable__shade(nullptr, fa.parameters, out);
    EXPECT_NEAR(out[0], a.r, 1e-6);
    EXPECT_NEAR(out[1], a.g, 1e-6);
    EXPECT_NEAR(out[2], a.b, 1e-6);
    EXPECT_EQ(out[3], a.a);
    vorn_free(fa.parameters);
    // Neither has a bump or answers a query.
    float bump[3] = {0.5f, 0.5f, 0.5f};
    color_adjust_gpu::__direct_callable__bump(nullptr, nullptr, bump);
    color_blend_gpu::__direct_callable__bump(nullptr, nullptr, bump);
    EXPECT_EQ(bump[0], 0.5f);
    EXPECT_EQ(color_adjust_gpu::__direct_callable__info(nullptr, nullptr, 8, nullptr), 0);
    EXPECT_EQ(color_blend_gpu::__direct_callable__info(nullptr, nullptr, 8, nullptr), 0);
    for (int mode = -1; mode <= 11; ++mode) {
        blend.blend_mode = mode;
        vornGPU_shader fb = formOf(blend);
        float device[8] = {};  // out[4] zero: no clipping mask
        color_blend_gpu::__direct_callable__shade(nullptr, fb.parameters, device);
        const float s[4] = {0.8f, 0.4f, 0.2f, 1.0f}, b[4] = {0.3f, 0.6f, 0.9f, 1.0f};
        float host[4];
        ops::blendComposite(s, b, mode, 0.5f, 1.0f, host);
        ops::blendFinish(1.0f, 1.0f, host);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(device[k], host[k]) << mode << " " << k;
        vorn_free(fb.parameters);
    }
}

}  // namespace
