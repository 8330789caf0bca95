/*
 * Shifts the hue, saturation and value of an input colour by amounts that depend on the curve hit,
 * and passes the colour through on other geometry. evaluate collects the parameters for the ray
 * into a local copy and hands it to the shared routine with the curve's tag as seed. gpu_program
 * exposes the same stored fields as the GPU parameters.
 */
#include "patterns/curve_randomize.h"

#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/shared.h"
#include "patterns/host_math.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"

namespace vorn::tex {

// evaluate looks these up by position, 0 to 3, so reordering them means changing its indices too.
extern constexpr vornParameter_info kCurveRandomizeParameters[] = {
    {VORN_TYPE_COLOR_ALPHA, "map", "-varying--showsocket-:Color to randomize"},
    {VORN_TYPE_FLOAT, "hue", "-varying--spin,0,1--limits,0,inf-:Amount to randomize hue"},
    {VORN_TYPE_FLOAT, "saturation", "-varying--spin,0,1,0.01--limits,0,inf-:Amount to randomize saturation"},
    {VORN_TYPE_FLOAT, "value", "-varying--spin,0,1,0.01--limits,0,inf-:Amount to randomize value"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kCurveRandomizeParameters, 0, CurveRandomize, f.map)
VORN_STATIC_ASSERT_PARAMETER(kCurveRandomizeParameters, 3, CurveRandomize, f.value)
static_assert(sizeof(CurveRandomizeFields) == 28, "the curve colours' GPU block");

namespace {

bool onCurve(const vornRay& ray) {
    return ray.hit_object && (ray.hit_object->flags & VORN_OBJECT_CURVES) != 0;
}

}  // namespace

// The hue amount starts at 0, which leaves hue unshifted by default; saturation and value start at
// 0.3.
CurveRandomize::CurveRandomize() : f{{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.3f, 0.3f} {}

int CurveRandomize::init(vornRay& ray) {
    if (!onCurve(ray))
        vorn_warning("Curve color randomize on material '%s' only works for curve geoemtry\n",
                     ray.hit_material && ray.hit_material->name ? ray.hit_material->name : "unknown");
    return 1;
}

int CurveRandomize::evaluate(vornColor& out, vornRay& ray) {
    // Per-ray values go into a copy so that the node's fields stay as set.
    CurveRandomizeFields v = f;
    float m[4] = {f.map[0], f.map[1], f.map[2], f.map[3]};
    vorn_shader_parameter_varying(this, 0, ray, m);
    for (int k = 0; k < 4; ++k) v.map[k] = m[k];
    float* o = &out.r;  // an RGBA result: four floats
    // Leaves before the three amounts are looked up, since they have no effect here; alpha passes
    // through as well.
    if (!onCurve(ray)) {
        for (int k = 0; k < 4; ++k) o[k] = v.map[k];
        return 1;
    }
    v.hue = varying(this, 1, f.hue, ray);
    v.saturation = varying(this, 2, f.saturation, ray);
    v.value = varying(this, 3, f.value, ray);
    // The tag alone seeds the shifts, so hits along one curve vary alike. A negative tag wraps to
    // a large unsigned seed.
    curveRandomize<HostMath>(v, static_cast<uint32_t>(ray.curve_tag), o);
    return 1;
}

int CurveRandomize::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    const GpuProgram program = gpuProgram(GpuTexture::curve_randomize);
    out->program = program.data;
    out->program_length = program.inflated_length;
    // Points straight into the node without a copy, so the block is valid only while the node
    // lives.
    out->parameters = &f;
    out->parameters_size = sizeof f;
    out->kind = VORN_GPU_BLOCK_INSTANCE;
    return 1;
}

const vornInstaller* curveRandomizeInstaller() {
    static const TextureInstaller<CurveRandomize> installer(kCurveRandomizeParameters, VORN_TYPE_COLOR_ALPHA,
                                                            kTextureFlags);
    return &installer;
}

void registerCurveRandomize(vornScene* scene) {
    vorn_register_shader(scene, "vorn_curve_randomize", curveRandomizeInstaller());
}

}  // namespace vorn::tex
