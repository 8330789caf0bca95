// The baked plastic shader and its components.

#include "baked_plastic.h"

#include <algorithm>
#include <cmath>

#include "vorn/bake.h"
#include "vorn/ray.h"
#include "vorn/samples.h"

namespace vorn::bake {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Component flags. The bits of the flag words this shader was first written for mean other
// things in this core (0x1 marks a measuring surface here), so each component takes the core's
// flags of the same meaning:
//   diffuse      2565 -> own normal, direct light, photons
//   glossy        537 -> glossy, direct light
//   mirror         41 -> mirror
//   transmission   42 -> transmission
//   ambient        64 -> value
constexpr uint32_t kDiffuseFlags = VORN_BSDF_OWN_NORMAL | VORN_BSDF_DIRECT | VORN_BSDF_PHOTONS;
constexpr uint32_t kGlossyFlags = VORN_BSDF_GLOSSY | VORN_BSDF_DIRECT;
constexpr uint32_t kMirrorFlags = VORN_BSDF_MIRROR;
constexpr uint32_t kTransmissionFlags = VORN_BSDF_TRANSMIT;
constexpr uint32_t kAmbientFlags = VORN_BSDF_VALUE;

// bsdf() compares this with zero to decide whether a component exists at all, so a colour with a
// single positive channel is enough to keep it.
float maxOf(const vornColor& c) {
    return std::max(c.r, std::max(c.g, c.b));
}

void fill(float out[3], const vornColor& c) {
    out[0] = c.r, out[1] = c.g, out[2] = c.b;
}

void fill(float out[3], const vornVector& v) {
    out[0] = float(v.x), out[1] = float(v.y), out[2] = float(v.z);
}

// The origin is pushed off the surface along the geometric normal, not the shading normal, so that
// the new ray doesn't meet the surface it leaves. A side of 1 starts it on the normal's side and
// -1 on the far side, which Transmission needs. Ray type, pdfs and ior are left to the caller.
void startAt(vornRay& out, const vornRay& ray, const vornVector& direction, double side) {
    out.origin = ray.hit_point + ray.geometric_normal * (side * ray.surface_offset);
    out.direction = direction;
    out.flags = 0;
}

// Shared base of the five components. The constructor fills the fields inherited from the core's
// sampler, and the largest colour channel doubles as the weight.
class Component : public vornBSDF_sampler {
public:
    Component(uint32_t f, const vornColor& c, const vornVector& n) {
        flags = f;
        color = c;
        largest = maxOf(c);
        weight = largest;
        normal = n;
    }
    // Kept beside the weight because Glossy and Transmission scale their reported pdfs by it.
    float largest;
};

class Ambient : public Component {
public:
    Ambient(const vornColor& c, const vornVector& n) : Component(kAmbientFlags, c, n) {}
    int sample(vornColor& w, vornRay&, vornRay& out) override {
        w = color;
        out.flags = 0x8000000;
        return 1;
    }
    // The ambient colour depends on no light direction, so this answers 0 with a black value; the
    // colour leaves through sample() and bake() instead.
    int evaluate(vornColor& value, vornDirection_record&) override {
        value = vornColor();
        return 0;
    }
    int bake(vornBSDF_lobe& lobe, const vornRay& ray) override {
        lobe = vornBSDF_lobe();
        lobe.kind = VORN_LOBE_AMBIENT;
        fill(lobe.normal, ray.normal);
        fill(lobe.color, color);
        lobe.flags = 0;
        return 1;
    }
};

class Diffuse : public Component {
public:
    Diffuse(const vornColor& c, const vornVector& n, float cos_i)
        : Component(kDiffuseFlags, c, n), cos_i_(cos_i) {}
    // Draws a cosine-weighted direction: a uniform point on the unit disc is lifted onto the
    // hemisphere about the normal. The density is then z / pi, which cancels the cosine and the 1
    // / pi of a Lambert surface, so the weight is the plain colour.
    int sample(vornColor& w, vornRay& ray, vornRay& out) override {
        double x, y;
        // Rejection keeps points inside the disc; about 79 percent (pi / 4) of the tries pass, so
        // the loop is short on average but takes a varying number of random values.
        do {
            x = 2.0 * ray.uniform() - 1.0;
            y = 2.0 * ray.uniform() - 1.0;
        } while (x * x + y * y > 1.0);
        const double z = std::sqrt(std::fabs(1.0 - x * x - y * y));
        vornVector t, b;
        vorn_frame(normal, t, b);
        vornVector d = t * x + b * y + normal * z;
        d.normalize();
        startAt(out, ray, d, 1.0);
        out.type = VORN_RAY_DIFFUSE;
        out.bsdf_pdf = static_cast<float>(z / kPi);
        out.reverse_pdf = static_cast<float>(cos_i_ / kPi);
        w = color;
        return 1;
    }
    // The direction points towards the surface, so its dot product with the normal is negative on
    // the lit side. Light straight along the normal gives g = -1 and p = 0.318. From behind, p and
    // value come out negative, and the return of 0 tells the caller to ignore them.
    int evaluate(vornColor& value, vornDirection_record& d) override {
        const double g = d.direction.dot(normal);
        const float p = static_cast<float>(-g / kPi);
        d.bsdf_pdf = p;
        value = color * p;
        return g < 0.0 ? 1 : 0;
    }
    int bake(vornBSDF_lobe& lobe, const vornRay&) override {
        lobe = vornBSDF_lobe();
        lobe.kind = VORN_LOBE_DIFFUSE;
        fill(lobe.normal, normal);
        fill(lobe.color, color);
        lobe.flags = 0;
        return 1;
    }

private:
    float cos_i_;
};

// A glossy lobe D(theta) = s exp(-s theta^2) / pi about the half vector, a = roughness^2,
// s = 1 / (2 a^2).
class Glossy : public Component {
public:
    // Copies the view direction, geometric normal and cosine out of the ray, since evaluate()
    // isn't handed the ray again. Roughness must be above zero because a_ is a divisor here;
    // bsdf() picks Mirror otherwise. A roughness of 0.5 gives a_ = 0.25 and s_ = 8.
    Glossy(const vornColor& c, const vornColor& f0, const vornVector& n, const vornRay& ray, float roughness)
        : Component(kGlossyFlags, c, n),
          f0_(f0),
          v_(ray.direction),
          ng_(ray.geometric_normal),
          cos_i_(ray.cosine) {
        a_ = roughness * roughness;
        inv_a_ = 1.0f / a_;
        s_ = 1.0f / (2.0f * a_ * a_);
        roughness_ = roughness;
    }
    double lobe(double theta) const { return s_ * std::exp(-s_ * theta * theta) / kPi; }
    // Schlick's blend from f0 towards white, per channel. The argument is the fifth power already
    // computed, not a cosine: 0 returns f0 and 1 returns white.
    vornColor fresnel(double c5) const {
        const float k = static_cast<float>(c5);
        return vornColor((1.0f - f0_.r) * k + f0_.r, (1.0f - f0_.g) * k + f0_.g, (1.0f - f0_.b) * k + f0_.b);
    }
    int evaluate(vornColor& value, vornDirection_record& d) override {
        value = vornColor();
        const vornVector& N = normal;
        const vornVector& V = v_;
        const vornVector& L = d.direction;
        // Leaves at grazing or back-facing views, which also keeps the division by cos_i_ further
        // down away from zero.
        if (N.dot(V) > -1e-5 || cos_i_ < 1e-5f) return 0;
        // Both directions run towards the surface, so the half vector is their negated sum.
        // Exactly opposite directions cancel to zero length, and there is no facet to evaluate.
        vornVector H = -(L + V);
        if (H.normalize() <= 0.0) return 0;
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
        // return NaN.
        const double nh = std::clamp(N.dot(H), -1.0, 1.0);
        const double D = lobe(std::acos(nh));
        // Has the same form as the density in sample(), where s_ * u stands for s_ * exp(-s_ *
        // theta^2). The two must change together, or light and BSDF samples would be weighted
        // against different densities.
        const float pdf = static_cast<float>(D / (2.0 * kPi) * largest);
        d.bsdf_pdf = d.reverse_pdf = pdf;
        const double lh = L.dot(H);
        const double fh = std::pow(1.0 + lh, 5.0);
        if (!(-lh > 0.0)) return 0;
        const double v =
            std::min(1.0, std::min(-2.0 * N.dot(V) * nh, 2.0 * cos_i_ * nh) / -lh) * D * 0.25 / cos_i_;
        value = fresnel(fh) * color * static_cast<float>(v);
        return v > 0.0 ? 1 : 0;
    }
    // Picks a facet normal H from the lobe, mirrors the view direction about it and returns the
    // weight for that direction. Returns 0 when no usable direction is found.
    int sample(vornColor& w, vornRay& ray, vornRay& out) override {
        double xi1, xi2;
        vorn_sample_2d(ray, xi1, xi2);
        const double a = a_, a2 = a * a;
        // Cuts the lobe off at theta = pi / 2. Using 0.99999 in place of 1 keeps u above zero even
        // for a narrow lobe whose exponential vanishes, so the logarithm below stays finite.
        const double k = 0.99999 - std::exp(-s_ * (kPi / 2) * (kPi / 2));
        const double u = 1.0 - xi1 * k;
        const double lu = std::log(u);
        // Solving u = exp(-s theta^2) gives theta^2 = -2 a^2 ln u, and this is the cosine series
        // of that angle up to theta^4, without a square root or cosine call. With a = 0.25 and u =
        // 0.5, theta is 0.294 and cos_t is 0.957.
        const double cos_t = 1.0 + a2 * lu + a2 * a2 * lu * lu / 6.0;
        const double sin_t = std::sqrt(std::max(0.0, 1.0 - cos_t * cos_t));
        const double phi = 2.0 * kPi * xi2 - kPi;
        vornVector T, B;
        vorn_frame(normal, T, B);
        const vornVector& N = normal;
        const vornVector& V = v_;
        vornVector H = (T * std::cos(phi) + B * std::sin(phi)) * sin_t + N * cos_t;
        const double p = s_ * u / (2.0 * kPi * kPi);
        // Of the facet and its mirror image about N, take one in proportion to how it faces V.
        const vornVector Hm = N * (2.0 * cos_t) - H;
        double d = -V.dot(H);
        const double l = std::max(-V.dot(Hm), 1e-5);
        // With d = 0.6 and l = 0.2 the mirrored facet is taken with probability 0.25. The floors
        // of 1e-5 keep the sum positive when both facets turn away from the view, and d must
        // follow H because the reflection and Fresnel below use it.
        if (ray.uniform() < l / (std::max(d, 1e-5) + l)) {
            H = Hm;
            d = l;
        }
        vornVector L = V + H * (2.0 * d);
        double e = 0.0;
        const double nl = N.dot(L);
        if (d > 1e-10 && nl > 1e-10 && L.dot(ng_) > 0.0) {
            // Shadowing and masking factor: the smaller of the view and light terms, limited to 1
            // by the outer min, then scaled by cos_t. The 1e-10 keeps the quotient stable for a
            // tiny d.
            e = std::min(d + 1e-10, std::min(2.0 * cos_t * cos_i_, 2.0 * cos_t * nl)) / (d + 1e-10) * cos_t;
        } else {
            // The reflected direction went below the shading or geometric surface. Only
            // near-grazing views, with a cosine under 0.05 to the geometric normal, fall back to a
            // mirror reflection about that normal; steeper ones drop the sample.
            if (ng_.dot(V) <= -0.05) return 0;
            const double dg = -ng_.dot(V);
            L = V + ng_ * (2.0 * dg);
            e = 1.0;
        }
        L.normalize();
        startAt(out, ray, L, 1.0);
        out.type = VORN_RAY_SPECULAR | VORN_RAY_GLOSSY;
        out.roughness = static_cast<float>(a_);
        out.ior = ray.ior;
        out.bsdf_pdf = out.reverse_pdf = static_cast<float>(p * largest);
        w = fresnel(std::pow(1.0 - d, 5.0)) * color * static_cast<float>(e);
        return e > 0.0 ? 1 : 0;
    }
    // The lobe carries roughness squared, the same a_ that sample() puts in out.roughness, and
    // keeps colour and f0 apart because the Fresnel term hasn't been applied yet.
    int bake(vornBSDF_lobe& lobe, const vornRay&) override {
        lobe = vornBSDF_lobe();
        lobe.kind = VORN_LOBE_SPECULAR;
        fill(lobe.normal, normal);
        fill(lobe.color, color);
        fill(lobe.f0, f0_);
        lobe.roughness = roughness_ * roughness_;
        lobe.flags = 0;
        return 1;
    }

private:
    vornColor f0_;
    vornVector v_, ng_;
    float cos_i_;
    float a_, inv_a_, s_, roughness_;
};

class Mirror : public Component {
public:
    Mirror(const vornColor& s, const vornVector& n, float cos_i)
        : Component(kMirrorFlags, s, n), cos_i_(cos_i) {}
    int sample(vornColor& w, vornRay& ray, vornRay& out) override {
        // Mirrors the incoming direction about the shading normal; it relies on cos_i_ being the
        // cosine against that same normal.
        vornVector R = ray.direction + normal * (2.0 * cos_i_);
        const double rg = R.dot(ray.geometric_normal);
        // An interpolated normal can send the reflection under the real surface. Adding the
        // missing part along the geometric normal leaves it just above, at 1e-5 before
        // normalizing.
        if (rg <= 0.0) {
            R = R + ray.geometric_normal * (1e-5 - rg);
            R.normalize();
        }
        startAt(out, ray, R, 1.0);
        out.bsdf_pdf = out.reverse_pdf = 1.0f;
        out.type = roughness > 0.0f ? (VORN_RAY_SPECULAR | VORN_RAY_GLOSSY) : VORN_RAY_SPECULAR;
        out.ior = ray.ior;
        w = color;
        return 1;
    }
    // A perfect mirror reflects into one direction, which a given light direction can't be
    // expected to match, so only sample() contributes.
    int evaluate(vornColor& value, vornDirection_record&) override {
        value = vornColor();
        return 0;
    }
    int bake(vornBSDF_lobe& lobe, const vornRay&) override {
        lobe = vornBSDF_lobe();
        lobe.kind = VORN_LOBE_SPECULAR;
        fill(lobe.normal, normal);
        // The component's colour is already Fresnel times specular colour. It goes out once, as
        // f0, and the lobe colour stays white so that the tint isn't stated twice.
        lobe.color[0] = lobe.color[1] = lobe.color[2] = 1.0f;
        fill(lobe.f0, color);
        lobe.roughness = 0.0f;
        lobe.flags = 0;
        return 1;
    }
    float roughness = 0.0f;

private:
    float cos_i_;
};

class Transmission : public Component {
public:
    static constexpr float kIor = 1.5f;
    Transmission(const vornColor& c, const vornVector& n, float cos_i)
        : Component(kTransmissionFlags, c, n), cos_i_(cos_i) {}
    int sample(vornColor& w, vornRay& ray, vornRay& out) override {
        // Ratio of the index the ray travels in to that of the material; an unset or negative
        // index counts as 1. From outside this gives 1 / 1.5 = 0.667.
        const double eta = (ray.ior > 0.0f ? ray.ior : 1.0f) / kIor;
        // By Snell's law k is the squared sine of the refracted angle. With cos_i_ = 0.6 and eta =
        // 0.667, k is 0.284 and the refracted cosine 0.846. At 1 or more there is total internal
        // reflection and no direction to return, and the square root below would fail.
        const double k = (1.0 - double(cos_i_) * cos_i_) * eta * eta;
        if (k >= 1.0) return 0;
        vornVector T = ray.direction * eta + normal * (cos_i_ * eta - std::sqrt(1.0 - k));
        const double tg = T.dot(ray.geometric_normal);
        // Counterpart of the correction in Mirror: a refracted direction that stays above the
        // geometric surface is pushed just below it, to match the origin on the far side.
        if (tg >= 0.0) T = T - ray.geometric_normal * (tg + 1e-5);
        T.normalize();
        startAt(out, ray, T, -1.0);
        out.type = VORN_RAY_TRANSMISSION;
        out.ior = kIor;
        out.bsdf_pdf = out.reverse_pdf = largest;
        w = color;
        return 1;
    }
    int evaluate(vornColor& value, vornDirection_record&) override {
        value = vornColor();
        return 0;
    }
    int bake(vornBSDF_lobe& lobe, const vornRay&) override {
        lobe = vornBSDF_lobe();
        lobe.kind = VORN_LOBE_TRANSMISSION;
        fill(lobe.normal, normal);
        fill(lobe.color, color);
        // Reflectance at normal incidence for an index of 1.5 against 1: 0.5 / 2.5 = 0.2, squared
        // 0.04.
        const float f = (kIor - 1.0f) / (kIor + 1.0f);
        lobe.f0[0] = lobe.f0[1] = lobe.f0[2] = f * f;
        lobe.roughness = 0.0f;
        lobe.flags = 0;
        return 1;
    }

private:
    float cos_i_;
};

// Starts from the stored member, so that value remains if the call writes nothing. The index is
// the position in kTable and must belong to the member passed as stored.
vornColor parameter(BakedPlasticShader* self, int index, const vornColor& stored, vornRay& ray) {
    vornColor c = stored;
    vorn_shader_parameter_varying(self, index, ray, &c);
    return c;
}

// A record's position is the index bsdf() uses to look the parameter up, so inserting or moving
// one means renumbering those calls and the assertions below.
constexpr vornParameter_info kTable[] = {
    {VORN_TYPE_COLOR, "diffuse", "-tex--color--varying-:diffuse color", {}, 0, 0},
    {VORN_TYPE_COLOR, "ambient", "-tex--color--varying-:ambient color", {}, 0, 0},
    {VORN_TYPE_COLOR, "specular", "-tex--specular--varying-:specular color", {}, 0, 0},
    {VORN_TYPE_COLOR,
     "fresnel",
     "-tex--specular--varying-:fresnel coefficient at normal incidence",
     {},
     0,
     0},
    {VORN_TYPE_FLOAT, "roughness", "-varying--spin,0,0.5,0.001--limits,0,1-:surface roughness", {}, 0, 0},
    {VORN_TYPE_COLOR,
     "specular_transmission",
     "-tex--specular--varying-:specular transmission color",
     {},
     0,
     0},
    {VORN_TYPE_NONE, "", "", {}, 0, 0},
};
VORN_STATIC_ASSERT_PARAMETER(kTable, 0, BakedPlasticShader, diffuse)
VORN_STATIC_ASSERT_PARAMETER(kTable, 3, BakedPlasticShader, fresnel)
VORN_STATIC_ASSERT_PARAMETER(kTable, 4, BakedPlasticShader, roughness)
VORN_STATIC_ASSERT_PARAMETER(kTable, 5, BakedPlasticShader, specular_transmission)

class Installer final : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(BakedPlasticShader); }
    // Builds the shader in memory the caller provides, which must hold instance_size() bytes. The
    // cast fixes which base address the void pointer carries, so it has to be read back as a
    // vornShader pointer.
    void* construct(vornScene*, void* memory) const override {
        return static_cast<vornShader*>(new (memory) BakedPlasticShader());
    }
    const vornParameter_info* parameter_info() const override { return kTable; }
};

}  // namespace

// Three multiplications in place of pow. A cosine of 1 gives 0, 0.5 gives 0.03125 and 0 gives 1;
// the argument isn't clamped.
float schlick5(float cosine) {
    const float m = 1.0f - cosine;
    return (m * m) * (m * m) * m;
}

int BakedPlasticShader::evaluate(vornColor& out, vornRay& ray) {
    return vorn_sample_shader(out, ray, vorn_shader_get(this));
}

int BakedPlasticShader::sample_illumination(vornColor* out, vornRay& ray, vornRay& light_ray) {
    vornColor c;
    const int r = vorn_sample_illum(c, ray, light_ray, vorn_shader_get(this));
    if (out) *out = c;
    return r;
}

// Reads the parameters at the hit and adds a component for each colour that isn't black. Returns
// how many the BSDF accepted, so 0 means that nothing scatters here.
int BakedPlasticShader::bsdf(vornBSDF& bsdf, vornRay& ray) {
    // Must come first: the cosine read on the next line feeds the Fresnel term and the components'
    // constructors.
    ray.compute_cosi();
    const float cos_i = ray.cosine;
    const vornColor amb = parameter(this, 1, ambient, ray);
    const vornColor dif = parameter(this, 0, diffuse, ray);
    const vornColor spec = parameter(this, 2, specular, ray);
    const vornColor f0 = parameter(this, 3, fresnel, ray);
    const vornColor trans = parameter(this, 5, specular_transmission, ray);
    float rough = roughness;
    vorn_shader_parameter_varying(this, 4, ray, &rough);
    const float c5 = schlick5(cos_i);
    // Fresnel at the view angle. With f0 = 0.04 and cos_i = 0.5, F is 0.96 * 0.03125 + 0.04 =
    // 0.07.
    const vornColor F{(1.0f - f0.r) * c5 + f0.r, (1.0f - f0.g) * c5 + f0.g, (1.0f - f0.b) * c5 + f0.b};
    int added = 0;
    auto add = [&](vornBSDF_sampler* s) {
        if (s && bsdf.add_bsdf_sampler(s)) ++added;
    };
    if (maxOf(amb) > 0.0f) add(bsdf.make<Ambient>(amb, ray.normal));
    if (maxOf(dif) > 0.0f) add(bsdf.make<Diffuse>(dif, ray.normal, cos_i));
    // Glossy receives the bare specular colour and f0 because it applies Fresnel at each half
    // vector. Mirror has a single angle, so F is multiplied in here.
    if (maxOf(spec) > 0.0f) {
        if (rough > 0.0f)
            add(bsdf.make<Glossy>(spec, f0, ray.normal, ray, rough));
        else
            add(bsdf.make<Mirror>(F * spec, ray.normal, cos_i));
    }
    // Transmission gets what Fresnel leaves over, 0.93 of its colour in the case above, and this
    // holds even when the specular colour is black.
    if (maxOf(trans) > 0.0f) add(bsdf.make<Transmission>((vornColor(1.0f) - F) * trans, ray.normal, cos_i));
    return added;
}

const vornParameter_info* bakedPlasticParameters() {
    return kTable;
}

const vornInstaller* bakedPlasticInstaller() {
    // One stateless installer serves every call and lives until the program ends, so the returned
    // pointer must not be deleted.
    static const Installer installer;
    return &installer;
}

void registerBakedPlastic(vornScene* scene) {
    vorn_register_shader(scene, "vorn_baked_plastic", bakedPlasticInstaller());
}

}  // namespace vorn::bake
