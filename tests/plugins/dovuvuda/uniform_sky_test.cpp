// The "discretized_uniform_sky" and "black_sky" shaders in a session of the renderer core.

#include "uniform_sky.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plugin_session.h"
#include "vorn/bsdf.h"

namespace {

using namespace dovuvuda_test;
using vorn::dovuvuda::UniformSky;

// 50000 / pi as a float, the luminance of a lit patch. The tests compare it exactly, since the
// shader returns it unscaled.
constexpr float kL = 15915.495f;

// Parameters are set while the shader is being defined, and `more` runs last to add those a single
// test needs. The tests call setup() only after this. The cast is unchecked, so it relies on the
// shader name creating a UniformSky.
UniformSky* uniform(Session& s, int scheme, int patch, const std::function<void(vornScene_api&)>& more = {}) {
    return static_cast<UniformSky*>(define(s.api(), "discretized_uniform_sky", [&](vornScene_api& api) {
        set(api, "sky_division_scheme", scheme);
        set(api, "patch_index", patch);
        if (more) more(api);
    }));
}

// Evaluates the shader for a camera ray along d. The sky is grey, so green stands for the colour
// once red and blue are found equal. That check is not fatal, and the value is returned either
// way.
float look(Session& s, vornShader* shader, const vornVector& d) {
    vornRay* r = s.ray(VORN_RAY_CAMERA);
    r->direction = d;
    vornColor c;
    vorn_call_shader(r, shader, &c);
    EXPECT_EQ(c.r, c.b);
    return c.g;
}

TEST(UniformSky, WholeSkyShinesEverywhere) {
    MessageCapture capture;
    Session s;
    UniformSky* sky = uniform(s, 3, -1);
    ASSERT_TRUE(s.setup());
    EXPECT_EQ(capture.count("Init discretized_uniform_sky\n"), 1);
    // The altitudes run from far below the horizon to nearly overhead, because patch -1 has no
    // dark side.
    for (double alt : {-80.0, -5.0, 0.0, 10.0, 89.0}) EXPECT_EQ(look(s, sky, direction_deg(alt, 123)), kL);
    EXPECT_NEAR(sky->horizontal_illuminance(), 50000.0f, 0.05f);
    EXPECT_NEAR(sky->radiance_scale(), 1 / 2.4, 1e-6);
    float power = 0.0f;
    ASSERT_EQ(vorn_call_info_shader(s.ray(), sky, VORN_QUERY_LIGHT_POWER, &power), 1);
    // The expected power is illuminance times scale times emission area times 2 pi. The tolerance
    // is relative, a thousandth of the value, since a float of this size cannot meet a small
    // absolute one.
    EXPECT_NEAR(power, 50000.0 / 2.4 * sky->emission_area() * 2 * kPi, 1e-3 * power);
    // A return of 0 means the query is not answered, in contrast to the 1 for the power query
    // above.
    EXPECT_EQ(vorn_call_info_shader(s.ray(), sky, VORN_QUERY_IS_LIGHT, &power), 0);
}

TEST(UniformSky, OnePatchShinesAndTheRestIsDark) {
    Session s;
    UniformSky* cap = uniform(s, 3, 145);
    UniformSky* upper = uniform(s, 0, 1);
    UniformSky* seventh = uniform(s, 7, 1);
    ASSERT_TRUE(s.setup());
    EXPECT_EQ(look(s, cap, {0, 0, 1}), kL);
    // Altitude 80 is 10 degrees from the zenith, outside the cap, which ends at 6.
    EXPECT_EQ(look(s, cap, direction_deg(80, 0)), 0.0f);
    EXPECT_NEAR(cap->radiance_scale(), 0.997261, 1e-6);

    EXPECT_EQ(look(s, upper, direction_deg(3, 10)), kL);
    EXPECT_EQ(look(s, upper, direction_deg(-3, 10)), 0.0f);
    EXPECT_NEAR(upper->horizontal_illuminance(), 50000.0f, 0.05f);
    EXPECT_NEAR(upper->radiance_scale(), 0.5, 1e-6);

    // Scheme 7 renders as scheme 2, whose patch 1 spans azimuth 0 .. 12 degrees.
    EXPECT_EQ(seventh->scheme(), 2);
    // Azimuth 6 is the middle of the 0 .. 12 degree patch, and 18 lies past its edge.
    EXPECT_EQ(look(s, seventh, direction_deg(6, 6)), kL);
    EXPECT_EQ(look(s, seventh, direction_deg(6, 18)), 0.0f);
}

TEST(UniformSky, CustomGroundPatch) {
    Session s;
    UniformSky* ground = uniform(s, 3, 0, [](vornScene_api& api) {
        set(api, "use_custom_ground_patch_illum", 1, VORN_TYPE_BOOL);
        set(api, "custom_ground_patch_illum", 1000.0f);
    });
    ASSERT_TRUE(s.setup());
    // Directions with negative z see the ground, so this one gets 1000 / pi, about 318.3, and its
    // mirror image above the horizon stays dark.
    EXPECT_NEAR(look(s, ground, {0, 0.6, -0.8}), 1000 / kPi, 1e-3);
    EXPECT_EQ(look(s, ground, {0, 0.6, 0.8}), 0.0f);
    EXPECT_EQ(ground->radiance_scale(), 0.0f);
}

TEST(UniformSky, ImportanceSamplesStayInsideThePatch) {
    Session s;
    // Patch 67 of scheme 3 straddles azimuth 0: zenith 54 .. 66, azimuth 352.5 .. 7.5 degrees.
    UniformSky* sky = uniform(s, 3, 67);
    ASSERT_TRUE(s.setup());
    ASSERT_TRUE(sky->sampler().ready());
    vornRay* hit = s.ray(VORN_RAY_CAMERA);
    // The emission flag has to be on the ray before the bsdf is filled, since the shader's bsdf()
    // receives this ray.
    hit->flags |= VORN_RAYFLAG_EMISSION;
    vornBSDF bsdf(*hit);
    sky->bsdf(bsdf, *hit);
    ASSERT_EQ(bsdf.count(), 1);
    for (int k = 0; k < 1000; ++k) {
        vornRay out;
        vornColor w;
        ASSERT_EQ(bsdf.sampler(0)->sample(w, *hit, out), 1);
        // The sampled ray points away from the sky, so its direction is negated to look at the
        // patch.
        const vornVector d = -out.direction;
        const double zenith = std::acos(d.z) * 180 / kPi;
        // atan2 gives the part of the patch before azimuth 0 as negative angles, 352.5 degrees as
        // -7.5. One test of the absolute value therefore covers both halves.
        double azimuth = std::atan2(d.y, d.x) * 180 / kPi;
        if (azimuth > 180) azimuth -= 360;
        // One image pixel (a degree) of slack at the borders.
        EXPECT_GE(zenith, 53.0);
        EXPECT_LE(zenith, 67.0);
        EXPECT_LE(std::fabs(azimuth), 8.5);
    }
}

TEST(UniformSky, OnlyIndirectHidesTheSkyFromDirectViews) {
    Session s;
    UniformSky* sky =
        uniform(s, 3, -1, [](vornScene_api& api) { set(api, "only_indirect", 1, VORN_TYPE_BOOL); });
    ASSERT_TRUE(s.setup());
    // Above the horizon, camera rays and a pass-through ray at depth 1 get no component. A diffuse
    // ray, or a pass-through ray at depth 2, already counts as indirect. The last row looks
    // downwards and keeps its component even for the camera.
    const struct {
        int depth;
        int type;
        double z;
        int components;
    } cases[] = {
        {0, VORN_RAY_CAMERA, 0.5, 0},       {1, VORN_RAY_PASS_THROUGH, 0.5, 0}, {1, VORN_RAY_DIFFUSE, 0.5, 1},
        {2, VORN_RAY_PASS_THROUGH, 0.5, 1}, {0, VORN_RAY_CAMERA, -0.5, 1},
    };
    for (const auto& c : cases) {
        vornRay* r = s.ray(c.type);
        r->depth = c.depth;
        // y is chosen to keep the direction at unit length: z = 0.5 gives y = 0.866.
        r->direction = {0, std::sqrt(1 - c.z * c.z), c.z};
        vornBSDF bsdf(*r);
        sky->bsdf(bsdf, *r);
        EXPECT_EQ(bsdf.count(), c.components) << "depth " << c.depth << " type " << c.type << " z " << c.z;
    }
}

TEST(UniformSky, SecondInitRebuildsAfterExit) {
    Session s;
    UniformSky* sky = uniform(s, 3, 29);
    ASSERT_TRUE(s.setup());
    // Taken as a copy, because the sampler is rebuilt below and would then report the new total.
    const float total = sky->sampler().total();
    EXPECT_GT(total, 0.0f);
    vornRay* r = s.ray();
    int32_t patch = 30;
    const int index = vorn_shader_parameter_find(sky, "patch_index");
    int offset = -1;
    // The parameter is written straight into the shader's memory, so its offset must be known. The
    // fatal assertion keeps the write below from using -1.
    ASSERT_TRUE(vorn_shader_parameter_data(sky, index, nullptr, nullptr, &offset));
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(sky) + offset) = patch;
    vorn_reinitialize_shader(r, sky);
    EXPECT_TRUE(sky->sampler().ready());
    // Neighbouring patches of a band have the same solid angle and the same image weight.
    EXPECT_NEAR(sky->sampler().total(), total, 1e-3 * total);
    EXPECT_EQ(look(s, sky, direction_deg(6, 102)), kL);  // patch 30 is centred at azimuth 102 degrees
    EXPECT_EQ(look(s, sky, direction_deg(6, 114)), 0.0f);
}

TEST(BlackSky, EmitsNothing) {
    Session s;
    vornShader* black = define(s.api(), "black_sky");
    ASSERT_TRUE(s.setup());
    EXPECT_EQ(look(s, black, {0, 0, 1}), 0.0f);
    // Starts at 1 so that the 0 checked below must have been written by the shader.
    float power = 1.0f;
    ASSERT_EQ(vorn_call_info_shader(s.ray(), black, VORN_QUERY_LIGHT_POWER, &power), 1);
    EXPECT_EQ(power, 0.0f);

    vornRay* hit = s.ray(VORN_RAY_CAMERA);
    hit->flags |= VORN_RAYFLAG_EMISSION;
    vornBSDF bsdf(*hit);
    black->bsdf(bsdf, *hit);
    ASSERT_EQ(bsdf.count(), 1);
    EXPECT_EQ(bsdf.sampler(0)->flags, 8320u);
    vornEmission_record e;
    // Sampling succeeds although nothing is emitted: the caller gets a valid unit direction with
    // black power, not a failure.
    ASSERT_EQ(bsdf.sampler(0)->sample_emitter(e, *hit), 1);
    EXPECT_TRUE(e.power.is_black());
    EXPECT_NEAR(e.direction.length(), 1.0, 1e-9);

    vornRay* plain = s.ray(VORN_RAY_DIFFUSE);
    // A leftover density that the shader has to clear. Without the preset, the check for 0 at the
    // end could pass by chance.
    plain->light_pdf = 5.0f;
    vornBSDF other(*plain);
    black->bsdf(other, *plain);
    ASSERT_EQ(other.count(), 1);
    EXPECT_EQ(other.sampler(0)->flags, 64u);
    EXPECT_TRUE(other.sampler(0)->color.is_black());
    EXPECT_EQ(plain->light_pdf, 0.0f);
}

}  // namespace
