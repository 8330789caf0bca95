// The "sun_light" shader: its cone, its parameters and its light through the renderer core.

#include "sun_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "plugin_session.h"
#include "solmere_test_paths.h"
#include "vorn/bsdf.h"
#include "vorn/lights.h"

namespace {

using namespace dovuvuda_test;
using vorn::dovuvuda::kSunAngularRadius;
using vorn::dovuvuda::SunLight;

// The grid includes both ends, 0 and 1, of each random number, so the rim of the cone is reached
// too.
TEST(SunLight, ConeDirectionsStayWithinTheSunsRadius) {
    vornVector s{0.3, -0.4, 0.8};
    s.normalize();
    vornVector t1, t2;
    vorn_frame(s, t1, t2);
    double widest = 0.0;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            const vornVector d = vorn::dovuvuda::sun_cone_direction(s, t1, t2, i / 40.0, j / 40.0);
            EXPECT_NEAR(d.length(), 1.0, 1e-12);
            // Rounding can lift the dot product of two unit vectors slightly above 1, where acos
            // returns NaN. The min prevents that.
            widest = std::max(widest, std::acos(std::min(1.0, d.dot(s))));
        }
    // The upper limit has no tolerance: no direction may leave the disc, not even by rounding. The
    // lower limit catches a cone that is too narrow.
    EXPECT_LE(widest, kSunAngularRadius);
    EXPECT_GT(widest, 0.99 * kSunAngularRadius);
}

TEST(SunLight, TooShortDirectionFallsBackToTheDiagonal) {
    // The capture exists before the session does, so it also catches what is reported while the
    // shaders are initialised.
    MessageCapture capture;
    Session s;
    auto* sun = static_cast<SunLight*>(sun_object(s.api(), [](vornScene_api& api) {
        set(api, "direction", vornVector{0, 0, 0});
    }));
    ASSERT_TRUE(s.setup());
    EXPECT_EQ(
        capture.count("direction is too small for directional light (using <1,1,1>)\n", VORN_MSG_WARNING), 1);
    // The replacement direction is normalised, so each component of <1,1,1> becomes 1 / sqrt(3),
    // about 0.577.
    const double k = 1 / std::sqrt(3.0);
    EXPECT_NEAR(sun->sun().x, k, 1e-12);
    EXPECT_NEAR(sun->sun().z, k, 1e-12);
    // Defaults: white light of emittance 100000.
    EXPECT_EQ(sun->radiant().r, 100000.0f);
    EXPECT_EQ(sun->radiant().b, 100000.0f);
}

TEST(SunLight, InformationQueries) {
    Session s;
    auto* sun = static_cast<SunLight*>(sun_object(s.api(), [](vornScene_api& api) {
        set(api, "color", vornColor{1.0f, 0.5f, 0.0f});
        set(api, "emittance", 600.0f);
    }));
    ASSERT_TRUE(s.setup());
    vornRay* r = s.ray();
    float power = 0.0f;
    ASSERT_EQ(vorn_call_info_shader(r, sun, VORN_QUERY_LIGHT_POWER, &power), 1);
    // Colour times emittance is (600, 300, 0). The power uses the plain mean of the channels, 300,
    // where a luminance weighting would give about 355. It is multiplied by the area of a disc
    // with the sun's radius.
    EXPECT_NEAR(power, 300.0 * sun->radius() * sun->radius() * kPi, 1e-3 * power);
    EXPECT_EQ(vorn_call_info_shader(r, sun, VORN_QUERY_IS_LIGHT, nullptr), 1);
    EXPECT_EQ(vorn_call_info_shader(r, sun, VORN_QUERY_DIRECTIONAL, nullptr), 1);
    // The shader answers 1 to the light and directional queries but 0 to this one, so the queries
    // are not interchangeable.
    EXPECT_EQ(vorn_call_info_shader(r, sun, VORN_QUERY_EMITS_LIGHT, nullptr), 0);
}

TEST(SunLight, LightsAReceiverWithItsEmittanceAndCastsShadows) {
    Session s;
    // The roof's diffuse shader needs a plug-in beyond the one the session loads. The program
    // folder is changed only for this load and then reset.
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    ASSERT_TRUE(s.render->load_plugin("vornbsdf.so"));
    vorn_set_program_folder(nullptr);
    vornVector d{0.3, -0.2, 0.9};
    d.normalize();
    sun_object(s.api(), [&](vornScene_api& api) {
        set(api, "direction", d);
        set(api, "emittance", 1000.0f);
    });
    // An opaque roof, half-width 3 round the z axis at height 2.
    vornShader* grey =
        define(s.api(), "vorn_diffuse", [](vornScene_api& api) { set(api, "diffuse", vornColor(0.5f)); });
    material(s.api(), "grey", grey);
    square(s.api(), "roof", "grey", 3.0f, 2.0f);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    // Only the sun counts as an emitter; the grey roof must not be listed.
    ASSERT_EQ(vorn_get_emissive_object_count(s.scene()), 1);

    // Facing the sun: the full emittance; tilted 60 degrees: half of it.
    vornVector axis = d.cross({0, 0, 1});
    axis.normalize();
    // axis.cross(d) is a unit vector at right angles to d. The sum therefore has length sqrt(0.25
    // + 0.75) = 1 and a cosine of 0.5 with the sun, which halves the irradiance from 1000 to 500.
    const vornVector tilted = d * 0.5 + axis.cross(d) * std::sqrt(0.75);
    for (auto [normal, expected] : {std::pair{d, 1000.0}, std::pair{tilted, 500.0}}) {
        vornColor e;
        ASSERT_TRUE(vorn_compute_direct_irradiance(s.receiver({-10, 0, 0}, normal), &e));
        EXPECT_NEAR(e.g, expected, 0.005 * expected);
    }
    // Under the roof the sun is blocked.
    vornColor shade;
    // At height 2 the ray to the sun has moved by about (0.67, -0.44). From the origin that is
    // inside the roof's half-width of 3; from x = -10 above it passes at x = -9.33, clear of it.
    EXPECT_EQ(vorn_compute_direct_irradiance(s.receiver({0, 0, 0}, d), &shade), 0);
    EXPECT_TRUE(shade.is_black());
}

TEST(SunLight, EmitterSamplesAndPhotonStarts) {
    Session s;
    vornVector d{-0.5, 0.5, 0.7};
    d.normalize();
    auto* sun = static_cast<SunLight*>(sun_object(s.api(), [&](vornScene_api& api) {
        set(api, "direction", d);
        set(api, "emittance", 50.0f);
    }));
    ASSERT_TRUE(s.setup());
    vornRay* hit = s.ray(VORN_RAY_CAMERA);
    vornBSDF bsdf(*hit);
    sun->bsdf(bsdf, *hit);
    ASSERT_EQ(bsdf.count(), 1);
    vornBSDF_sampler* e = bsdf.sampler(0);
    EXPECT_EQ(e->flags, 82048u);
    EXPECT_EQ(e->weight, 50.0f);
    const double r = sun->radius();
    for (int k = 0; k < 500; ++k) {
        vornRay out;
        vornColor w;
        ASSERT_EQ(e->sample(w, *hit, out), 1);
        // Sampled directions point away from the sun, along the travel of the light, so they are
        // negated before being compared with d. The same holds for the photon directions below.
        EXPECT_LE(std::acos(std::min(1.0, -out.direction.dot(d))), kSunAngularRadius + 1e-9);
        EXPECT_EQ(out.bsdf_pdf, 100.0f);
        EXPECT_EQ(out.reverse_pdf, 0.0f);
        EXPECT_EQ(w.g, 50.0f);

        vornEmission_record p;
        ASSERT_EQ(e->sample_emitter(p, *hit), 1);
        EXPECT_LE(std::acos(std::min(1.0, -p.direction.dot(d))), kSunAngularRadius + 1e-9);
        // The start lies on a disc of radius R across the sun, R out from the centre.
        const vornVector c = p.origin - sun->centre();
        // Splits the start point into its distance along the sun's direction, which must equal the
        // radius, and the remainder across it, which must stay within the disc.
        const double along = c.dot(sun->sun());
        EXPECT_NEAR(along, r, 1e-4 * r);
        EXPECT_LE((c - sun->sun() * along).length(), r * (1 + 0.01));
        EXPECT_EQ(p.power.r, 50.0f);
    }
    vornDirection_record rec;
    rec.direction = -d;
    vornColor value;
    ASSERT_EQ(e->evaluate(value, rec), 1);
    EXPECT_EQ(value.b, 50.0f);
    // evaluate() must report the same density that sample() gave, here 100, or weights that
    // combine the two would not match.
    EXPECT_EQ(rec.bsdf_pdf, 100.0f);
    vornEmitter_statistics st;
    ASSERT_EQ(e->emitter_statistics(st), 1);
    EXPECT_NEAR(st.lo.x, sun->centre().x - r, 1e-9);
    EXPECT_NEAR(st.hi.z, sun->centre().z + r, 1e-9);
    // The power is the disc's area times the emittance, the same rule the light power query
    // follows.
    EXPECT_NEAR(st.power, kPi * r * r * 50.0, 1e-3 * st.power);
}

}  // namespace
