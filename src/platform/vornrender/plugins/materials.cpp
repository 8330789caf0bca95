#include "materials.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

#include "pane_optics.h"
#include "vorn/bsdf.h"
#include "vorn/installer.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace vorn::materials {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- components ----

// Lambertian reflection (or transmission to the far side) about the shading normal.
class Lambert : public vornBSDF_sampler {
public:
    Lambert(const vornColor& albedo, const vornVector& n, bool transmit) : transmit_(transmit) {
        flags = VORN_BSDF_DIRECT | VORN_BSDF_PHOTONS | VORN_BSDF_LAMBERT;
        color = albedo;
        weight = albedo.max_component();
        normal = transmit ? -n : n;
    }
    int sample(vornColor& w, vornRay& ray, vornRay& out) override {
        vornVector t1, t2;
        vorn_frame(normal, t1, t2);
        const double u = ray.uniform();
        double sine, cosine;
        vorn_sincos_turns(ray.uniform(), sine, cosine);
        const double r = std::sqrt(u), z = std::sqrt(std::max(0.0, 1.0 - u));
        out.direction = t1 * (r * cosine) + t2 * (r * sine) + normal * z;
        out.direction.normalize();
        const vornVector side = transmit_ ? -ray.geometric_normal : ray.geometric_normal;
        out.origin = ray.hit_point + side * ray.surface_offset;
        out.type = transmit_ ? (VORN_RAY_DIFFUSE | VORN_RAY_TRANSMISSION) : VORN_RAY_DIFFUSE;
        out.flags = 0;
        out.bsdf_pdf = static_cast<float>(z / kPi);
        out.reverse_pdf = static_cast<float>(std::max(0.0f, ray.cosine) / kPi);
        w = color;
        return z > 0.0 ? 1 : 0;
    }
    int evaluate(vornColor& value, vornDirection_record& d) override {
        const double c = -d.direction.dot(normal);
        d.bsdf_pdf = static_cast<float>(std::max(0.0, c) / kPi);
        if (c <= 0.0) {
            value = vornColor();
            return 0;
        }
        value = color * static_cast<float>(c / kPi);
        return 1;
    }

private:
    bool transmit_;
};

// Ideal specular reflection.
class Mirror : public vornBSDF_sampler {
public:
    explicit Mirror(const vornColor& c) {
        flags = VORN_BSDF_MIRROR;
        color = c;
        weight = c.max_component();
    }
    int sample(vornColor& w, vornRay& ray, vornRay& out) override {
        const vornVector& n = ray.normal;
        out.direction = ray.direction - n * (2.0 * ray.direction.dot(n));
        out.direction.normalize();
        out.origin = ray.hit_point + ray.geometric_normal * ray.surface_offset;
        out.type = VORN_RAY_SPECULAR;
        out.flags = 0;
        out.bsdf_pdf = out.reverse_pdf = 1.0f;
        w = color;
        return out.direction.dot(ray.geometric_normal) > 0.0 ? 1 : 0;
    }
};

// Light passing straight through a thin surface. The ray goes on as a pass-through ray, as the
// direct sampler's shadow rays do: light they carry through is not counted twice.
class Transmit : public vornBSDF_sampler {
public:
    explicit Transmit(const vornColor& c) {
        flags = VORN_BSDF_TRANSMIT;
        color = c;
        weight = c.max_component();
    }
    int sample(vornColor& w, vornRay& ray, vornRay& out) override {
        out.direction = ray.direction;
        out.origin = ray.hit_point - ray.geometric_normal * ray.surface_offset;
        out.type = VORN_RAY_PASS_THROUGH;
        out.flags = 0;
        out.bsdf_pdf = out.reverse_pdf = 1.0f;
        w = color;
        return 1;
    }
};

// A colour parameter, or the colour of the shader linked to it.
// The linked shader is evaluated through the core's result buffer, so a texture of a larger
// result (an RGBA image, say) writes no byte past this colour.
vornColor colour_of(vornShader* self, int index, const vornColor& stored, vornRay& ray) {
    vornColor c = stored;
    vorn_shader_parameter_varying(self, index, ray, &c);
    return c;
}

vornColor clamp01(const vornColor& c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f)};
}

// A surface that lets nothing through (what its components would say to a visibility ray).
int opaque(vornColor& out) {
    out = vornColor();
    return 1;
}

// A shader of a surface that never lets light straight through.
template <class Base>
class Opaque : public Base {
public:
    int shadow(vornColor& out, vornRay&) override { return opaque(out); }
    bool supports(int query) override { return query == VORN_QUERY_OPAQUE || Base::supports(query); }
};

// ---- surface shaders ----

// The unpolarised reflectance at cos_i of a dielectric whose reflectance at normal incidence is
// the given one.
float coat_reflectance(float normal_reflectance, double cos_i) {
    const double r0 = std::clamp(static_cast<double>(normal_reflectance), 0.0, 1.0);
    if (r0 <= 0.0) return 0.0f;
    const double root = std::sqrt(r0);
    // A normal reflectance of 1 is a perfect mirror at every angle.
    if (root >= 1.0 - 1e-9) return 1.0f;
    const double ior = (1.0 + root) / (1.0 - root);
    return static_cast<float>(std::clamp(pane::fresnel(cos_i, ior), r0, 1.0));
}

constexpr vornParameter_info kPlasticTable[] = {
    {VORN_TYPE_COLOR, "diffuse", "diffuse reflectance", {{0.5, 0.5, 0.5}}},
    {VORN_TYPE_COLOR, "specular", "specular reflectance", {{0.0, 0.0, 0.0}}},
    {VORN_TYPE_COLOR, "specular_transmission", "specular transmittance", {{0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "fresnel", "", {{1.0}}},
    {VORN_TYPE_INT, "glossy_samples", "", {{4.0}}},
    {VORN_TYPE_FLOAT, "roughness", "", {{0.0}}},
    {},
};

// Diffuse base with a specular coat; roughness is treated as a sharp coat.
class Plastic : public vornShader_class<vornColor> {
public:
    int bsdf(vornBSDF& bsdf, vornRay& ray) override {
        vornColor spec = clamp01(specular);
        // The coat reflects as a dielectric of the index its normal-incidence reflectance gives
        // (a surface without a coat has none at any angle). Schlick's approximation of it gave an
        // even sky 0.0857 at index 1.5 instead of 0.0918: the coats added 0.88 of their light.
        if (fresnel_on && spec.max_component() > 0.0f) {
            const double c = std::clamp(static_cast<double>(ray.cosine), 0.0, 1.0);
            if (spec.r == spec.g && spec.g == spec.b)
                spec = vornColor(coat_reflectance(spec.r, c));
            else
                spec = vornColor(coat_reflectance(spec.r, c), coat_reflectance(spec.g, c),
                                 coat_reflectance(spec.b, c));
        }
        const vornColor trans = clamp01(specular_transmission);
        const vornColor base = clamp01(colour_of(this, 0, diffuse, ray));
        // What the coat reflects or lets through does not reach the diffuse base.
        const vornColor rest = vornColor(1.0f) - spec - trans;
        const vornColor d{base.r * std::max(0.0f, rest.r), base.g * std::max(0.0f, rest.g),
                          base.b * std::max(0.0f, rest.b)};
        if (d.max_component() > 0.0f)
            if (auto* s = bsdf.make<Lambert>(d, ray.normal, false)) bsdf.add_bsdf_sampler(s);
        if (spec.max_component() > 0.0f)
            if (auto* s = bsdf.make<Mirror>(spec)) bsdf.add_bsdf_sampler(s);
        if (trans.max_component() > 0.0f)
            if (auto* s = bsdf.make<Transmit>(trans)) bsdf.add_bsdf_sampler(s);
        return 1;
    }
    // Only the coat's transmission passes straight through.
    int shadow(vornColor& out, vornRay&) override {
        const vornColor trans = clamp01(specular_transmission);
        out = trans.max_component() > 0.0f ? trans : vornColor();
        return 1;
    }
    bool supports(int query) override {
        return query == VORN_QUERY_OPAQUE && !(clamp01(specular_transmission).max_component() > 0.0f);
    }

    vornColor diffuse{0.5f, 0.5f, 0.5f};
    vornColor specular;
    vornColor specular_transmission;
    int32_t fresnel_on = 1;
    int32_t glossy_samples = 4;
    float roughness = 0.0f;
};
VORN_STATIC_ASSERT_PARAMETER(kPlasticTable, 0, Plastic, diffuse)
VORN_STATIC_ASSERT_PARAMETER(kPlasticTable, 3, Plastic, fresnel_on)
VORN_STATIC_ASSERT_PARAMETER(kPlasticTable, 5, Plastic, roughness)

constexpr vornParameter_info kDiffuseTable[] = {
    {VORN_TYPE_COLOR, "diffuse", "diffuse reflectance", {{0.5, 0.5, 0.5}}},
    {},
};

class Diffuse : public vornShader_class<vornColor> {
public:
    int bsdf(vornBSDF& bsdf, vornRay& ray) override {
        const vornColor d = clamp01(colour_of(this, 0, diffuse, ray));
        if (d.max_component() > 0.0f)
            if (auto* s = bsdf.make<Lambert>(d, ray.normal, false)) bsdf.add_bsdf_sampler(s);
        return 1;
    }
    vornColor diffuse{0.5f, 0.5f, 0.5f};
};
VORN_STATIC_ASSERT_PARAMETER(kDiffuseTable, 0, Diffuse, diffuse)

constexpr vornParameter_info kMetalTable[] = {
    {VORN_TYPE_COLOR, "color", "reflectance", {{0.9, 0.9, 0.9}}},
    {VORN_TYPE_FLOAT, "roughness", "", {{0.0}}},
    {VORN_TYPE_INT, "glossy_samples", "", {{4.0}}},
    {},
};

// Metal and mirror: specular reflection of the colour.
class Metal : public vornShader_class<vornColor> {
public:
    int bsdf(vornBSDF& bsdf, vornRay& ray) override {
        const vornColor c = clamp01(colour_of(this, 0, color, ray));
        if (c.max_component() > 0.0f)
            if (auto* s = bsdf.make<Mirror>(c)) bsdf.add_bsdf_sampler(s);
        return 1;
    }
    vornColor color{0.9f, 0.9f, 0.9f};
    float roughness = 0.0f;
    int32_t glossy_samples = 4;
};
VORN_STATIC_ASSERT_PARAMETER(kMetalTable, 1, Metal, roughness)

constexpr vornParameter_info kMirrorTable[] = {
    {VORN_TYPE_COLOR, "color", "reflectance", {{1.0, 1.0, 1.0}}},
    {},
};

class MirrorShader : public Metal {
public:
    MirrorShader() { color = vornColor(1.0f); }
};

constexpr vornParameter_info kThinGlassTable[] = {
    {VORN_TYPE_COLOR, "transmittance", "transmittance at normal incidence", {{0.8, 0.8, 0.8}}},
    {VORN_TYPE_FLOAT, "ior", "index of refraction", {{1.5}}},
    {VORN_TYPE_INT, "pane law", "0 absorbing slab, 1 surfaces only (Fresnel)", {{0.0}}},
    {},
};

// A pane: lets the given transmittance through at normal incidence and, at a slant, what a pane
// of that index lets through by its law (pane_optics.h): by default an absorbing slab, whose glass
// absorbs more along the longer path of slanted light; law 1 scales by the faces' reflection
// alone. It reflects what the law reflects.
// The parameters of a pane, in table order; the window glass adds its own after them.
struct ThinGlassParameters : public vornShader_class<vornColor> {
    vornColor transmittance{0.8f, 0.8f, 0.8f};
    float ior = 1.5f;
    int32_t pane_law = pane::absorbing_slab;
};
struct WindowGlassParameters : public ThinGlassParameters {
    int32_t two_sided = 1;
};

template <class Parameters>
class Pane : public Parameters {
public:
    using Parameters::ior;
    using Parameters::pane_law;
    using Parameters::transmittance;

    // The absorption of each channel depends only on the parameters: found once per rendering.
    int init(vornRay&) override {
        cache_ = key();
        for (int k = 0; k < 3; ++k)
            cache_.absorption[k] =
                cache_.law == pane::absorbing_slab ? pane::absorption(cache_.tau[k], cache_.ior) : 0.0;
        return 1;
    }
    int bsdf(vornBSDF& bsdf, vornRay& ray) override {
        vornColor t, r;
        optics(ray, t, &r);
        if (t.max_component() > 0.0f)
            if (auto* s = bsdf.make<Transmit>(t)) bsdf.add_bsdf_sampler(s);
        if (r.max_component() > 0.0f)
            if (auto* s = bsdf.make<Mirror>(r)) bsdf.add_bsdf_sampler(s);
        return 1;
    }
    // The transmittance alone, as bsdf() gives it.
    int shadow(vornColor& out, vornRay& ray) override {
        optics(ray, out, nullptr);
        if (!(out.max_component() > 0.0f)) out = vornColor();
        return 1;
    }

private:
    struct Cache {
        vornColor tau;
        double ior = 0.0;
        pane::Law law = pane::absorbing_slab;
        double absorption[3] = {0.0, 0.0, 0.0};
        bool valid = false;
    };
    Cache key() const {
        Cache c;
        c.tau = clamp01(transmittance);
        c.ior = ior > 1.0f ? ior : 1.5;
        c.law = pane_law == pane::surfaces_only ? pane::surfaces_only : pane::absorbing_slab;
        c.valid = true;
        return c;
    }
    // The pane's transmittance and reflectance per channel at the ray's angle; the channels of a
    // grey pane are one. The absorption comes from the cache while the parameters are as init()
    // found them (a caller may write new values without initialising the shader again).
    void optics(const vornRay& ray, vornColor& t, vornColor* r) const {
        const Cache now = key();
        const bool cached = cache_.valid && cache_.tau.r == now.tau.r && cache_.tau.g == now.tau.g &&
                            cache_.tau.b == now.tau.b && cache_.ior == now.ior && cache_.law == now.law;
        const double cos_i = std::fabs(static_cast<double>(ray.cosine));
        for (int k = 0; k < 3; ++k) {
            if (k > 0 && now.tau[k] == now.tau[k - 1]) {
                t[k] = t[k - 1];
                if (r) (*r)[k] = (*r)[k - 1];
                continue;
            }
            const pane::Optics o =
                cached && now.law == pane::absorbing_slab
                    ? pane::absorbing_slab_optics(cos_i, now.tau[k], now.ior, cache_.absorption[k])
                    : pane::optics(cos_i, now.tau[k], now.ior, now.law);
            t[k] = static_cast<float>(o.transmittance);
            if (r) (*r)[k] = static_cast<float>(o.reflectance);
        }
    }
    Cache cache_;
};
using ThinGlass = Pane<ThinGlassParameters>;
VORN_STATIC_ASSERT_PARAMETER(kThinGlassTable, 1, ThinGlass, ior)
VORN_STATIC_ASSERT_PARAMETER(kThinGlassTable, 2, ThinGlass, pane_law)

constexpr vornParameter_info kWindowGlassTable[] = {
    {VORN_TYPE_COLOR, "transmission", "transmittance at normal incidence", {{0.8, 0.8, 0.8}}},
    {VORN_TYPE_FLOAT, "ior", "index of refraction", {{1.5}}},
    {VORN_TYPE_INT, "pane law", "0 absorbing slab, 1 surfaces only (Fresnel)", {{0.0}}},
    {VORN_TYPE_BOOL, "two sided", "", {{1.0}}},
    {},
};

using WindowGlass = Pane<WindowGlassParameters>;
VORN_STATIC_ASSERT_PARAMETER(kWindowGlassTable, 3, WindowGlass, two_sided)

constexpr vornParameter_info kDiffuserTable[] = {
    {VORN_TYPE_COLOR, "diffuse", "diffuse transmittance", {{0.5, 0.5, 0.5}}},
    {},
};

// A translucent pane: light goes through to the other side, spread like a Lambertian surface.
class LightDiffuser : public vornShader_class<vornColor> {
public:
    int bsdf(vornBSDF& bsdf, vornRay& ray) override {
        const vornColor d = clamp01(colour_of(this, 0, diffuse, ray));
        if (d.max_component() > 0.0f)
            if (auto* s = bsdf.make<Lambert>(d, ray.normal, true)) bsdf.add_bsdf_sampler(s);
        return 1;
    }
    vornColor diffuse{0.5f, 0.5f, 0.5f};
};

constexpr vornParameter_info kRadBsdfTable[] = {
    {VORN_TYPE_STRING, "bsdf", "BSDF file"},
    {},
};

// Measured BSDF files are not read; the surface is shown as a mid-grey Lambertian.
class RadBsdf : public vornShader_class<vornColor> {
public:
    int init(vornRay&) override {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            vorn_warning("BSDF files are not read; \"%s\" is shown grey\n", bsdf_file ? bsdf_file : "");
        return 1;
    }
    int bsdf(vornBSDF& bsdf, vornRay& ray) override {
        if (auto* s = bsdf.make<Lambert>(vornColor(0.5f), ray.normal, false)) bsdf.add_bsdf_sampler(s);
        return 1;
    }
    const char* bsdf_file = nullptr;
};

// ---- graph nodes ----

constexpr vornParameter_info kBumpTable[] = {
    {VORN_TYPE_SHADER_REF, "bumpmap", "normal map"},
    {VORN_TYPE_SHADER_REF, "shader", "surface shader"},
    {VORN_TYPE_FLOAT, "bump_scale", "", {{1.0}}},
    {},
};

// Bump mapping is not applied: the node shows its surface shader.
class BumpMap : public vornShader_class<vornColor> {
public:
    int evaluate(vornColor& out, vornRay& ray) override { return shader ? shader->evaluate(out, ray) : 0; }
    int bsdf(vornBSDF& bsdf, vornRay& ray) override { return shader ? shader->bsdf(bsdf, ray) : 0; }
    int shadow(vornColor& out, vornRay& ray) override {
        return shader ? shader->shadow(out, ray) : opaque(out);
    }
    bool supports(int query) override {
        return query == VORN_QUERY_OPAQUE && (!shader || shader->supports(query));
    }
    bool info(vornRay* ray, int query, void* answer) override {
        return shader ? shader->info(ray, query, answer) : false;
    }
    vornShader* bumpmap = nullptr;
    vornShader* shader = nullptr;
    float bump_scale = 1.0f;
};
VORN_STATIC_ASSERT_PARAMETER(kBumpTable, 1, BumpMap, shader)

constexpr vornParameter_info kTexmapTable[] = {
    {VORN_TYPE_STRING, "texture", "image file"},  {VORN_TYPE_INT, "project", "", {{2.0}}},
    {VORN_TYPE_INT, "filter", "", {{3.0}}},       {VORN_TYPE_FLOAT, "scale", "-unit/meter-", {{1.0}}},
    {VORN_TYPE_BOOL, "world_space", ""},          {VORN_TYPE_BOOL, "wrap", "", {{1.0}}},
    {VORN_TYPE_BOOL, "bilinear", "", {{1.0}}},    {VORN_TYPE_FLOAT, "color_scale", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "bump_scale", "", {{1.0}}}, {},
};

// Image textures are not read: a texture gives a mid-grey times its colour scale.
class Texmap : public vornShader_class<vornColor> {
public:
    int evaluate(vornColor& out, vornRay&) override {
        out = vornColor(0.5f * color_scale);
        return 1;
    }
    bool info(vornRay*, int query, void* answer) override {
        return vorn_answer_texture_query(query, answer, texture);
    }
    int init(vornRay&) override {
        static std::atomic<bool> told{false};
        if (!told.exchange(true)) vorn_note("Image textures are shown by a constant colour\n");
        return 1;
    }
    const char* texture = nullptr;
    int32_t project = 2;
    int32_t filter = 3;
    float scale = 1.0f;
    int32_t world_space = 0;
    int32_t wrap = 1;
    int32_t bilinear = 1;
    float color_scale = 1.0f;
    float bump_scale = 1.0f;
};
VORN_STATIC_ASSERT_PARAMETER(kTexmapTable, 7, Texmap, color_scale)
VORN_STATIC_ASSERT_PARAMETER(kTexmapTable, 8, Texmap, bump_scale)

constexpr vornParameter_info kSpeckleTable[] = {
    {VORN_TYPE_COLOR, "color1", "", {{0.5, 0.3, 0.1}}},
    {VORN_TYPE_COLOR, "color2", "", {{0.5, 0.5, 0.5}}},
    {VORN_TYPE_FLOAT, "scale", "-unit/meter-", {{1.0}}},
    {},
};

// A speckle pattern seen from afar: the mean of its two colours.
class Speckle : public vornShader_class<vornColor> {
public:
    int evaluate(vornColor& out, vornRay&) override {
        out = (color1 + color2) * 0.5f;
        return 1;
    }
    vornColor color1{0.5f, 0.3f, 0.1f};
    vornColor color2{0.5f, 0.5f, 0.5f};
    float scale = 1.0f;
};
VORN_STATIC_ASSERT_PARAMETER(kSpeckleTable, 2, Speckle, scale)

template <class T>
const vornInstaller* installer(const vornParameter_info* table) {
    static const vornInstaller_shader<T> i(table);
    return &i;
}

}  // namespace

void register_surfaces(vornScene* scene) {
    vorn_register_shader(scene, "vorn_plastic", installer<Plastic>(kPlasticTable));
    vorn_register_shader(scene, "vorn_diffuse", installer<Opaque<Diffuse>>(kDiffuseTable));
    vorn_register_shader(scene, "vorn_metal", installer<Opaque<Metal>>(kMetalTable));
    vorn_register_shader(scene, "vorn_mirror", installer<Opaque<MirrorShader>>(kMirrorTable));
    vorn_register_shader(scene, "vorn_thin_glass", installer<ThinGlass>(kThinGlassTable));
    vorn_register_shader(scene, "vorn_window_glass", installer<WindowGlass>(kWindowGlassTable));
    // A diffuser's light is spread, not passed straight through.
    vorn_register_shader(scene, "vorn_light_diffuser", installer<Opaque<LightDiffuser>>(kDiffuserTable));
    vorn_register_shader(scene, "vorn_rad_bsdf", installer<Opaque<RadBsdf>>(kRadBsdfTable));
}

void register_nodes(vornScene* scene) {
    vorn_register_shader(scene, "vorn_bumpmap", installer<BumpMap>(kBumpTable));
    vorn_register_shader(scene, "texmap", installer<Texmap>(kTexmapTable));
    vorn_register_shader(scene, "texture_bumpmap_normal", installer<Texmap>(kTexmapTable));
    vorn_register_shader(scene, "speckle", installer<Speckle>(kSpeckleTable));
}

}  // namespace vorn::materials
