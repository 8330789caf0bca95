/*
 * Builds the components a sky shader adds to a ray's bsdf. add_emitter_or_hide comes first and
 * settles emission rays and rays the sky is hidden from; the remaining rays get their radiance
 * through add_plain_emitter. Both the sky and the plain emitter express density as the sum of the
 * three channels x weight / 4 pi, so a direction has comparable densities whether it was drawn or
 * looked up. Photon starts are placed with the scene's bounding sphere.
 */
#include "sky_samplers.h"

#include <algorithm>
#include <cmath>

#include "vorn/bsdf.h"
#include "vorn/image.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace vorn::dovuvuda {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kFourPi = 12.566370614359172f;
// Component flag words of the core.
constexpr uint32_t kEmitterFlags = 8320;  // light and photon emitter
constexpr uint32_t kPlainEmitterFlags = 64;

// Direction (travelling into the scene) of continuous image coordinates (x, y): azimuth 2 pi x,
// elevation (y - 0.5) pi, their sines and cosines from the series in turns (every photon takes
// one).
vornVector image_direction(float x, float y, double& cos_elevation) {
    double sin_e, cos_e, sin_a, cos_a;
    // The series takes turns, so the elevation (y - 0.5) pi becomes half of y - 0.5. For y = 1
    // that is a quarter turn, the zenith.
    vorn_sincos_turns(0.5 * (static_cast<double>(y) - 0.5), sin_e, cos_e);
    vorn_sincos_turns(static_cast<double>(x), sin_a, cos_a);
    cos_elevation = cos_e;
    // The image tells where the sky lies, and light travels the other way: the zenith gives (0, 0,
    // -1).
    return -vornVector(cos_a * cos_elevation, sin_a * cos_elevation, sin_e);
}

// Draws from the sky's importance sampler, as emitted light: direction, densities and colour.
struct EmitterDraw {
    vornVector direction;
    float density = 0.0f;
    vornColor color;
};

EmitterDraw draw(const SkyEmission& sky, float area, float u, float v) {
    EmitterDraw d;
    const Distribution2D::Sample s = sky.sampler->sample(u, v);
    double cos_e = 0.0;
    d.direction = image_direction(s.x, s.y, cos_e);
    const float t = sky.sampler->value_at(s.x, s.y);
    // t is the mean of the channels, so 3 t stands for their sum, the form evaluate uses.
    d.density = 3.0f * t * sky.weight / kFourPi;
    // t and cos_e nearly cancel, leaving area x total x pi / 2 for any pixel that is not almost
    // black: bright pixels are drawn more often instead of carrying more power. The 1e-10 keeps
    // the division finite, and the factor t at the end then makes a black pixel's result zero.
    const double c = area * (sky.sampler->total() / (t * cos_e + 1e-10)) * (kPi / 2) * cos_e * t;
    d.color = vornColor(static_cast<float>(c));
    return d;
}

// Holds a copy of the SkyEmission, but the sky and sampler pointers in it still refer to the
// caller's objects, which must outlive this component.
class SkyEmitter final : public vornBSDF_sampler {
public:
    SkyEmitter(const SkyEmission& sky, const vornVector& centre, double radius)
        : sky_(sky), centre_(centre), radius_(radius) {
        flags = kEmitterFlags;
    }

    int sample(vornColor& weight_out, vornRay& ray, vornRay& out) override {
        if (ray.flags & VORN_RAYFLAG_PHOTON) return 0;
        // Separate declarators fix the order of the draws: the first number picks the column, the
        // second the row.
        const float u = ray.uniform(), v = ray.uniform();
        const EmitterDraw d = draw(sky_, sky_.area, u, v);
        out.direction = d.direction;
        out.bsdf_pdf = d.density;
        out.reverse_pdf = d.density;
        weight_out = d.color;
        return 1;
    }

    int evaluate(vornColor& value, vornDirection_record& d) override {
        // The record holds the direction of travel, while radiance expects the one towards the
        // sky, hence the minus.
        sky_.radiance(sky_.sky, -d.direction, value);
        const float density = (value.r + value.g + value.b) * sky_.weight / kFourPi;
        d.bsdf_pdf = density;
        d.reverse_pdf = density;
        return 1;
    }

    int sample_emitter(vornEmission_record& out, vornRay& ray) override {
        // Photons start on a disc as wide as the scene's bounding sphere.
        const float area = static_cast<float>(4 * kPi * kPi * radius_ * radius_ /
                                              (double(sky_.sampler->width()) * sky_.sampler->height()));
        // For a constant image of value L the sampler's total is about width x height x L x 2 /
        // pi. Each photon then carries 4 pi^2 R^2 L, which is the disc's pi R^2 times the 4 pi of
        // all directions times L.
        const float u = ray.uniform(), v = ray.uniform();
        const EmitterDraw d = draw(sky_, area, u, v);
        vornVector t1, t2;
        vorn_frame(d.direction, t1, t2);
        // The square root spreads starts evenly over the disc: a draw of 0.25 gives half the
        // radius, which encloses a quarter of the area.
        const double r = std::sqrt(ray.uniform()) * radius_;
        double sine, cosine;
        vorn_sincos_turns(ray.uniform(), sine, cosine);
        // Stepping back two radii from the centre puts the whole disc outside the bounding sphere,
        // so no photon starts within the scene.
        out.origin = centre_ - d.direction * (2 * radius_) + t1 * (r * cosine) + t2 * (r * sine);
        out.direction = d.direction;
        out.power = d.color;
        return 1;
    }

    int emitter_statistics(vornEmitter_statistics& out) override {
        const double r = radius_;
        out.lo = {-r, -r, -r};
        out.hi = {r, r, r};
        out.power = sky_.power;
        return 1;
    }

private:
    SkyEmission sky_;
    vornVector centre_;
    double radius_;
};

// Counterpart of SkyEmitter that needs no image: directions are spread evenly over image
// coordinates, and colour, density and power are all zero.
class BlackEmitter final : public vornBSDF_sampler {
public:
    BlackEmitter(const vornVector& centre, double radius) : centre_(centre), radius_(radius) {
        flags = kEmitterFlags;
        color = vornColor();
    }

    int sample(vornColor& weight_out, vornRay& ray, vornRay& out) override {
        if (ray.flags & VORN_RAYFLAG_PHOTON) return 0;
        out.direction = direction(ray.uniform(), ray.uniform());
        out.bsdf_pdf = out.reverse_pdf = 0.0f;
        weight_out = vornColor();
        return 1;
    }

    int evaluate(vornColor& value, vornDirection_record& d) override {
        value = vornColor();
        d.bsdf_pdf = d.reverse_pdf = 0.0f;
        return 1;
    }

    int sample_emitter(vornEmission_record& out, vornRay& ray) override {
        out.direction = direction(ray.uniform(), ray.uniform());
        vornVector t1, t2;
        vorn_frame(out.direction, t1, t2);
        const double r = std::sqrt(ray.uniform()) * radius_, angle = 2 * kPi * ray.uniform();
        // Same start geometry as in SkyEmitter, so the ray is well formed although it carries
        // nothing.
        out.origin =
            centre_ - out.direction * (2 * radius_) + t1 * (r * std::cos(angle)) + t2 * (r * std::sin(angle));
        out.power = vornColor();
        return 1;
    }

    int emitter_statistics(vornEmitter_statistics& out) override {
        out.lo = {-radius_, -radius_, -radius_};
        out.hi = {radius_, radius_, radius_};
        out.power = 0.0f;
        return 1;
    }

private:
    static vornVector direction(float u, float v) {
        const double e = (v - 0.5) * kPi, a = 2 * kPi * u;
        return -vornVector(std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e));
    }
    vornVector centre_;
    double radius_;
};

class PlainEmitter final : public vornBSDF_sampler {
public:
    explicit PlainEmitter(const vornColor& c) {
        flags = kPlainEmitterFlags;
        color = c;
        weight = c.max_component();
    }
};

}  // namespace

void scene_bounding_sphere(vornRay& ray, vornVector& centre, double& radius) {
    double sphere[4] = {0.0, 0.0, 0.0, 1.0};
    // Writing the test as !(radius > 0) also rejects NaN. All four values are reset together, so a
    // rejected sphere leaves no stray centre behind, and callers can rely on a radius above zero.
    if (!ray.scene || !vorn_query(ray.scene, VORN_QUERY_BOUNDING_SPHERE, sphere) || !(sphere[3] > 0.0)) {
        sphere[0] = sphere[1] = sphere[2] = 0.0;
        sphere[3] = 1.0;
    }
    centre = {sphere[0], sphere[1], sphere[2]};
    radius = sphere[3];
}

bool sky_hidden_from(const vornRay& ray) {
    if (!(ray.second_flags & 8u)) return false;
    if (ray.scene && ray.scene->force_visibility) return false;
    const vornRay* r = &ray;
    while (r && (r->first_flags & 0x100u)) r = r->parent;
    // If the walk runs off the start of the path, r is null and the sky stays visible.
    return r && !(r->first_flags & 8u);
}

bool add_sky_emitter(vornBSDF& bsdf, vornRay& ray, const SkyEmission& sky) {
    // The ready test must come before the emitter is made, because its draws go straight to the
    // sampler's distribution.
    if (!sky.sampler || !sky.sampler->ready() || !sky.radiance) return false;
    vornVector centre;
    double radius = 1.0;
    scene_bounding_sphere(ray, centre, radius);
    SkyEmitter* e = bsdf.make<SkyEmitter>(sky, centre, radius);
    return e && bsdf.add_bsdf_sampler(e);
}

bool add_plain_emitter(vornBSDF& bsdf, vornRay& ray, const vornColor& radiance, float weight) {
    PlainEmitter* e = bsdf.make<PlainEmitter>(radiance);
    if (!e || !bsdf.add_bsdf_sampler(e)) return false;
    // The ray's densities are written only once the component is in place, so a failure leaves
    // them as they were. Radiance (1, 1, 1) with weight 0.01 gives 0.03 / 4 pi, about 0.0024.
    const float density = (radiance.r + radiance.g + radiance.b) * weight / kFourPi;
    ray.light_pdf = density;
    ray.emission_pdf = density;
    return true;
}

bool add_black_emitter(vornBSDF& bsdf, vornRay& ray) {
    vornVector centre;
    double radius = 1.0;
    scene_bounding_sphere(ray, centre, radius);
    BlackEmitter* e = bsdf.make<BlackEmitter>(centre, radius);
    return e && bsdf.add_bsdf_sampler(e);
}

bool add_emitter_or_hide(vornBSDF& bsdf, vornRay& ray, const SkyEmission* sky) {
    // An emission ray is finished here even when no emitter could be added; it never goes on to
    // the radiance.
    if (ray.flags & VORN_RAYFLAG_EMISSION) {
        if (sky)
            add_sky_emitter(bsdf, ray, *sky);
        else
            add_black_emitter(bsdf, ray);
        return true;
    }
    return sky_hidden_from(ray);
}

bool answer_light_power(int query, void* answer, float power) {
    if (query != VORN_QUERY_LIGHT_POWER) return false;
    // A null answer still counts as a recognised query; only the write is skipped.
    if (answer) *static_cast<float*>(answer) = power;
    return true;
}

float init_sky_sampler(EnvironmentSampler& sampler, vornImage* image) {
    // The small term keeps the weight finite for a black image, whose total is 0: the result is
    // then 1e10.
    if (sampler.init(image, false)) return 1.0f / (sampler.total() + 1e-10f);
    vorn_warning("Failed initializing photon tracing\n");
    return 0.0f;
}

}  // namespace vorn::dovuvuda
