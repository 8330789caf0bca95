#pragma once
// Base of the plug-in's lenses. The core calls a camera's lens through these shader operations:
// init (frame set-up, once per rendering), info (the lens block codes 4116 read, 4117 write),
// lens_ray (every camera ray) and gpu_program (the lens state block the GPU renderer reads in
// place: kind 4, no program). Every other operation keeps the shader base's behaviour.

#include <cstdint>

#include "vorn/gpu.h"
#include "vorn/shader.h"

namespace vorn::lens {

enum : int { kLensInfoGet = 4116, kLensInfoSet = 4117 };
enum : int32_t { kGpuLensStateBlock = 4 };

class LensShaderBase : public vornShader_class<vornColor> {
protected:
    // Hands out a state block read in place.
    static int answer_state_block(vornGPU_shader* out, void* block, uint32_t size) {
        if (!out) return 0;
        out->program = nullptr;
        out->program_length = 0;
        out->parameters = block;
        out->parameters_size = size;
        out->kind = kGpuLensStateBlock;
        return 1;
    }
};

// The render settings' meter scale as the lenses read it: 0 (never set) counts as 1.
inline float meter_scale_of(float m) {
    return m == 0.0f ? 1.0f : m;
}

}  // namespace vorn::lens
