#pragma once
// Ambient occlusion: short rays into the hemisphere about the (biased) normal blend between the
// occluded and the unoccluded colour by the share of them that meet geometry within the radius.
// Registered as "vorn_occlusion_tex".

#include <cstdint>

#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/vector.h"

namespace vorn::tex {

class OcclusionTex : public vornShader {
public:
    OcclusionTex();
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // Rays cast for a hit of the ray (samples after init).
    int sampleCount(const vornRay& ray) const;
    // The unit axis of the sampled lobe: the hit's normal plus the bias.
    vornVector samplingAxis(const vornRay& ray) const;

    // The parameter block (88 bytes, also the GPU program's input).
    vornColor occluded;
    vornColor unoccluded;
    float radius;
    float radius_map;
    float falloff;
    float falloff_map;
    float normal;
    float bias_x, bias_y, bias_z;
    int32_t samples;
    int32_t sample_same_material_only;
    int32_t inside;
    int32_t fast;
    int32_t sync;
    float falloffScale;
    float lobeExponent;
    float sceneRadius;
    // Byte offset of the scene's memo in every thread's storage; 0: none.
    int32_t memoOffset;
};

constexpr int kOcclusionSampleLimit = 1024;

extern const vornParameter_info kOcclusionParameters[];
const vornInstaller* occlusionInstaller();
void registerOcclusionTex(vornScene* scene);

}  // namespace vorn::tex
