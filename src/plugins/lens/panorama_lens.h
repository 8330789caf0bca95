#pragma once
// "lens_panorama_map": the whole surroundings of the camera in one picture, as an
// equirectangular map (panorama_type 0), a strip of six cube faces (1) or a planar view with
// four independent half-angles (2), optionally as a stereo pair side by side (stereo_type 1)
// or one above the other (0). World y is the vertical axis.

#include <cstddef>
#include <cstdint>

#include "lens_shader_base.h"
#include "vorn/installer.h"

namespace vorn::lens {

// The frame state as the GPU renderer reads it (240 bytes, little-endian).
struct PanoramaState {
    double col0[3];
    uint8_t unused0[8];
    double col1[3];
    uint8_t unused1[8];
    double col2[3];
    uint8_t unused2[8];
    uint8_t unused96[32];
    float direction[3];
    float horizontal_half_angle0;  // degrees
    float up[3];
    float horizontal_half_angle1;
    float position[3];
    float vertical_half_angle1;
    float target[3];
    float vertical_half_angle0;
    int32_t stereo;
    int32_t height;  // H' = H k
    int32_t width;   // W' = W k
    float pi_over_height;
    float two_pi_over_width;
    int32_t stereo_type;
    int32_t panorama_type;
    float half_eye_separation;  // scene units
    float pole_merging_angle;   // radians
    float reciprocal_width;
    float reciprocal_height;
    uint32_t unused236;
};
static_assert(sizeof(PanoramaState) == 240);
static_assert(offsetof(PanoramaState, col0) == 0);
static_assert(offsetof(PanoramaState, col1) == 32);
static_assert(offsetof(PanoramaState, col2) == 64);
static_assert(offsetof(PanoramaState, direction) == 128);
static_assert(offsetof(PanoramaState, horizontal_half_angle0) == 140);
static_assert(offsetof(PanoramaState, up) == 144);
static_assert(offsetof(PanoramaState, horizontal_half_angle1) == 156);
static_assert(offsetof(PanoramaState, position) == 160);
static_assert(offsetof(PanoramaState, vertical_half_angle1) == 172);
static_assert(offsetof(PanoramaState, target) == 176);
static_assert(offsetof(PanoramaState, vertical_half_angle0) == 188);
static_assert(offsetof(PanoramaState, stereo) == 192);
static_assert(offsetof(PanoramaState, height) == 196);
static_assert(offsetof(PanoramaState, width) == 200);
static_assert(offsetof(PanoramaState, pi_over_height) == 204);
static_assert(offsetof(PanoramaState, two_pi_over_width) == 208);
static_assert(offsetof(PanoramaState, stereo_type) == 212);
static_assert(offsetof(PanoramaState, panorama_type) == 216);
static_assert(offsetof(PanoramaState, half_eye_separation) == 220);
static_assert(offsetof(PanoramaState, pole_merging_angle) == 224);
static_assert(offsetof(PanoramaState, reciprocal_width) == 228);
static_assert(offsetof(PanoramaState, reciprocal_height) == 232);

class PanoramaLens : public LensShaderBase {
public:
    int init(vornRay& ray) override;  // frame set-up
    bool info(vornRay* ray, int query, void* answer) override;
    int lens_ray(vornColor& weight, vornRay& camera_ray, vornRay& out_ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    void frame_setup(vornScene* scene);

    float eye_separation_mm = 65.0f;
    int32_t stereo = 0;
    int32_t panorama_type = 0;
    int32_t stereo_type = 0;
    float pole_merging_start_angle = 1.0471976f;
    PanoramaState state_{};
    float meter_factor_ = 0.001f;
};

const vornParameter_info* panorama_parameters();
const vornInstaller* panorama_installer();
void registerPanoramaMap(vornScene* scene);

}  // namespace vorn::lens
