#pragma once
// Light: the direct-light sampler, direct irradiance at a receiver, and the emitters of a scene.
// Light shaders (installer flag VORN_INSTALLER_LIGHT) put on an object's material become lights;
// objects whose surface shader is "vorn_mesh_light" are emitting meshes.

#include "vorn/color.h"
#include "vorn/types.h"

// Operations in this order.
//
// Emission that both the light samples of surface() and the path's own BSDF sampling can reach
// (emitting meshes, and the environment after a miss) must be counted once. An integrator does it
// in one of two ways, chosen per call of surface():
// - weigh = true: the light samples are weighted by the power heuristic against each component's
//   own density (the bsdf_pdf its evaluate() reports, not scaled by a selection probability), and
//   the integrator marks a child ray it samples from a component with VORN_BSDF_DIRECT with
//   VORN_RAYFLAG_LIGHT_SAMPLED; the child's sample() must have set bsdf_pdf to that density.
// - weigh = false: the light samples count in full, and the integrator marks such a child with
//   VORN_RAYFLAG_LIGHT_TAKEN.
// Emission found later by a marked ray, or by a pass-through ray continuing it (type
// VORN_RAY_PASS_THROUGH, walked up through its parents), is multiplied by emission_weight().
// Without a mark the weight is 1. Delta lights (light shaders) are never met by rays and always
// count in full.
class VORN_API vornDirect_sampler {
public:
    virtual ~vornDirect_sampler();                    // 1st
    virtual int init(vornScene& scene);               // 2nd: non-zero = ready
    virtual void exit(vornScene& scene);              // 3rd
    virtual void reset(vornScene& scene);             // 4th
    virtual void new_frame(vornRay& ray, int frame);  // 5th
    // 6th: direct light scattered in a medium; this core has no media and answers 0.
    virtual int medium(vornColor& out, const vornColor& weight, vornRay& ray, const vornMedium* medium,
                       double distance);
    // 7th: direct light at the ray's hit through the components that ask for it (flag
    // VORN_BSDF_DIRECT), times throughput: lights by shadow rays, emitting meshes by area
    // sampling, and the camera's environment (when `environment` is on) by directions drawn
    // from its brightness and, in full, the cosine. `weigh` as above: true when the caller goes on by
    // sampling the components and weighs the emission it finds.
    virtual int surface(vornColor& out, vornRay& ray, vornBSDF& bsdf, const vornColor& throughput,
                        bool weigh);

    // Weight of the emission that `found` met (its hit's emission components, or the environment
    // when it missed), by the marks described above.
    float emission_weight(const vornRay& found) const;

    // Whether surface() samples the environment. A module that brings environment light in some
    // other way (an ambient lookup) switches it off.
    bool environment = true;
    // At a camera ray's own hit, without weighing, the environment is drawn on this many strata
    // squared of each kind (brightness and cosine) instead of once.
    int camera_environment_strata = 1;
    // At the hit of a ray that left a measuring surface (VORN_RAYFLAG_MEASURING), the same on this
    // many strata squared: the sky seen through a window from deep in a room is a small target,
    // and a single draw there makes a measured value very noisy.
    int measuring_environment_strata = 1;
};

// A new direct sampler (free it with delete).
VORN_API vornDirect_sampler* vorn_get_direct_hybrid_sampler();

// Irradiance at a receiver (vornRay::set_receiver) from the scene's lights and emitting meshes,
// with shadows; the environment is not included. Returns non-zero when a light contributed.
VORN_API int vorn_compute_direct_irradiance(vornRay* receiver, vornColor* out);

// Emitters of the scene after set-up: objects with light shaders and emitting meshes.
VORN_API int vorn_get_emissive_object_count(vornScene* scene);
VORN_API vornObject* const* vorn_get_emissive_objects(vornScene* scene);
// This core has no participating media.
VORN_API vornMedium* vorn_find_object_medium(vornObject* object);
