// The "cie2003_sky" shader in a session of the renderer core.

#include "cie_sky.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plugin_session.h"
#include "vorn/bsdf.h"
#include "vorn/sky.h"

namespace {

using namespace dovuvuda_test;
using vorn::dovuvuda::CieSky;

// Drives the sky shader through the plugin interface: each test defines it in a session, runs the
// setup and then looks at radiance, illuminance, messages or samples. Setup has to come before any
// query, because the sun position, the zenith luminance, the radiance scale and the importance
// image are read only after it. One helper defines a shader with a requested horizontal
// illuminance of 100 and lets a callback set further parameters; another calls the shader along
// one direction with a camera ray. Expected values are mostly recomputed from the shader's own
// accessors, so they follow its zenith luminance instead of fixing it.
CieSky* sky(Session& s, int type, const vornVector& sundir,
            const std::function<void(vornScene_api&)>& more = {}) {
    return static_cast<CieSky*>(define(s.api(), "cie2003_sky", [&](vornScene_api& api) {
        set(api, "sky_type", type);
        set(api, "sundir", sundir);
        set(api, "illuminance", 100.0f);
        // Runs last, so a test can add parameters or override the three above.
        if (more) more(api);
    }));
}

vornColor look(Session& s, vornShader* shader, const vornVector& direction) {
    vornRay* r = s.ray(VORN_RAY_CAMERA);
    r->direction = direction;
    vornColor c;
    EXPECT_EQ(vorn_call_shader(r, shader, &c), 1);
    return c;
}

TEST(CieSky, UnknownTypesWarnOnceAndRenderAsTypeOne) {
    for (int type : {0, 17, -1}) {
        // Created ahead of the session so that it is already listening when the shaders are set
        // up.
        MessageCapture capture;
        Session s;
        ASSERT_TRUE(s.loaded);
        CieSky* reference = sky(s, 1, direction_deg(40, 10));
        CieSky* unknown = sky(s, type, direction_deg(40, 10));
        ASSERT_TRUE(s.setup());
        // Both shaders share the session, so a count of one shows that the valid type 1 stays
        // silent.
        EXPECT_EQ(capture.count("Picking default cloudy sky\n", VORN_MSG_WARNING), 1) << type;
        EXPECT_EQ(capture.count("Sky type = 1\n"), 2);
        for (double az : {10.0, 100.0, 200.0}) {
            // The comparison below is exact: the fallback has to follow the same arithmetic as a
            // real type 1, not merely come close.
            const vornColor a = look(s, reference, direction_deg(20, az)),
                            b = look(s, unknown, direction_deg(20, az));
            EXPECT_EQ(a.r, b.r);
        }
    }
}

TEST(CieSky, ReportsItsZenithLuminanceAndSkyIlluminance) {
    MessageCapture capture;
    Session s;
    CieSky* shader = sky(s, 5, {0, 0, 1});
    ASSERT_TRUE(s.setup());
    // A sun at the zenith, whatever the date.
    EXPECT_FLOAT_EQ(shader->sun_altitude(), static_cast<float>(kPi / 2));
    const float lz = 0.01f * vorn_get_cie_sky_zenith_luminance_ies(static_cast<float>(kPi / 2), 1.0f);
    EXPECT_FLOAT_EQ(shader->model().zenith_luminance(), lz);
    EXPECT_EQ(capture.count_containing("IES Handbook Lz("), 1);
    EXPECT_EQ(capture.count_containing("Sky Illuminance "), 1);
    // Type 5 is uniform: Lz / pi in every upward direction, and Esky = Lz.
    for (double alt : {1.0, 30.0, 89.0})
        EXPECT_NEAR(look(s, shader, direction_deg(alt, 33)).g, lz / kPi, 1e-4 * lz);
    // A uniform radiance Lz / pi integrated with the cosine over the hemisphere gives Lz / pi * pi
    // = Lz.
    EXPECT_NEAR(shader->sky_illuminance(), lz, 1e-5 * lz);
    EXPECT_NEAR(shader->horizontal_illuminance(), 100.0f, 1e-4);
    // The scale is the requested illuminance over the sky's own, here 100 / Esky. It is reported
    // separately; the radiance checked above is still unscaled.
    EXPECT_NEAR(shader->radiance_scale(), 100.0f / shader->sky_illuminance(), 1e-6);
}

TEST(CieSky, OvercastSkyIsOneThirdAsBrightAtTheHorizon) {
    Session s;
    CieSky* shader = sky(s, 16, direction_deg(30, 0));
    ASSERT_TRUE(s.setup());
    const float zenith = look(s, shader, {0, 0, 1}).r;
    EXPECT_NEAR(look(s, shader, direction_deg(0.001, 75)).r, zenith / 3, 1e-4 * zenith);
    EXPECT_NEAR(zenith, shader->model().zenith_luminance() / kPi, 1e-6 * zenith);
}

TEST(CieSky, SunFromSiteAndTimeIsWrittenBackIntoSundir) {
    Session s;
    // Without a "sundir" the sun is worked out from latitude, date and hour. No year is set, and
    // the expected position below is that of 2007.
    auto* shader = static_cast<CieSky*>(define(s.api(), "cie2003_sky", [](vornScene_api& api) {
        set(api, "latitude", 52.0f);
        set(api, "month", 6);
        set(api, "day", 21);
        set(api, "hour", 10.5f);
    }));
    ASSERT_TRUE(s.setup());
    const vorn::dovuvuda::CieSunPosition sun = vorn::dovuvuda::cie_sun_position(52.0f, 2007, 6, 21, 10.5f);
    EXPECT_FLOAT_EQ(shader->sun_altitude(), static_cast<float>(sun.altitude));
    EXPECT_NEAR((shader->sundir - sun.direction).length(), 0.0, 1e-12);
    EXPECT_GT(shader->sun_altitude(), 0.5);
    // A given direction is normalised in place.
    Session t;
    // The vector has length 5, so it becomes (0, 0.6, 0.8) and the altitude is asin 0.8, about
    // 53.13 degrees.
    CieSky* given = sky(t, 1, {0, 3, 4});
    ASSERT_TRUE(t.setup());
    EXPECT_NEAR(given->sundir.y, 0.6, 1e-12);
    EXPECT_NEAR(given->sun_altitude(), std::asin(0.8), 1e-6);
}

TEST(CieSky, SunBelowTheHorizonGivesNoHorizontalIlluminance) {
    Session s;
    CieSky* adjusted = sky(s, 1, direction_deg(-10, 0));
    // The same low sun with the adjustment switched off: the scale then stays 100 / Esky instead
    // of dropping to zero.
    CieSky* fixed = sky(s, 1, direction_deg(-10, 0),
                        [](vornScene_api& api) { set(api, "no_sun_adjust", 1, VORN_TYPE_BOOL); });
    ASSERT_TRUE(s.setup());
    EXPECT_EQ(adjusted->horizontal_illuminance(), 0.0f);
    EXPECT_EQ(adjusted->radiance_scale(), 0.0f);
    EXPECT_GT(fixed->sky_illuminance(), 0.0f);
    EXPECT_NEAR(fixed->radiance_scale(), 100.0f / fixed->sky_illuminance(), 1e-6);
}

TEST(CieSky, GroundReflectsTheSkyIlluminanceWithItsAlbedo) {
    Session s;
    const vornColor albedo{0.2f, 0.3f, 0.4f};
    CieSky* shader =
        sky(s, 8, direction_deg(45, 120), [&](vornScene_api& api) { set(api, "ground_albedo", albedo); });
    ASSERT_TRUE(s.setup());
    const vornColor g = look(s, shader, direction_deg(-30, 10));
    const float e = shader->sky_illuminance();
    // A diffuse ground reflects E / pi times its albedo, so the result does not depend on the
    // viewing direction, as the exact comparison below confirms.
    EXPECT_NEAR(g.r, e / kPi * 0.2, 1e-6 * e);
    EXPECT_NEAR(g.b, e / kPi * 0.4, 1e-6 * e);
    EXPECT_EQ(look(s, shader, direction_deg(-80, 200)).g, g.g);
}

// A ground in the sun reflects the sky's and the sun's horizontal illuminance; without a sun
// (none given, or one below the horizon) it reflects the sky's alone, exactly as before. The
// importance image, which covers the ground, sees the same ground.
TEST(CieSky, GroundInTheSunReflectsSkyAndSun) {
    struct Case {
        double altitude;
        float sun;  // normal illuminance, render units
        // Given perpendicular to the sun's rays, so it has to be projected onto the ground before
        // it adds to the sky's share.
        bool lit;
    };
    const vornColor albedo{0.2f, 0.3f, 0.4f};
    for (const Case& c :
         {Case{45, 800.0f, true}, Case{12, 350.0f, true}, Case{45, 0.0f, false}, Case{-10, 800.0f, false}}) {
        Session s;
        CieSky* shader = sky(s, 12, direction_deg(c.altitude, 120), [&](vornScene_api& api) {
            set(api, "ground_albedo", albedo);
            set(api, "sun_illuminance", c.sun);
        });
        ASSERT_TRUE(s.setup());
        const float esky = shader->sky_illuminance();
        ASSERT_GT(esky, 0.0f);
        // The sine of the altitude projects the sun onto the horizontal: 800 at 45 degrees adds
        // about 565.7, and 350 at 12 degrees about 72.8. A sun at -10 degrees must add nothing
        // rather than a negative amount.
        const double e = esky + (c.lit ? c.sun * std::sin(c.altitude * kPi / 180) : 0.0);
        EXPECT_NEAR(shader->ground_illuminance(), e, 1e-6 * e) << c.altitude << " " << c.sun;
        for (const vornVector& d : {direction_deg(-30, 10), direction_deg(-89, 250)}) {
            const vornColor g = look(s, shader, d);
            EXPECT_NEAR(g.r, 0.2 * e / kPi, 1e-6 * e) << c.altitude << " " << c.sun;
            EXPECT_NEAR(g.b, 0.4 * e / kPi, 1e-6 * e) << c.altitude << " " << c.sun;
            if (!c.lit) {
                // Exact on purpose: adding a zero sun term must not change even the last bit of
                // the ground's colour.
                EXPECT_EQ(g.g, albedo.g * static_cast<float>(esky / kPi));
            }
        }
        // Row 0 of the image looks at the nadir.
        ASSERT_TRUE(shader->sampler().ready());
        EXPECT_NEAR(shader->sampler().value_at(0.3f, 0.01f), 0.2 * e / kPi, 1e-6 * e);
    }
}

TEST(CieSky, TransformTurnsTheSkyIntoTheWorld) {
    Session s;
    vornMatrix turn;
    turn.rotate_deg(0, 0, 90);
    const vornVector sun = direction_deg(30, 0);
    CieSky* shader =
        sky(s, 12, sun, [&](vornScene_api& api) { api.parameter("transform", VORN_TYPE_MATRIX, &turn); });
    ASSERT_TRUE(s.setup());
    vornVector world_sun;
    // The expected direction comes from the matrix itself, so the test does not depend on the
    // sense of the rotation.
    turn.transform_dir(sun, world_sun);
    const vornColor at_sun = look(s, shader, world_sun);
    // Same altitude, opposite azimuth, so the difference comes from the distance to the sun and
    // not from the height above the horizon.
    const vornColor away = look(s, shader, {-world_sun.x, -world_sun.y, world_sun.z});
    EXPECT_GT(at_sun.r, 10 * away.r);
    // The unturned sun direction is no longer the bright one.
    EXPECT_LT(look(s, shader, sun).r, 0.5f * at_sun.r);
    // In the sky's own frame the sun stays where "sundir" puts it.
    vornColor own;
    // Called directly, radiance() takes a direction in the sky's frame and applies no transform,
    // unlike a call through a ray.
    shader->radiance(own, sun);
    EXPECT_NEAR(own.r, at_sun.r, 1e-4 * at_sun.r);
}

TEST(CieSky, LightPowerAndEmissionArea) {
    Session s;
    CieSky* shader = sky(s, 16, direction_deg(30, 0));
    ASSERT_TRUE(s.setup());
    // A scene without geometry is a unit box round the origin.
    const double r = shader->scene_radius();
    EXPECT_GT(r, 0.0);
    // The disc that covers the scene, pi r^2, times a solid angle of 4 pi / 3200.
    EXPECT_NEAR(shader->emission_area(), kPi * r * r * 4 * kPi / 3200, 1e-6);
    float power = 0.0f;
    vornRay* ray = s.ray();
    ASSERT_EQ(vorn_call_info_shader(ray, shader, VORN_QUERY_LIGHT_POWER, &power), 1);
    EXPECT_NEAR(power, 50.0 * 2 * kPi * shader->radiance_scale() * shader->emission_area(), 1e-3);
    // The sky reports a light power but answers no to this query, so both answers have to be kept
    // apart.
    EXPECT_EQ(vorn_call_info_shader(ray, shader, VORN_QUERY_EMITS_LIGHT, &power), 0);
}

TEST(CieSky, ImportanceSamplesFavourTheSun) {
    Session s;
    const vornVector sun = direction_deg(40, 70);
    CieSky* shader = sky(s, 13, sun);
    ASSERT_TRUE(s.setup());
    ASSERT_TRUE(shader->sampler().ready());
    ASSERT_EQ(shader->importance_sampler(), &shader->sampler());

    vornRay* hit = s.ray(VORN_RAY_CAMERA);
    // Has to be set before bsdf() is called, which picks the sampler from the ray: this one gets
    // flags 8320, while the plain diffuse ray of the last test gets 64.
    hit->flags |= VORN_RAYFLAG_EMISSION;
    vornBSDF bsdf(*hit);
    shader->bsdf(bsdf, *hit);
    ASSERT_EQ(bsdf.count(), 1);
    vornBSDF_sampler* emitter = bsdf.sampler(0);
    EXPECT_EQ(emitter->flags, 8320u);

    int near_sun = 0;
    const int n = 2000;
    for (int k = 0; k < n; ++k) {
        vornRay out;
        vornColor w;
        ASSERT_EQ(emitter->sample(w, *hit, out), 1);
        EXPECT_NEAR(out.direction.length(), 1.0, 1e-9);
        EXPECT_GT(out.bsdf_pdf, 0.0f);
        // Sampled directions point from the sky into the scene, hence the minus sign before
        // comparing with the direction towards the sun.
        if (-out.direction.dot(sun) > std::cos(30 * kPi / 180)) ++near_sun;
    }
    // The cap of 30 degrees round the sun is 13 % of the sphere; a clear sky sends far more.
    EXPECT_GT(near_sun, n / 3);

    // Photon rays are refused; photon starts lie on a disc 2R out, as wide as the scene.
    vornRay photon = *hit;
    photon.flags |= VORN_RAYFLAG_PHOTON;
    vornRay out;
    vornColor w;
    EXPECT_EQ(emitter->sample(w, photon, out), 0);
    const double r = shader->scene_radius();
    for (int k = 0; k < 200; ++k) {
        vornEmission_record e;
        ASSERT_EQ(emitter->sample_emitter(e, *hit), 1);
        const vornVector c = e.origin - shader->scene_centre();
        // The start lies 2r upstream of the scene's centre along its own direction. Taking that
        // part out of c leaves the offset within the disc, which may not exceed r.
        EXPECT_NEAR(c.dot(e.direction), -2 * r, 1e-6 * r);
        EXPECT_LE((c - e.direction * c.dot(e.direction)).length(), r * (1 + 1e-9));
        EXPECT_GT(e.power.r, 0.0f);
    }
    vornEmitter_statistics st;
    ASSERT_EQ(emitter->emitter_statistics(st), 1);
    // The bounds reach r from the centre on each side, and the default scene is centred on the
    // origin, so they are r and -r themselves.
    EXPECT_NEAR(st.hi.x, r, 1e-6 * r);
    EXPECT_NEAR(st.lo.z, -r, 1e-6 * r);
}

TEST(CieSky, PlainEmitterCarriesTheRadianceUnlessTheSkyIsHidden) {
    Session s;
    CieSky* shader = sky(s, 16, direction_deg(30, 0));
    ASSERT_TRUE(s.setup());
    const vornColor expected = look(s, shader, direction_deg(60, 0));
    vornRay* ray = s.ray(VORN_RAY_DIFFUSE);
    ray->direction = direction_deg(60, 0);
    vornBSDF bsdf(*ray);
    shader->bsdf(bsdf, *ray);
    ASSERT_EQ(bsdf.count(), 1);
    EXPECT_EQ(bsdf.sampler(0)->flags, 64u);
    EXPECT_EQ(bsdf.sampler(0)->color.g, expected.g);
    EXPECT_EQ(bsdf.sampler(0)->weight, expected.max_component());
    // The small constant keeps the weight finite when the image sums to zero.
    const float weight = 1.0f / (shader->sampler().total() + 1e-10f);
    // Besides adding the sampler, bsdf() stores on the ray the density with which light sampling
    // would have chosen this direction, per solid angle over the full sphere of 4 pi.
    EXPECT_NEAR(ray->light_pdf, 3 * expected.g * weight / (4 * kPi), 1e-6 * ray->light_pdf);

    // A ray that asks for the sky to be hidden, not seen through a diffuse bounce.
    ray->second_flags = 8;
    // The same ray is used from here on and its second flag stays set, so each later case changes
    // just one more condition.
    vornBSDF hidden(*ray);
    shader->bsdf(hidden, *ray);
    EXPECT_EQ(hidden.count(), 0);
    ray->first_flags = 8;  // after a diffuse bounce it is seen
    vornBSDF seen(*ray);
    shader->bsdf(seen, *ray);
    EXPECT_EQ(seen.count(), 1);
    // Cleared again, because otherwise the diffuse bounce alone would make the sky visible and the
    // forced visibility would go untested.
    ray->first_flags = 0;
    s.scene()->force_visibility = 1;
    vornBSDF forced(*ray);
    shader->bsdf(forced, *ray);
    EXPECT_EQ(forced.count(), 1);
}

}  // namespace
