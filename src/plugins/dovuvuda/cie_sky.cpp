/*
 * Gives the radiance of sky and ground for a world direction and offers the same environment to
 * the renderer as an emitter. init does the costly work: it settles the sun, builds model_,
 * integrates its illuminance and renders the sky into a small image for the sampler. Later calls
 * read those members: world_radiance turns a direction into the sky's frame, and
 * sky_frame_radiance picks sky or ground. init calls world_radiance itself to fill the image, so
 * inverse_, model_ and ground_illuminance_ must be set before that loop.
 */
#include "cie_sky.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "sky_samplers.h"
#include "vorn/bsdf.h"
#include "vorn/image.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/sky.h"

namespace vorn::dovuvuda {
namespace {

constexpr double kPi = 3.141592653589793;
// A pixel spans 4.5 degrees both ways (360 / 80 and 180 / 40). init writes 1 / 80 and 1 / 40 as
// 0.0125 and 0.025, so a new size must change those too.
constexpr int kImageWidth = 80, kImageHeight = 40;

constexpr vornParameter_info kTable[] = {
    {VORN_TYPE_FLOAT, "latitude", "latitude position on earth", {{-10.8}}},
    {VORN_TYPE_FLOAT, "longitude", "longitude position on earth", {{56.0}}},
    {VORN_TYPE_INT, "year", "year", {{2007.0}}},
    {VORN_TYPE_INT, "month", "month of year", {{8.0}}},
    {VORN_TYPE_INT, "day", "day of month", {{8.0}}},
    {VORN_TYPE_FLOAT, "hour", "hour of day", {{20.15}}},
    {VORN_TYPE_INT, "sky_type", "type of sky 0-15", {{1.0}}},
    {VORN_TYPE_FLOAT, "illuminance", "illuminance", {{1.0}}},
    {VORN_TYPE_FLOAT, "sun_illuminance", "sun_illuminance", {{0.0}}},
    {VORN_TYPE_COLOR, "ground_albedo", "ground albedo", {{0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "no_sun_adjust", "adjust illuminance according to sun direction?", {{0.0}}},
    {VORN_TYPE_BOOL, "need_specular", "must include a specular path", {{0.0}}},
    {VORN_TYPE_BOOL, "directly_visible", "directly visible", {{0.0}}},
    {VORN_TYPE_VECTOR, "sundir", "optional sun direction", {{0.0, 0.0, 0.0}}},
    {VORN_TYPE_MATRIX, "transform", "sky orientation transformation"},
    {},
};
VORN_STATIC_ASSERT_PARAMETER(kTable, 0, CieSky, latitude)
VORN_STATIC_ASSERT_PARAMETER(kTable, 2, CieSky, year)
VORN_STATIC_ASSERT_PARAMETER(kTable, 5, CieSky, hour)
VORN_STATIC_ASSERT_PARAMETER(kTable, 9, CieSky, ground_albedo)
VORN_STATIC_ASSERT_PARAMETER(kTable, 12, CieSky, directly_visible)
VORN_STATIC_ASSERT_PARAMETER(kTable, 13, CieSky, sundir)
VORN_STATIC_ASSERT_PARAMETER(kTable, 14, CieSky, transform)

class Installer final : public vornInstaller_shader<CieSky> {
public:
    Installer() : vornInstaller_shader<CieSky>(kTable) {}
    void* build(vornScene*, void* instance) const override { return instance; }
};

// Plain function for the SkyEmission record; the cast holds because bsdf puts its own this beside
// it.
void sky_radiance(vornShader* sky, const vornVector& towards_sky, vornColor& out) {
    static_cast<const CieSky*>(sky)->world_radiance(towards_sky, out);
}

}  // namespace

const vornInstaller* cie_sky_installer() {
    static const Installer installer;
    return &installer;
}

CieSky::~CieSky() {
    exit(nullptr);
}

int CieSky::init(vornRay& ray) {
    // Orientation: world directions are turned into the sky's frame by the inverse.
    inverse_ = transform;
    inverse_.invert();

    // The sun: given, or from the site and time.
    if (sundir.dot(sundir) >= 1e-5) {
        // The test is on the squared length, so a vector shorter than about 0.0032, the zero
        // default among them, counts as not given. A given one is read in the sky's frame: it does
        // not go through inverse_.
        sundir.normalize();
        alpha_ = static_cast<float>(std::asin(std::clamp(sundir.z, -1.0, 1.0)));
    } else {
        const CieSunPosition sun = cie_sun_position(latitude, year, month, day, hour);
        alpha_ = static_cast<float>(sun.altitude);
        sundir = sun.direction;
    }

    double bounds[6] = {0, 0, 0, 0, 0, 0};
    vorn_info(&ray, VORN_INFO_BOUNDS, bounds);
    // Elements 0 to 2 are the low corner and 3 to 5 the high one. The radius is half the diagonal:
    // 1.73 for a cube of side 2.
    centre_ = {(bounds[0] + bounds[3]) / 2, (bounds[1] + bounds[4]) / 2, (bounds[2] + bounds[5]) / 2};
    radius_ = static_cast<float>((vornVector(bounds[3], bounds[4], bounds[5]) - centre_).length());

    CieSkyType type;
    // type is filled in either case: for an unknown number it holds type 1, so init carries on
    // after the warning.
    if (!cie_sky_type(sky_type, type)) vorn_warning("Picking default cloudy sky\n");
    vorn_info("Sky type = %d\n", type.type);
    const float lz = 0.01f * vorn_get_cie_sky_zenith_luminance_ies(alpha_, type.cloudiness);
    vorn_info("\n\nIES Handbook Lz(%g) = %g [%g]\n", static_cast<double>(alpha_), static_cast<double>(lz),
              static_cast<double>(type.cloudiness));
    model_ = CieSkyDistribution(type, lz, alpha_, sundir);

    esky_ = static_cast<float>(model_.horizontal_illuminance());
    vorn_info("Sky Illuminance %g\n", static_cast<double>(esky_));
    // sin(altitude) turns illuminance into a horizontal value: 1 with the sun at 30 degrees gives
    // 0.5, and a sun below the horizon gives 0.
    eh_ = std::max(0.0f, static_cast<float>(std::sin(alpha_)) * illuminance);
    const float reference = no_sun_adjust ? illuminance : eh_;
    // A reference of 0.5 over an esky_ of 0.25 gives 2; a black sky gives 0 instead of a division
    // by zero. The radiance methods here do not apply this factor, radiance_scale() hands it out.
    scale_ = esky_ > 0.0f ? reference / esky_ : 0.0f;
    // The ground is lit by the sky and, where there is one, by the sun above the horizon.
    ground_illuminance_ =
        esky_ + std::max(0.0f, sun_illuminance) * std::max(0.0f, static_cast<float>(std::sin(alpha_)));

    // The sky rendered into a small image for importance sampling and photon emission.
    sampler_.release();
    if (image_) vorn_image_free(image_);
    image_ = vorn_image_create_float(kImageWidth, kImageHeight);
    if (!image_) {
        vorn_critical("Could not create sky?\n");
        return 1;
    }
    for (int i = 0; i < kImageHeight; ++i) {
        // Row 0 looks almost straight down (39.5 * 4.5 = 177.75 degrees from the zenith), row 39
        // almost straight up (2.25). The directions are world directions, so the image already
        // contains the orientation.
        const double theta = (kImageHeight - (i + 0.5)) * 0.025 * kPi;
        for (int j = 0; j < kImageWidth; ++j) {
            const double phi = 2 * kPi * j * 0.0125;
            vornColor c;
            world_radiance(
                {std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)}, c);
            *vorn_image_float_pixel(image_, j, i) = c.r;
        }
    }
    weight_ = init_sky_sampler(sampler_, image_);
    // The scene's disc, pi r^2, times the mean solid angle of a pixel, 4 pi / 3200: about 0.0123
    // for radius 1.
    area_ = static_cast<float>(kPi * radius_ * radius_ * 4 * kPi / (kImageWidth * kImageHeight));
    return 1;
}

void CieSky::exit(vornRay*) {
    // The sampler was set up from the image, so it is released first. Clearing image_ keeps the
    // destructor's call from freeing it again after an earlier exit.
    sampler_.release();
    if (image_) vorn_image_free(image_);
    image_ = nullptr;
}

vornColor CieSky::sky_frame_radiance(const vornVector& d) const {
    // d must be a unit vector, as its z is used as the cosine to the zenith. The horizon itself (z
    // = 0) belongs to the ground, which reflects diffusely: albedo 0.2 under an illuminance of pi
    // gives 0.2.
    if (d.z > 0.0) return vornColor(model_.sky_radiance(d) * multiplier_);
    return ground_albedo * (static_cast<float>(ground_illuminance_ / kPi) * multiplier_);
}

bool CieSky::radiance(vornColor& out, const vornVector& d) {
    out = sky_frame_radiance(d);
    return true;
}

void CieSky::world_radiance(const vornVector& towards_sky, vornColor& out) const {
    vornVector d;
    inverse_.transform_dir(towards_sky, d);
    // The transform may carry a scale, which would falsify the cosine read from d.z.
    d.normalize();
    out = sky_frame_radiance(d);
}

int CieSky::evaluate(vornColor& out, vornRay& ray) {
    world_radiance(ray.direction, out);
    return 1;
}

bool CieSky::info(vornRay*, int query, void* answer) {
    // Multiplied in another order than the emitter's power below, which may differ from it in the
    // last bit; each stays as it is so that the lights' shares of the photons do not move.
    return answer_light_power(query, answer, static_cast<float>(eh_ * 2 * kPi * scale_ * area_));
}

int CieSky::bsdf(vornBSDF& bsdf, vornRay& ray) {
    const SkyEmission e{this,    &sky_radiance, &sampler_,
                        weight_, area_,         static_cast<float>(eh_ * scale_ * area_ * 2 * kPi)};
    // When this returns true the hit is dealt with; otherwise the radiance seen along the ray is
    // added as a plain emitter.
    if (add_emitter_or_hide(bsdf, ray, &e)) return 1;
    vornColor c;
    world_radiance(ray.direction, c);
    add_plain_emitter(bsdf, ray, c, weight_);
    return 1;
}

}  // namespace vorn::dovuvuda
