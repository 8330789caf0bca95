#pragma once
// "rtrt_dof_effect": a thin lens. The ray starts at a random point of the aperture (a disk, or a
// regular polygon of `blades` sides) and aims at the point where the pinhole ray meets the
// focal plane, focal_dist along the viewing axis.

#include <cstddef>
#include <cstdint>

#include "lens_shader_base.h"
#include "vorn/installer.h"

namespace vorn::lens {

// The parameters and the lens state as the GPU renderer reads them (76 bytes).
struct DofState {
    float fstop;
    float focal_dist;
    float focal_length;
    float horizontal_film_size;
    int32_t meter_scale;
    int32_t samples;
    int32_t blades;
    float shutter_offset;
    float unused32;
    float lens_density;
    float u[3];  // lens axes, scaled by the aperture radius
    float v[3];
    float vd[3];  // viewing axis
};
static_assert(sizeof(DofState) == 76);
static_assert(offsetof(DofState, fstop) == 0);
static_assert(offsetof(DofState, focal_dist) == 4);
static_assert(offsetof(DofState, focal_length) == 8);
static_assert(offsetof(DofState, horizontal_film_size) == 12);
static_assert(offsetof(DofState, meter_scale) == 16);
static_assert(offsetof(DofState, samples) == 20);
static_assert(offsetof(DofState, blades) == 24);
static_assert(offsetof(DofState, shutter_offset) == 28);
static_assert(offsetof(DofState, lens_density) == 36);
static_assert(offsetof(DofState, u) == 40);
static_assert(offsetof(DofState, v) == 52);
static_assert(offsetof(DofState, vd) == 64);

class DofLens : public LensShaderBase {
public:
    int init(vornRay& ray) override;  // frame set-up
    bool info(vornRay* ray, int query, void* answer) override;
    int lens_ray(vornColor& weight, vornRay& camera_ray, vornRay& out_ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    void frame_setup(vornScene* scene);
    void update_aperture(vornScene* scene);
    // The aperture point for three uniform numbers, in units of the aperture radius.
    void aperture_point(float u1, float u2, float u3, float& x, float& y) const;
    float aperture_radius() const { return radius_; }

    DofState state{2.2f, 1.0f, 0.005f, 0.0038f, 0, 1, 0, 10.0f, 0.0f, 0.0f, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

private:
    float radius_ = 0.0f;  // in the tail padding of the 88-byte instance
};

const vornParameter_info* dof_parameters();
const vornInstaller* dof_installer();
void registerDofEffect(vornScene* scene);

}  // namespace vorn::lens
