// End to end through the delivered plug-ins: a plan-view illuminance rendering of a 4 m x 4 m room
// with one window under the CIE overcast sky, read at a point on the work plane, against the
// sensor-point simulation of the same point; and the unobstructed sky's horizontal illuminance
// against the overcast sky's closed form 7 pi / 9 Lz.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <mutex>

#include "engine_test_support.h"
#include "export_model.h"
#include "render_output.h"
#include "render_task.h"
#include "sky_illuminance.h"

namespace {

using engine_test::PluginFolder;
constexpr int kPixels = 40;  // 0.1 m per pixel over the 4 m room

// The room: floor, ceiling and four walls 2.5 m high; the south wall (y = 0) has a window hole
// from x 1.4 to 2.6 and z 0.9 to 2.1, glazed.
void build_room(sim_test::TestGeometry& g) {
    using sim_test::rectangle;
    g.floor = rectangle(0, 0, 4, 4, 0);
    g.ceiling = rectangle(0, 0, 4, 4, 2.5);
    auto wall = [](double x0, double y0, double x1, double y1, double z0, double z1) {
        return render::TriangleList{{x0, y0, z0}, {x1, y1, z0}, {x1, y1, z1},
                                    {x0, y0, z0}, {x1, y1, z1}, {x0, y0, z1}};
    };
    for (auto w : {wall(4, 0, 4, 4, 0, 2.5), wall(4, 4, 0, 4, 0, 2.5), wall(0, 4, 0, 0, 0, 2.5),
                   // the south wall round its hole
                   wall(0, 0, 1.4, 0, 0, 2.5), wall(2.6, 0, 4, 0, 0, 2.5), wall(1.4, 0, 2.6, 0, 0, 0.9),
                   wall(1.4, 0, 2.6, 0, 2.1, 2.5)})
        g.outer_walls.insert(g.outer_walls.end(), w.begin(), w.end());
    g.outer_wall_windows = wall(1.4, 0, 2.6, 0, 0.9, 2.1);
}

double last_logged_zenith(sim_test::MessageCapture& log) {
    static const QRegularExpression re(QStringLiteral("IES Handbook Lz\\(([-0-9.e]+)\\) = ([-0-9.e]+)"));
    double lz = 0.0;
    for (auto& m : log.messages()) {
        const auto match = re.match(QString::fromStdString(m.second));
        if (match.hasMatch()) lz = match.captured(2).toDouble();
    }
    return lz;
}

class DaylightEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::ensure_application();
        if (!PluginFolder::delivered_plugins_present()) GTEST_SKIP() << "the daylight plug-ins are not built";
        build_room(*project.geometry);
        scene& d = project.document;
        d.location.latitude = 48.0f;
        d.location.longitude = -11.0f;
        d.location.month = 6;
        d.location.day = 21;
        d.location.hour = 12;
        d.location.minute = 0;
        d.location.sky_type = 1;  // CIE overcast
        d.render.result_type = 1;
        d.render.quality = 0.0f;
        d.render.width = kPixels;
        d.render.height = kPixels;
        d.current_camera.type = 0;
        d.current_camera.plan_view_height = 0.85f;
        d.current_camera.plan_area.set = 1;
        d.current_camera.plan_area.x1 = 0.0f;
        d.current_camera.plan_area.y1 = 0.0f;
        d.current_camera.plan_area.x2 = 4.0f;
        d.current_camera.plan_area.y2 = 4.0f;
    }
    engine_test::Project project;
    PluginFolder folder{PluginFolder::Kind::delivered};
};

TEST_F(DaylightEndToEnd, UnobstructedOvercastSkyGivesSevenNinthsPiTimesTheZenithLuminance) {
    sim_test::MessageCapture log;
    render::ExportModel model(project.document, *project.geometry);
    const render::SkyIlluminance sky = render::compute_sky_illuminance(model);
    // The sky plug-in logs Lz = 0.01 x pi x the zenith luminance (cd/m2): 7 pi / 9 Lz in lux.
    const double lz = last_logged_zenith(log);
    ASSERT_GT(lz, 0.0);
    const double expected = 7.0 / 9.0 * 100.0 * lz;
    EXPECT_NEAR(sky.global_horizontal, expected, 0.02 * expected);
}

// At (2.0, 1.0, 0.85) the value is about 1370 lx: the sky component through the pane, integrated
// by hand over the window (CIE overcast, Lz as logged, transmittance 0.8 falling off as the thin
// glass does), is 1333 lx, and the dark room (0.1 / 0.2 / 0.3) adds a few tens of lux. The sky
// through the window is 7 % of the hemisphere, so it is the direct environment sampling at the
// work plane that decides the rendering's noise at quality 0 (16 camera samples a pixel).
TEST_F(DaylightEndToEnd, PlanViewImageAgreesWithASensorPoint) {
    // The rendering, through a still-image task; blocks are kept as they arrive on the core's
    // threads, each pass replacing the last.
    bool completed = false;
    const std::vector<float> image =
        engine_test::render_luma_percent(project.document, kPixels, kPixels, completed);
    ASSERT_TRUE(completed);

    // The point (2.0, 1.0) on the work plane: the 2 x 2 pixels round it (centres x 1.95 and 2.05,
    // y 0.95 and 1.05), whose mean is the value at their centre for any linear gradient.
    double sum = 0.0;
    for (int y = 29; y < 31; ++y)
        for (int x = 19; x < 21; ++x) sum += image[static_cast<size_t>(y * kPixels + x)];
    const double rendered = sum / 4.0;

    render::ExportModel model(project.document, *project.geometry);
    const std::vector<vornVector> positions{{2.0, 1.0, 0.85}};
    const std::vector<size_t> indices{0};
    const std::vector<vornVector> normals{{0, 0, 1}};
    std::vector<float> values;
    float diffuse[3] = {0, 0, 0};
    float sky = 0.0f;
    ASSERT_TRUE(render::compute_sensor_point_illuminance(model, positions, indices, normals, values, diffuse,
                                                         sky, nullptr, {}, {}));
    ASSERT_EQ(values.size(), 1u);
    RecordProperty("rendered_lux", std::to_string(rendered));
    RecordProperty("sensor_lux", std::to_string(values[0]));
    ASSERT_GT(values[0], 0.0f);
    EXPECT_NEAR(rendered, values[0], 0.05 * values[0]);
    // The sky component through the pane by hand is 6.9 % of the sky's horizontal illuminance;
    // the room adds a little.
    RecordProperty("sky_lux", std::to_string(sky));
    EXPECT_GT(values[0], 0.065f * sky);
    EXPECT_LT(values[0], 0.075f * sky);
}

}  // namespace
