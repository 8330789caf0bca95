// Light transport against closed forms: furnaces, a directional light, interreflection in a
// closed grey box, visibility, the progressive image sampler and the daylight models.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "pane_optics.h"
#include "solmere_test_paths.h"
#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/illum.h"
#include "vorn/image.h"
#include "vorn/image_sampler.h"
#include "vorn/installer.h"
#include "vorn/lights.h"
#include "vorn/material.h"
#include "vorn/output_driver.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/ray_thread.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/sky.h"
#include "vorn/threads.h"
#include "vorn_test_support.h"

using vorn_test::MessageCapture;
using vorn_test::Session;

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- a directional sun as the daylight plug-in builds it ----

constexpr vornParameter_info kSunTable[] = {
    {VORN_TYPE_COLOR, "color", "", {{1.0, 1.0, 1.0}}},
    {VORN_TYPE_FLOAT, "emittance", "", {{100000.0}}},
    {VORN_TYPE_VECTOR, "direction", "sun direction", {{1.0, 1.0, 1.0}}},
    {},
};

class TestSun : public vornShader_class<vornColor> {
public:
    int init(vornRay& ray) override {
        s = direction;
        if (const vornMatrix* m = vorn_shader_transform(this)) m->transform_dir(direction, s);
        s.normalize();
        vorn_frame(s, t1, t2);
        double sphere[4] = {0, 0, 0, 1};
        vorn_query(ray.scene, VORN_QUERY_BOUNDING_SPHERE, sphere);
        radius = sphere[3];
        radiant = color * emittance;
        return 1;
    }
    int light_sample(vornRay& ray, vornColor& sum) override {
        const double rho = std::sqrt(ray.uniform()) * 0.004675, a = 2 * kPi * ray.uniform();
        vornVector d = s + t1 * (rho * std::cos(a)) + t2 * (rho * std::sin(a));
        d.normalize();
        const vornVector p =
            ray.hit_point + d * (2 * radius) + ray.normal * (radius * 1e-6 - ray.surface_offset);
        vornColor c = radiant;
        if (!ray.trace_shadow(p, ray.hit_point, c)) return 0;
        sum += c;
        return 1;
    }
    vornColor color{1, 1, 1};
    float emittance = 100000.0f;
    vornVector direction{1, 1, 1};
    vornVector s, t1, t2;
    double radius = 1.0;
    vornColor radiant;
};
VORN_STATIC_ASSERT_PARAMETER(kSunTable, 2, TestSun, direction)

// ---- an illuminance receiver as the program's measurement plane ----

class IlluminanceSampler : public vornBSDF_sampler {
public:
    explicit IlluminanceSampler(const vornVector& n) {
        flags = 0xA05;
        normal = n;
    }
    int sample(vornColor& w, vornRay& ray, vornRay& out) override {
        vornVector a, b;
        vorn_frame(normal, a, b);
        const double u = ray.uniform(), phi = 2 * kPi * ray.uniform();
        const double z = std::sqrt(std::max(0.0, 1 - u));
        out.direction = a * (std::sqrt(u) * std::cos(phi)) + b * (std::sqrt(u) * std::sin(phi)) + normal * z;
        out.origin = ray.hit_point + ray.geometric_normal * 1e-5;
        out.type = VORN_RAY_DIFFUSE;
        out.bsdf_pdf = static_cast<float>(z / kPi);
        w = color * static_cast<float>(kPi);
        return 1;
    }
    int evaluate(vornColor& value, vornDirection_record& d) override {
        const double k = -d.direction.dot(normal);
        d.bsdf_pdf = static_cast<float>(std::max(0.0, k) / kPi);
        value = color * static_cast<float>(std::max(0.0, k));
        return k > 0;
    }
};

class Receiver : public vornShader_class<vornColor> {
public:
    int bsdf(vornBSDF& bsdf, vornRay& ray) override {
        if (auto* s = bsdf.make<IlluminanceSampler>(ray.normal)) bsdf.add_bsdf_sampler(s);
        return 1;
    }
};

const vornInstaller* sun_installer() {
    static const vornInstaller_shader<TestSun> i(kSunTable, VORN_INSTALLER_LIGHT);
    return &i;
}
const vornInstaller* receiver_installer() {
    static const vornParameter_info table[] = {{}};
    static const vornInstaller_shader<Receiver> i(table);
    return &i;
}

// ---- scene helpers ----

struct Materials {
    explicit Materials(Session& s) {
        vorn_set_program_folder(SOLMERE_BIN_DIR);
        EXPECT_TRUE(s.render->load_plugin("vornbsdf.so"));
        vorn_set_program_folder(nullptr);
        vorn_register_shader(s.scene(), "test_sun", sun_installer());
        vorn_register_shader(s.scene(), "test_receiver", receiver_installer());
    }
};

using vorn_test::quad;

using vorn_test::material;

void sun(vornScene_api& api, vornVector direction, float emittance) {
    api.shader_begin(0, "test_sun");
    api.parameter("direction", VORN_TYPE_VECTOR, &direction);
    api.parameter("emittance", VORN_TYPE_FLOAT, &emittance);
    vornShader* s = api.shader_current();
    api.shader_end();
    api.object_begin("sun", true);
    api.geometry_begin("sphere");
    api.geometry_end();
    api.material_begin("sun_mat", true);
    api.material_shader(1, s);
    api.material_end();
    api.object_end();
}

void camera(vornScene_api& api, vornVector position, vornVector direction, vornColor sky,
            bool with_sky = true) {
    vornShader* env = nullptr;
    if (with_sky) {
        api.shader_begin(0, "vorn_envmap");
        api.parameter("color", VORN_TYPE_COLOR, &sky);
        env = api.shader_current();
        api.shader_end();
    }
    api.camera_begin("inside");
    const vornVector up{0, 1, 0};
    api.parameter("position", VORN_TYPE_VECTOR, &position);
    api.parameter("direction", VORN_TYPE_VECTOR, &direction);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    if (env) api.parameter("reflection map", VORN_TYPE_SHADER_REF, &env);
    api.camera_end();
}

void image(vornScene_api& api, int w, int h, int samples, const char* driver = nullptr) {
    api.image_begin();
    api.parameter("width", VORN_TYPE_INT, &w);
    api.parameter("height", VORN_TYPE_INT, &h);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    const int32_t block = 4;
    api.parameter("block size", VORN_TYPE_INT, &block);
    if (driver) {
        api.output_begin("test output", driver, "rgb");
        api.output_end();
    }
    api.image_end();
}

// The receiver ray of thread slot 1, its generator seeded with the given seed.
vornRay* receiver(Session& s, vornVector p, vornVector n, uint64_t seed = 10000) {
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_DIFFUSE);
    r->reset_samples(seed);
    r->set_receiver(p, n);
    return r;
}

// Mean green radiance the illumination module returns for camera rays from (0, 0, height)
// straight down, over the given number of samples.
double mean_radiance_below(Session& s, double height, int samples, uint64_t seed) {
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    r->reset_samples(seed);
    double mean = 0;
    for (int k = 0; k < samples; ++k) {
        r->reset();
        r->type = VORN_RAY_CAMERA;
        r->origin = {0, 0, height};
        r->direction = {0, 0, -1};
        vornColor c;
        s.scene()->illum->compute_radiance(c, *r);
        mean += c.g / samples;
    }
    return mean;
}

// ---- furnaces ----

TEST(Furnace, ConstantEnvironmentGivesPiLOnAHorizontalReceiver) {
    Session s;
    Materials m(s);
    const vornColor L{0.2f, 0.4f, 0.8f};
    camera(s.api(), {0, 0, 5}, {0, 0, -1}, L);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornRay* r = receiver(s, {0, 0, 0}, {0, 0, 1});
    vornColor e;
    ASSERT_TRUE(s.scene()->illum->compute_indirect(e, *r));
    EXPECT_NEAR(e.r, kPi * L.r, 0.01 * kPi * L.r);
    EXPECT_NEAR(e.b, kPi * L.b, 0.01 * kPi * L.b);
    vornColor direct;
    EXPECT_EQ(vorn_compute_direct_irradiance(r, &direct), 0);
    EXPECT_TRUE(direct.is_black());
}

// The whole chain: camera rays hit a measurement plane whose pixels carry its irradiance.
TEST(Furnace, RenderedMeasurementPlaneShowsPiL) {
    Session s;
    Materials m(s);
    const vornColor L{0.25f, 0.5f, 1.0f};
    material(s.api(), "plane_mat", "test_receiver", nullptr, {});
    quad(s.api(), "plane", "plane_mat", {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}});
    camera(s.api(), {0, 0, 3}, {0, 0, -1}, L);
    image(s.api(), 8, 8, 4);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    ASSERT_TRUE(s.render->render());
    vornFrame frame;
    ASSERT_TRUE(vorn_get_image_sampler(s.scene())->get_frame(frame));
    double sum = 0;
    for (int i = 0; i < 64; ++i) sum += frame.pixels[i * frame.floats_per_pixel + 1];
    EXPECT_NEAR(sum / 64, kPi * L.g, 0.01 * kPi * L.g);
}

TEST(DirectionalLight, TiltedReceiverGetsCosineOfTheNormalIrradiance) {
    Session s;
    Materials m(s);
    const float E = 1000.0f;
    vornVector d{0.3, -0.2, 0.9};
    d.normalize();
    sun(s.api(), d, E);
    camera(s.api(), {0, 0, 5}, {0, 0, -1}, {}, false);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    ASSERT_EQ(vorn_get_emissive_object_count(s.scene()), 1);

    // A normal 60 degrees from the sun: rotate d about an axis across it.
    vornVector axis = d.cross({0, 0, 1});
    axis.normalize();
    const vornVector n = d * 0.5 + axis.cross(d) * std::sqrt(0.75);
    for (auto [normal, expected] : {std::pair{d, double(E)}, std::pair{n, E / 2.0}}) {
        vornRay* r = receiver(s, {1, 2, 0}, normal);
        vornColor e;
        ASSERT_TRUE(vorn_compute_direct_irradiance(r, &e));
        EXPECT_NEAR(e.r, expected, 0.005 * expected);
        EXPECT_NEAR(e.g, expected, 0.005 * expected);
    }
    vornColor e;
    EXPECT_EQ(vorn_compute_direct_irradiance(receiver(s, {0, 0, 0}, -d), &e), 0);
}

// A closed box of reflectance rho lit by a point light: averaged over the walls, the
// irradiance is the direct part divided by (1 - rho).
TEST(Interreflection, ClosedGreyBoxReachesTheFurnaceResult) {
    Session s;
    Materials m(s);
    const float rho = 0.5f;
    material(s.api(), "grey", "vorn_diffuse", "diffuse", vornColor(rho));
    const float a = 1.0f;
    const vornVectorf c[8] = {{0, 0, 0}, {a, 0, 0}, {a, a, 0}, {0, a, 0},
                              {0, 0, a}, {a, 0, a}, {a, a, a}, {0, a, a}};
    quad(s.api(), "floor", "grey", {c[0], c[1], c[2], c[3]});
    quad(s.api(), "ceiling", "grey", {c[4], c[5], c[6], c[7]});
    quad(s.api(), "south", "grey", {c[0], c[1], c[5], c[4]});
    quad(s.api(), "north", "grey", {c[3], c[2], c[6], c[7]});
    quad(s.api(), "west", "grey", {c[0], c[3], c[7], c[4]});
    quad(s.api(), "east", "grey", {c[1], c[2], c[6], c[5]});
    // A point light of intensity I in the middle.
    const float I = 2.0f;
    s.api().shader_begin(0, "vorn_point_light");
    const vornVector centre{0.5, 0.5, 0.5};
    s.api().parameter("position", VORN_TYPE_VECTOR, &centre);
    s.api().parameter("intensity", VORN_TYPE_FLOAT, &I);
    vornShader* lamp = s.api().shader_current();
    s.api().shader_end();
    s.api().object_begin("lamp", true);
    s.api().geometry_begin("sphere");
    s.api().geometry_end();
    s.api().material_begin("lamp_mat", true);
    s.api().material_shader(1, lamp);
    s.api().material_end();
    s.api().object_end();
    camera(s.api(), {0.5, 0.5, 0.5}, {0, 0, -1}, {}, false);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));

    // Receivers at the cell centres of a grid on each wall, facing into the box.
    constexpr int kGrid = 10;
    double direct = 0, total = 0;
    int count = 0;
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const double level = (face % 2) ? a - 1e-6 : 1e-6;
        vornVector n{0, 0, 0};
        n[axis] = (face % 2) ? -1 : 1;
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j) {
                vornVector p;
                p[axis] = level;
                p[(axis + 1) % 3] = (i + 0.5) * a / kGrid;
                p[(axis + 2) % 3] = (j + 0.5) * a / kGrid;
                // Each receiver its own stream: a shared one would repeat the same paths.
                vornRay* r = receiver(s, p, n, 10000 + count);
                vornColor ed, ei;
                vorn_compute_direct_irradiance(r, &ed);
                s.scene()->illum->compute_indirect(ei, *r);
                direct += ed.g;
                total += ed.g + ei.g;
                ++count;
            }
    }
    direct /= count;
    total /= count;
    const double flux_per_area = 4 * kPi * I / (6 * a * a);
    EXPECT_NEAR(direct, flux_per_area, 0.02 * flux_per_area);
    EXPECT_NEAR(total, direct / (1 - rho), 0.02 * direct / (1 - rho));
}

// An emitting square of radiance Le seen from a point below its centre: E = pi Le F with the
// view factor F of a parallel square (half side a at height h, A = a / h):
// F = (2 / pi) [2 A / sqrt(1 + A^2) atan(A / sqrt(1 + A^2))].
TEST(MeshLight, EmittingSquareGivesItsViewFactor) {
    Session s;
    Materials m(s);
    const float Le = 3.0f;
    vorn_test::emitter(s.api(), "panel", Le);
    // Facing down, towards the receiver.
    quad(s.api(), "panel", "panel", {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}});
    camera(s.api(), {0, 0, 0.5}, {0, 0, 1}, {}, false);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    EXPECT_EQ(vorn_get_emissive_object_count(s.scene()), 1);
    const double F = vorn_test::square_view_factor(1.0);
    double direct = 0;
    constexpr int kRepeats = 100;
    for (int k = 0; k < kRepeats; ++k) {
        vornColor e;
        vorn_compute_direct_irradiance(receiver(s, {0, 0, 0}, {0, 0, 1}, 500 + k), &e);
        direct += e.r / kRepeats;
    }
    EXPECT_NEAR(direct, kPi * Le * F, 0.02 * kPi * Le * F);
    // Seen from above, the panel emits nothing.
    vornColor e;
    EXPECT_EQ(vorn_compute_direct_irradiance(receiver(s, {0, 0, 2}, {0, 0, -1}), &e), 0);
    // Gathering sees it too when it is asked to count emission: a camera ray that hits the
    // panel carries Le.
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    r->origin = {0, 0, 0};
    r->direction = {0, 0, 1};
    vornColor c;
    s.scene()->illum->compute_radiance(c, *r);
    EXPECT_FLOAT_EQ(c.r, Le);
}

// Emission met by the path tracer's own bounces is weighed against the light sample taken at
// the bounce, so that it is counted once. A diffuse plane of reflectance rho under an emitting
// square (A = 1: as wide as it is high) has the radiance rho Le F at the centre; the square is
// big enough that both samplings matter.
TEST(MeshLight, DiffusePlaneBelowShowsTheViewFactorOnce) {
    for (int depth : {1, 4}) {
        Session s;
        Materials m(s);
        const float Le = 2.0f, rho = 0.5f, h = 0.5f;
        vorn_test::emitter(s.api(), "panel", Le);
        material(s.api(), "grey", "vorn_diffuse", "diffuse", vornColor(rho));
        quad(s.api(), "panel", "panel", {{-h, -h, h}, {-h, h, h}, {h, h, h}, {h, -h, h}});
        quad(s.api(), "plane", "grey", {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}});
        camera(s.api(), {0, 0, 0.25}, {0, 0, -1}, {}, false);
        s.api().end_scene();
        s.scene()->options.trace_depth = depth;  // 1: the light sample alone, in full
        s.scene()->options.indirect_depth = depth;
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        const double F = vorn_test::square_view_factor(1.0);
        const double mean = mean_radiance_below(s, 0.25, 20000, 77);
        EXPECT_NEAR(mean, rho * Le * F, 0.01 * rho * Le * F) << "depth " << depth;
    }
}

// An emitter whose colour comes from a linked shader changes over its surface: the direct
// sampler reads the colour at the point it draws. A panel that glows only over its half x < 0
// gives the point below its centre half the light of the whole panel, rho Le F / 2, counted
// once whether the light sample alone or the paths too find it.
class HalfColour : public vornShader_class<vornColor> {
public:
    int evaluate(vornColor& out, vornRay& ray) override {
        out = vornColor(ray.hit_point.x < 0.0 ? 1.0f : 0.0f);
        return 1;
    }
};

TEST(MeshLight, ALinkedColourIsReadWhereTheLightSampleFallsOnThePanel) {
    static const vornParameter_info none[] = {{}};
    static const vornInstaller_shader<HalfColour> half_colour(none);
    for (int depth : {1, 4}) {
        Session s;
        Materials m(s);
        vorn_register_shader(s.scene(), "test_half", &half_colour);
        const float Le = 2.0f, rho = 0.5f, h = 0.5f;
        s.api().shader_begin(0, "test_half");
        vornShader* half = s.api().shader_current();
        s.api().shader_end();
        s.api().shader_begin(0, "vorn_mesh_light");
        s.api().parameter("intensity", VORN_TYPE_FLOAT, &Le);
        s.api().parameter("color", VORN_TYPE_SHADER_REF, &half);
        vornShader* light = s.api().shader_current();
        s.api().shader_end();
        s.api().material_begin("panel", false);
        s.api().material_shader(1, light);
        s.api().material_end();
        material(s.api(), "grey", "vorn_diffuse", "diffuse", vornColor(rho));
        quad(s.api(), "panel", "panel", {{-h, -h, h}, {-h, h, h}, {h, h, h}, {h, -h, h}});
        quad(s.api(), "plane", "grey", {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}});
        camera(s.api(), {0, 0, 0.25}, {0, 0, -1}, {}, false);
        s.api().end_scene();
        s.scene()->options.trace_depth = depth;
        s.scene()->options.indirect_depth = depth;
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        const double expected = rho * Le * vorn_test::square_view_factor(1.0) / 2;
        const double mean = mean_radiance_below(s, 0.25, 20000, 77);
        EXPECT_NEAR(mean, expected, 0.02 * expected) << "depth " << depth;
    }
}

// The environment is a light of the direct sampler too. Under an even sky of radiance L a
// diffuse plane shows rho L, seen in the open or under a clear pane of transmittance tau (light
// passing it counted once: by the light sample's shadow ray or by the path going through).
TEST(Environment, DiffusePlaneShowsTheSkyOnceOpenAndUnderAPane) {
    struct Case {
        int depth;
        bool pane;
    };
    for (const Case c : {Case{1, false}, Case{4, false}, Case{1, true}, Case{4, true}}) {
        Session s;
        Materials m(s);
        const float rho = 0.5f, tau = 0.6f;
        const vornColor L(1.5f);
        material(s.api(), "grey", "vorn_diffuse", "diffuse", vornColor(rho));
        quad(s.api(), "plane", "grey", {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}});
        if (c.pane) {
            const int id = s.api().shader_new("vorn_plastic");
            const vornColor none, t(tau);
            s.api().parameter("diffuse", VORN_TYPE_COLOR, &none);
            s.api().parameter("specular_transmission", VORN_TYPE_COLOR, &t);
            s.api().shader_end();
            s.api().material_begin("pane", false);
            s.api().material_shader_id(1, id);
            s.api().material_end();
            quad(s.api(), "pane", "pane", {{-500, -500, 1}, {500, -500, 1}, {500, 500, 1}, {-500, 500, 1}});
        }
        camera(s.api(), {0, 0, 0.5}, {0, 0, -1}, L);
        s.api().end_scene();
        s.scene()->options.trace_depth = c.depth;
        s.scene()->options.indirect_depth = c.depth;
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        const double mean = mean_radiance_below(s, 0.5, 8000, 91);
        const double expected = rho * L.g * (c.pane ? tau : 1.0);
        EXPECT_NEAR(mean, expected, 0.01 * expected) << "depth " << c.depth << (c.pane ? ", pane" : "");
    }
}

// Under an opaque roof with a square hole, an even sky of radiance L lights the point below the
// hole's centre with E = pi L F, F the hole's view factor (four corner rectangles); a white
// diffuse plane there shows L F. At a camera ray's hit the direct sampler draws the sky on strata,
// which finds the hole in few hits; the unstratified draw is unbiased too.
TEST(Environment, StratifiedCameraDrawsFindASkylight) {
    const double a = 0.5, h = 1.0, big = 60.0;
    const double x = a / h, q = std::sqrt(1.0 + x * x);
    const double F = 4.0 * (2.0 * x / q * std::atan(x / q)) / (2.0 * kPi);
    struct Case {
        int strata, hits;
        double tolerance;
    };
    for (const Case c : {Case{8, 64, 0.01}, Case{1, 20000, 0.03}}) {
        Session s;
        Materials m(s);
        material(s.api(), "white", "vorn_diffuse", "diffuse", vornColor(1.0f));
        material(s.api(), "black", "vorn_diffuse", "diffuse", vornColor(0.0f));
        quad(s.api(), "plane", "white", {{-big, -big, 0}, {big, -big, 0}, {big, big, 0}, {-big, big, 0}});
        const double z = h;
        quad(s.api(), "roof_s", "black", {{-big, -big, z}, {-big, -a, z}, {big, -a, z}, {big, -big, z}});
        quad(s.api(), "roof_n", "black", {{-big, a, z}, {-big, big, z}, {big, big, z}, {big, a, z}});
        quad(s.api(), "roof_w", "black", {{-big, -a, z}, {-big, a, z}, {-a, a, z}, {-a, -a, z}});
        quad(s.api(), "roof_e", "black", {{a, -a, z}, {a, a, z}, {big, a, z}, {big, -a, z}});
        camera(s.api(), {0, 0, 0.5}, {0, 0, -1}, vornColor(1.0f));
        s.api().end_scene();
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        std::unique_ptr<vornDirect_sampler> direct(vorn_get_direct_hybrid_sampler());
        ASSERT_TRUE(direct->init(*s.scene()));
        direct->camera_environment_strata = c.strata;
        vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
        r->reset_samples(17);
        double mean = 0.0;
        for (int k = 0; k < c.hits; ++k) {
            r->reset();
            r->type = VORN_RAY_CAMERA;
            r->origin = {0, 0, 0.5};
            r->direction = {0, 0, -1};
            ASSERT_TRUE(r->intersect());
            vornBSDF bsdf(*r);
            vorn_shader_bsdf(bsdf, *r);
            vornColor out;
            direct->surface(out, *r, bsdf, vornColor(1.0f), false);
            mean += out.g / c.hits;
        }
        vorn_release_primary_ray(s.scene(), r);
        EXPECT_NEAR(mean, F, c.tolerance * F) << c.strata << " strata";
    }
}

// A component flagged as ideal diffuse evaluates exactly as the flag says (the coefficients take
// it so without the call): colour times c / pi for c = -d . n > 0, nothing behind the surface.
TEST(Materials, DiffuseComponentsEvaluateAsTheirFlagSays) {
    Session s;
    Materials m(s);
    material(s.api(), "grey", "vorn_diffuse", "diffuse", vornColor(0.3f, 0.5f, 0.7f));
    quad(s.api(), "plane", "grey", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    material(s.api(), "coat", "vorn_plastic", "diffuse", vornColor(0.6f));
    quad(s.api(), "wall", "coat", {{-1, 3, 0}, {1, 3, 0}, {1, 3, 2}, {-1, 3, 2}});
    camera(s.api(), {0, 0, 5}, {0, 0, -1}, {}, false);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    int flagged = 0;
    for (const auto& [from, towards] : {std::pair<vornVector, vornVector>{{0.2, 0.1, 1}, {0, 0, -1}},
                                        std::pair<vornVector, vornVector>{{0.3, 0, 1}, {0, 1, 0.1}}}) {
        r->reset();
        r->origin = from;
        r->direction = towards;
        r->direction.normalize();
        ASSERT_TRUE(r->intersect());
        vornBSDF bsdf(*r);
        vorn_shader_bsdf(bsdf, *r);
        for (int i = 0; i < bsdf.count(); ++i) {
            vornBSDF_sampler* sampler = bsdf.sampler(i);
            if (!(sampler->flags & VORN_BSDF_LAMBERT)) continue;
            ++flagged;
            for (int k = 0; k < 200; ++k) {
                const double a = 0.0314 * k, b = 0.0471 * k;
                vornDirection_record d;
                d.direction = {std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a)};
                vornColor value;
                const int lit = sampler->evaluate(value, d);
                const double c = -d.direction.dot(sampler->normal);
                const vornColor expected =
                    c > 0.0 ? sampler->color * static_cast<float>(c / kPi) : vornColor();
                EXPECT_EQ(lit != 0, c > 0.0) << "direction " << k;
                EXPECT_TRUE(value.r == expected.r && value.g == expected.g && value.b == expected.b)
                    << "direction " << k;
            }
        }
    }
    vorn_release_primary_ray(s.scene(), r);
    EXPECT_EQ(flagged, 2);
}

// A coat of normal-incidence reflectance r0 reflects as the dielectric of index
// n = (1 + sqrt r0) / (1 - sqrt r0): under an even sky of radiance L, a point just above a plane
// coated so over a black base, facing it, gets pi L times the coat's hemispherical reflectance
// 2 int_0^1 R(c) c dc, with R the unpolarised Fresnel reflectance (for r0 = 0.04, n = 1.5:
// 0.0918, where Schlick's approximation gives 0.0857).
double exact_fresnel(double c, double n) {
    const double s2 = (1.0 - c * c) / (n * n);
    const double t = std::sqrt(1.0 - s2);
    const double rs = (c - n * t) / (c + n * t), rp = (n * c - t) / (n * c + t);
    return 0.5 * (rs * rs + rp * rp);
}

double hemispherical_coat_reflectance(double r0) {
    const double n = (1.0 + std::sqrt(r0)) / (1.0 - std::sqrt(r0));
    constexpr int steps = 20000;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i) {
        const double c = (i + 0.5) / steps;
        sum += 2.0 * exact_fresnel(c, n) * c / steps;
    }
    return sum;
}

TEST(Materials, CoatedPlaneUnderAnEvenSkyReflectsTheExactFresnelIntegral) {
    EXPECT_NEAR(hemispherical_coat_reflectance(0.04), 0.0918, 0.0002);
    for (const float r0 : {0.04f, 0.1f}) {
        Session s;
        Materials m(s);
        const int id = s.api().shader_new("vorn_plastic");
        const vornColor black, coat(r0);
        s.api().parameter("diffuse", VORN_TYPE_COLOR, &black);
        s.api().parameter("specular", VORN_TYPE_COLOR, &coat);
        s.api().shader_end();
        s.api().material_begin("coat", false);
        s.api().material_shader_id(1, id);
        s.api().material_end();
        quad(s.api(), "floor", "coat", {{-1e4, -1e4, 0}, {1e4, -1e4, 0}, {1e4, 1e4, 0}, {-1e4, 1e4, 0}});
        const vornColor L(1.0f);
        camera(s.api(), {0, 0, 1}, {0, 0, -1}, L);
        s.api().end_scene();
        s.scene()->options.ambient_complexity = 16.0f;  // 1024 gather rays a call
        s.scene()->options.trace_depth = 4;
        s.scene()->options.indirect_depth = 4;
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        double sum = 0.0;
        constexpr int calls = 24;
        for (int k = 0; k < calls; ++k) {
            vornRay* r = receiver(s, {0, 0, 0.01}, {0, 0, -1}, 2000 + k);
            vornColor e;
            ASSERT_TRUE(s.scene()->illum->compute_indirect(e, *r));
            sum += e.g / calls;
        }
        const double expected = kPi * L.g * hemispherical_coat_reflectance(r0);
        EXPECT_NEAR(sum, expected, 0.01 * expected) << "r0 " << r0;
    }
}

// ---- what rays carry ----

// Records the path weights of the rays that reach it; it scatters nothing.
class WeightRecorder : public vornShader_class<vornColor> {
public:
    int bsdf(vornBSDF&, vornRay& ray) override {
        std::lock_guard<std::mutex> lock(mutex);
        weights.push_back(ray.weight);
        return 1;
    }
    static std::mutex mutex;
    static std::vector<vornColor> weights;
};
std::mutex WeightRecorder::mutex;
std::vector<vornColor> WeightRecorder::weights;

// A camera ray's footprint is its pixel's width per unit of distance, children keep it, and the
// path tracer's children carry the path's throughput.
TEST(Rays, FootprintFollowsTheCameraAndWeightTheThroughput) {
    static const vornParameter_info table[] = {{}};
    static const vornInstaller_shader<WeightRecorder> recorder(table);
    Session s;
    Materials m(s);
    vorn_register_shader(s.scene(), "test_weights", &recorder);
    const float rho = 0.4f;
    material(s.api(), "grey", "vorn_diffuse", "diffuse", vornColor(rho));
    material(s.api(), "recorder", "test_weights", nullptr, {});
    quad(s.api(), "floor", "grey", {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}});
    quad(s.api(), "ceiling", "recorder", {{-20, -20, 1}, {-20, 20, 1}, {20, 20, 1}, {20, -20, 1}});
    s.api().camera_begin("low");
    const vornVector position{0, 0, 0.5}, direction{0, 0, -1}, up{0, 1, 0};
    const float fov = 30.0f;
    s.api().parameter("position", VORN_TYPE_VECTOR, &position);
    s.api().parameter("direction", VORN_TYPE_VECTOR, &direction);
    s.api().parameter("up", VORN_TYPE_VECTOR, &up);
    s.api().parameter("fov", VORN_TYPE_FLOAT, &fov);
    s.api().camera_end();
    image(s.api(), 100, 100, 1);
    s.api().end_scene();
    s.scene()->options.trace_depth = 2;
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));

    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    ASSERT_TRUE(vorn_make_primary_ray(s.scene(), *r, 50, 50, 0.0, 0.0));
    const double pixel = 2 * std::tan(15 * kPi / 180) / 100;
    EXPECT_NEAR(r->footprint, pixel, 1e-6);
    ASSERT_TRUE(r->intersect());
    EXPECT_NEAR(r->compute_direct_pixel_size(), 0.5 * pixel, 1e-6);
    vornRay* child = r->new_ray(VORN_RAY_DIFFUSE);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->footprint, r->footprint);

    WeightRecorder::weights.clear();
    ASSERT_TRUE(vorn_make_primary_ray(s.scene(), *r, 50, 50, 0.5, 0.5));
    vornColor c;
    s.scene()->illum->compute_radiance(c, *r);
    ASSERT_EQ(WeightRecorder::weights.size(), 1u);
    EXPECT_FLOAT_EQ(WeightRecorder::weights[0].g, rho);
    vorn_release_primary_ray(s.scene(), r);
}

// An orthographic camera's pixels keep their width at every distance, and so do its rays' children.
TEST(Rays, OrthographicFootprintIsThePixelWidth) {
    Session s;
    Materials m(s);
    material(s.api(), "grey", "vorn_diffuse", "diffuse", vornColor(0.5f));
    quad(s.api(), "floor", "grey", {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}});
    s.api().camera_begin("plan");
    const vornVector position{0, 0, 7}, direction{0, 0, -1}, up{0, 1, 0};
    const float window[4] = {-2.0f, 2.0f, -2.0f, 2.0f};
    const char* projection = "orthographic";
    s.api().parameter("position", VORN_TYPE_VECTOR, &position);
    s.api().parameter("direction", VORN_TYPE_VECTOR, &direction);
    s.api().parameter("up", VORN_TYPE_VECTOR, &up);
    s.api().parameter("projection", VORN_TYPE_STRING, &projection);
    s.api().parameter("window", VORN_TYPE_FLOAT4, window);
    s.api().camera_end();
    image(s.api(), 40, 40, 1);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));

    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    ASSERT_TRUE(vorn_make_primary_ray(s.scene(), *r, 5, 30, 0.5, 0.5));
    ASSERT_TRUE(r->intersect());
    EXPECT_NEAR(r->hit_distance, 7.0, 1e-6);
    EXPECT_NEAR(r->compute_direct_pixel_size(), 0.1, 1e-6);
    vornRay* child = r->new_ray(VORN_RAY_DIFFUSE);
    ASSERT_NE(child, nullptr);
    child->direction = {0, 0, 1};
    ASSERT_FALSE(child->intersect());
    EXPECT_NEAR(child->compute_approximate_pixel_size(), 0.1, 1e-6);
    vorn_release_primary_ray(s.scene(), r);
}

// ---- worker threads ----

class SlotRecorder : public vornRay_thread {
public:
    void run(vornRay& ray, int index) override {
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(index, ray.thread_id);
        if (!ray.thread_data || ray.scene == nullptr) bad = true;
    }
    std::mutex mutex;
    std::vector<std::pair<int, int>> seen;
    bool bad = false;
};

TEST(RayThreads, EveryWorkerRunsOnceWithItsOwnRay) {
    Session s;
    SlotRecorder job;
    ASSERT_TRUE(job.start_threads(*s.scene(), 6));
    job.wait_for_threads();
    ASSERT_EQ(job.seen.size(), 6u);
    std::set<int> indices, slots;
    for (auto [i, slot] : job.seen) {
        indices.insert(i);
        slots.insert(slot);
    }
    EXPECT_EQ(indices, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(slots.size(), 6u);
    EXPECT_FALSE(job.bad);
}

// Jobs one after the other, as the daylight computations run them: every job's workers run at
// the same time (a worker waits here for all the others), and each finds its thread data zeroed
// and its random numbers as a fresh slot's, whatever the job before it left there.
class TogetherJob : public vornRay_thread {
public:
    TogetherJob(int workers, int32_t offset) : workers_(workers), offset_(offset) {}
    void run(vornRay& ray, int) override {
        char* data = vorn_tls_get(ray, offset_);
        std::unique_lock<std::mutex> lock(mutex);
        if (!data || *data != 0) dirty = true;
        if (data) *data = 1;
        first_draw[ray.thread_id] = ray.random ? ray.random->next() : 0;
        // Garbage for the next job: a used random generator and sample dimension.
        if (ray.random) ray.random->next();
        if (++arrived_ == workers_) all_here_.notify_all();
        if (!all_here_.wait_for(lock, std::chrono::seconds(30), [this] { return arrived_ == workers_; }))
            alone = true;
    }
    std::mutex mutex;
    std::map<int, uint32_t> first_draw;
    bool dirty = false, alone = false;

private:
    std::condition_variable all_here_;
    const int workers_;
    const int32_t offset_;
    int arrived_ = 0;
};

TEST(RayThreads, RepeatedJobsRunTogetherOnSlotsAsFresh) {
    Session s;
    const int32_t offset = vorn_tls_alloc(s.scene(), 8);
    ASSERT_GT(offset, 0);
    std::map<int, uint32_t> first_draw;
    for (int job = 0; job < 4; ++job) {
        TogetherJob together(6, offset);
        ASSERT_TRUE(together.start_threads(*s.scene(), 6));
        together.wait_for_threads();
        EXPECT_FALSE(together.alone) << "job " << job << ": a worker waited for one that never came";
        EXPECT_FALSE(together.dirty) << "job " << job << ": thread data left from the job before";
        ASSERT_EQ(together.first_draw.size(), 6u);
        for (auto [slot, draw] : together.first_draw) {
            const auto [it, first] = first_draw.emplace(slot, draw);
            if (!first) {
                EXPECT_EQ(it->second, draw) << "job " << job << ", slot " << slot;
            }
        }
    }
}

// ---- visibility and bounds ----

TEST(Visibility, OpaqueQuadBlocksOnlyWhereItIs) {
    for (double z : {1.0, -1.0}) {
        Session s;
        Materials m(s);
        material(s.api(), "grey", "vorn_diffuse", "diffuse", vornColor(0.5f));
        const float zf = static_cast<float>(z);
        quad(s.api(), "quad", "grey", {{-1, -1, zf}, {1, -1, zf}, {1, 1, zf}, {-1, 1, zf}});
        camera(s.api(), {0, 0, 5}, {0, 0, -1}, {}, false);
        s.api().end_scene();
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_VISIBILITY);
        r->set_visibility({0, 0, 0}, {0, 0, 1}, 1e-5, 1e20);
        vornColor t(1.0f);
        EXPECT_EQ(r->visible(t), z < 0) << "quad at z = " << z;
    }
}

TEST(Visibility, GlassLetsItsTransmittanceThrough) {
    Session s;
    Materials m(s);
    const int id = s.api().shader_new("vorn_thin_glass");
    const vornColor tau{0.8f, 0.7f, 0.6f};
    s.api().parameter("transmittance", VORN_TYPE_COLOR, &tau);
    s.api().shader_end();
    s.api().material_begin("glass", false);
    s.api().material_shader_id(1, id);
    s.api().material_end();
    quad(s.api(), "pane", "glass", {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}});
    camera(s.api(), {0, 0, 5}, {0, 0, -1}, {}, false);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_VISIBILITY);
    r->set_visibility({0, 0, 0}, {0, 0, 1}, 1e-5, 1e20);
    vornColor t(1.0f);
    ASSERT_TRUE(r->visible(t));
    EXPECT_NEAR(t.r, 0.8f, 1e-5);
    EXPECT_NEAR(t.b, 0.6f, 1e-5);
    EXPECT_TRUE(r->intersect());
    EXPECT_NEAR(r->hit_distance, 1.0, 1e-6);
    EXPECT_NEAR(r->normal.z, -1.0, 1e-9);  // facing the ray
    // Anything within the bounds occludes, glass too; nothing beyond them does.
    for (const auto& [far, occluded] :
         {std::pair{1e20, true}, std::pair{1.01, true}, std::pair{0.99, false}}) {
        r->set_visibility({0, 0, 0}, {0, 0, 1}, 1e-5, far);
        EXPECT_EQ(r->occluded(), occluded) << far;
    }
    r->set_visibility({0, 0, 0}, {0, 0, -1}, 1e-5, 1e20);
    EXPECT_FALSE(r->occluded());
}

// Rays traced together answer as each alone: from a grid of points below a pane towards one
// point above it, some passing the pane's edge, some ending short of it, one without a direction.
TEST(Visibility, RaysTracedTogetherAnswerAsOneByOne) {
    Session s;
    Materials m(s);
    material(s.api(), "grey", "vorn_diffuse", "diffuse", vornColor(0.5f));
    quad(s.api(), "pane", "grey", {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}});
    camera(s.api(), {0, 0, 5}, {0, 0, -1}, {}, false);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_VISIBILITY);
    const vornVector x{0.5, 0.0, 2.0};
    std::vector<vornVector> origins, directions;
    std::vector<double> far;
    for (int i = -6; i <= 6; ++i)
        for (int j = -3; j <= 3; ++j) {
            const vornVector from{0.5 * i, 0.5 * j, 0.0};
            vornVector d = x - from;
            const double length = d.normalize();
            origins.push_back(from);
            directions.push_back(d);
            // Every third ray ends before the pane.
            far.push_back((i + j) % 3 == 0 ? 0.4 * length : length - 1e-4);
        }
    origins.push_back({0, 0, 0});
    directions.push_back({std::nan(""), 0, 1});
    far.push_back(5.0);
    std::vector<std::uint8_t> together(origins.size(), 7);
    r->set_visibility({0, 0, 0}, {0, 0, 1}, 1e-5, 1e20);
    r->occluded_many(origins.size(), origins.data(), directions.data(), far.data(), together.data());
    int blocked = 0, open = 0;
    for (std::size_t i = 0; i < origins.size(); ++i) {
        r->set_visibility(origins[i], directions[i], 1e-5, far[i]);
        const bool alone = r->occluded();
        EXPECT_EQ(together[i], alone ? 1 : 0) << i;
        (alone ? blocked : open) += 1;
    }
    EXPECT_EQ(together.back(), 1);  // refused: blocked, as alone
    EXPECT_GT(blocked, 10);
    EXPECT_GT(open, 10);
}

// A thin veil that lets half the light through by its components alone: it tells no
// transmission of its own (shadow()), so visibility rays walk through it hit by hit.
class VeilTransmit : public vornBSDF_sampler {
public:
    VeilTransmit() {
        flags = VORN_BSDF_TRANSMIT;
        color = vornColor(0.5f);
        weight = 0.5f;
    }
};
class Veil : public vornShader_class<vornColor> {
public:
    int bsdf(vornBSDF& bsdf, vornRay&) override {
        if (auto* s = bsdf.make<VeilTransmit>()) bsdf.add_bsdf_sampler(s);
        return 1;
    }
};
const vornInstaller* veil_installer() {
    static const vornParameter_info table[] = {{}};
    static const vornInstaller_shader<Veil> i(table);
    return &i;
}

// Layers along +z: a pane (0.8, 0.7, 0.6) at z = 1, a coat that lets half through at z = 2 (a
// plastic's specular transmission, or the veil above), a clear pane (0.9) at z = 3, and an
// opaque strip at z = 4 over x > 0.2. Light passes with the product of the layers' colours,
// once per layer also along the shared edge of a pane's two triangles (x = y), whether the
// surfaces tell their transmission themselves or only through their components.
TEST(Visibility, LayersPassWithTheProductOfTheirTransmissionsAndAnOpaqueSurfaceBlocks) {
    for (const char* coat : {"vorn_plastic", "test_veil"}) {
        Session s;
        Materials m(s);
        vorn_register_shader(s.scene(), "test_veil", veil_installer());
        auto pane = [&s](const char* name, const vornColor& tau) {
            const int id = s.api().shader_new("vorn_thin_glass");
            s.api().parameter("transmittance", VORN_TYPE_COLOR, &tau);
            s.api().shader_end();
            s.api().material_begin(name, false);
            s.api().material_shader_id(1, id);
            s.api().material_end();
        };
        pane("tinted", vornColor(0.8f, 0.7f, 0.6f));
        pane("clear", vornColor(0.9f));
        material(s.api(), "coat", coat,
                 std::string(coat) == "vorn_plastic" ? "specular_transmission" : nullptr, vornColor(0.5f));
        material(s.api(), "wall", "vorn_diffuse", "diffuse", vornColor(0.5f));
        quad(s.api(), "a", "tinted", {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}});
        quad(s.api(), "b", "coat", {{-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}});
        quad(s.api(), "c", "clear", {{-1, -1, 3}, {1, -1, 3}, {1, 1, 3}, {-1, 1, 3}});
        quad(s.api(), "d", "wall", {{0.2f, -1, 4}, {1, -1, 4}, {1, 1, 4}, {0.2f, 1, 4}});
        camera(s.api(), {0, 0, 9}, {0, 0, -1}, {}, false);
        s.api().end_scene();
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_VISIBILITY);
        const struct {
            double x, y, far;
            bool passes;
            vornColor t;
        } cases[] = {
            {0.0, 0.0, 1e20, true, {0.8f * 0.5f * 0.9f, 0.7f * 0.5f * 0.9f, 0.6f * 0.5f * 0.9f}},
            {-0.3, 0.4, 1e20, true, {0.8f * 0.5f * 0.9f, 0.7f * 0.5f * 0.9f, 0.6f * 0.5f * 0.9f}},
            {-0.3, 0.4, 2.5, true, {0.8f * 0.5f, 0.7f * 0.5f, 0.6f * 0.5f}},
            {0.5, 0.5, 3.5, true, {0.8f * 0.5f * 0.9f, 0.7f * 0.5f * 0.9f, 0.6f * 0.5f * 0.9f}},
            {0.5, 0.5, 1e20, false, {}},
            {0.5, -0.3, 1e20, false, {}},
        };
        for (const auto& c : cases) {
            r->set_visibility({c.x, c.y, 0}, {0, 0, 1}, 1e-5, c.far);
            vornColor t(1.0f);
            ASSERT_EQ(r->visible(t), c.passes) << coat << " at " << c.x << " " << c.y << " to " << c.far;
            if (!c.passes) continue;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(t[k], c.t[k], 1e-5) << coat << " channel " << k;
        }
    }
}

// A coat's transmission edited after the scene was set up: visibility follows it at the next
// set-up (a restart of the rendering) and at once when the shader is initialised anew, both
// ways, and so does a surface given another material.
TEST(Visibility, EditedTransmissionIsFollowedBothWays) {
    Session s;
    Materials m(s);
    material(s.api(), "coat", "vorn_plastic", "specular_transmission", vornColor(0.0f));
    material(s.api(), "grey", "vorn_diffuse", "diffuse", vornColor(0.5f));
    quad(s.api(), "layer", "coat", {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}});
    camera(s.api(), {0, 0, 5}, {0, 0, -1}, {}, false);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornMaterial* coat = vorn_material_find(s.scene(), "coat");
    ASSERT_NE(coat, nullptr);
    vornShader* shader = coat->surface();
    int offset = -1;
    ASSERT_TRUE(vorn_shader_parameter_data(
        shader, vorn_shader_parameter_find(shader, "specular_transmission"), nullptr, nullptr, &offset));
    auto set_transmission = [&](float value) {
        const float c[3] = {value, value, value};
        std::memcpy(reinterpret_cast<char*>(shader) + offset, c, sizeof c);
    };
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_VISIBILITY);
    auto passes = [&](float& through) {
        r->set_visibility({0, 0, 0}, {0, 0, 1}, 1e-5, 1e20);
        vornColor t(1.0f);
        const bool visible = r->visible(t);
        through = t.g;
        return visible;
    };
    float t = 0.0f;
    EXPECT_FALSE(passes(t));

    set_transmission(0.5f);
    ASSERT_TRUE(s.render->setup(VORN_SETUP_RESET_RENDER));
    ASSERT_TRUE(passes(t));
    EXPECT_NEAR(t, 0.5f, 1e-5);

    auto reinitialize = [&] {
        vornRay* init_ray = vorn_get_primary_ray(s.scene(), 0, VORN_RAY_DIFFUSE);
        ASSERT_NE(init_ray, nullptr);
        vorn_reinitialize_shader(init_ray, shader);
        vorn_release_primary_ray(s.scene(), init_ray);
    };
    set_transmission(0.0f);
    ASSERT_TRUE(s.render->setup(VORN_SETUP_RESET_RENDER));
    EXPECT_FALSE(passes(t));
    set_transmission(0.25f);
    reinitialize();
    ASSERT_TRUE(passes(t));
    EXPECT_NEAR(t, 0.25f, 1e-5);

    vorn_object_find(s.scene(), "layer")->material = vorn_material_find(s.scene(), "grey");
    ASSERT_TRUE(s.render->setup(VORN_SETUP_RESET_RENDER));
    EXPECT_FALSE(passes(t));
    vorn_object_find(s.scene(), "layer")->material = coat;
    ASSERT_TRUE(s.render->setup(VORN_SETUP_RESET_RENDER));
    ASSERT_TRUE(passes(t));
    EXPECT_NEAR(t, 0.25f, 1e-5);
}

// A horizontal pane (normal-incidence transmittance 0.6, index 1.52) high above a point on a black
// floor, under an even sky of radiance L: the point gets pi L times the pane's hemispherical
// transmittance (0.5199 for the absorbing slab; the light the pane reflects goes to the black
// floor), and from a sun of normal illuminance E at altitude a, E sin(a) T(90 - a). Under the
// surfaces-only law the sky gives 5.5 % more.
void pane_scene(Session& s, int law, const vornColor& sky) {
    const int id = s.api().shader_new("vorn_thin_glass");
    const vornColor tau(0.6f);
    const float ior = 1.52f;
    s.api().parameter("transmittance", VORN_TYPE_COLOR, &tau);
    s.api().parameter("ior", VORN_TYPE_FLOAT, &ior);
    s.api().parameter("pane law", VORN_TYPE_INT, &law);
    s.api().shader_end();
    s.api().material_begin("glass", false);
    s.api().material_shader_id(1, id);
    s.api().material_end();
    quad(s.api(), "pane", "glass", {{-1e4, -1e4, 1}, {1e4, -1e4, 1}, {1e4, 1e4, 1}, {-1e4, 1e4, 1}});
    material(s.api(), "black", "vorn_diffuse", "diffuse", vornColor(0.0f));
    quad(s.api(), "floor", "black",
         {{-1e4, -1e4, -0.01}, {1e4, -1e4, -0.01}, {1e4, 1e4, -0.01}, {-1e4, 1e4, -0.01}});
    camera(s.api(), {0, 0, 0.5}, {0, 0, -1}, sky);
}

TEST(Pane, UniformSkyThroughAHorizontalPaneGivesItsHemisphericalTransmittance) {
    for (const int law : {vorn::pane::absorbing_slab, vorn::pane::surfaces_only}) {
        Session s;
        Materials m(s);
        const vornColor L(1.0f);
        pane_scene(s, law, L);
        s.api().end_scene();
        s.scene()->options.ambient_complexity = 16.0f;  // 1024 gather rays a call
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        double sum = 0.0;
        constexpr int calls = 24;
        for (int k = 0; k < calls; ++k) {
            vornRay* r = receiver(s, {0, 0, 0}, {0, 0, 1}, 1000 + k);
            vornColor e;
            ASSERT_TRUE(s.scene()->illum->compute_indirect(e, *r));
            sum += e.g / calls;
        }
        const double expected =
            kPi * L.g * vorn::pane::hemispherical_transmittance(0.6, 1.52, static_cast<vorn::pane::Law>(law));
        EXPECT_NEAR(sum, expected, 0.01 * expected) << "law " << law;
        if (law == vorn::pane::absorbing_slab) {
            EXPECT_NEAR(sum / (kPi * L.g), 0.5199, 0.005);
        }
    }
}

TEST(Pane, SunThroughAHorizontalPaneAtFourAltitudes) {
    for (const double altitude : {10.0, 30.0, 50.0, 75.0}) {
        Session s;
        Materials m(s);
        const double a = altitude * kPi / 180.0;
        const float E = 1000.0f;
        sun(s.api(), {std::cos(a), 0.0, std::sin(a)}, E);
        pane_scene(s, vorn::pane::absorbing_slab, vornColor());
        s.api().end_scene();
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        // Each call draws one direction over the sun's disc: the mean of many is the centre's.
        vornRay* r = receiver(s, {0, 0, 0}, {0, 0, 1});
        double mean = 0.0;
        constexpr int draws = 400;
        for (int k = 0; k < draws; ++k) {
            vornColor direct;
            ASSERT_EQ(vorn_compute_direct_irradiance(r, &direct), 1) << altitude;
            mean += direct.g / draws;
        }
        const double t = vorn::pane::optics(std::sin(a), 0.6, 1.52, vorn::pane::absorbing_slab).transmittance;
        const double expected = E * std::sin(a) * t;
        EXPECT_NEAR(mean, expected, 0.005 * expected) << altitude;
    }
}

// ---- progressive image sampler ----

struct CoverageLog {
    std::vector<std::atomic<int>> hits;
    std::vector<std::atomic<int>> finished;  // through output_block only
    std::atomic<int> blocks{0};
    int stop_after = -1;
    int width = 0;
};
CoverageLog* g_coverage = nullptr;

class CoverageDriver : public vornOutput_driver {
public:
    bool init(vornScene* scene, int, int, float, const char*, int, int) override {
        scene_ = scene;
        return true;
    }
    // A display driver: every pass counts, whether a display update or the finished image.
    void show_block(const vornImage_block* b) const override { count(b); }
    void output_block(const vornImage_block* b) override {
        for (int y = b->y; y < b->y + b->height; ++y)
            for (int x = b->x; x < b->x + b->width; ++x)
                g_coverage->finished[size_t(y * g_coverage->width + x)]++;
        count(b);
    }

private:
    void count(const vornImage_block* b) const {
        for (int y = b->y; y < b->y + b->height; ++y)
            for (int x = b->x; x < b->x + b->width; ++x)
                g_coverage->hits[size_t(y * g_coverage->width + x)]++;
        const int n = ++g_coverage->blocks;
        if (g_coverage->stop_after > 0 && n >= g_coverage->stop_after) vorn_stop_request(scene_);
    }

    vornScene* scene_ = nullptr;
};

class CoverageInstaller : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(CoverageDriver); }
    void* construct(vornScene*, void* m) const override { return new (m) CoverageDriver(); }
};

// A w x h image of an empty scene rendered into the coverage driver, which logs every pixel.
struct CoverageScene {
    CoverageLog log;
    Session s;
    Materials m{s};
    CoverageScene(int w, int h, int passes, int threads) {
        static const CoverageInstaller installer;
        log.hits = std::vector<std::atomic<int>>(size_t(w * h));
        log.finished = std::vector<std::atomic<int>>(size_t(w * h));
        log.width = w;
        g_coverage = &log;
        s.scene()->options.threads = threads;
        vorn_register_output(s.scene(), "coverage", &installer);
        camera(s.api(), {0, 0, 5}, {0, 0, -1}, vornColor(0.5f));
        image(s.api(), w, h, passes, "coverage");
        s.api().end_scene();
    }
    ~CoverageScene() { g_coverage = nullptr; }
};

TEST(Progressive, EveryPixelOncePerPassAndProgressReachesOne) {
    constexpr int kPasses = 3;
    CoverageScene c(13, 7, kPasses, 4);
    ASSERT_TRUE(c.s.render->setup(VORN_SETUP_ALL));
    EXPECT_TRUE(c.s.render->render());
    for (auto& h : c.log.hits) EXPECT_EQ(h.load(), kPasses);
    // The finished image reaches output_block once per pixel; the earlier passes are display
    // updates.
    for (auto& h : c.log.finished) EXPECT_EQ(h.load(), 1);
    EXPECT_EQ(vorn_progress_get(c.s.scene()), 1.0f);
}

// A rendering stopped after its first pass still hands every pixel of its accumulated image to
// output_block, once.
TEST(Progressive, StoppedRenderingHandsItsImageOnOnce) {
    CoverageScene c(16, 16, 10, 2);
    c.log.stop_after = 1000000;
    ASSERT_TRUE(c.s.render->setup(VORN_SETUP_ALL));
    // Stop in the third pass: each pass of 16 x 16 in blocks of at least 4 x 4 has at most 16.
    c.log.stop_after = 2 * 16 + 1;
    EXPECT_FALSE(c.s.render->render());
    for (auto& h : c.log.finished) EXPECT_EQ(h.load(), 1);
}

TEST(Progressive, StopRequestFromADriverEndsTheRendering) {
    CoverageScene c(32, 32, 50, 2);
    c.log.stop_after = 3;
    ASSERT_TRUE(c.s.render->setup(VORN_SETUP_ALL));
    EXPECT_FALSE(c.s.render->render());
    EXPECT_LT(vorn_progress_get(c.s.scene()), 1.0f);
    EXPECT_LT(c.log.blocks.load(), 64 * 50);
}

// A small image with the large blocks a program may ask for is still cut into enough blocks for
// every thread (four each), and every pixel is rendered once per pass.
TEST(Progressive, SmallImagesAreCutForAllThreads) {
    constexpr int kPasses = 2;
    CoverageScene c(60, 40, kPasses, 16);
    c.s.scene()->options.block_size = 256;
    ASSERT_TRUE(c.s.render->setup(VORN_SETUP_ALL));
    EXPECT_TRUE(c.s.render->render());
    for (auto& h : c.log.hits) EXPECT_EQ(h.load(), kPasses);
    EXPECT_GE(c.log.blocks.load(), 4 * 16 * kPasses);
}

// The same sunlit room corner rendered with 2 and with 16 threads.
double render_mean(int threads) {
    Session s;
    Materials m(s);
    s.scene()->options.threads = threads;
    material(s.api(), "grey", "vorn_diffuse", "diffuse", vornColor(0.5f));
    quad(s.api(), "floor", "grey", {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
    quad(s.api(), "wall", "grey", {{-2, 2, 0}, {2, 2, 0}, {2, 2, 3}, {-2, 2, 3}});
    sun(s.api(), {0.2, -0.5, 0.8}, 500.0f);
    camera(s.api(), {0, -4, 2}, {0, 1, -0.4}, vornColor(2.0f));
    image(s.api(), 24, 16, 12);
    s.api().end_scene();
    EXPECT_TRUE(s.render->setup(VORN_SETUP_ALL));
    EXPECT_TRUE(s.render->render());
    vornFrame f;
    vorn_get_image_sampler(s.scene())->get_frame(f);
    double sum = 0;
    for (int i = 0; i < f.width * f.height; ++i) sum += f.pixels[i * f.floats_per_pixel + 1];
    return sum / (f.width * f.height);
}

TEST(Progressive, TwoAndSixteenThreadsAgree) {
    const double a = render_mean(2), b = render_mean(16);
    EXPECT_GT(a, 1.0);
    EXPECT_NEAR(a, b, 0.03 * a);
}

// ---- daylight models ----

TEST(SkyModels, ZenithLuminanceFollowsTheIesModels) {
    struct Case {
        double altitude_deg, cloudiness, cdm2;
    };
    const double T = 2.45, k = 1.376 * T - 1.81;
    auto rad = [](double d) { return d * kPi / 180; };
    const Case cases[] = {
        {30, 1.0, 4423.0},
        {30, 0.0, 1281.36},
        {10, 1.0, 123 + 8600 * std::sin(rad(10))},
        {10, 0.0, 1000 * (k * std::tan(rad(10)) + 0.38)},
        {60, 1.0, 123 + 8600 * std::sin(rad(60))},
        {60, 0.0, 1000 * (k * std::tan(rad(60)) + 0.38)},
        {30, 0.5, (4423.0 + 1281.36) / 2},
        {60, 0.5, (123 + 8600 * std::sin(rad(60)) + 1000 * (k * std::tan(rad(60)) + 0.38)) / 2},
    };
    for (const Case& c : cases) {
        const float alpha = static_cast<float>(rad(c.altitude_deg)), cloud = static_cast<float>(c.cloudiness);
        EXPECT_NEAR(vorn_get_ies_zenith_luminance_cdm2(alpha, cloud), c.cdm2, 0.5)
            << c.altitude_deg << " " << c.cloudiness;
        // The core's emitter unit is pi-scaled.
        EXPECT_NEAR(vorn_get_cie_sky_zenith_luminance_ies(alpha, cloud), kPi * c.cdm2, 2.0);
    }
}

// The IES handbook sun at a documented solar position: 55.7 N, 12.6 E (longitude -12.6, west
// positive) on 21 June 2024 at 13:00 in UTC+1 (time zone -1, hours west) is 12:00 UTC, where the
// sun stands 56.518 degrees high. Day 173: Exo = 127500 (1 + 0.034 cos(2 pi 171 / 365)).
TEST(SkyModels, SunIlluminanceFollowsTheIesModelAtADocumentedPosition) {
    const double exo = 127500.0 * (1.0 + 0.034 * std::cos(2.0 * kPi * 171.0 / 365.0));
    const double m = 1.0 / std::sin(56.518 * kPi / 180.0);
    auto sun = [](float cloud, float lon, int month, int day, float hour, float zone) {
        return vorn_get_sun_illuminance_ies(cloud, 2.45f, 55.7f, lon, 2024, month, day, hour, zone);
    };
    // 0.01 degrees of altitude move these values by less than 3 lux.
    EXPECT_NEAR(sun(0.0f, -12.6f, 6, 21, 13.0f, -1.0f), exo * std::exp(-0.21 * m), 5.0);  // 95816 lx
    EXPECT_NEAR(sun(0.5f, -12.6f, 6, 21, 13.0f, -1.0f), exo * std::exp(-0.80 * m), 5.0);
    EXPECT_NEAR(sun(0.75f, -12.6f, 6, 21, 13.0f, -1.0f), 0.5 * exo * std::exp(-0.80 * m), 5.0);
    EXPECT_EQ(sun(1.0f, -12.6f, 6, 21, 13.0f, -1.0f), 0.0f);
    // The same instant told in UTC; an hour earlier (11:00 UTC) the sun stands 57.664 degrees high.
    EXPECT_NEAR(sun(0.0f, -12.6f, 6, 21, 12.0f, 0.0f), sun(0.0f, -12.6f, 6, 21, 13.0f, -1.0f), 0.5);
    EXPECT_NEAR(sun(0.0f, -12.6f, 6, 21, 12.0f, -1.0f),
                exo * std::exp(-0.21 / std::sin(57.664 * kPi / 180.0)), 5.0);
    // In the morning the mirrored longitude (12.6 W, sun time 1 h 40 min earlier) has less sun.
    EXPECT_LT(sun(0.0f, 12.6f, 6, 21, 8.0f, -1.0f), 0.8f * sun(0.0f, -12.6f, 6, 21, 8.0f, -1.0f));
    // Night, and dates that do not exist.
    EXPECT_EQ(sun(0.0f, -12.6f, 12, 21, 0.5f, -1.0f), 0.0f);
    EXPECT_EQ(sun(0.0f, -12.6f, 2, 30, 12.0f, -1.0f), 0.0f);
    EXPECT_EQ(sun(0.0f, -12.6f, 13, 1, 12.0f, -1.0f), 0.0f);
}

// ---- point light power and in-memory pictures ----

// A point light given by its power (milliwatts) lights a receiver at distance d facing it with
// E = P / 1000 / (4 pi d^2).
TEST(PointLight, PowerGivesTheInverseSquareIrradiance) {
    Session s;
    Materials m(s);
    const float P = 3000.0f;  // 3 W
    s.api().shader_begin(0, "vorn_point_light");
    s.api().parameter("power", VORN_TYPE_FLOAT, &P);
    vornShader* lamp = s.api().shader_current();
    s.api().shader_end();
    s.api().object_begin("lamp", true);
    s.api().geometry_begin("sphere");
    s.api().geometry_end();
    s.api().material_begin("lamp_mat", true);
    s.api().material_shader(1, lamp);
    s.api().material_end();
    s.api().translate(0, 0, 2);
    s.api().object_end();
    camera(s.api(), {0, 0, 5}, {0, 0, -1}, {}, false);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornRay* r = receiver(s, {0, 0, 0}, {0, 0, 1});
    vornColor e;
    ASSERT_EQ(vorn_compute_direct_irradiance(r, &e), 1);
    const double expected = P / 1000.0 / (4.0 * kPi * 4.0);
    EXPECT_NEAR(e.g, expected, 1e-4 * expected);
}

// The "texture" output keeps the rendered picture under its output's name.
TEST(TextureOutput, RenderedPictureIsFoundByName) {
    Session s;
    Materials m(s);
    const vornColor L{0.25f, 0.5f, 0.75f};
    camera(s.api(), {0, 0, 5}, {0, 0, -1}, L);
    s.api().options_begin();
    const int32_t w = 6, h = 4, samples = 2;
    s.api().parameter("width", VORN_TYPE_INT, &w);
    s.api().parameter("height", VORN_TYPE_INT, &h);
    s.api().parameter("samples", VORN_TYPE_INT, &samples);
    EXPECT_TRUE(s.api().output_begin("picture", "texture", "rgb"));
    s.api().output_end();
    s.api().options_end();
    s.api().end_scene();
    EXPECT_EQ(vorn_image_load(s.scene(), "picture", true, nullptr), nullptr) << "not set up yet";
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    ASSERT_TRUE(s.render->render());
    const vornImage* picture = vorn_image_load(s.scene(), "picture", true, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(vorn_image_load(s.scene(), "other", true, nullptr), nullptr);
    EXPECT_EQ(vorn_image_query(picture, VORN_IMAGE_QUERY_KIND), 3);
    EXPECT_EQ(vorn_image_query(picture, VORN_IMAGE_QUERY_CHANNELS), 3);
    ASSERT_EQ(picture->width, w);
    ASSERT_EQ(picture->height, h);
    // Every camera ray sees the constant environment.
    const auto* p = static_cast<const float*>(picture->data);
    for (int i = 0; i < w * h; ++i) {
        EXPECT_NEAR(p[3 * i], L.r, 1e-5);
        EXPECT_NEAR(p[3 * i + 2], L.b, 1e-5);
    }
}

}  // namespace
