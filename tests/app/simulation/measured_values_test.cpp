// Measured values read through the photon maps (illuminance and daylight-factor renderings, and
// sensor points when asked to) keep every photon: the photon module's visibility filter (option
// 2) would keep photons only where earlier lookups reached, and a sparse set of lookups would lose
// light the estimates need. Sensor points trace their own paths by default and leave the module
// alone. The stand-in photon module logs the options the sessions set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "export_model.h"
#include "render_output.h"
#include "render_task.h"
#include "sky_illuminance.h"

namespace {

using engine_test::PluginFolder;

class MeasuredValues : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::ensure_application();
        sim_test::fill_small_house(*project.geometry);
        project.document.location.sky_type = 1;
        project.document.render.quality = 0.0f;
        project.document.render.width = 8;
        project.document.render.height = 6;
        project.document.render.new_rendering_method = 1;
    }
    engine_test::Project project;
    PluginFolder folder{PluginFolder::Kind::stand_in_sky_appm};
};

// The filter's setting that reached the module: the last "appm option 2 v", -1 when none did.
int visibility_filter_set(sim_test::MessageCapture& log) {
    int value = -1;
    for (const auto& m : log.messages())
        if (m.second.rfind("appm option 2 ", 0) == 0) value = std::stoi(m.second.substr(14));
    return value;
}

TEST_F(MeasuredValues, SensorPointsSwitchThePhotonVisibilityFilterOff) {
    ASSERT_TRUE(folder.valid());
    const std::vector<vornVector> positions{{1, 1, 0.8}, {2, 1.5, 0.8}};
    const std::vector<size_t> indices(positions.size(), 0);
    const std::vector<vornVector> normals{{0, 0, 1}};
    for (int result_type : {1, 2}) {
        SCOPED_TRACE(result_type);
        project.document.render.result_type = result_type;
        render::ExportModel model(project.document, *project.geometry);
        // The default run traces its paths and leaves the module alone; the photon-map run keeps
        // every photon unless it asks for the filter (a measurement aid only).
        struct Run {
            bool photon_maps, filter;
            int expected;
        };
        for (const Run r : {Run{false, false, -1}, Run{true, false, 0}, Run{true, true, 1}}) {
            SCOPED_TRACE(r.expected);
            sim_test::MessageCapture log;
            render::SensorPointRun run;
            run.photon_maps = r.photon_maps;
            run.photon_visibility_filter = r.filter;
            std::vector<float> values;
            float diffuse[3] = {0, 0, 0};
            float sky = 0.0f;
            ASSERT_TRUE(render::compute_sensor_point_illuminance(model, positions, indices, normals, values,
                                                                 diffuse, sky, nullptr, {}, {}, run));
            EXPECT_EQ(visibility_filter_set(log), r.expected);
        }
    }
}

TEST_F(MeasuredValues, IlluminanceAndDaylightFactorRenderingsSwitchTheFilterOff) {
    ASSERT_TRUE(folder.valid());
    struct Case {
        int result_type;
        int expected;  // -1: the module keeps its own setting
    };
    for (const Case c : {Case{0, -1}, Case{1, 0}, Case{2, 0}}) {
        SCOPED_TRACE(c.result_type);
        project.document.render.result_type = c.result_type;
        sim_test::MessageCapture log;
        auto emitter = std::make_shared<RenderJobOutputEmitter>();
        bool completed = false;
        QObject::connect(emitter.get(), &RenderJobOutputProvider::completedFrame,
                         [&completed](int) { completed = true; });
        RenderTaskImage task("render_task", &project.document, emitter);
        task.run();
        EXPECT_TRUE(completed);
        EXPECT_EQ(visibility_filter_set(log), c.expected);
    }
}

}  // namespace
