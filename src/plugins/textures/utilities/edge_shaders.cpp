#include "utilities/edge_shaders.h"

#include <cstring>
#include <new>

#include "mapping/installer.h"
#include "mapping/shared.h"
#include "utilities/color_ops.h"
#include "vorn/gpu.h"
#include "vorn/ray.h"

namespace vorn::tex {

extern constexpr vornParameter_info kEdgeShaderDisabledParameters[] = {
    {VORN_TYPE_SHADER_REF, "input", ""},
    {VORN_TYPE_NONE, "", ""},
};
extern constexpr vornParameter_info kEdgeShaderRgbaParameters[] = {
    {VORN_TYPE_COLOR_ALPHA, "input", ""},
    {VORN_TYPE_NONE, "", ""},
};
extern constexpr vornParameter_info kEdgeShaderFloatParameters[] = {
    {VORN_TYPE_FLOAT, "input", ""},
    {VORN_TYPE_NONE, "", ""},
};

VORN_STATIC_ASSERT_PARAMETER(kEdgeShaderDisabledParameters, 0, EdgeShaderDisabled, input)
VORN_STATIC_ASSERT_PARAMETER(kEdgeShaderRgbaParameters, 0, EdgeShaderRgbaRgb, input)
VORN_STATIC_ASSERT_PARAMETER(kEdgeShaderRgbaParameters, 0, EdgeShaderRgbaFloat, input)
VORN_STATIC_ASSERT_PARAMETER(kEdgeShaderFloatParameters, 0, EdgeShaderFloatRgb, input)
VORN_STATIC_ASSERT_PARAMETER(kEdgeShaderFloatParameters, 0, EdgeShaderFloatRgba, input)

namespace {

void write(vornColor& out, const float* v, size_t count) {
    std::memcpy(static_cast<void*>(&out), v, count * sizeof(float));
}

// The converted value is computed once at set-up as well: into a buffer of the node's own
// result (the core's set-up hands no result of its own), then dropped.
template <class T>
void shadeOnce(T& node, vornRay& ray) {
    struct alignas(16) Buffer {
        unsigned char bytes[VORN_SHADER_RESULT_BYTES];
    } buffer;
    node.evaluate(*std::launder(reinterpret_cast<vornColor*>(buffer.bytes)), ray);
}

int handInput(vornGPU_shader* out, void* input, uint32_t size) {
    if (!out) return 0;
    // The back ends carry their own programs for these names: only the value goes with them.
    out->parameters = input;
    out->parameters_size = size;
    return 1;
}

}  // namespace

int EdgeShaderDisabled::evaluate(vornColor&, vornRay&) {
    return 1;
}

bool EdgeShaderDisabled::info(vornRay*, int query, void* answer) {
    if (query != VORN_QUERY_DISABLED) return false;
    if (answer) *static_cast<int32_t*>(answer) = 1;
    return true;
}

int EdgeShaderRgbaRgb::init(vornRay& ray) {
    shadeOnce(*this, ray);
    return 1;
}
int EdgeShaderRgbaRgb::evaluate(vornColor& out, vornRay& ray) {
    const vornColor_rgba c = varying(this, 0, input, ray);
    const float v[3] = {c.r, c.g, c.b};
    write(out, v, 3);
    return 1;
}
int EdgeShaderRgbaRgb::gpu_program(vornGPU_shader* out, const vornScene&) {
    return handInput(out, &input, 16);
}

int EdgeShaderRgbaFloat::init(vornRay& ray) {
    shadeOnce(*this, ray);
    return 1;
}
int EdgeShaderRgbaFloat::evaluate(vornColor& out, vornRay& ray) {
    const vornColor_rgba c = varying(this, 0, input, ray);
    const float v = ops::mean3(c.r, c.g, c.b);
    write(out, &v, 1);
    return 1;
}
int EdgeShaderRgbaFloat::gpu_program(vornGPU_shader* out, const vornScene&) {
    return handInput(out, &input, 16);
}

int EdgeShaderFloatRgb::init(vornRay& ray) {
    shadeOnce(*this, ray);
    return 1;
}
int EdgeShaderFloatRgb::evaluate(vornColor& out, vornRay& ray) {
    const float x = ops::clamp01(varying(this, 0, input, ray));
    const float v[3] = {x, x, x};
    write(out, v, 3);
    return 1;
}
int EdgeShaderFloatRgb::gpu_program(vornGPU_shader* out, const vornScene&) {
    return handInput(out, &input, 4);
}

int EdgeShaderFloatRgba::init(vornRay& ray) {
    shadeOnce(*this, ray);
    return 1;
}
int EdgeShaderFloatRgba::evaluate(vornColor& out, vornRay& ray) {
    const float x = ops::clamp01(varying(this, 0, input, ray));
    const float v[4] = {x, x, x, 1.0f};
    write(out, v, 4);
    return 1;
}
int EdgeShaderFloatRgba::gpu_program(vornGPU_shader* out, const vornScene&) {
    return handInput(out, &input, 4);
}

extern const char* const kEdgeShaderNames[kEdgeShaderCount] = {
    "edgeshader_disabled",
    "edgeshader_rgba_rgb",
    "edgeshader_rgba_rgb_animated",
    "edgeshader_rgba_float",
    "edgeshader_rgba_float_animated",
    "edgeshader_float_rgb",
    "edgeshader_float_rgb_animated",
    "edgeshader_float_rgba",
    "edgeshader_float_rgba_animated",
};

namespace {
enum : unsigned { kAnimatedFlags = 0x8800 };
enum : int { kEdgeAvailability = 0x600 };

template <class T>
using EdgeShaderInstaller = TextureInstaller<T>;
}  // namespace

const vornInstaller* edgeShaderInstaller(int index) {
    switch (index) {
        case 0: {
            static const EdgeShaderInstaller<EdgeShaderDisabled> i(kEdgeShaderDisabledParameters,
                                                                   VORN_TYPE_NONE, 0u, kEdgeAvailability);
            return &i;
        }
        case 1: {
            static const EdgeShaderInstaller<EdgeShaderRgbaRgb> i(kEdgeShaderRgbaParameters, VORN_TYPE_COLOR,
                                                                  kTextureFlags, kEdgeAvailability);
            return &i;
        }
        case 2: {
            static const EdgeShaderInstaller<EdgeShaderRgbaRgb> i(kEdgeShaderRgbaParameters, VORN_TYPE_COLOR,
                                                                  kAnimatedFlags, kEdgeAvailability);
            return &i;
        }
        case 3: {
            static const EdgeShaderInstaller<EdgeShaderRgbaFloat> i(
                kEdgeShaderRgbaParameters, VORN_TYPE_FLOAT, kTextureFlags, kEdgeAvailability);
            return &i;
        }
        case 4: {
            static const EdgeShaderInstaller<EdgeShaderRgbaFloat> i(
                kEdgeShaderRgbaParameters, VORN_TYPE_FLOAT, kAnimatedFlags, kEdgeAvailability);
            return &i;
        }
        case 5: {
            static const EdgeShaderInstaller<EdgeShaderFloatRgb> i(
                kEdgeShaderFloatParameters, VORN_TYPE_COLOR, kTextureFlags, kEdgeAvailability);
            return &i;
        }
        case 6: {
            static const EdgeShaderInstaller<EdgeShaderFloatRgb> i(
                kEdgeShaderFloatParameters, VORN_TYPE_COLOR, kAnimatedFlags, kEdgeAvailability);
            return &i;
        }
        case 7: {
            static const EdgeShaderInstaller<EdgeShaderFloatRgba> i(
                kEdgeShaderFloatParameters, VORN_TYPE_COLOR_ALPHA, kTextureFlags, kEdgeAvailability);
            return &i;
        }
        case 8: {
            static const EdgeShaderInstaller<EdgeShaderFloatRgba> i(
                kEdgeShaderFloatParameters, VORN_TYPE_COLOR_ALPHA, kAnimatedFlags, kEdgeAvailability);
            return &i;
        }
        default:
            return nullptr;
    }
}

void registerEdgeshaderDisabled(vornScene* scene) {
    for (int i = 0; i < kEdgeShaderCount; ++i)
        vorn_register_shader(scene, kEdgeShaderNames[i], edgeShaderInstaller(i));
}

}  // namespace vorn::tex
