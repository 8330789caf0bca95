#include "uniform_sky.h"

#include <cmath>
#include <cstddef>

#include "sky_samplers.h"
#include "uniform_sky_model.h"
#include "vorn/bsdf.h"
#include "vorn/image.h"
#include "vorn/messages.h"
#include "vorn/ray.h"

namespace vorn::dovuvuda {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kImageWidth = 360, kImageHeight = 180;

constexpr vornParameter_info kUniformTable[] = {
    {VORN_TYPE_INT,
     "sky_division_scheme",
     "scheme to use for the sky division, defined in sky_division",
     {{3.0}}},
    {VORN_TYPE_INT,
     "patch_index",
     "index of the sky patch [-1, numPatches of sky division scheme], -1 = all patches",
     {{-1.0}}},
    {VORN_TYPE_BOOL,
     "only_indirect",
     "Set luminance to 0 if bsdf is sampled with a ray with level 0",
     {{0.0}}},
    {VORN_TYPE_BOOL,
     "use_custom_ground_patch_illum",
     "Use custom_ground_patch_illum if patch_index = 0",
     {{0.0}}},
    {VORN_TYPE_FLOAT,
     "custom_ground_patch_illum",
     "If use_custom_ground_patch_illum: Ground patch illum if patch_index = 0",
     {{0.0}}},
    {VORN_TYPE_FLOAT,
     "custom_ground_patch_illum_source_emittance",
     "If use_custom_ground_patch_illum: Emittance of source illuminating the ground patch",
     {{0.0}}},
    {},
};
VORN_STATIC_ASSERT_PARAMETER(kUniformTable, 0, UniformSky, sky_division_scheme)
VORN_STATIC_ASSERT_PARAMETER(kUniformTable, 1, UniformSky, patch_index)
VORN_STATIC_ASSERT_PARAMETER(kUniformTable, 3, UniformSky, use_custom_ground_patch_illum)
VORN_STATIC_ASSERT_PARAMETER(kUniformTable, 5, UniformSky, custom_ground_patch_illum_source_emittance)

constexpr vornParameter_info kBlackTable[] = {{}};

class UniformInstaller final : public vornInstaller_shader<UniformSky> {
public:
    UniformInstaller() : vornInstaller_shader<UniformSky>(kUniformTable) {}
    void* build(vornScene*, void* instance) const override { return instance; }
};

class BlackInstaller final : public vornInstaller_shader<BlackSky> {
public:
    BlackInstaller() : vornInstaller_shader<BlackSky>(kBlackTable) {}
    void* build(vornScene*, void* instance) const override { return instance; }
};

void sky_radiance(vornShader* sky, const vornVector& towards_sky, vornColor& out) {
    static_cast<UniformSky*>(sky)->radiance(out, towards_sky);
}

// Rays that see the sky directly: the first segment, or the one after a pass-through surface.
bool direct_view(const vornRay& ray) {
    if (ray.depth >= 2 || ray.direction.z < 0.0) return false;
    return ray.depth == 0 || (ray.depth == 1 && (ray.type & VORN_RAY_PASS_THROUGH));
}

}  // namespace

static_assert(sizeof(BlackSky) == 8, "the black sky's instance is its table pointer");

const vornInstaller* uniform_sky_installer() {
    static const UniformInstaller installer;
    return &installer;
}

const vornInstaller* black_sky_installer() {
    static const BlackInstaller installer;
    return &installer;
}

UniformSky::UniformSky() : bounds_(sky_patch_bounds(0, 3)) {}

UniformSky::~UniformSky() {
    exit(nullptr);
}

int UniformSky::init(vornRay& ray) {
    vorn_info("Init discretized_uniform_sky\n");
    const UniformSkyLevels levels =
        uniform_sky_levels(sky_division_scheme, patch_index, use_custom_ground_patch_illum != 0,
                           custom_ground_patch_illum, custom_ground_patch_illum_source_emittance);
    scheme_ = levels.scheme;
    bounds_ = levels.bounds;
    luminance_ = levels.luminance;
    illuminance_ = levels.illuminance;
    scale_ = levels.radiance_scale;

    sampler_.release();
    if (!image_) image_ = vorn_image_create_float(kImageWidth, kImageHeight);
    if (!image_) {
        vorn_critical("Could not create sky?\n");
        return 1;
    }
    // Keep patch borders that fall on whole degrees between pixel centres.
    const double phi_min_deg = bounds_.phi_min * 180.0 / kPi;
    const double offset = std::fabs(phi_min_deg - std::round(phi_min_deg)) <= 0.1 ? 0.5 : 0.0;
    for (int i = 0; i < kImageHeight; ++i) {
        const double theta = (180.0 - (i + 0.5)) / 180.0 * kPi;
        for (int j = 0; j < kImageWidth; ++j) {
            // The whole sky shows one radiance everywhere: no direction to place.
            if (patch_index == -1) {
                *vorn_image_float_pixel(image_, j, i) = luminance_;
                continue;
            }
            const double phi = (j + offset) / 360.0 * 2 * kPi;
            *vorn_image_float_pixel(image_, j, i) = radiance_of(
                {std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)});
        }
    }
    weight_ = init_sky_sampler(sampler_, image_);

    double box[6] = {0, 0, 0, 0, 0, 0};
    vorn_info(&ray, VORN_INFO_BOUNDS, box);
    const vornVector centre{(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    const double r = (vornVector(box[3], box[4], box[5]) - centre).length();
    area_ = static_cast<float>(kPi * r * r * 4 * kPi / (kImageWidth * kImageHeight));
    return 1;
}

void UniformSky::exit(vornRay*) {
    sampler_.release();
    if (image_) vorn_image_free(image_);
    image_ = nullptr;
}

float UniformSky::radiance_of(const vornVector& d) const {
    return patch_index == -1 || sky_patch_contains(bounds_, d) ? luminance_ : 0.0f;
}

bool UniformSky::radiance(vornColor& out, const vornVector& d) {
    out = vornColor(radiance_of(d));
    return true;
}

int UniformSky::evaluate(vornColor& out, vornRay& ray) {
    out = vornColor(radiance_of(ray.direction));
    return 1;
}

bool UniformSky::info(vornRay*, int query, void* answer) {
    return answer_light_power(query, answer, power());
}

int UniformSky::bsdf(vornBSDF& bsdf, vornRay& ray) {
    const SkyEmission e{this, &sky_radiance, &sampler_, weight_, area_, power()};
    if (add_emitter_or_hide(bsdf, ray, &e)) return 1;
    if (only_indirect && direct_view(ray)) return 1;
    add_plain_emitter(bsdf, ray, vornColor(radiance_of(ray.direction)), weight_);
    return 1;
}

float UniformSky::power() const {
    return static_cast<float>(illuminance_ * scale_ * area_ * 2 * kPi);
}

int BlackSky::evaluate(vornColor& out, vornRay&) {
    out = vornColor();
    return 1;
}

bool BlackSky::info(vornRay*, int query, void* answer) {
    return answer_light_power(query, answer, 0.0f);
}

int BlackSky::bsdf(vornBSDF& bsdf, vornRay& ray) {
    if (add_emitter_or_hide(bsdf, ray, nullptr)) return 1;
    add_plain_emitter(bsdf, ray, vornColor(), 0.0f);
    return 1;
}

}  // namespace vorn::dovuvuda
