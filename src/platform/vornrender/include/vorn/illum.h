#pragma once
// Illumination modules: the object the image sampler asks for the radiance along camera rays.
// Modules are registered by name with a scene; the scene's current module is vornScene::illum.

#include "vorn/color.h"
#include "vorn/types.h"

class vornDirect_sampler;
struct vornMedium;

using vornIllum_option = int;
using vornIllum_val = int32_t;

// Sixteen virtual operations in this order. The core calls init -> per frame init_frame, then
// compute_radiance on every render thread at once -> reset when the view changes -> exit.
class VORN_API vornIllum_api {
public:
    vornIllum_api();
    virtual ~vornIllum_api();  // 0
    // 1: radiance arriving along the camera ray; non-zero when the sample is valid.
    virtual int compute_radiance(vornColor& out, vornRay& ray) const;
    virtual void init_frame(vornScene& scene);             // 2
    virtual void exit_frame(vornScene& scene);             // 3
    virtual int init(vornScene& scene);                    // 4: non-zero = ready
    virtual void exit(vornScene& scene);                   // 5
    virtual void reset(vornScene& scene, unsigned flags);  // 6: bit 0 keeps caches
    virtual void set_frame(vornScene& scene, int frame);   // 7
    virtual const char* name() const;                      // 8
    virtual int get_status(vornScene& scene);              // 9
    virtual vornDirect_sampler* get_direct_sampler();      // 10
    // 11: direct irradiance-weighted radiance at the ray's hit into out[0..2].
    virtual int compute_direct(float* out, vornRay& ray, const vornShader* shader);
    // 12: indirect irradiance at the ray's hit (cosine-weighted gather through compute_radiance);
    // 0 when it cannot be computed.
    virtual int compute_indirect(vornColor& out, vornRay& ray);
    virtual int compute_caustics(vornColor& out, vornRay& ray);                                   // 13
    virtual int compute_medium_radiance(vornColor& out, vornRay& ray, const vornMedium* medium);  // 14
    virtual int set_options(vornScene& scene, vornIllum_option option,
                            vornIllum_val& value);  // 15: 0 = unknown
};

// Registry by name(). A module added twice is kept once. The scene calls each module's
// destructor when it is destroyed; the module's memory belongs to whoever allocated it
// (vorn_memory_auto_free hands a vorn_malloc block to the scene).
VORN_API vornIllum_api* vorn_find_illum_api(vornScene* scene, const char* name);
VORN_API bool vorn_add_illum_api(vornScene* scene, vornIllum_api* module);
// Makes the named module the scene's current one; false when there is none of that name.
VORN_API bool vorn_use_illum_api(vornScene* scene, const char* name);
