// The sky's horizontal illuminance, the rendering's output mapper and illuminance or daylight
// factor at points, under a uniform stand-in sky of radiance 1 (horizontal irradiance pi) and a
// stand-in photon module that answers every sample with (0.5, 1, 0.25).

#include "sky_illuminance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine_test_support.h"
#include "export_model.h"
#include "render_output.h"
#include "render_session.h"
#include "sky_sun.h"
#include "vorn/render.h"
#include "vorn/scene.h"

namespace {

using engine_test::PluginFolder;
constexpr float diffuse_pi = 3.1415925f;

class SkyIlluminanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::ensure_application();
        sim_test::fill_small_house(*project.geometry);
        project.document.location.sky_type = 1;
        project.document.render.quality = 0.0f;
    }
    engine_test::Project project;
    PluginFolder folder{PluginFolder::Kind::stand_in_sky_appm};
};

TEST_F(SkyIlluminanceTest, UniformSkyGivesPiTimesItsRadiance) {
    ASSERT_TRUE(folder.valid());
    render::ExportModel model(project.document, *project.geometry);
    const render::SkyIlluminance record = render::compute_sky_illuminance(model);
    for (float d : record.diffuse) EXPECT_NEAR(d, diffuse_pi, 1e-5f);
    EXPECT_NEAR(record.global_horizontal, 100.0f * diffuse_pi, 1e-3f);
}

// Through the photon-mapping module: the stand-in module's answer, in lux or as a daylight factor.
TEST_F(SkyIlluminanceTest, PointIlluminanceAndDaylightFactor) {
    ASSERT_TRUE(folder.valid());
    render::SensorPointRun run;
    run.photon_maps = true;
    const std::vector<vornVector> positions{{1, 1, 0.8}, {2, 1.5, 0.8}, {3, 2, 0.8}};
    const std::vector<size_t> indices(3, 0);
    const std::vector<vornVector> normals{{0, 0, 1}};

    struct Case {
        int result_type;
        float value;
    };
    for (const Case& c : {Case{1, 76.5f}, Case{2, 100.0f * 0.765f / diffuse_pi}}) {
        SCOPED_TRACE(c.result_type);
        project.document.render.result_type = c.result_type;
        render::ExportModel model(project.document, *project.geometry);
        std::vector<float> values;
        float diffuse[3] = {0, 0, 0};
        float sky = 0.0f;
        double last = 0.0;
        int options_seen = 0;
        ASSERT_TRUE(render::compute_sensor_point_illuminance(
            model, positions, indices, normals, values, diffuse, sky, nullptr,
            [&last](double p) { last = p; },
            [&options_seen](vornOptions* o) { options_seen += o != nullptr; }, run));
        ASSERT_EQ(values.size(), 3u);
        for (float v : values) EXPECT_NEAR(v, c.value, 1e-3f * c.value);
        EXPECT_NEAR(sky, 100.0f * diffuse_pi, 1e-2f);
        if (c.result_type == 2) {
            for (float d : diffuse) EXPECT_NEAR(d, diffuse_pi, 1e-5f);
        }
        EXPECT_EQ(options_seen, 1);
        EXPECT_TRUE(last >= 0.0 && last <= 1.0);
    }
}

// The program's way, paths traced from the points, over an empty scene: a plane tilted by beta
// from facing up sees the sky of radiance 1 above the horizon with pi (1 + cos beta) / 2, facing
// down nothing (the stand-in sky is black below). In lux (100 x) and as daylight factors.
TEST_F(SkyIlluminanceTest, TracedPointsGetTheUniformSkysClosedForms) {
    ASSERT_TRUE(folder.valid());
    *project.geometry = sim_test::TestGeometry();
    const double h = std::sqrt(0.5);
    const std::vector<vornVector> normals{{0, 0, 1}, {1, 0, 0}, {0, -h, h}, {-h, 0, -h}, {0, 0, -1}};
    std::vector<vornVector> positions;
    std::vector<size_t> indices;
    for (size_t i = 0; i < normals.size(); ++i) {
        positions.push_back({3.0 * static_cast<double>(i), 0.0, 1.0});
        indices.push_back(i);
    }
    for (int result_type : {1, 2}) {
        SCOPED_TRACE(result_type);
        project.document.render.result_type = result_type;
        render::ExportModel model(project.document, *project.geometry);
        std::vector<float> values;
        float diffuse[3] = {0, 0, 0};
        float sky = 0.0f;
        double last = 0.0;
        bool ordered = true;
        ASSERT_TRUE(render::compute_sensor_point_illuminance(model, positions, indices, normals, values,
                                                             diffuse, sky, nullptr,
                                                             [&](double p) {
                                                                 ordered = ordered && p >= last - 1e-9;
                                                                 last = p;
                                                             },
                                                             {}));
        ASSERT_EQ(values.size(), normals.size());
        EXPECT_TRUE(ordered);
        EXPECT_NEAR(last, 1.0, 1e-9);
        for (size_t i = 0; i < normals.size(); ++i) {
            const double e = M_PI * (1.0 + normals[i].z) / 2.0;
            const double want = result_type == 1 ? 100.0 * e : 100.0 * e / diffuse_pi;
            EXPECT_NEAR(values[i], want, 0.005 * std::max(want, 1.0)) << "normal " << i;
        }
    }
}

TEST_F(SkyIlluminanceTest, DaylightFactorRenderingsMapByTheSkysDiffuseIrradiance) {
    ASSERT_TRUE(folder.valid());
    for (int result_type : {0, 2}) {
        SCOPED_TRACE(result_type);
        project.document.render.result_type = result_type;
        render::ExportModel model(project.document, *project.geometry);
        vornRender* render = nullptr;
        vornCore* core = nullptr;
        ASSERT_TRUE(render::start_renderer(render, core, "unused.mzl", true, true));
        RenderJobOutputEmitter emitter;
        std::vector<RenderOutputImageBlock> blocks;
        QObject::connect(&emitter, &RenderJobOutputProvider::putBlock,
                         [&blocks](RenderOutputImageBlock b, float) { blocks.push_back(b); });
        render::install_output_mapper(render->scene(), *render->scene_api(), model, emitter.outputEmitter());
        for (const char* name : {"glgui", "gfx"}) {
            const vornInstaller* installer = vorn_find_output_installer(render->scene(), name);
            ASSERT_NE(installer, nullptr);
            std::vector<unsigned char> memory(installer->instance_size() + 16);
            auto* driver =
                static_cast<vornOutput_driver*>(installer->construct(render->scene(), memory.data()));
            driver->init(render->scene(), 1, 1, 1.0f, "", 0, 3);
            const float pixel[7] = {diffuse_pi, diffuse_pi, diffuse_pi, 1, 0, 0, 0};
            const vornImage_constant_block block{0, 0, 1, 1, pixel};
            driver->output_constant_block(&block);
            driver->~vornOutput_driver();
        }
        ASSERT_EQ(blocks.size(), 2u);
        const float want = result_type == 2 ? 1.0f : diffuse_pi;
        EXPECT_NEAR(blocks[0].pixels[0].g, want, 1e-5f);
        EXPECT_NEAR(blocks[1].pixels[0].r, want, 1e-5f);
        const auto installer = render::take_output_drivers(render->scene());
        EXPECT_NE(installer, nullptr);
        render::release_renderer(render, core);
    }
}

TEST(DiffuseComponent, NeedsACameraWithAnEnvironment) {
    sim_test::Session session;
    sim_test::MessageCapture log;
    render::daylight::DiffuseHorizontalComponentSimulation diffuse(0.0f);
    EXPECT_FALSE(diffuse.prepare(*session.scene(), 1));
    EXPECT_EQ(log.count_exact("No camera available?\n"), 1);

    session.api().camera_begin("inside");
    session.api().camera_end();
    EXPECT_FALSE(diffuse.prepare(*session.scene(), 1));
    EXPECT_EQ(log.count_exact("No daylight available for the daylight factor computation\n"), 1);
}

}  // namespace
