// End to end through the delivered plug-ins: a plan-view illuminance rendering of a 4 m x 4 m room
// with one window under the CIE overcast sky, read at a point on the work plane, against the
// sensor-point simulation of the same point; the unobstructed sky's horizontal illuminance
// against the overcast sky's closed form 7 pi / 9 Lz; and unobstructed points facing every way,
// through the sensor-point simulation and through their daylight coefficients.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <mutex>

#include "engine_test_support.h"
#include "export_model.h"
#include "render_output.h"
#include "render_task.h"
#include "sensor_point_dcm.h"
#include "sky_illuminance.h"
#include "sky_sun.h"
#include "weather/sky_division.h"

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
// by hand over the window (CIE overcast, Lz as logged, transmittance 0.8 falling off with the
// faces' reflection alone), is 1333 lx, a little less with the absorbing pane, and the dark room
// (0.1 / 0.2 / 0.3) adds a few tens of lux. The sky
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

// Points facing every way in an empty scene under the traditional overcast sky over a ground of
// albedo 0.2. The sensor-point simulation, and the points' daylight coefficients combined with the
// same sky (L = Lz (1 + 2 cos theta) / 3 at each patch centre, the ground 0.2 x 7 pi / 9 Lz / pi),
// both give the closed form of each direction within 1 %: the integral of L cos over what lies in
// front of the point, a point facing down seeing the ground alone.
TEST_F(DaylightEndToEnd, EveryDirectionAgreesThroughTheSimulationAndTheCoefficients) {
    *project.geometry = sim_test::TestGeometry();
    for (float& g : project.geometry->ground) g = 0.2f;
    // The traditional overcast law, L = Lz (1 + 2 cos theta) / 3, without a sun.
    project.document.location.sky_type = 16;
    project.document.render.include_sunlight = 0;
    const double h = std::sqrt(0.5);
    const std::vector<vornVector> normals{{0, 0, 1},  {0, 0, -1}, {0, 1, 0},  {1, 0, 0},
                                          {0, -1, 0}, {-1, 0, 0}, {0, -h, h}, {h, 0, -h}};
    std::vector<vornVector> positions;
    std::vector<size_t> indices;
    for (size_t i = 0; i < normals.size(); ++i) {
        positions.push_back({10.0 * static_cast<double>(i), 0.0, 1.0});
        indices.push_back(i);
    }
    sim_test::MessageCapture log;
    render::ExportModel model(project.document, *project.geometry);
    std::vector<float> values;
    float diffuse[3] = {0, 0, 0};
    float sky = 0.0f;
    ASSERT_TRUE(render::compute_sensor_point_illuminance(model, positions, indices, normals, values, diffuse,
                                                         sky, nullptr, {}, {}));
    ASSERT_EQ(values.size(), normals.size());
    // Zenith luminance in the program's lux per steradian.
    const double lz = 100.0 * last_logged_zenith(log) / M_PI;
    ASSERT_GT(lz, 0.0);

    std::vector<vornVector> centres;
    for (int p = 1; p <= 145; ++p) {
        const auto a = sky_division::patch_centre(p, sky_division::patches_145_dc);
        centres.push_back(sky_division::direction(a.theta, a.phi));
    }
    render::DirectionCoefficientMatrix direct_sun, indirect_sun;
    render::DcmRecordMatrix direct_sky, indirect_sky;
    QObject context;
    ASSERT_TRUE(render::compute_sensor_point_dcm(model, positions, indices, normals, centres, centres,
                                                 direct_sun, indirect_sun, direct_sky, indirect_sky, &context,
                                                 {}, {}));
    ASSERT_EQ(direct_sky.size(), normals.size());
    const double ground = 0.2 * 7.0 / 9.0 * lz;
    // The closed forms: the sky by a fine numeric integral, the ground pi Lg (1 - cos beta) / 2.
    const auto closed_form = [&](const vornVector& n) {
        constexpr int rows = 300;
        double e = 0.0;
        for (int a = 0; a < rows; ++a) {
            const double theta = (a + 0.5) / rows * M_PI / 2.0;
            for (int b = 0; b < 2 * rows; ++b) {
                const double phi = (b + 0.5) / (2 * rows) * 2.0 * M_PI;
                const vornVector d(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                   std::cos(theta));
                e += lz * (1.0 + 2.0 * d.z) / 3.0 * std::max(0.0, d.dot(n)) * std::sin(theta);
            }
        }
        e *= (M_PI / 2.0 / rows) * (M_PI / rows);
        return e + M_PI * ground * (1.0 - n.z) / 2.0;
    };
    for (size_t i = 0; i < normals.size(); ++i) {
        double e = direct_sky[i][0] * 2.0 * M_PI * ground;
        for (int p = 1; p <= 145; ++p) {
            const double cos_theta = centres[static_cast<size_t>(p - 1)].z;
            e += direct_sky[i][p] * sky_division::patch_solid_angle(p, sky_division::patches_145_dc) * lz *
                 (1.0 + 2.0 * cos_theta) / 3.0;
        }
        const double exact = closed_form(normals[i]);
        RecordProperty("direction_" + std::to_string(i),
                       std::to_string(values[i]) + " / " + std::to_string(e) + " / " + std::to_string(exact));
        EXPECT_NEAR(e, exact, 0.01 * exact) << "normal " << i;
        EXPECT_NEAR(values[i], exact, 0.01 * exact) << "normal " << i;
    }
    // Facing up: the sky alone, 7 pi / 9 Lz; facing down: the ground alone, pi x its luminance.
    EXPECT_NEAR(values[0], 7.0 * M_PI / 9.0 * lz, 0.005 * 7.0 * M_PI / 9.0 * lz);
    EXPECT_NEAR(values[1], M_PI * ground, 0.01 * M_PI * ground);
}

// Under a clear sky with its sun, the ground is lit by both: a point facing down over an empty
// scene gets the albedo times the global horizontal illuminance (sky and sun) that a point
// facing up gets.
TEST_F(DaylightEndToEnd, GroundUnderASunnySkyReflectsSkyAndSun) {
    *project.geometry = sim_test::TestGeometry();
    for (float& g : project.geometry->ground) g = 0.2f;
    project.document.location.sky_type = 12;
    project.document.render.include_sunlight = 1;
    render::ExportModel model(project.document, *project.geometry);
    ASSERT_TRUE(render::wants_location_sun(model));
    const std::vector<vornVector> positions{{0.0, 0.0, 1.0}, {10.0, 0.0, 1.0}};
    const std::vector<size_t> indices{0, 1};
    const std::vector<vornVector> normals{{0, 0, 1}, {0, 0, -1}};
    std::vector<float> values;
    float diffuse[3] = {0, 0, 0};
    float global = 0.0f;
    ASSERT_TRUE(render::compute_sensor_point_illuminance(model, positions, indices, normals, values, diffuse,
                                                         global, nullptr, {}, {}));
    ASSERT_EQ(values.size(), 2u);
    RecordProperty("global_lux", std::to_string(global));
    RecordProperty("up_lux", std::to_string(values[0]));
    RecordProperty("down_lux", std::to_string(values[1]));
    // The sun gives most of a clear day's light.
    ASSERT_GT(global, 50000.0f);
    EXPECT_NEAR(values[0], global, 0.02 * global);
    EXPECT_NEAR(values[1], 0.2 * global, 0.01 * 0.2 * global);
}

}  // namespace
