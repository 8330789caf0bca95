#pragma once
// Scattering components that the sky shaders add where a ray meets the sky: an emitter for
// emission rays (light and photon starts drawn from the sky's importance sampler) and a plain
// emitter with the sky's radiance for every other ray.

#include "environment_sampler.h"
#include "vorn/color.h"
#include "vorn/vector.h"

class vornBSDF;
class vornRay;
class vornShader;

namespace vorn::dovuvuda {

// What the components need of a sky.
struct SkyEmission {
    vornShader* sky = nullptr;
    // Radiance arriving from the world direction `towards_sky`.
    void (*radiance)(vornShader* sky, const vornVector& towards_sky, vornColor& out) = nullptr;
    const EnvironmentSampler* sampler = nullptr;  // null or not ready: no emitter for emission rays
    float weight = 0.0f;                          // 1 / (sampler total + 1e-10)
    float area = 0.0f;                            // emission area factor A
    float power = 0.0f;                           // horizontal illuminance x radiance scale x A x 2 pi
};

// True when the sky is hidden from this ray: the ray asks for it to be hidden (second flag word,
// bit 8), the scene does not force visibility, and the ray's path did not reach the sky through
// a diffuse bounce (pass-through rays are skipped when looking back along the path).
bool sky_hidden_from(const vornRay& ray);

// The emitter for emission rays; false when there is none (no sampler or no memory).
bool add_sky_emitter(vornBSDF& bsdf, vornRay& ray, const SkyEmission& sky);
// A plain emitter of colour `radiance`; the ray's light densities follow the sky's sampling.
bool add_plain_emitter(vornBSDF& bsdf, vornRay& ray, const vornColor& radiance, float weight);
// The emitter of a sky that emits nothing (the black sky): photon starts without power.
bool add_black_emitter(vornBSDF& bsdf, vornRay& ray);

// Bounding sphere of the scene (centre and radius); a unit sphere round the origin when unknown.
void scene_bounding_sphere(vornRay& ray, vornVector& centre, double& radius);

}  // namespace vorn::dovuvuda
