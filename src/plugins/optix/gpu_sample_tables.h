#pragma once
// The constant sample tables the device programs read: one 8448-byte device buffer holding, back
// to back, two point sets (512 and 256 pairs in (0, 1), both starting at (0.5, 0.5)), the 8 x 8
// and 16 x 16 ordered-dither matrices as fractions (read column by column) and the 256-entry
// feature-point count table of the cellular textures (0 to 5).

#include <array>
#include <cstdint>

#include "gpu_buffer.h"
#include "launch_parameters.h"

struct vornOptix_constant_tables {
    static constexpr uint64_t kBytes = 8448;
    static constexpr uint64_t kOffsets[5] = {0, 4096, 6144, 6400, 7424};

    struct Tables {
        std::array<float, 1024> points512;
        std::array<float, 512> points256;
        std::array<float, 64> dither8;
        std::array<float, 256> dither16;
        std::array<int32_t, 256> counts;
    };
    // The host values (built once).
    static const Tables& tables();

    // Sizes the buffer to 8448 bytes (unless the status word has failed), queues the five copies
    // on the stream in table order and writes their addresses into the block.
    static void upload(vornGPU_buffer& buffer, vornGPU_scene& params, cudaStream_t stream = nullptr);
};
