// The panorama and depth-of-field lenses against their closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dof_lens.h"
#include "panorama_lens.h"
#include "vorn/camera.h"
#include "vorn/gpu.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

using vorn::lens::DofLens;
using vorn::lens::PanoramaLens;
using vorn_test::MessageCapture;
using vorn_test::Session;

namespace {

// A scene of the given image size whose camera sits at the origin looking along -z, up +y.
void set_view(Session& s, int width, int height, vornVector dir = {0, 0, -1}, vornVector up = {0, 1, 0}) {
    s.scene()->options.width = width;
    s.scene()->options.height = height;
    vornCamera cam;
    cam.position = {0, 0, 0};
    cam.direction = dir;
    cam.up = up;
    vorn_camera_add(s.scene(), &cam, true);
}

// The camera ray of pixel edge position (x, y) as the core hands it to the lens.
vornRay camera_ray(Session& s, double x, double y) {
    vornRay r;
    r.scene = s.scene();
    r.origin = {0, 0, 0};
    r.direction = {0, 0, -1};
    r.pixel_x = static_cast<int32_t>(std::floor(x));
    r.pixel_y = static_cast<int32_t>(std::floor(y));
    r.pixel_dx = static_cast<float>(x - r.pixel_x);
    r.pixel_dy = static_cast<float>(y - r.pixel_y);
    return r;
}

vornVector lens_direction(vornShader& lens, Session& s, double x, double y, vornVector* origin = nullptr) {
    vornRay in = camera_ray(s, x, y), out = in;
    vornColor w(1.0f);
    EXPECT_EQ(lens.lens_ray(w, in, out), 1);
    if (origin) *origin = out.origin;
    return out.direction;
}

void expect_near(const vornVector& a, const vornVector& b, double tol = 1e-5) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(PanoramaLens, InstallerAndStateBlock) {
    const vornInstaller* in = vorn::lens::panorama_installer();
    EXPECT_EQ(in->instance_size(), 280u);
    EXPECT_EQ(in->flags(), 16u);
    EXPECT_EQ(in->availability(), 1792);
    EXPECT_EQ(vorn_parameter_count(in->parameter_info()), 5);
    alignas(16) unsigned char memory[280] = {};
    auto* lens = static_cast<PanoramaLens*>(static_cast<vornShader*>(in->construct(nullptr, memory)));
    EXPECT_EQ(lens->eye_separation_mm, 65.0f);
    EXPECT_FLOAT_EQ(lens->pole_merging_start_angle, 1.0471976f);
    Session s;
    vornGPU_shader g;
    ASSERT_EQ(lens->gpu_program(&g, *s.scene()), 1);
    EXPECT_EQ(g.kind, 4);
    EXPECT_EQ(g.parameters, &lens->state_);
    EXPECT_EQ(g.parameters_size, 240u);
    EXPECT_EQ(g.program, nullptr);
    lens->~PanoramaLens();
}

TEST(PanoramaLens, EquirectangularDirectionsAtKnownPixels) {
    Session s;
    set_view(s, 256, 128);
    PanoramaLens lens;
    lens.frame_setup(s.scene());
    const double h = std::sqrt(0.5);
    struct Case {
        double x, y;
        vornVector d;
    } cases[] = {
        {128, 64, {0, 0, -1}},  // the view's centre
        {192, 32, {h, h, 0}},   // 90 degrees right, 45 up
        {64, 64, {-1, 0, 0}},   // 90 degrees left
        {0, 64, {0, 0, 1}},     // behind
        {128, 0, {0, 1, 0}},    // the zenith is the top row
    };
    for (const Case& c : cases) expect_near(lens_direction(lens, s, c.x, c.y), c.d);
}

TEST(PanoramaLens, StereoOffLeavesTheOriginInEveryLayout) {
    Session s;
    set_view(s, 64, 32);
    for (int type : {0, 1, 2, 7}) {
        PanoramaLens lens;
        lens.panorama_type = type;
        lens.frame_setup(s.scene());
        for (double x : {0.25, 17.5, 40.0, 63.75}) {
            vornVector o;
            const vornVector d = lens_direction(lens, s, x, 11.5, &o);
            expect_near(o, {0, 0, 0}, 0.0);
            if (type == 7)
                expect_near(d, {0, 0, -1}, 0.0);  // unknown layout: untouched
            else
                EXPECT_NEAR(d.length(), 1.0, 1e-5);
        }
    }
}

TEST(PanoramaLens, HalfEyeSeparationFollowsTheMeterScale) {
    Session s;
    set_view(s, 64, 32);
    PanoramaLens lens;
    s.scene()->options.meter_scale = 100.0f;
    lens.frame_setup(s.scene());
    EXPECT_FLOAT_EQ(lens.state_.half_eye_separation, 3.25f);
    s.scene()->options.meter_scale = 0.0f;  // never set: one unit per metre
    lens.frame_setup(s.scene());
    EXPECT_FLOAT_EQ(lens.state_.half_eye_separation, 0.0325f);
}

TEST(PanoramaLens, InfoRoundTripsTheParametersAndSetsTheFrameUp) {
    Session s;
    set_view(s, 64, 32);
    PanoramaLens lens;
    vornRay ray;
    ray.scene = s.scene();
    int32_t record[8] = {};
    ASSERT_TRUE(lens.info(&ray, 4116, record));
    float sep;
    std::memcpy(&sep, &record[0], 4);
    EXPECT_EQ(sep, 65.0f);
    record[1] = 1;
    record[2] = 2;
    record[3] = 1;
    ASSERT_TRUE(lens.info(&ray, 4117, record));
    EXPECT_EQ(lens.stereo, 1);
    EXPECT_EQ(lens.panorama_type, 2);
    EXPECT_EQ(lens.stereo_type, 1);
    EXPECT_EQ(lens.state_.panorama_type, 2);
    EXPECT_EQ(lens.state_.stereo, 1);
    EXPECT_EQ(lens.state_.width, 64);
    EXPECT_FALSE(lens.info(&ray, 4116, nullptr));
    EXPECT_FALSE(lens.info(&ray, 4000, record));
}

TEST(PanoramaLens, StereoEyesSitSideBySideAndMergeAtThePoles) {
    Session s;
    set_view(s, 512, 128);
    PanoramaLens lens;
    lens.stereo = 1;
    lens.stereo_type = 1;
    lens.frame_setup(s.scene());
    // Each half is a whole panorama: the centres of the halves look ahead.
    vornVector o1, o2;
    expect_near(lens_direction(lens, s, 128, 64, &o1), {0, 0, -1});
    expect_near(lens_direction(lens, s, 384, 64, &o2), {0, 0, -1});
    EXPECT_NEAR(o2.x - o1.x, 0.0325, 1e-6);  // one eye separation apart across the view
    // Straight up both eyes coincide.
    vornVector p1, p2;
    lens_direction(lens, s, 128, 0, &p1);
    lens_direction(lens, s, 384, 0, &p2);
    EXPECT_NEAR(p1.x, p2.x, 1e-6);
    EXPECT_NEAR(p1.z, p2.z, 1e-6);
}

TEST(PanoramaLens, SixFaceStripPicksTheFaceByThePixelCentre) {
    Session s;
    set_view(s, 60, 10);
    PanoramaLens lens;
    lens.panorama_type = 1;
    lens.frame_setup(s.scene());
    // Pixel 9 ends at the first face border (u = -2/3): its samples near the border stay on
    // the first face.
    const vornVector a = lens_direction(lens, s, 9.01, 5.0), b = lens_direction(lens, s, 9.99, 5.0);
    // The first face's local x is +1, the second's -1; the strip's basis turns local x into -x.
    EXPECT_NEAR(a.x / std::fabs(a.x), -1.0, 0.0);
    EXPECT_NEAR(b.x / std::fabs(b.x), -1.0, 0.0);
    const vornVector c = lens_direction(lens, s, 10.01, 5.0);
    EXPECT_GT(c.x, 0.0);
}

TEST(PanoramaLens, PlanarLayoutSpansTheCamerasHalfAngles) {
    Session s;
    s.scene()->options.width = 64;
    s.scene()->options.height = 32;
    vornCamera cam;
    cam.direction = {0, 0, -1};
    cam.up = {0, 1, 0};
    cam.fov = 90.0f;  // 45 degrees on each side
    vorn_camera_add(s.scene(), &cam, true);
    PanoramaLens lens;
    lens.panorama_type = 2;
    lens.frame_setup(s.scene());
    EXPECT_FLOAT_EQ(lens.state_.horizontal_half_angle0, 45.0f);
    const double h = std::sqrt(0.5);
    expect_near(lens_direction(lens, s, 32, 16), {0, 0, -1});
    expect_near(lens_direction(lens, s, 0, 16), {-h, 0, -h});
    expect_near(lens_direction(lens, s, 64, 16), {h, 0, -h});
}

TEST(PanoramaLens, CameraLookingStraightUpGivesNoNaN) {
    Session s;
    set_view(s, 64, 32, {0, 1, 0}, {0, 0, -1});
    PanoramaLens lens;
    lens.frame_setup(s.scene());
    for (double x : {0.5, 20.5, 63.5}) {
        const vornVector d = lens_direction(lens, s, x, 7.5);
        EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
        EXPECT_NEAR(d.length(), 1.0, 1e-5);
    }
}

TEST(DofLens, InstallerSizesAndStateBlock) {
    const vornInstaller* in = vorn::lens::dof_installer();
    EXPECT_EQ(in->instance_size(), 88u);
    EXPECT_EQ(vorn_parameter_count(in->parameter_info()), 8);
    DofLens lens;
    EXPECT_EQ(lens.state.fstop, 2.2f);
    EXPECT_EQ(lens.state.shutter_offset, 10.0f);
    Session s;
    vornGPU_shader g;
    ASSERT_EQ(lens.gpu_program(&g, *s.scene()), 1);
    EXPECT_EQ(g.kind, 4);
    EXPECT_EQ(g.parameters, &lens.state);
    EXPECT_EQ(g.parameters_size, 76u);
}

TEST(DofLens, InfoWritesTheFocalLengthInMillimetres) {
    Session s;
    set_view(s, 64, 64);
    DofLens lens;
    vornRay ray;
    ray.scene = s.scene();
    lens.frame_setup(s.scene());
    int32_t w[8] = {};
    ASSERT_TRUE(lens.info(&ray, 4116, w));
    const float fstop = 2.0f, mm = 50.0f, dist = 4.0f;
    std::memcpy(&w[0], &fstop, 4);
    std::memcpy(&w[1], &dist, 4);
    std::memcpy(&w[2], &mm, 4);
    ASSERT_TRUE(lens.info(&ray, 4117, w));
    EXPECT_FLOAT_EQ(lens.state.focal_length, 0.05f);
    int32_t back[8] = {};
    ASSERT_TRUE(lens.info(&ray, 4116, back));
    float got;
    std::memcpy(&got, &back[2], 4);
    EXPECT_FLOAT_EQ(got, 50.0f);
    EXPECT_FLOAT_EQ(lens.aperture_radius(), 0.0125f);
    EXPECT_NEAR(lens.state.lens_density, 2037.18, 0.01);
    const float ul = std::sqrt(lens.state.u[0] * lens.state.u[0] + lens.state.u[1] * lens.state.u[1] +
                               lens.state.u[2] * lens.state.u[2]);
    EXPECT_FLOAT_EQ(ul, 0.0125f);
}

TEST(DofLens, TooSmallFocalDistanceIsReplacedByOne) {
    Session s;
    DofLens lens;
    lens.state.focal_dist = -2.0f;
    MessageCapture capture;
    lens.update_aperture(s.scene());
    EXPECT_EQ(capture.count("Focal distance is too small (-2) using 1.0\n", VORN_MSG_WARNING), 1);
    EXPECT_EQ(lens.state.focal_dist, 1.0f);
}

TEST(DofLens, ApertureShapes) {
    DofLens lens;
    lens.state.shutter_offset = 0.3f;
    for (int blades : {0, 1, 2}) {
        lens.state.blades = blades;
        float x, y;
        lens.aperture_point(1.0f, 0.5f, 0.0f, x, y);  // the disk's rim straight across
        EXPECT_NEAR(x, 1.0f, 1e-6);
        EXPECT_NEAR(y, 0.0f, 1e-6);
        lens.aperture_point(0.5f, 0.5f, 0.0f, x, y);  // the centre
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
    }
    lens.state.blades = 3;
    float x, y;
    lens.aperture_point(1.0f, 0.0f, 0.0f, x, y);  // the first corner
    EXPECT_NEAR(std::atan2(y, x), 0.3f, 1e-6);
    lens.aperture_point(1.0f, 0.0f, 1.0f, x, y);  // u3 = 1: the last blade
    const float last = 0.3f + 2.0f * 2.0f * 3.14159265f / 3.0f;
    EXPECT_NEAR(x, std::cos(last), 1e-5);
    EXPECT_NEAR(y, std::sin(last), 1e-5);
}

TEST(DofLens, RaysMeetTheFocalPlane) {
    Session s;
    set_view(s, 64, 64);
    DofLens lens;
    lens.state.fstop = 2.0f;
    lens.state.focal_length = 0.2f;  // radius 0.05
    lens.state.focal_dist = 4.0f;
    lens.frame_setup(s.scene());
    vornRandom random;
    random.seed(7);
    for (const vornVector d0 : {vornVector(0, 0, -1), vornVector(0.3, -0.2, -1)}) {
        vornVector d = d0;
        d.normalize();
        for (int i = 0; i < 20; ++i) {
            vornRay in;
            in.scene = s.scene();
            in.random = &random;
            in.origin = {0, 0, 0};
            in.direction = d;
            vornRay out = in;
            vornColor w(0.0f);
            ASSERT_EQ(lens.lens_ray(w, in, out), 1);
            EXPECT_EQ(w.r, 1.0f);
            EXPECT_NEAR(out.lens_density[0], 0.31830987 / (0.05 * 0.05), 0.01);
            // The lens point lies in the aperture plane, within the radius.
            EXPECT_NEAR(out.origin.z, 0.0, 1e-7);
            EXPECT_LE(out.origin.length(), 0.05 + 1e-6);
            // Along the new ray to the plane z = -4 lies the pinhole ray's focal point.
            const double t = 4.0 / -out.direction.z;
            const vornVector hit = out.origin + out.direction * t;
            const vornVector focus = d * (4.0 / -d.z);
            expect_near(hit, focus, 1e-5);
        }
    }
}

TEST(DofLens, UpAlongTheViewingAxisStillGivesABasis) {
    Session s;
    set_view(s, 64, 64, {0, 0, -1}, {0, 0, 1});
    DofLens lens;
    lens.frame_setup(s.scene());
    for (float c : {lens.state.u[0], lens.state.u[1], lens.state.u[2], lens.state.v[0], lens.state.v[1],
                    lens.state.v[2]})
        EXPECT_TRUE(std::isfinite(c));
    EXPECT_NEAR(std::hypot(lens.state.u[0], lens.state.u[1], lens.state.u[2]), lens.aperture_radius(), 1e-7);
}

}  // namespace
