/*
 * A sun treated as a light at infinity whose directions fill a narrow cone round one axis.
 * SunLight::init must run first: it derives the axis, its frame, the scene's bounding sphere and
 * the radiant colour, which everything else reads. light_sample serves shadow rays, while bsdf
 * adds a SunEmitter that samples directions and starts photons. Both draw from sun_cone_direction,
 * so they see the same disc.
 */
#include "sun_light.h"

#include <cmath>
#include <cstddef>

#include "sky_samplers.h"
#include "vorn/bsdf.h"
#include "vorn/messages.h"
#include "vorn/ray.h"

namespace vorn::dovuvuda {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr uint32_t kSunEmitterFlags = 82048;
// Density the sun's components report for their (practically singular) directions.
constexpr float kSunDensity = 100.0f;

constexpr vornParameter_info kTable[] = {
    {VORN_TYPE_COLOR, "color", "", {{1.0, 1.0, 1.0}}},
    {VORN_TYPE_FLOAT, "emittance", "", {{100000.0}}},
    {VORN_TYPE_VECTOR, "direction", "sun direction", {{1.0, 1.0, 1.0}}},
    {},
};
// The indices follow the rows of kTable, so inserting a parameter there shifts the ones after it.
VORN_STATIC_ASSERT_PARAMETER(kTable, 0, SunLight, color)
VORN_STATIC_ASSERT_PARAMETER(kTable, 1, SunLight, emittance)
VORN_STATIC_ASSERT_PARAMETER(kTable, 2, SunLight, direction)

class SunEmitter final : public vornBSDF_sampler {
public:
    // Copies the values it needs, so the component keeps no reference to the shader.
    explicit SunEmitter(const SunLight& sun)
        : s_(sun.sun()),
          t1_(sun.frame_t1()),
          t2_(sun.frame_t2()),
          centre_(sun.centre()),
          radius_(sun.radius()) {
        flags = kSunEmitterFlags;
        color = sun.radiant();
        weight = color.max_component();
    }

    int sample(vornColor& weight_out, vornRay& ray, vornRay& out) override {
        const double u = ray.uniform(), v = ray.uniform();
        // sun_cone_direction points at the sun; the minus turns it into the direction of travel.
        out.direction = -sun_cone_direction(s_, t1_, t2_, u, v);
        out.bsdf_pdf = kSunDensity;
        out.reverse_pdf = 0.0f;
        weight_out = color;
        return 1;
    }

    int evaluate(vornColor& value, vornDirection_record& d) override {
        value = color;
        d.bsdf_pdf = kSunDensity;
        d.reverse_pdf = 0.0f;
        return 1;
    }

    int sample_emitter(vornEmission_record& out, vornRay& ray) override {
        const double u = ray.uniform(), v = ray.uniform();
        const vornVector d = sun_cone_direction(s_, t1_, t2_, u, v);
        const double r = std::sqrt(static_cast<double>(ray.uniform())) * radius_;
        const double a = 2 * kPi * ray.uniform();
        // The start disc has the scene's radius and is moved one radius towards the sun, so
        // photons enter from the sunward side. It is spanned by t1_ and t2_, hence square to the
        // cone's axis and not to the drawn d.
        out.origin = centre_ + (t1_ * std::cos(a) + t2_ * std::sin(a)) * r + d * radius_;
        out.direction = -d;
        out.power = color;
        return 1;
    }

    int emitter_statistics(vornEmitter_statistics& out) override {
        out.lo = centre_ - vornVector(radius_, radius_, radius_);
        out.hi = centre_ + vornVector(radius_, radius_, radius_);
        // Power is the disc's area times the largest channel: radius 2 and a channel of 100000
        // give about 1.26 million.
        out.power = static_cast<float>(kPi * radius_ * radius_) * color.max_component();
        return 1;
    }

private:
    vornVector s_, t1_, t2_, centre_;
    double radius_;
};

class Installer final : public vornInstaller_shader<SunLight> {
public:
    Installer() : vornInstaller_shader<SunLight>(kTable, VORN_INSTALLER_LIGHT) {}
};

}  // namespace

const vornInstaller* sun_light_installer() {
    // Built on the first call and shared afterwards, so the returned pointer stays valid and
    // callers must not delete it.
    static const Installer installer;
    return &installer;
}

vornVector sun_cone_direction(const vornVector& s, const vornVector& t1, const vornVector& t2, double u,
                              double v) {
    // s, t1 and t2 must be perpendicular unit vectors. The offset rho lies in the plane touching
    // the tip of s; the square root spreads it evenly over the sun's disc, so u = 0 gives the
    // axis, 0.25 half the radius and 1 the rim.
    const double rho = std::sqrt(u) * kSunAngularRadius, angle = 2 * kPi * v;
    vornVector d = s + t1 * (rho * std::cos(angle)) + t2 * (rho * std::sin(angle));
    d.normalize();
    return d;
}

int SunLight::init(vornRay& ray) {
    vornVector d = direction;
    // Compares the squared length, so vectors shorter than about 0.003 are replaced before
    // normalize could divide by almost nothing. The parameter itself is left unchanged.
    if (d.dot(d) < 1e-5) {
        vorn_warning("direction is too small for directional light (using <1,1,1>)\n");
        d = {1.0, 1.0, 1.0};
    }
    if (const vornMatrix* m = vorn_shader_transform(this)) {
        vornVector turned;
        m->transform_dir(d, turned);
        d = turned;
    }
    // Normalised after the transform, since a matrix with scaling would change the length; the
    // frame below needs a unit axis.
    d.normalize();
    s_ = d;
    vorn_frame(s_, t1_, t2_);
    scene_bounding_sphere(ray, centre_, radius_);
    radiant_ = color * emittance;
    return 1;
}

int SunLight::light_sample(vornRay& ray, vornColor& sum) {
    const vornVector d = sun_cone_direction(s_, t1_, t2_, ray.uniform(), ray.uniform());
    // Two points of a sphere are at most two radii apart, so from a hit point inside the bounding
    // sphere this distance reaches past all geometry on the way to the sun.
    const vornVector light =
        ray.hit_point + d * (2 * radius_) + ray.normal * (radius_ * 1e-6 - ray.surface_offset);
    vornColor c = radiant_;
    // A blocked sun returns before sum is touched, so other lights' contributions stay intact.
    if (!ray.trace_shadow(light, ray.hit_point, c)) return 0;
    sum += c;
    return 1;
}

bool SunLight::info(vornRay*, int query, void* answer) {
    switch (query) {
        case VORN_QUERY_LIGHT_POWER:
            // Uses the mean of the channels, where emitter_statistics takes the largest; the two
            // agree for a grey sun.
            if (answer)
                *static_cast<float*>(answer) =
                    static_cast<float>(radiant_.average() * radius_ * radius_ * kPi);
            return true;
        case VORN_QUERY_IS_LIGHT:
        case VORN_QUERY_DIRECTIONAL:
            return true;
        default:
            return false;
    }
}

int SunLight::bsdf(vornBSDF& bsdf, vornRay&) {
    // When no component can be made the bsdf is left as it was, and the call still reports
    // success.
    if (SunEmitter* e = bsdf.make<SunEmitter>(*this)) bsdf.add_bsdf_sampler(e);
    return 1;
}

}  // namespace vorn::dovuvuda
