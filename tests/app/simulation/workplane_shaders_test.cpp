// The program's own shaders: registration and reflection, the work plane's sampler choice and
// samplers, the irradiance gather against closed forms, and both shaders rendering through the
// renderer core: a work plane under a constant sky shows pi L, and the lens aims camera rays at
// the work plane below a roof and a ceiling.
#include "workplane_shaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "geometry_providers.h"
#include "scene_export.h"
#include "scene_writer.h"
#include "simulation_test_support.h"
#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/image_sampler.h"
#include "vorn/ray.h"
#include "vorn/scene.h"

using namespace sim_test;

namespace {

TEST(WorkplaneShaders, RegisteredInstallersBuildReflectedInstances) {
    Session s;
    render::register_lens_shader(s.scene());
    render::register_workplane_shader(s.scene());
    const vornInstaller* workplane = vorn_find_shader_installer(s.scene(), "workplane_illuminance");
    ASSERT_EQ(workplane, render::workplane_shader_installer());
    EXPECT_EQ(workplane->flags(), 133u);
    EXPECT_EQ(workplane->instance_size(), sizeof(WorkPlaneIlluminance));
    EXPECT_EQ(vorn_find_shader_installer(s.scene(), "lens_vuo"), render::lens_shader_installer());

    s.api().shader_define("workplane_illuminance", vornScene_api::next_shader_id());
    const int32_t on = 1;
    s.api().parameter("indirect_illum_only", VORN_TYPE_BOOL, &on);
    auto* plane = static_cast<WorkPlaneIlluminance*>(s.api().shader_current());
    s.api().shader_end();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->indirect_illum_only, 1);
    EXPECT_TRUE(plane->supports(4099));
    EXPECT_FALSE(plane->supports(4098));
    EXPECT_NE(vorn_call_info_shader(nullptr, plane, 4099, nullptr), 0);
    const char* name = nullptr;
    int type = 0, offset = 0;
    const int index = vorn_shader_parameter_find(plane, "indirect_illum_only");
    ASSERT_TRUE(vorn_shader_parameter_data(plane, index, &name, &type, &offset));
    EXPECT_EQ(type, VORN_TYPE_BOOL);
    EXPECT_STREQ(vorn_parameter_help(workplane, "indirect_illum_only"), "ignore direct illuminance");

    s.api().shader_begin(0, "lens_vuo");
    const char* target = "workplane";
    s.api().parameter("obj", VORN_TYPE_STRING, &target);
    auto* lens = static_cast<lens_vuo*>(s.api().shader_current());
    s.api().shader_end();
    ASSERT_NE(lens, nullptr);
    EXPECT_STREQ(lens->obj, "workplane");
}

TEST(WorkplaneShaders, SamplerChoiceByRayKindAndFlags) {
    struct Case {
        int kind;
        uint32_t flags;
        bool indirect_only;
        bool illuminance;
        int32_t word;
    };
    for (const Case& c :
         {Case{1, 0, false, true, 0xA05}, Case{1, 0x1000, true, true, 5}, Case{1, 0x3300, true, true, 5},
          Case{1, 0x4, true, true, 0x805}, Case{8, 0, false, false, 0x82A}, Case{16, 0, true, false, 0x2A},
          Case{256, 0x4000, true, false, 0x82A}, Case{256, 0x200, true, false, 0x2A}}) {
        const render::WorkplaneSamplerChoice r =
            render::workplane_sampler_choice(c.kind, c.flags, c.indirect_only);
        EXPECT_EQ(r.illuminance, c.illuminance) << c.kind << " " << c.flags;
        EXPECT_EQ(r.flag_word, c.word) << c.kind << " " << c.flags;
    }
}

TEST(WorkplaneShaders, BasisIsOrthonormalForEveryNormal) {
    for (const vornVector n : {vornVector(0, 0, 1), vornVector(0, 0, -1), vornVector(1, 0, 0),
                               vornVector(0.48, -0.6, 0.64), vornVector(0, 0.6, -0.8)}) {
        vornVector b1, b2;
        render::orthonormal_basis(n, b1, b2);
        EXPECT_NEAR(b1.dot(b1), 1, 1e-12);
        EXPECT_NEAR(b2.dot(b2), 1, 1e-12);
        EXPECT_NEAR(b1.dot(b2), 0, 1e-12);
        EXPECT_NEAR(b1.dot(n), 0, 1e-12);
        EXPECT_NEAR(b2.dot(n), 0, 1e-12);
        EXPECT_NEAR(b1.cross(b2).dot(n), 1, 1e-12);  // right-handed: the normal is b1 x b2
    }
}

// Under a uniform sky of radiance L the gather estimates the irradiance pi L; under a sky that
// is L only above 30 degrees of altitude it estimates pi L sin^2(60 degrees) = 3 pi L / 4.
TEST(WorkplaneShaders, GatherEstimatesIrradianceOfClosedForms) {
    std::mt19937 rng(10000);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const vornVector up(0, 0, 1);
    const int n = 200000;
    double uniform = 0, cap = 0, cosine = 0;
    for (int i = 0; i < n; ++i) {
        const render::IlluminanceSample s =
            render::sample_illuminance(up, 1.0f, vornColor(1.0f), [&] { return u(rng); });
        EXPECT_NEAR(s.direction.dot(s.direction), 1.0, 1e-9);
        ASSERT_GE(s.direction.z, 0.0);
        EXPECT_NEAR(s.pdf, s.direction.z / render::sampler_pi, 1e-6);
        uniform += s.weight.r * 2.0;  // L = 2
        cap += s.direction.z > 0.5 ? s.weight.r * 2.0 : 0.0;
        cosine += s.direction.z;
    }
    const double pi = 3.14159265358979;
    EXPECT_NEAR(uniform / n, 2 * pi, 1e-5);
    EXPECT_NEAR(cap / n, 0.75 * 2 * pi, 0.01 * 2 * pi);
    EXPECT_NEAR(cosine / n, 2.0 / 3.0, 0.005);  // mean cosine of a cosine-weighted hemisphere
}

TEST(WorkplaneShaders, EvaluateAndDescribe) {
    const vornVector n(0, 0, 1);
    const render::IlluminanceEvaluation down =
        render::evaluate_illuminance({0, 0.6, -0.8}, n, 0.5f, vornColor(1.0f));
    EXPECT_TRUE(down.valid);
    EXPECT_FLOAT_EQ(down.value.r, 0.8f);
    EXPECT_FLOAT_EQ(down.pdf, 0.8f / render::sampler_pi);
    EXPECT_FLOAT_EQ(down.reverse_pdf, 0.5f / render::sampler_pi);
    EXPECT_FALSE(render::evaluate_illuminance({0, 0, 1}, n, 0.5f, vornColor(1.0f)).valid);
    const vornBSDF_description d = render::describe_illuminance({0.6, 0, 0.8}, vornColor(1.0f));
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.weight, 1.0f);
    EXPECT_FLOAT_EQ(d.normal[0], 0.6f);
    EXPECT_EQ(d.flags, 0);
    EXPECT_EQ(d.color[2], 1.0f);
}

// ---- through the renderer core ----------------------------------------------------------------

constexpr double kPi = 3.14159265358979323846;

float luma(const vornColor& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// A scene of horizontal squares under the core's constant environment "vorn_envmap" of radiance
// L, seen straight down by an orthographic plan camera at z = 10 over [-w, w] x [-w, w]. Surfaces
// of "workplane_mat" measure irradiance; those of "opaque_mat" are black and opaque.
class PlanScene {
public:
    explicit PlanScene(vornColor sky) : L(sky) {
        register_stand_ins(s.scene());
        vornScene_api& api = s.api();
        api.options_begin();
        const int32_t threads = 1, depth = 8;  // one thread: the same random sequence every run
        api.parameter("threads", VORN_TYPE_INT, &threads);
        api.parameter("trace level", VORN_TYPE_INT, &depth);
        api.options_end();
        const int id = api.shader_new("workplane_illuminance");
        const int32_t off = 0;
        api.parameter("indirect_illum_only", VORN_TYPE_BOOL, &off);
        api.shader_end();
        api.material_begin("workplane_mat", false);
        api.material_shader_id(1, id);
        api.material_end();
        const int opaque = api.shader_new("vorn_plastic");
        api.shader_end();
        api.material_begin("opaque_mat", false);
        api.material_shader_id(1, opaque);
        api.material_end();
    }

    void square(const char* name, const char* material, double half, double z) {
        vornScene_api& api = s.api();
        api.object_begin(name, true);
        api.geometry_begin("triangles");
        const auto h = static_cast<float>(half), fz = static_cast<float>(z);
        const vornVectorf v[4] = {{-h, -h, fz}, {h, -h, fz}, {h, h, fz}, {-h, h, fz}};
        const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
        const vornPacked_array pv{v, 4}, pi{idx, 6};
        api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api.geometry_end();
        api.material_use(material);
        api.object_end();
    }

    // The camera, with the lens on `target` unless it is null; image w x h pixels and passes.
    void camera_and_image(const char* target, float window, int w, int h, int passes) {
        vornScene_api& api = s.api();
        api.shader_begin(0, "vorn_envmap");
        api.parameter("color", VORN_TYPE_COLOR, &L);
        vornShader* env = api.shader_current();
        api.shader_end();
        api.camera_begin("inside");
        if (target) {
            api.shader_begin(0, "lens_vuo");
            api.parameter("obj", VORN_TYPE_STRING, &target);
            vornShader* lens = api.shader_current();
            api.shader_end();
            api.parameter("lens", VORN_TYPE_SHADER_REF, &lens);
        }
        api.parameter("reflection map", VORN_TYPE_SHADER_REF, &env);
        const char* projection = "orthographic";
        api.parameter("projection", VORN_TYPE_STRING, &projection);
        const float win[4] = {-window, window, -window, window};
        api.parameter("window", VORN_TYPE_FLOAT4, win);
        const vornVector position{0, 0, 10}, direction{0, 0, -1}, up{0, 1, 0};
        api.parameter("position", VORN_TYPE_VECTOR, &position);
        api.parameter("direction", VORN_TYPE_VECTOR, &direction);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        api.camera_end();
        api.image_begin();
        api.parameter("width", VORN_TYPE_INT, &w);
        api.parameter("height", VORN_TYPE_INT, &h);
        api.parameter("samples", VORN_TYPE_INT, &passes);
        const int32_t block = 8;
        api.parameter("block size", VORN_TYPE_INT, &block);
        api.image_end();
    }

    bool set_up() {
        s.api().end_scene();
        return s.render->setup(VORN_SETUP_ALL);
    }

    // Renders and returns the colour of every pixel, rows top to bottom.
    std::vector<vornColor> render() {
        std::vector<vornColor> pixels;
        if (!s.render->render()) return pixels;
        vornFrame frame;
        if (!vorn_get_image_sampler(s.scene())->get_frame(frame)) return pixels;
        width = frame.width;
        for (int i = 0; i < frame.width * frame.height; ++i) {
            const float* p = frame.pixels + static_cast<size_t>(i) * frame.floats_per_pixel;
            pixels.emplace_back(p[0], p[1], p[2]);
        }
        return pixels;
    }

    Session s;
    vornColor L;
    int width = 0;
};

// Unobstructed under a constant sky, every camera sample of the work plane is pi L; the program
// shows 100 x the weighted value as lux. A measuring square between camera and plane changes
// nothing: the lens skips it, and the plane's gather rays pass it.
TEST(WorkplaneRender, UnobstructedPlaneUnderAConstantSkyShowsPiL) {
    const vornColor L{0.2f, 0.4f, 0.8f};
    for (const bool square_above : {false, true}) {
        PlanScene scene(L);
        scene.square("workplane", "workplane_mat", 20.0, 0.85);
        if (square_above) scene.square("spnt0", "workplane_mat", 0.5, 1.5);
        scene.camera_and_image(square_above ? "workplane" : nullptr, 1.0f, 8, 8, 4);
        ASSERT_TRUE(scene.set_up());
        const std::vector<vornColor> pixels = scene.render();
        ASSERT_EQ(pixels.size(), 64u);
        vornColor mean;
        for (const vornColor& c : pixels) mean += c * (1.0f / 64);
        EXPECT_NEAR(mean.r, kPi * L.r, 0.02 * kPi * L.r) << square_above;
        EXPECT_NEAR(mean.g, kPi * L.g, 0.02 * kPi * L.g) << square_above;
        EXPECT_NEAR(mean.b, kPi * L.b, 0.02 * kPi * L.b) << square_above;
        EXPECT_NEAR(100.0 * luma(mean), 100.0 * kPi * luma(L), 0.02 * 100.0 * kPi * luma(L));
    }
}

// View factor from a point to the rectangle [x0, x1] x [y0, y1] of a parallel plane at height h
// above it, from the corner form f(X, Y) that is odd in both arguments.
double parallel_view_factor(double x0, double x1, double y0, double y1, double h) {
    auto f = [](double X, double Y) {
        const double a = std::sqrt(1 + X * X), b = std::sqrt(1 + Y * Y);
        return (X / a * std::atan(Y / a) + Y / b * std::atan(X / b)) / (2 * kPi);
    };
    x0 /= h, x1 /= h, y0 /= h, y1 /= h;
    return f(x1, y1) - f(x0, y1) - f(x1, y0) + f(x0, y0);
}

// The plan camera above a roof (z = 3) and a ceiling (z = 2.7, both 2 m squares) sees the work
// plane at 0.85 through them with the lens: each pixel shows the plane's irradiance under the
// ceiling, pi L (1 - F) with F the view factor of the ceiling. Without the lens it sees the roof.
TEST(WorkplaneRender, LensSeesTheWorkPlaneUnderRoofAndCeiling) {
    const vornColor L{0.5f, 0.5f, 0.5f};
    for (const bool lens : {true, false}) {
        PlanScene scene(L);
        scene.square("roof", "opaque_mat", 1.0, 3.0);
        scene.square("ceiling", "opaque_mat", 1.0, 2.7);
        scene.square("workplane", "workplane_mat", 20.0, 0.85);
        const int n = 16, passes = 48;
        const float window = 0.5f;
        scene.camera_and_image(lens ? "workplane" : nullptr, window, n, n, passes);
        ASSERT_TRUE(scene.set_up());
        const std::vector<vornColor> pixels = scene.render();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(n * n));
        double measured = 0, expected = 0;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const double px = -window + (x + 0.5) * 2 * window / n;
                const double py = window - (y + 0.5) * 2 * window / n;
                const double F = parallel_view_factor(-1 - px, 1 - px, -1 - py, 1 - py, 2.7 - 0.85);
                expected += kPi * L.g * (1 - F) / (n * n);
                measured += pixels[static_cast<size_t>(y * n + x)].g / (n * n);
            }
        }
        if (lens) {
            EXPECT_GT(expected, 0.6 * kPi * L.g);  // the ceiling takes a quarter of the sky
            EXPECT_LT(expected, 0.8 * kPi * L.g);
            EXPECT_NEAR(measured, expected, 0.02 * expected);
        } else {
            EXPECT_EQ(measured, 0.0);
        }
    }
}

// The Part's case for the lens probe on the core's own rays: from z = 10 down through the roof
// (distance 7) and the ceiling (7.3) to the work plane: three traces, and the camera ray starts
// just behind the ceiling. The probe's scratch memory is given back.
TEST(LensRay, StartsTheCameraRayJustBehindTheCeiling) {
    PlanScene scene(vornColor(1.0f));
    scene.square("roof", "opaque_mat", 1.0, 3.0);
    scene.square("ceiling", "opaque_mat", 1.0, 2.7);
    scene.square("workplane", "workplane_mat", 20.0, 0.85);
    scene.camera_and_image("workplane", 1.0f, 4, 4, 1);
    ASSERT_TRUE(scene.set_up());
    vornCamera* cam = vorn_camera_get(scene.s.scene());
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(cam->lens, nullptr);

    vornRay* ray = vorn_get_primary_ray(scene.s.scene(), 1, VORN_RAY_CAMERA);
    ASSERT_NE(ray, nullptr);
    ray->origin = {0.2, 0.3, 10};
    ray->direction = {0, 0, -1};
    const size_t scratch = ray->scratch_level();
    vornRay out = *ray;
    vornColor colour;
    EXPECT_EQ(cam->lens->lens_ray(colour, *ray, out), 3);
    EXPECT_EQ(colour, vornColor(1.0f));
    EXPECT_NEAR(out.min_distance, 7.3 * 1.00001 + 1e-5, 1e-5);
    EXPECT_EQ(out.origin, ray->origin);
    EXPECT_EQ(out.direction, ray->direction);
    EXPECT_EQ(ray->scratch_level(), scratch);
    // The out ray's first hit is the work plane.
    ASSERT_TRUE(out.intersect());
    EXPECT_STREQ(out.hit_object->name, "workplane");

    // Beside the building the probe meets only the work plane; a target that is not in the
    // scene lets the probe leave it: 0, and the camera ray forgets its hit.
    ray->origin = {5, 5, 10};
    out = *ray;
    EXPECT_EQ(cam->lens->lens_ray(colour, *ray, out), 1);
    EXPECT_NEAR(out.min_distance, 0.0, 1e-12);
    auto* other = static_cast<lens_vuo*>(cam->lens);
    const char* target = other->obj;
    other->obj = "nothing";
    ASSERT_TRUE(ray->intersect());
    EXPECT_EQ(cam->lens->lens_ray(colour, *ray, out), 0);
    EXPECT_FALSE(ray->hit);
    EXPECT_EQ(ray->hit_object, nullptr);
    EXPECT_EQ(ray->scratch_level(), scratch);
    // Without a target the lens leaves the ray alone.
    other->obj = nullptr;
    out.min_distance = 0.125;
    EXPECT_EQ(cam->lens->lens_ray(colour, *ray, out), 1);
    EXPECT_EQ(out.min_distance, 0.125);
    other->obj = target;
    vorn_release_primary_ray(scene.s.scene(), ray);
}

TEST(LensRay, GivesUpAfterAThousandSurfaces) {
    PlanScene scene(vornColor(1.0f));
    std::vector<std::string> names;
    for (int i = 0; i < render::lens_probe_limit; ++i)
        scene.square(("pane" + std::to_string(i)).c_str(), "opaque_mat", 1.0, 5.0 + 0.004 * i);
    scene.square("workplane", "workplane_mat", 20.0, 0.85);
    scene.camera_and_image("workplane", 1.0f, 4, 4, 1);
    ASSERT_TRUE(scene.set_up());
    vornCamera* cam = vorn_camera_get(scene.s.scene());
    vornRay* ray = vorn_get_primary_ray(scene.s.scene(), 1, VORN_RAY_CAMERA);
    ray->origin = {0, 0, 10};
    ray->direction = {0, 0, -1};
    vornRay out = *ray;
    out.min_distance = 0.125;
    vornColor colour;
    EXPECT_EQ(cam->lens->lens_ray(colour, *ray, out), 1);
    EXPECT_EQ(out.min_distance, 0.125);  // untouched
    vorn_release_primary_ray(scene.s.scene(), ray);
}

// The work plane's samplers as the core receives them for a hit at (1, 2, 0.85), normal up.
TEST(WorkplaneBsdf, SamplersByRayKindThroughTheCore) {
    PlanScene scene(vornColor(1.0f));
    scene.square("workplane", "workplane_mat", 20.0, 0.85);
    scene.camera_and_image(nullptr, 1.0f, 4, 4, 1);
    vornScene_api& api = scene.s.api();
    api.shader_define("workplane_illuminance", vornScene_api::next_shader_id());
    const int32_t on = 1;
    api.parameter("indirect_illum_only", VORN_TYPE_BOOL, &on);
    vornShader* indirect_only = api.shader_current();
    api.shader_end();
    api.shader_begin(0, "workplane_illuminance");
    vornShader* full = api.shader_current();
    api.shader_end();
    ASSERT_TRUE(scene.set_up());

    struct Case {
        bool indirect_only;
        int kind;
        uint32_t flags;
        uint32_t word;
    };
    const Case cases[] = {
        {false, 1, 0, 0xA05}, {true, 1, 0x1000, 5}, {true, 1, 0x4, 0x805},
        {false, 8, 0, 0x82A}, {true, 16, 0, 0x2A},  {true, 0x1000, 0x10000000, 0x82A},
    };
    const vornVector hit{1, 2, 0.85}, up{0, 0, 1}, incoming{0.6, 0, -0.8};
    for (const Case& c : cases) {
        vornRay* ray = vorn_get_primary_ray(scene.s.scene(), 1, c.kind);
        ASSERT_NE(ray, nullptr);
        ray->reset_samples(10000);
        ray->hit = true;
        ray->hit_point = hit;
        ray->normal = ray->geometric_normal = up;
        ray->origin = hit - incoming * 2.0;
        ray->direction = incoming;
        ray->type = c.kind;
        ray->flags = c.flags;
        ray->carried[0] = 0.25f;
        ray->carried[1] = 0.5f;
        vornBSDF bsdf(*ray);
        ASSERT_EQ(vorn_shader_bsdf(bsdf, *ray, c.indirect_only ? indirect_only : full), 1);
        vornBSDF_sampler* s = bsdf.sampler(0);
        EXPECT_EQ(s->flags, c.word) << c.kind;
        EXPECT_EQ(s->color, vornColor(1.0f));
        EXPECT_EQ(s->weight, 1.0f);
        vornRay* child = ray->new_ray(0);
        vornColor w;
        ASSERT_EQ(s->sample(w, *ray, *child), 1);
        if (c.kind == 1) {
            EXPECT_FLOAT_EQ(ray->cosine, 0.8f);
            EXPECT_EQ(child->type, VORN_RAY_DIFFUSE);
            EXPECT_EQ(child->flags, 0u);
            EXPECT_NEAR(child->origin.z, 0.85 + 1e-5, 1e-12);
            EXPECT_GT(child->direction.z, 0.0);
            EXPECT_NEAR(child->bsdf_pdf, child->direction.z / kPi, 1e-6);
            EXPECT_NEAR(child->reverse_pdf, 0.8 / kPi, 1e-6);
            EXPECT_NEAR(w.g, kPi, 1e-6);
            vornDirection_record sun;
            sun.direction = {0, -0.6, -0.8};  // light arriving from above
            vornColor value;
            EXPECT_EQ(s->evaluate(value, sun), 1);
            EXPECT_FLOAT_EQ(value.r, 0.8f);
            vornBSDF_description_list list;
            EXPECT_EQ(s->describe(list), 1);
            ASSERT_EQ(list.count, 1);
            EXPECT_EQ(list.items[0].normal[2], 1.0f);
        } else {
            EXPECT_EQ(child->type, VORN_RAY_PASS_THROUGH);
            EXPECT_EQ(child->flags, static_cast<uint32_t>(VORN_RAYFLAG_GEOMETRY_TERM_ONE));
            EXPECT_NEAR(child->origin.z, 0.85 - 1e-5, 1e-12);
            EXPECT_EQ(child->direction, incoming);
            EXPECT_EQ(child->carried[0], 0.25f);
            EXPECT_EQ(child->carried[1], 0.5f);
            EXPECT_EQ(child->bsdf_pdf, 1.0f);
            EXPECT_EQ(child->reverse_pdf, 1.0f);
            EXPECT_EQ(w, vornColor(1.0f));
        }
        vorn_release_primary_ray(scene.s.scene(), ray);
    }
}

// The lens on a scene the writer built: the camera ray starts just behind the ceiling.
TEST(LensProbe, LensOnAWrittenPlanViewScene) {
    scene document;
    TestGeometry geometry;
    fill_small_house(geometry);
    render::ExportModel model(document, geometry);
    document.render.result_type = 1;
    document.current_camera.type = 0;
    Session s;
    register_stand_ins(s.scene());
    render::build_render_scene(s.scene(), s.api(), model, true, false);
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornCamera* cam = vorn_camera_get(s.scene());
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(cam->lens, nullptr);

    vornRay* ray = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    ray->origin = {2, 1.5, 10};
    ray->direction = {0, 0, -1};
    vornRay out = *ray;
    vornColor colour;
    EXPECT_EQ(cam->lens->lens_ray(colour, *ray, out), 3);  // roof, ceiling, work plane
    EXPECT_EQ(colour, vornColor(1.0f));
    EXPECT_NEAR(out.min_distance, 7.5 * 1.00001 + 1e-5, 1e-5);  // just behind the ceiling

    // Beside the house the probe meets nothing and leaves the scene.
    ray->origin = {-5, -5, 10};
    EXPECT_EQ(cam->lens->lens_ray(colour, *ray, out), 0);
    vorn_release_primary_ray(s.scene(), ray);
}

}  // namespace

// Where furniture or a custom object stands above the work plane, the plane lies inside or
// under it: the lens leaves such a spot off the plane, as if the probe had left the scene.
TEST(LensRay, LeavesThePlaneUnderFurnitureOff) {
    PlanScene scene(vornColor(1.0f));
    scene.square("ceiling", "opaque_mat", 1.0, 2.7);
    scene.square("furniture0", "opaque_mat", 0.3, 1.2);
    scene.square("custom_object0", "opaque_mat", 0.2, 0.9);
    scene.square("workplane", "workplane_mat", 20.0, 0.85);
    scene.camera_and_image("workplane", 1.0f, 4, 4, 1);
    ASSERT_TRUE(scene.set_up());
    vornCamera* cam = vorn_camera_get(scene.s.scene());
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(cam->lens, nullptr);
    vornRay* ray = vorn_get_primary_ray(scene.s.scene(), 1, VORN_RAY_CAMERA);
    ASSERT_NE(ray, nullptr);
    ray->direction = {0, 0, -1};
    vornColor colour;
    struct Case {
        double x;
        int result;
    } const cases[] = {{0.1, 0}, {0.25, 0}, {0.5, 2}};  // both objects, the furniture, neither
    for (const Case& c : cases) {
        ray->origin = {c.x, 0.0, 10};
        vornRay out = *ray;
        EXPECT_EQ(cam->lens->lens_ray(colour, *ray, out), c.result) << c.x;
        if (c.result == 0) {
            EXPECT_FALSE(ray->hit) << c.x;
        }
    }
    vorn_release_primary_ray(scene.s.scene(), ray);
}
