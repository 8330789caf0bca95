#pragma once
// The emitters of a scene as records with a sampler each, for modules that weigh light samples
// themselves (a baker's direct light).
//
// A sampler fills a shadow ray for a receiver ray (its hit point P, normals):
//   shadow.hit_point  the point sampled on the emitter (a point light's position)
//   shadow.normal     the emitter's normal there (area emitters; the geometry's own side)
//   shadow.direction  the direction light travels (distant lights)
//   shadow.flags      the light kind (VORN_EMITTER_...), with both two-sided bits for area
//                     emitters that emit on both sides
// and answers Le through `le`, scaled so that the weights below give the irradiance / pi:
//   point  0x10000: Le = 4 pi x radiant intensity;  E = Le / (4 pi d^2) x cos
//   area   0x20000: Le = pi x radiance x area;      E = Le |cos_e| / (pi d^2) x cos
//   distant 0x40000: Le = normal irradiance x pi R^2 (R the scene's bounding radius)
// The kind bits share values with ray control bits (VORN_RAYFLAG_LIGHT_SAMPLED and _TAKEN): they
// are written only into the shadow ray the sampler was handed, which no integrator continues.

#include <memory>
#include <vector>

#include "vorn/color.h"
#include "vorn/types.h"

enum : uint32_t {
    VORN_EMITTER_KIND_MASK = 0xF0000,
    VORN_EMITTER_POINT = 0x10000,
    VORN_EMITTER_AREA = 0x20000,
    VORN_EMITTER_DISTANT = 0x40000,
    VORN_EMITTER_SECOND = 0x80000,  // weighted by the sampler's second evaluation
    VORN_EMITTER_TWO_SIDED = 0x300000,
};

class VORN_API vornEmitter_sampler {
public:
    virtual ~vornEmitter_sampler();
    // Samples the emitter for the receiver ray into the shadow ray; 0 when it sends nothing.
    virtual int sample(vornRay& ray, vornRay& shadow, vornColor& le) = 0;
    // The second evaluation of kind VORN_EMITTER_SECOND; base 0.
    virtual int evaluate(vornRay& ray, vornRay& shadow, vornColor& le);
};

struct vornEmitter_info {
    vornShader* shader = nullptr;
    vornObject* object = nullptr;  // null for lights without an object of their own
    uint32_t kind = 0;
    std::shared_ptr<vornEmitter_sampler> sampler;
};

// Appends the scene's emitters (after set-up) to out; returns how many were added. flags 0.
VORN_API int vorn_get_emitters(vornRay& ray, std::vector<vornEmitter_info>& out, int flags);
