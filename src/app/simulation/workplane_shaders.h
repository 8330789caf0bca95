#pragma once
// The program's own shaders, registered with every renderer session:
//  - "workplane_illuminance" (WorkPlaneIlluminance): turns the surface it is given to into an
//    irradiance sensor for camera rays and lets every other ray pass it unchanged;
//  - "lens_vuo" (lens_vuo): a camera lens that starts each camera ray at the first surface of a
//    named object, so a plan camera above the building sees the work plane through roofs and
//    ceilings.
// The decisions and the sampling arithmetic of both are plain functions below, so that they are
// the same wherever the core asks for them.

#include <cmath>
#include <cstdint>
#include <string_view>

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
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;  // workplane_bsdf.cpp
    ~WorkPlaneIlluminance() override = default;

    int32_t indirect_illum_only = 0;
};
VORN_STATIC_ASSERT_PARAMETER(workplane_illuminance_parameters, 0, WorkPlaneIlluminance, indirect_illum_only)

class WorkplaneIlluminanceShaderInstaller : public vornInstaller {
public:
    size_t instance_size() const override;
    void* construct(void* memory) const override;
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

// Ray kinds and flag words as the core numbers them.
enum : int { RAY_KIND_CAMERA = 1, RAY_KIND_SCATTERED = 8, RAY_KIND_PROBE = 256 };
enum : uint32_t { RAY_FLAGS_IGNORED = 0x3300, TRANSMISSION_OUT_FLAGS = 0x2000000 };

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

// The record the gather sampler describes itself with (36 bytes).
struct IlluminanceDescription {
    int32_t kind = 0;
    float weight = 1.0f;
    float normal[3] = {0, 0, 0};
    int32_t reserved = 0;
    float colour[3] = {1, 1, 1};
};
static_assert(sizeof(IlluminanceDescription) == 36, "the sampler description is 36 bytes");
IlluminanceDescription describe_illuminance(const vornVector& normal, const vornColor& colour);

// ---- lens probe ----------------------------------------------------------------------------------

struct ProbeHit {
    double distance = 0.0;
    std::string_view object;    // the hit object's name
    std::string_view instance;  // the name of the instance holding it; empty when none
};

class ProbeTracer {
public:
    virtual ~ProbeTracer() = default;
    // The nearest hit with start < distance < end.
    virtual bool trace(const vornVector& origin, const vornVector& direction, double start, double end,
                       ProbeHit& hit) = 0;
};

// Walks a probe along the camera ray until it meets the target object. Returns the number of
// traces and sets start_distance to the beginning of the last probe segment when it found the
// target; 0 when the probe left the scene; 1 (start untouched) after 1000 surfaces without it.
struct LensProbeResult {
    int result = 1;
    bool found = false;
    bool left_scene = false;
    double start_distance = 0.0;
};
constexpr int lens_probe_limit = 1000;
LensProbeResult lens_probe(ProbeTracer& tracer, const vornVector& origin, const vornVector& direction,
                           std::string_view target);

// A tracer over the triangles of a scene's objects in their world placement.
class SceneProbeTracer : public ProbeTracer {
public:
    explicit SceneProbeTracer(vornScene* scene) : scene_(scene) {}
    bool trace(const vornVector& origin, const vornVector& direction, double start, double end,
               ProbeHit& hit) override;

private:
    vornScene* scene_;
};

}  // namespace render
