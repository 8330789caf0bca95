#pragma once
// The GPU programs of the textures: zlib streams of PTX text, with the length of the inflated
// text. A texture without a built program answers a null program of length 0.

#include <cstdint>

namespace vorn::tex {

// One value per program, named as its source file in gpu/ (the packer names them so).
enum class GpuTexture {
    granite,
    leather,
    marble,
    noise,
    smoky,
    scratches_worley,
    camouflage,
    brushed_solid,
    spots,
    curvature,
    contour,
    occlusion,
    mapping2d,
    color_adjust,
    color_invert,
    color_distance,
    convert_rgba_to_float,
    bumpmap_add,
    edge_mask,
    color_blend,
    worley,
    wood,
    wood2,
    brushed2,
    weave2,
    color_gradient,
    mesh,
    curve_randomize,
};

struct GpuProgram {
    const unsigned char* data = nullptr;
    uint32_t compressed_length = 0;
    uint32_t inflated_length = 0;
};

GpuProgram gpuProgram(GpuTexture texture);

}  // namespace vorn::tex
