#pragma once
// The launch-parameter block every launch of the pipeline passes (the GPU programs' constant
// "gpu_scene") and the render-settings record hanging off it. Both are host/device formats:
// offsets, widths and gaps are binding.

#include <cstddef>
#include <cstdint>

#ifndef VORN_OPTIX_ABI
#define VORN_OPTIX_ABI 60
#endif

// The path tracer's build (ABI 36) has a 928-byte block: it keeps 56 of the 64 raw panorama-lens
// bytes (the last eight of them are unused by the lens), 7 of the 15 pad bytes behind
// region_enabled, and has no painter descriptor table. The emitter fields (light_count to
// light_sampling_count) sit eight bytes lower there, every field behind them sixteen; the
// offsets in parentheses are that build's.
struct vornGPU_scene {
    uint64_t top_handle;           // 0
    uint64_t accumulation_buffer;  // 8
    uint64_t albedo_buffer;        // 16
    uint64_t normal_buffer;        // 24
    uint32_t width;                // 32
    uint32_t height;               // 36
    int32_t first_row;             // 40
    int32_t end_row;               // 44
    float pixel_offset[2];         // 48
    uint32_t sample;               // 56
    float inv_sample;              // 60
    uint16_t scene_switch;         // 64
    uint8_t flags;                 // 66: bit 0 photon map available, bit 1 the instance manager's flag
    uint8_t gap67[5];
    uint64_t settings;            // 72: the render-settings record
    float camera_vectors[10][3];  // 80
    int32_t lens_kind;            // 200: 0 none, 1 depth of field, 2 panorama map
    float lens_dof[19];           // 204
    float lens_matrix[16];        // 280
#if VORN_OPTIX_ABI == 36
    uint8_t lens_raw[56];  // 344: bytes 64-119 of the panorama data
#else
    uint8_t lens_raw[64];  // 344: bytes 64-127 of the panorama data
#endif
    uint32_t lens_panorama[28];     // 408 (400)
    uint64_t environment;           // 520 (512)
    uint64_t objects;               // 528 (520)
    uint32_t object_count;          // 536 (528)
    uint32_t light_count;           // 540 (532)
    uint64_t light_data[2];         // 544 (536)
    uint64_t lights;                // 560 (552)
    uint64_t light_sampling[2];     // 568 (560)
    uint32_t light_sampling_count;  // 584 (576)
    uint32_t gap588;
    uint64_t photon_map[8];  // 592 (584)
    int32_t region_x[2];     // 656 (648)
    int32_t region_y[2];     // 664 (656)
    uint8_t region_enabled;  // 672 (664)
#if VORN_OPTIX_ABI == 36
    uint8_t gap673[7];
#else
    uint8_t gap673[15];
#endif
    float camera_basis[3][3];  // 688 (672)
    float camera_matrix[16];   // 724 (708)
    uint32_t gap788;
    uint64_t output_layers;   // 792 (776)
    uint64_t tables[5];       // 800 (784)
    uint64_t camera_record;   // 840 (824)
    int32_t camera_program;   // 848 (832)
    int32_t render_mode;      // 852 (836)
    uint8_t bit_sampler[64];  // 856 (840)
    float camera_up[3];       // 920 (904)
    uint32_t gap932;
    uint64_t painter;  // 936 (920)
#if VORN_OPTIX_ABI != 36
    uint64_t texture_table;  // 944
#endif
};
static_assert(offsetof(vornGPU_scene, flags) == 66);
static_assert(offsetof(vornGPU_scene, settings) == 72);
static_assert(offsetof(vornGPU_scene, lens_kind) == 200);
static_assert(offsetof(vornGPU_scene, lens_matrix) == 280);
#if VORN_OPTIX_ABI == 36
static_assert(sizeof(vornGPU_scene) == 928);
static_assert(offsetof(vornGPU_scene, lens_panorama) == 400);
static_assert(offsetof(vornGPU_scene, environment) == 512);
static_assert(offsetof(vornGPU_scene, light_count) == 532);
static_assert(offsetof(vornGPU_scene, light_data) == 536);
static_assert(offsetof(vornGPU_scene, light_data) + 8 == 544);
static_assert(offsetof(vornGPU_scene, lights) == 552);
static_assert(offsetof(vornGPU_scene, light_sampling) == 560);
static_assert(offsetof(vornGPU_scene, light_sampling) + 8 == 568);
static_assert(offsetof(vornGPU_scene, light_sampling_count) == 576);
static_assert(offsetof(vornGPU_scene, photon_map) == 584);
static_assert(offsetof(vornGPU_scene, camera_basis) == 672);
static_assert(offsetof(vornGPU_scene, output_layers) == 776);
static_assert(offsetof(vornGPU_scene, bit_sampler) == 840);
static_assert(offsetof(vornGPU_scene, painter) == 920);
#else
static_assert(sizeof(vornGPU_scene) == 952);
static_assert(offsetof(vornGPU_scene, lens_panorama) == 408);
static_assert(offsetof(vornGPU_scene, environment) == 520);
static_assert(offsetof(vornGPU_scene, objects) == 528);
static_assert(offsetof(vornGPU_scene, light_count) == 540);
static_assert(offsetof(vornGPU_scene, light_sampling_count) == 584);
static_assert(offsetof(vornGPU_scene, photon_map) == 592);
static_assert(offsetof(vornGPU_scene, region_x) == 656);
static_assert(offsetof(vornGPU_scene, region_enabled) == 672);
static_assert(offsetof(vornGPU_scene, camera_basis) == 688);
static_assert(offsetof(vornGPU_scene, camera_matrix) == 724);
static_assert(offsetof(vornGPU_scene, output_layers) == 792);
static_assert(offsetof(vornGPU_scene, tables) == 800);
static_assert(offsetof(vornGPU_scene, camera_record) == 840);
static_assert(offsetof(vornGPU_scene, render_mode) == 852);
static_assert(offsetof(vornGPU_scene, bit_sampler) == 856);
static_assert(offsetof(vornGPU_scene, camera_up) == 920);
static_assert(offsetof(vornGPU_scene, painter) == 936);
static_assert(offsetof(vornGPU_scene, texture_table) == 944);
#endif

struct vornGPU_render_settings {
    uint32_t value0;           // 0
    uint32_t value1;           // 4
    uint16_t byte_a;           // 8
    uint16_t byte_b;           // 10
    float surface_offset;      // 12: 20 x query 2
    float scale;               // 16
    float hash_scales[2];      // 20: query 1
    float bounding_sphere[4];  // 28: query 3
    uint8_t unused44[48];      // 44: not written by the host
    float eye[3];              // 92: query 0
    float inv_hash_scales[2];  // 104
    uint32_t mask;             // 112: 0xffff
    float matrix[16];          // 116: the scene matrix, transposed
};
static_assert(sizeof(vornGPU_render_settings) == 180);
static_assert(offsetof(vornGPU_render_settings, eye) == 92);
static_assert(offsetof(vornGPU_render_settings, inv_hash_scales) == 104);
static_assert(offsetof(vornGPU_render_settings, mask) == 112);
static_assert(offsetof(vornGPU_render_settings, matrix) == 116);

namespace vorn_optix {

// What the render-settings record is made of, as the core answers.
struct RenderSettingsInputs {
    uint32_t value0 = 0, value1 = 0;
    uint8_t byte_a = 0, byte_b = 0;
    bool surface_offset_known = false;  // query 2 answered
    float surface_offset = 0;
    float scale = 0;
    float hash_scales[2] = {};
    double bounding_sphere[4] = {};
    float eye[3] = {};
    double scene_matrix[16] = {};  // columns
};
void fillRenderSettings(const RenderSettingsInputs& in, vornGPU_render_settings& out);

// The ten camera-state vectors V0..V9 in the block's order (V5, V6, V7, V2, V3, V4, V8, V9, V0, V1).
void storeCameraVectors(const float (&v)[10][3], vornGPU_scene& scene);

// Lens fields from a lens shader's name and its GPU parameters (null or size 0: no answer).
// Other names leave the block's lens fields untouched and lens_kind 0.
void storeLens(const char* name, const void* parameters, size_t size, vornGPU_scene& scene);

// The render region by render mode: 0 the RT API's settings (inclusive bounds, unflipped);
// 1 the scene settings' (first and end column; rows flipped as height - row, -1 for negative);
// 2 the RT API render options' (rows flipped as height - row - 1, enabled). Modes 1 and 2 also
// give the context's frame record (region x0, y0, x1, y1).
struct Region {
    int32_t x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    bool enabled = false;
};
void storeRegion(int mode, int height, const Region& given, vornGPU_scene& scene, int32_t frame[6]);

// The five constant-table addresses of the 8448-byte buffer.
void storeConstantTables(uint64_t base, vornGPU_scene& scene);

}  // namespace vorn_optix
