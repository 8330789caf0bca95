// Daylight through the whole renderer core, in the program's units: luminance and illuminance
// are 100 x the luminance-weighted render value.

#include <gtest/gtest.h>

#include <cmath>

#include "cie_sky.h"
#include "daylight_factor.h"
#include "plugin_session.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/sky.h"

namespace {

using namespace dovuvuda_test;

constexpr double kUnits = 100.0;  // program value per render value

// Irradiance at an unobstructed horizontal point, gathered by the scene's illumination module.
vornColor horizontal_irradiance(Session& s) {
    s.scene()->options.ambient_complexity = 16.0f;  // 1024 gather rays
    vornColor sum;
    const int kRepeats = 4;
    for (int k = 0; k < kRepeats; ++k) {
        vornColor e;
        EXPECT_TRUE(s.scene()->illum->compute_indirect(e, *s.receiver({0, 0, 0}, {0, 0, 1}, 10000 + k)));
        sum += e;
    }
    return sum * (1.0f / kRepeats);
}

vornShader* overcast_sky(Session& s) {
    return define(s.api(), "cie2003_sky", [](vornScene_api& api) {
        set(api, "sky_type", 16);
        set(api, "sundir", direction_deg(30, 40));
        set(api, "illuminance", 100.0f);
        set(api, "directly_visible", 1, VORN_TYPE_BOOL);
    });
}

// IES zenith luminance (cd/m2) of the overcast sky at 30 degrees: type 16 asks for full cloud.
double overcast_zenith_luminance() {
    return vorn_get_ies_zenith_luminance_cdm2(static_cast<float>(kPi / 6), 1.0f);
}

TEST(EndToEnd, OvercastSkyGivesSevenNinthsPiLzOnAHorizontalPoint) {
    Session s;
    vornShader* sky = overcast_sky(s);
    camera(s.api(), {0, 0, 3}, {0, 0, -1}, sky);
    ASSERT_TRUE(s.setup());
    const double lux = kUnits * horizontal_irradiance(s).luma();
    const double expected = 7 * kPi / 9 * overcast_zenith_luminance();
    EXPECT_NEAR(lux, expected, 0.015 * expected);
}

TEST(EndToEnd, CameraRayToTheZenithSeesLz) {
    Session s;
    vornShader* sky = overcast_sky(s);
    camera(s.api(), {0, 0, 0}, {0, 0, 1}, sky, 0.5f);
    image(s.api(), 2, 2, 1);
    ASSERT_TRUE(s.setup());
    ASSERT_TRUE(s.render->render());
    vornFrame f;
    ASSERT_TRUE(vorn_get_image_sampler(s.scene())->get_frame(f));
    const float* p = f.pixels;
    const double cdm2 = kUnits * (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
    EXPECT_NEAR(cdm2, overcast_zenith_luminance(), 1e-3 * overcast_zenith_luminance());
}

TEST(EndToEnd, UniformSkyGivesItsIlluminanceOnAHorizontalPoint) {
    Session s;
    vornShader* sky = define(s.api(), "discretized_uniform_sky");
    camera(s.api(), {0, 0, 3}, {0, 0, -1}, sky);
    ASSERT_TRUE(s.setup());
    // In render units, as the sky reports it.
    EXPECT_NEAR(horizontal_irradiance(s).g, 50000.0, 500.0);
    EXPECT_NEAR(sky->horizontal_illuminance(), 50000.0f, 0.05f);
}

TEST(EndToEnd, DaylightFactorOfAnUnobstructedPlaneIsOne) {
    Session s;
    auto* df = static_cast<vorn::dovuvuda::DaylightFactor*>(define(s.api(), "dayfact2"));
    material(s.api(), "measure", df);
    // Wide enough to fill the view.
    square(s.api(), "plane", "measure", 10.0f, 0.0f);
    vornShader* sky = overcast_sky(s);
    camera(s.api(), {0, 0, 3}, {0, 0, -1}, sky);
    image(s.api(), 8, 8, 32);
    ASSERT_TRUE(s.setup());

    // Rendered: camera rays that hit the plane see its daylight factor.
    ASSERT_TRUE(s.render->render());
    vornFrame f;
    ASSERT_TRUE(vorn_get_image_sampler(s.scene())->get_frame(f));
    double sum = 0.0;
    for (int i = 0; i < f.width * f.height; ++i) sum += f.pixels[i * f.floats_per_pixel + 1];
    EXPECT_NEAR(sum / (f.width * f.height), 1.0, 0.02);

    // Evaluated: the module's indirect illumination over the sky's irradiance.
    s.scene()->options.ambient_complexity = 16.0f;
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    r->reset_samples(4711);
    r->origin = {0.2, -0.3, 1.0};
    r->direction = {0, 0, -1};
    ASSERT_TRUE(r->intersect());
    vornColor c;
    ASSERT_EQ(vorn_call_shader(r, df, &c), 1);
    EXPECT_NEAR(c.r, 1.0, 0.02);
    EXPECT_NEAR(c.b, 1.0, 0.02);
}

TEST(EndToEnd, IlluminanceModeGivesTheIlluminanceItself) {
    Session s;
    auto* df = static_cast<vorn::dovuvuda::DaylightFactor*>(
        define(s.api(), "dayfact2", [](vornScene_api& api) { set(api, "illuminance", 1, VORN_TYPE_BOOL); }));
    material(s.api(), "measure", df);
    square(s.api(), "plane", "measure", 1.0f, 0.0f);
    vornShader* sky = overcast_sky(s);
    camera(s.api(), {0, 0, 3}, {0, 0, -1}, sky);
    ASSERT_TRUE(s.setup());
    s.scene()->options.ambient_complexity = 16.0f;
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    r->reset_samples(99);
    r->origin = {0, 0, 1};
    r->direction = {0, 0, -1};
    ASSERT_TRUE(r->intersect());
    vornColor c;
    ASSERT_EQ(vorn_call_shader(r, df, &c), 1);
    const double expected = 7 * kPi / 9 * overcast_zenith_luminance();
    EXPECT_NEAR(kUnits * c.luma(), expected, 0.015 * expected);
}

}  // namespace
