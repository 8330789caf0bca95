#pragma once
// The program's own shaders, registered with every renderer session:
//  - "workplane_illuminance" (WorkPlaneIlluminance): turns the surface it is given to into an
//    irradiance sensor for camera rays and lets every other ray pass it unchanged;
//  - "lens_vuo" (lens_vuo): a camera lens that starts each camera ray at the first surface of a
//    named object, so a plan camera above the building sees the work plane through roofs and
//    ceilings.
// The sampler choice and the sampling arithmetic are plain functions below, which the samplers
// the work plane hands the core call.

#include <cmath>
#include <cstdint>

#include "vorn/bsdf.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/vector.h"

// ---- workplane illuminance ---------------------------------------------------------------------

inline constexpr vornParameter_info workplane_illuminance_parameters[] = {
    {VORN_TYPE_BOOL, "indirect_illum_only", "ignore direct illuminance", {}, 0.0, 0.0},
    {},
};

class WorkPlaneIlluminance : public vornShader_class<vornColor> {
public:
    bool supports(int query) override;
    // Camera rays get an irradiance gather, every other ray passes (see workplane_sampler_choice).
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
    // What bsdf() would let a visibility ray through: all of it, as its passing component.
    int shadow(vornColor& out, vornRay& ray) override;
    ~WorkPlaneIlluminance() override = default;

    int32_t indirect_illum_only = 0;
};
VORN_STATIC_ASSERT_PARAMETER(workplane_illuminance_parameters, 0, WorkPlaneIlluminance, indirect_illum_only)

// The irradiance gather of a camera ray's hit: cosine-weighted directions about the shading
// normal, weight colour x pi, so that the mean of weight x arriving radiance is the irradiance.
class vornIlluminance_sampler : public vornBSDF_sampler {
public:
    int sample(vornColor& out_weight, vornRay& ray, vornRay& out) override;
    int evaluate(vornColor& value, vornDirection_record& d) override;
    int describe(vornBSDF_description_list& list) override;

    float incident_cosine = 0.0f;  // of the camera ray at the hit
};

// Lets a ray through the work plane unchanged, just behind the surface.
class vornTransmission_with_gather_sampler : public vornBSDF_sampler {
public:
    int sample(vornColor& out_weight, vornRay& ray, vornRay& out) override;
};

class WorkplaneIlluminanceShaderInstaller : public vornInstaller {
public:
    size_t instance_size() const override;
    void* construct(vornScene*, void* memory) const override;
    const vornParameter_info* parameter_info() const override;
    unsigned flags() const override;  // 133
};

// ---- lens ----------------------------------------------------------------------------------------

inline constexpr vornParameter_info lens_vuo_parameters[] = {
    {VORN_TYPE_STRING, "obj", "?", {}, 0.0, 0.0},
    {},
};

class lens_vuo : public vornShader_class<vornColor> {
public:
    // Traces a probe along the camera ray, surface after surface, until it meets the target
    // object (or the instance of that name) and starts the out ray where that last probe segment
    // began, so the target is its first hit. Returns the number of traces; 0 when the probe left
    // the scene (the camera ray's hit is forgotten), and also when the probe passed furniture or a
    // custom object on its way (the plane lies inside or under it); 1 with the out ray untouched
    // when no target is set or after lens_probe_limit surfaces.
    int lens_ray(vornColor& out, vornRay& camera_ray, vornRay& out_ray) override;
    ~lens_vuo() override = default;

    const char* obj = nullptr;  // the target object's name; the core keeps the text
};
VORN_STATIC_ASSERT_PARAMETER(lens_vuo_parameters, 0, lens_vuo, obj)

namespace render {

void register_workplane_shader(vornScene* scene);
void register_lens_shader(vornScene* scene);
const vornInstaller* workplane_shader_installer();
const vornInstaller* lens_shader_installer();

// Ray flag bits that do not count as "other flags" in the sampler choice.
enum : uint32_t { RAY_FLAGS_IGNORED = 0x3300 };

// Which sampler the work plane gives a ray, and with which flag word.
struct WorkplaneSamplerChoice {
    bool illuminance = false;  // true: irradiance gather; false: pass through
    int32_t flag_word = 0;
};
WorkplaneSamplerChoice workplane_sampler_choice(int ray_kind, uint32_t ray_flags, bool indirect_only);

// Cosine-weighted direction about the unit normal from a point (a, b) of the unit disc, with
// the orthonormal basis of Duff et al. (2017).
vornVector cosine_direction(const vornVector& normal, double a, double b);
void orthonormal_basis(const vornVector& n, vornVector& b1, vornVector& b2);

// One sample of the irradiance gather: the direction, its density z / pi, the reverse density
// (incident cosine / pi) and the weight colour * pi, so that the mean of weight * radiance is the
// irradiance.
struct IlluminanceSample {
    vornVector direction;
    float pdf = 0.0f;
    float reverse_pdf = 0.0f;
    vornColor weight;
};
constexpr float sampler_pi = 3.1415925f;
// uniform() gives numbers in [0, 1); points outside the unit disc are drawn again.
template <class Uniform>
IlluminanceSample sample_illuminance(const vornVector& normal, float incident_cosine, const vornColor& colour,
                                     Uniform&& uniform) {
    double a = 0.0, b = 0.0;
    do {
        a = 2.0 * uniform() - 1.0;
        b = 2.0 * uniform() - 1.0;
    } while (a * a + b * b > 1.0);
    IlluminanceSample s;
    s.direction = cosine_direction(normal, a, b);
    const double z = std::sqrt(std::fabs(1.0 - (a * a + b * b)));
    s.pdf = static_cast<float>(z / sampler_pi);
    s.reverse_pdf = incident_cosine / sampler_pi;
    s.weight = colour * sampler_pi;
    return s;
}

// The gather's value for a given direction: colour * k with k = -(direction . normal); valid
// when k > 0.
struct IlluminanceEvaluation {
    bool valid = false;
    vornColor value;
    float pdf = 0.0f;
    float reverse_pdf = 0.0f;
};
IlluminanceEvaluation evaluate_illuminance(const vornVector& direction, const vornVector& normal,
                                           float incident_cosine, const vornColor& colour);

// The record the gather sampler describes itself with: kind 0, weight 1, the normal, flags 0 and
// the colour.
vornBSDF_description describe_illuminance(const vornVector& normal, const vornColor& colour);

// The lens gives up after this many surfaces without the target.
constexpr int lens_probe_limit = 1000;

}  // namespace render
