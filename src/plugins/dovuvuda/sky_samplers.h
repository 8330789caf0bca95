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
struct vornImage;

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

// The body shared by the sky shaders' bsdf before the radiance: for an emission ray the sky's
// emitter (the black emitter when sky is null), nothing for a ray the sky is hidden from; true
// then (the shader is done), false for a ray that sees the sky's radiance.
bool add_emitter_or_hide(vornBSDF& bsdf, vornRay& ray, const SkyEmission* sky);

// The body shared by the sky shaders' info: the light power is the only query a sky answers.
bool answer_light_power(int query, void* answer, float power);

// Builds the sky's importance sampler from its image; the emitters' weight 1 / (total + 1e-10),
// or 0 (with a warning) when the image gives no sampler.
float init_sky_sampler(EnvironmentSampler& sampler, vornImage* image);

// Bounding sphere of the scene (centre and radius); a unit sphere round the origin when unknown.
void scene_bounding_sphere(vornRay& ray, vornVector& centre, double& radius);

}  // namespace vorn::dovuvuda
