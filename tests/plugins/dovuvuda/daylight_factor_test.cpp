// The "dayfact2" measurement shader.

#include "daylight_factor.h"

#include <gtest/gtest.h>

#include "plugin_session.h"
#include "vorn/bsdf.h"
#include "vorn/image_sampler.h"

namespace {

using namespace dovuvuda_test;
using vorn::dovuvuda::DaylightFactor;

// A camera ray that hits the dayfact2 plane at the origin from above.
vornRay* camera_hit(Session& s, uint64_t seed = 10000) {
    vornRay* r = s.ray(VORN_RAY_CAMERA, seed);
    r->origin = {0.1, 0.2, 1.0};
    r->direction = {0, 0, -1};
    r->min_distance = 1e-5;
    r->max_distance = 1e20;
    EXPECT_TRUE(r->intersect());
    return r;
}

DaylightFactor* plane(Session& s, bool illuminance = false) {
    auto* df = static_cast<DaylightFactor*>(define(s.api(), "dayfact2", [&](vornScene_api& api) {
        set(api, "up", vornVector{0, 0, 2});
        set(api, "illuminance", illuminance ? 1 : 0, VORN_TYPE_BOOL);
    }));
    material(s.api(), "measure", df);
    square(s.api(), "plane", "measure", 1.0f, 0.0f);
    return df;
}

TEST(DaylightFactor, WithoutACameraTheResultIsZero) {
    MessageCapture capture;
    Session s;
    DaylightFactor* df = plane(s);
    ASSERT_TRUE(s.setup());
    EXPECT_EQ(capture.count("No camera available?\n", VORN_MSG_ERROR), 1);
    vornRay* r = camera_hit(s);
    vornColor c(5.0f);
    EXPECT_EQ(vorn_call_shader(r, df, &c), 0);
    EXPECT_TRUE(c.is_black());
    vornBSDF bsdf(*r);
    df->bsdf(bsdf, *r);
    EXPECT_EQ(bsdf.count(), 0);
    EXPECT_EQ(vorn_call_info_shader(r, df, VORN_QUERY_EMITS_LIGHT, nullptr), 1);
    EXPECT_EQ(vorn_call_info_shader(r, df, VORN_QUERY_IS_LIGHT, nullptr), 0);
}

TEST(DaylightFactor, WithoutDaylightTheResultIsZero) {
    MessageCapture capture;
    Session s;
    DaylightFactor* df = plane(s);
    camera(s.api(), {0, 0, 3}, {0, 0, -1}, nullptr);
    ASSERT_TRUE(s.setup());
    EXPECT_EQ(capture.count("No daylight available for the daylight factor computation\n", VORN_MSG_WARNING),
              1);
    vornColor c(5.0f);
    EXPECT_EQ(vorn_call_shader(camera_hit(s), df, &c), 0);
    EXPECT_TRUE(c.is_black());
    // A rendering of the plane is black, not a crash.
    image(s.api(), 4, 4, 1);
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    ASSERT_TRUE(s.render->render());
    vornFrame f;
    ASSERT_TRUE(vorn_get_image_sampler(s.scene())->get_frame(f));
    for (int i = 0; i < f.width * f.height; ++i) EXPECT_EQ(f.pixels[i * f.floats_per_pixel], 0.0f);
}

TEST(DaylightFactor, OtherRaysPassThrough) {
    Session s;
    DaylightFactor* df = plane(s);
    vornShader* sky = define(s.api(), "discretized_uniform_sky");
    camera(s.api(), {0, 0, 3}, {0, 0, -1}, sky);
    ASSERT_TRUE(s.setup());
    // A visibility ray crosses the plane.
    vornRay* v = s.ray(VORN_RAY_VISIBILITY);
    v->set_visibility({0, 0, -1}, {0, 0, 1}, 1e-5, 1e20);
    vornColor t(1.0f);
    EXPECT_TRUE(v->visible(t));
    EXPECT_EQ(t.g, 1.0f);
    // A diffuse ray continues unchanged and sees the sky behind the plane.
    vornRay* r = s.ray(VORN_RAY_DIFFUSE);
    r->origin = {0, 0, -1};
    r->direction = {0, 0, 1};
    ASSERT_TRUE(r->intersect());
    vornColor c;
    EXPECT_EQ(vorn_call_shader(r, df, &c), 1);
    EXPECT_NEAR(c.g, 15915.495f, 0.01f);
    vornBSDF bsdf(*r);
    df->bsdf(bsdf, *r);
    ASSERT_EQ(bsdf.count(), 1);
    EXPECT_EQ(bsdf.sampler(0)->flags, 2090u);
    vornRay out;
    vornColor w;
    ASSERT_EQ(bsdf.sampler(0)->sample(w, *r, out), 1);
    EXPECT_EQ(out.direction.z, 1.0);
    // The hit lies on the plane to the float arithmetic of the traversal, which differs between
    // processors' instruction sets (under valgrind's AVX2 emulation 6e-8 below it); the offset of
    // 1e-5 beyond it is what counts.
    EXPECT_NEAR(out.origin.z, 1e-5, 1e-7);
    EXPECT_EQ(w.r, 1.0f);
}

TEST(DaylightFactor, ReceiverComponentForCameraRays) {
    Session s;
    DaylightFactor* df = plane(s);
    vornShader* sky = define(s.api(), "discretized_uniform_sky");
    camera(s.api(), {0, 0, 3}, {0, 0, -1}, sky);
    ASSERT_TRUE(s.setup());
    vornRay* r = camera_hit(s);
    vornBSDF bsdf(*r);
    df->bsdf(bsdf, *r);
    ASSERT_EQ(bsdf.count(), 1);
    vornBSDF_sampler* receiver = bsdf.sampler(0);
    EXPECT_EQ(receiver->flags, 2565u);
    // The unobstructed irradiance of the uniform sky is pi L = 50000.
    EXPECT_NEAR(df->sky_irradiance().g, 50000.0f, 50.0f);
    const float factor = static_cast<float>(kPi / df->sky_irradiance().g);
    vornRay out;
    vornColor w;
    ASSERT_EQ(receiver->sample(w, *r, out), 1);
    EXPECT_FLOAT_EQ(w.g, factor);
    EXPECT_GT(out.direction.z, 0.0);
    EXPECT_NEAR(out.bsdf_pdf, out.direction.z / kPi, 1e-6);
    vornDirection_record d;
    d.direction = direction_deg(-60, 10);  // light arriving from 60 degrees altitude
    vornColor value;
    ASSERT_EQ(receiver->evaluate(value, d), 1);
    EXPECT_NEAR(value.g, std::sin(kPi / 3) * factor / kPi, 1e-6);
    EXPECT_NEAR(d.reverse_pdf, 1 / kPi, 1e-6);  // the camera ray arrives along the normal
    d.direction = direction_deg(30, 10);        // from below
    EXPECT_EQ(receiver->evaluate(value, d), 0);
}

}  // namespace
