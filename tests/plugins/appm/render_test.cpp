// The "appm" module rendering through the core, against closed forms and the core's own path
// tracer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "illum_module.h"
#include "photon_map_set.h"
#include "solmere_test_paths.h"
#include "test_support.h"
#include "vorn/camera.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"

using appm_test::MessageCapture;
using appm_test::Session;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Plugins {
    explicit Plugins(Session& s) {
        vorn_set_program_folder(SOLMERE_BIN_DIR);
        EXPECT_TRUE(s.render->load_plugin("vornbsdf.so"));
        EXPECT_TRUE(s.render->load_plugin("vornObrant_dovuvuda.so"));
        EXPECT_TRUE(s.render->load_plugin("vornappm.so"));
        vorn_set_program_folder(nullptr);
    }
};

using vorn_test::quad;

using vorn_test::grey;

// The uniform sky of the daylight plug-in as the camera's environment.
vornShader* sky_and_camera(vornScene_api& api, vornVector position, float fov) {
    api.shader_begin(0, "discretized_uniform_sky");
    vornShader* sky = api.shader_current();
    api.shader_end();
    api.camera_begin("inside");
    const vornVector direction{0, 0, -1}, up{0, 1, 0};
    api.parameter("position", VORN_TYPE_VECTOR, &position);
    api.parameter("direction", VORN_TYPE_VECTOR, &direction);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.parameter("fov", VORN_TYPE_FLOAT, &fov);
    api.parameter("reflection map", VORN_TYPE_SHADER_REF, &sky);
    api.camera_end();
    return sky;
}

void image(vornScene_api& api, int size, int passes) {
    api.image_begin();
    api.parameter("width", VORN_TYPE_INT, &size);
    api.parameter("height", VORN_TYPE_INT, &size);
    api.parameter("samples", VORN_TYPE_INT, &passes);
    const int32_t block = 8;
    api.parameter("block size", VORN_TYPE_INT, &block);
    api.image_end();
}

// Makes "appm" the scene's module as the program does, with fewer photons for speed.
vorn::appm::IllumModule* use_appm(Session& s, int photons) {
    auto* m = static_cast<vorn::appm::IllumModule*>(vorn_find_illum_api(s.scene(), "appm"));
    if (!m) return nullptr;
    s.scene()->illum = m;
    m->photon_count = photons;
    m->init(*s.scene());
    m->reset(*s.scene(), 0);
    return m;
}

// Mean green value of the central square of the image (fraction of the width).
double central_mean(Session& s, double fraction) {
    vornFrame frame;
    if (!vorn_get_image_sampler(s.scene())->get_frame(frame)) return -1.0;
    const int lo = static_cast<int>(frame.width * (0.5 - fraction / 2)), hi = frame.width - lo;
    double sum = 0.0;
    int n = 0;
    for (int y = lo; y < hi; ++y)
        for (int x = lo; x < hi; ++x) {
            sum += frame.pixels[(static_cast<size_t>(y) * frame.width + x) * frame.floats_per_pixel + 1];
            ++n;
        }
    return sum / n;
}

}  // namespace

// Under the uniform sky a plane shows the sky's horizontal illuminance, in the open and (times
// the transmittance) under a clear pane: light through the pane is counted once, whether the
// direct sampler's shadow ray or a gather carries it.
TEST(AppmRender, PlaneUnderUniformSkyGetsTheSkyIlluminanceOpenAndUnderAPane) {
    for (bool pane : {false, true}) {
        Session s;
        Plugins p(s);
        const float rho = 0.8f, tau = 0.6f;
        grey(s.api(), "ground", rho);
        quad(s.api(), "plane", "ground", {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}});
        if (pane) {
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
        vornShader* sky = sky_and_camera(s.api(), {0, 0, 0.5}, 60.0f);
        image(s.api(), 24, 32);
        s.api().end_scene();
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        ASSERT_NE(use_appm(s, 5000), nullptr);
        ASSERT_TRUE(s.render->render());
        const double E = kPi * central_mean(s, 1.0) / rho;
        const double expected = sky->horizontal_illuminance() * (pane ? tau : 1.0);
        ASSERT_GT(expected, 0.0);
        EXPECT_NEAR(E, expected, 0.03 * expected) << (pane ? "under the pane" : "open");
    }
}

// An emitting square above a diffuse plane: the direct sampler's light sample and the gathers
// that meet the square must not both count it. The plane's centre shows rho Le F, with the view
// factor F of a square as wide as it is high.
TEST(AppmRender, EmittingSquareAboveAPlaneIsCountedOnce) {
    Session s;
    Plugins p(s);
    const float Le = 2.0f, rho = 0.5f, h = 0.5f;
    vorn_test::emitter(s.api(), "panel", Le);
    grey(s.api(), "grey", rho);
    quad(s.api(), "panel", "panel", {{-h, -h, h}, {-h, h, h}, {h, h, h}, {h, -h, h}});
    quad(s.api(), "plane", "grey", {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}});
    s.api().shader_begin(0, "black_sky");
    vornShader* black = s.api().shader_current();
    s.api().shader_end();
    s.api().camera_begin("below");
    const vornVector position{0, 0, 0.25}, direction{0, 0, -1}, up{0, 1, 0};
    const float fov = 4.0f;
    s.api().parameter("position", VORN_TYPE_VECTOR, &position);
    s.api().parameter("direction", VORN_TYPE_VECTOR, &direction);
    s.api().parameter("up", VORN_TYPE_VECTOR, &up);
    s.api().parameter("fov", VORN_TYPE_FLOAT, &fov);
    s.api().parameter("reflection map", VORN_TYPE_SHADER_REF, &black);
    s.api().camera_end();
    image(s.api(), 16, 32);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    ASSERT_NE(use_appm(s, 5000), nullptr);
    ASSERT_TRUE(s.render->render());
    const double F = vorn_test::square_view_factor(1.0);
    EXPECT_NEAR(central_mean(s, 1.0), rho * Le * F, 0.02 * rho * Le * F);
}

namespace {

// A closed grey box of edge 1 with an opening in the middle of its ceiling, under the uniform sky,
// the camera inside looking down at the floor.
void grey_box_scene(vornScene_api& api, int passes) {
    grey(api, "grey", 0.5f);
    const float lo = 0.3f, hi = 0.7f;
    const vornVectorf c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                              {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    quad(api, "floor", "grey", {c[0], c[1], c[2], c[3]});
    quad(api, "south", "grey", {c[0], c[1], c[5], c[4]});
    quad(api, "north", "grey", {c[3], c[2], c[6], c[7]});
    quad(api, "west", "grey", {c[0], c[3], c[7], c[4]});
    quad(api, "east", "grey", {c[1], c[2], c[6], c[5]});
    quad(api, "ceiling_s", "grey", {{0, 0, 1}, {1, 0, 1}, {1, lo, 1}, {0, lo, 1}});
    quad(api, "ceiling_n", "grey", {{0, hi, 1}, {1, hi, 1}, {1, 1, 1}, {0, 1, 1}});
    quad(api, "ceiling_w", "grey", {{0, lo, 1}, {lo, lo, 1}, {lo, hi, 1}, {0, hi, 1}});
    quad(api, "ceiling_e", "grey", {{hi, lo, 1}, {1, lo, 1}, {1, hi, 1}, {hi, hi, 1}});
    sky_and_camera(api, {0.5, 0.5, 0.8}, 60.0f);
    image(api, 96, passes);
    api.end_scene();
}

// The grey box's mean floor radiance of the central part of the image.
double grey_box(bool appm, bool indirect, int passes) {
    Session s;
    Plugins p(s);
    grey_box_scene(s.api(), passes);
    vornOptions& o = s.scene()->options;
    o.trace_depth = 12;
    o.indirect_depth = indirect ? 12 : 1;
    o.indirect_illumination = indirect ? 1 : 0;
    if (!appm && !indirect) {
        o.trace_depth = 1;  // the path tracer: camera, floor and its light samples
    }
    EXPECT_TRUE(s.render->setup(VORN_SETUP_ALL));
    if (appm) {
        EXPECT_NE(use_appm(s, vorn::appm::kDefaultPhotonCount / 2), nullptr);
    }
    EXPECT_TRUE(s.render->render());
    return central_mean(s, 0.7);
}

}  // namespace

TEST(AppmRender, GreyBoxIndirectToDirectRatioMatchesThePathTracer) {
    // The core's path tracer with many samples: direct light only (camera, floor and the light
    // samples taken there) and everything.
    const double direct = grey_box(false, false, 512), total = grey_box(false, true, 512);
    ASSERT_GT(direct, 0.0);
    const double reference = (total - direct) / direct;
    EXPECT_GT(reference, 0.3);
    // appm after 32 passes. Its own direct-only rendering is the same physics and agrees, but the
    // light through the opening makes it the noisier number, so both ratios share the reference's
    // direct part.
    const double appm_direct = grey_box(true, false, 32), appm_total = grey_box(true, true, 32);
    EXPECT_NEAR(appm_direct, direct, 0.08 * direct);
    const double ratio = (appm_total - direct) / direct;
    EXPECT_NEAR(ratio, reference, 0.05 * reference) << "reference " << reference << ", appm " << ratio;
    RecordProperty("reference", std::to_string(reference));
    RecordProperty("appm", std::to_string(ratio));
}

// The core's indirect irradiance gathers through the scene's module (the daylight-factor shader
// asks for it with "appm" in place): its rays see the sky, and not the emission at their first
// hit, which the core counts as direct light.
TEST(AppmRender, CoreGatherThroughTheModuleSeesTheSky) {
    Session s;
    Plugins p(s);
    const float Le = 5.0f;
    vorn_test::emitter(s.api(), "panel", Le);
    quad(s.api(), "panel", "panel", {{-0.1f, -0.1f, 1}, {-0.1f, 0.1f, 1}, {0.1f, 0.1f, 1}, {0.1f, -0.1f, 1}});
    vornShader* sky = sky_and_camera(s.api(), {0, 0, 0.5}, 60.0f);
    image(s.api(), 4, 1);
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vorn::appm::IllumModule* m = use_appm(s, 5000);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(s.render->render());
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_DIFFUSE);
    r->reset_samples(5);
    s.scene()->options.ambient_complexity = 16.0f;
    r->set_receiver({0, 0, 0}, {0, 0, 1});
    vornColor e;
    ASSERT_TRUE(m->compute_indirect(e, *r));
    // The sky less the part the panel hides.
    const double L = sky->horizontal_illuminance() / kPi, a = 0.1;
    const double F = vorn_test::square_view_factor(a);
    const double expected = kPi * L * (1 - F);
    EXPECT_NEAR(e.g, expected, 0.01 * expected);
    vorn_release_primary_ray(s.scene(), r);
}

// Measured values (the visibility filter off) take photon maps traced plainly, and a pass's map
// holds the same power at every pass. The chains' maps had fallen pass by pass (in the grey room
// 3 % below the plain level after 64 passes and 18 % after 512, so a plan-view rendering read the
// lower the higher its quality): a chain stores the same path again when its mutation leaves the
// sample as it was, more often as its mutations shrink, and the photons beyond 32 at one point
// were dropped when the map was built. In this box the chains' maps fell by 2.5 % over 384
// passes; the plain ones stay within 0.8 %.
TEST(AppmRender, MeasuredPhotonMapsKeepTheirPowerFromPassToPass) {
    Session s;
    Plugins p(s);
    grey_box_scene(s.api(), 1);
    vornOptions& o = s.scene()->options;
    o.trace_depth = 12;
    o.indirect_depth = 12;
    o.indirect_illumination = 1;
    o.frames_per_pass = 1;
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vorn::appm::IllumModule* m = use_appm(s, 50000);
    ASSERT_NE(m, nullptr);
    vornIllum_val off = 0;
    m->set_options(*s.scene(), 2, off);
    ASSERT_TRUE(m->deep_indirect);
    auto stored_power = [&] {
        const vorn::appm::PhotonStore& store = m->indirect_map->main_store();
        double sum = 0.0;
        for (uint32_t i = 0; i < store.built_count(); ++i) {
            const vorn::appm::Photon& ph = store.photons()[i];
            if (ph.state != vorn::appm::kPhotonEmpty) sum += ph.power[0] + ph.power[1] + ph.power[2];
        }
        return sum;
    };
    constexpr int kPasses = 384, kBin = 64;
    std::vector<double> bins(kPasses / kBin, 0.0);
    for (int f = 0; f < kPasses; ++f) {
        m->init_frame(*s.scene());
        bins[static_cast<size_t>(f / kBin)] += stored_power() / kBin;
    }
    ASSERT_GT(bins[0], 0.0);
    for (size_t b = 1; b < bins.size(); ++b) {
        RecordProperty("bin" + std::to_string(b), std::to_string(bins[b] / bins[0]));
        EXPECT_NEAR(bins[b] / bins[0], 1.0, 0.02) << "passes " << b * kBin << " to " << (b + 1) * kBin - 1;
    }
}
