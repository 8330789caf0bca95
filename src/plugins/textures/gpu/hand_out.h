#pragma once
// Hands a texture's GPU form to the back end: its program and a parameter block the back end
// copies (the block is the node's vorn_malloc allocation; the back end frees it).

#include <cstdint>

#include "gpu/programs.h"
#include "vorn/gpu.h"

namespace vorn::tex {

inline int handOutBlock(vornGPU_shader* out, GpuTexture texture, void* block, uint32_t size) {
    const GpuProgram program = gpuProgram(texture);
    out->program = program.data;
    out->program_length = program.inflated_length;
    out->parameters = block;
    out->parameters_size = size;
    out->kind = VORN_GPU_BLOCK_COPY;
    return 1;
}

}  // namespace vorn::tex
