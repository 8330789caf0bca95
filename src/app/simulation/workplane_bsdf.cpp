// The work plane's scattering: for camera rays an irradiance gather (cosine-weighted directions
// about the shading normal, weight pi), for every other ray a pass-through that leaves the light
// unchanged.

#include <cmath>

#include "vorn/bsdf.h"
#include "vorn/ray.h"
#include "workplane_shaders.h"

namespace {

// Gathers light over the plane for one hit. The cosine and normal are fixed at construction, so
// sample and evaluate work from the same values.
class vornIlluminance_sampler : public vornBSDF_sampler {
public:
    vornIlluminance_sampler(const vornVector& n, float cosine, uint32_t flag_word) : incident_cosine(cosine) {
        normal = n;
        flags = flag_word;
    }

    int sample(vornColor& out_weight, vornRay& ray, vornRay& out) override {
        // The random numbers are drawn from the incoming ray through the lambda, as the sampling
        // function needs them.
        const render::IlluminanceSample s =
            render::sample_illuminance(normal, incident_cosine, color, [&ray] { return ray.uniform(); });
        // The start is lifted 1e-5 along the geometric normal so that the new ray does not meet
        // the plane again at once.
        out.origin = ray.hit_point + ray.geometric_normal * 1e-5;
        out.direction = s.direction;
        out.type = render::RAY_KIND_SCATTERED;
        out.flags = 0;
        out.bsdf_pdf = s.pdf;
        out.reverse_pdf = s.reverse_pdf;
        out_weight = s.weight;
        return 1;
    }

    // The value and both densities are written even when the result is 0, so a caller has to check
    // the return value first.
    int evaluate(vornColor& value, vornDirection_record& d) override {
        const render::IlluminanceEvaluation e =
            render::evaluate_illuminance(d.direction, normal, incident_cosine, color);
        value = e.value;
        d.bsdf_pdf = e.pdf;
        d.reverse_pdf = e.reverse_pdf;
        return e.valid ? 1 : 0;
    }

    int describe(vornBSDF_description_list& list) override {
        const render::IlluminanceDescription r = render::describe_illuminance(normal, color);
        vornBSDF_description d;
        d.kind = r.kind;
        d.weight = r.weight;
        for (int k = 0; k < 3; ++k) {
            d.normal[k] = r.normal[k];
            d.color[k] = r.colour[k];
        }
        d.flags = r.reserved;
        return list.append(d) ? 1 : 0;
    }

    float incident_cosine;
};

// Lets a ray go on in its old direction, with no random choice involved.
class vornTransmission_with_gather_sampler : public vornBSDF_sampler {
public:
    explicit vornTransmission_with_gather_sampler(uint32_t flag_word) { flags = flag_word; }

    int sample(vornColor& out_weight, vornRay& ray, vornRay& out) override {
        // The offset runs against the geometric normal, opposite to the gather's: for a normal
        // that faces the incoming ray, this starts the new one beyond the plane.
        out.origin = ray.hit_point - ray.geometric_normal * 1e-5;
        out.direction = ray.direction;
        out.type = render::RAY_KIND_PROBE;
        out.carried[0] = ray.carried[0];
        out.carried[1] = ray.carried[1];
        // With a single possible direction there is no density to compute, so both fields take the
        // sampler's own weight.
        out.bsdf_pdf = weight;
        out.reverse_pdf = weight;
        out.flags = render::TRANSMISSION_OUT_FLAGS;
        out_weight = color;
        return 1;
    }
};

}  // namespace

// Adds exactly one sampler, chosen from the ray's type and flags and the indirect-only setting, or
// returns 0 with none added if it could not be made.
int WorkPlaneIlluminance::bsdf(vornBSDF& bsdf, vornRay& ray) {
    const render::WorkplaneSamplerChoice choice =
        render::workplane_sampler_choice(ray.type, ray.flags, indirect_illum_only != 0);
    vornBSDF_sampler* sampler = nullptr;
    if (choice.illuminance) {
        // The ray's direction points towards the plane, hence the minus: a ray straight against
        // the normal gives 1, a grazing one nearly 0.
        const float cosine = static_cast<float>(-ray.normal.dot(ray.direction));
        ray.cosine = cosine;
        sampler =
            bsdf.make<vornIlluminance_sampler>(ray.normal, cosine, static_cast<uint32_t>(choice.flag_word));
    } else {
        sampler = bsdf.make<vornTransmission_with_gather_sampler>(static_cast<uint32_t>(choice.flag_word));
    }
    if (!sampler) return 0;
    bsdf.add_bsdf_sampler(sampler);
    return 1;
}
