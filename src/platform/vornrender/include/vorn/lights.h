#pragma once
// Light: the direct-light sampler, direct irradiance at a receiver, and the emitters of a scene.
// Light shaders (installer flag VORN_INSTALLER_LIGHT) put on an object's material become lights;
// objects whose surface shader is "vorn_mesh_light" are emitting meshes.

#include "vorn/color.h"
#include "vorn/types.h"

// Operations in this order.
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
    // sampling with the power heuristic against the components' densities.
    virtual int surface(vornColor& out, vornRay& ray, vornBSDF& bsdf, const vornColor& throughput,
                        bool not_indirect_map);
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
