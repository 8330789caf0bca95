// The program's own shaders: registration and reflection, the work plane's sampler choice, the
// irradiance gather against closed forms, and the lens probe.
#include "workplane_shaders.h"

#include <gtest/gtest.h>

#include <random>

#include "geometry_providers.h"
#include "scene_export.h"
#include "scene_writer.h"
#include "simulation_test_support.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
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
    const render::IlluminanceDescription d = render::describe_illuminance({0.6, 0, 0.8}, vornColor(1.0f));
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.weight, 1.0f);
    EXPECT_FLOAT_EQ(d.normal[0], 0.6f);
    EXPECT_EQ(d.colour[2], 1.0f);
}

// Horizontal planes at the given heights, named; a probe looks straight down from z = 10.
class Planes : public render::ProbeTracer {
public:
    std::vector<std::pair<double, std::string>> planes;
    int traces = 0;
    bool trace(const vornVector& o, const vornVector& d, double start, double end,
               render::ProbeHit& hit) override {
        ++traces;
        bool found = false;
        for (auto& [z, name] : planes) {
            const double t = (z - o.z) / d.z;
            if (t > start && t < end && (!found || t < hit.distance)) {
                hit.distance = t;
                hit.object = name;
                found = true;
            }
        }
        return found;
    }
};

TEST(LensProbe, FindsTheTargetBelowRoofAndCeiling) {
    Planes p;
    p.planes = {{2.8, "roof"}, {2.5, "ceiling"}, {0.85, "workplane"}, {0, "floor"}};
    const render::LensProbeResult r = render::lens_probe(p, {1, 1, 10}, {0, 0, -1}, "workplane");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.result, 3);
    EXPECT_NEAR(r.start_distance, 7.5 * 1.00001 + 1e-5, 1e-12);  // just behind the ceiling
    EXPECT_LT(r.start_distance, 10 - 0.85);

    const render::LensProbeResult missing = render::lens_probe(p, {1, 1, 10}, {0, 0, -1}, "nothing");
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(missing.left_scene);
    EXPECT_EQ(missing.result, 0);
}

class Endless : public render::ProbeTracer {
public:
    bool trace(const vornVector&, const vornVector&, double start, double, render::ProbeHit& hit) override {
        hit.distance = start + 1;
        hit.object = "glass";
        return true;
    }
};

TEST(LensProbe, GivesUpAfterAThousandSurfaces) {
    Endless e;
    const render::LensProbeResult r = render::lens_probe(e, {0, 0, 0}, {0, 0, -1}, "workplane");
    EXPECT_FALSE(r.found);
    EXPECT_FALSE(r.left_scene);
    EXPECT_EQ(r.result, 1);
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
    vorn_scene_hierarchy_update_locations(s.scene());
    vornCamera* cam = vorn_camera_get(s.scene());
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(cam->lens, nullptr);

    vornRay ray;
    ray.scene = s.scene();
    ray.origin = {2, 1.5, 10};
    ray.direction = {0, 0, -1};
    vornRay out;
    vornColor colour;
    EXPECT_EQ(cam->lens->lens_ray(colour, ray, out), 3);  // roof, ceiling, work plane
    EXPECT_EQ(colour, vornColor(1.0f));
    EXPECT_NEAR(out.origin.z, 10 - (7.5 * 1.00001 + 1e-5), 1e-9);  // just behind the ceiling

    // Beside the house the probe meets nothing and leaves the scene.
    ray.origin = {-5, -5, 10};
    EXPECT_EQ(cam->lens->lens_ray(colour, ray, out), 0);
}

}  // namespace
