// Annual daylight autonomy through the whole annual calculation (real core, daylight plug-in,
// gendaymtx and indirect coefficients) with the Mannheim year, printed for comparing builds: a deep
// side-lit room (the figures of the README's accuracy table) and the example house. They assert
// nothing and the house takes half a minute, so they are run by hand:
//   obrant_annual_end_to_end_tests --gtest_also_run_disabled_tests
//   --gtest_filter='SideLitRoom*:ExampleHouse*'
// SOLMERE_DA_QUALITY sets the render quality (default 5 for the room, 0 for the house).

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThreadPool>
#include <cstdio>
#include <memory>

#include "annual_illuminance.h"
#include "dovuvuda_metric.h"
#include "epw_reader.h"
#include "evaluation_task.h"
#include "occupancy_filter.h"
#include "opening.h"
#include "pane_model.h"
#include "plugin_folder.h"
#include "project_file.h"
#include "run_task.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "task_receivers.h"
#include "wall.h"

using namespace sensor_point_evaluation;

namespace {

void set_grey(surface_material& m, float reflectance) {
    m = surface_material();
    m.set_name(QStringLiteral("Grey %1").arg(static_cast<double>(reflectance)));
    m.user_defined = true;
    for (float& c : m.colour) c = reflectance;
    for (float& c : m.specular) c = 0.0f;
}

// 6 m wide (x), 8 m deep (y), 3 m high; a window 4 m x 1.5 m with its sill at 0.9 m in the middle
// of the south wall y = 0, one pane of transmittance 0.6; floor 0.2, walls 0.5, ceiling 0.7.
bool build_room(const QString& path, scene& target) {
    scene s;
    house& h = s.building;
    h.wall_height = 3.0f;
    const float corners[5][2] = {{0, 0}, {0, 8}, {6, 8}, {6, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* w = new wall(corners[i][0], corners[i][1], 3.0f);
        w->end_x = corners[i + 1][0];
        w->end_y = corners[i + 1][1];
        w->thickness = 0.2f;
        w->update_normal();
        h.append_outer_wall(w);
    }
    wall* south = h.outer_walls->next->next->next;
    auto* window = new opening;
    window->x = 1.0f;
    window->y = 0.9f;
    window->width = 4.0f;
    window->height = 1.5f;
    window->setback = 0.0f;
    window->lining_depth = 0.2f;
    window->kind = 0x802;
    window->name = QStringLiteral("Window");
    window->model = test_model::one_pane(4.0f, 1.5f, -0.1f);
    south->add_opening(window);
    surface_material_set& m = h.surface_materials;
    set_grey(m.surfaces[surface_material_set::floor], 0.2f);
    set_grey(m.surfaces[surface_material_set::wall], 0.5f);
    set_grey(m.surfaces[surface_material_set::ceiling], 0.7f);
    set_grey(m.surfaces[surface_material_set::facade_window_lining], 0.5f);
    set_grey(m.surfaces[surface_material_set::facade_window_frame], 0.5f);
    set_grey(m.surfaces[surface_material_set::exterior_ground], 0.2f);
    glass_material& pane = m.glass[surface_material_set::facade_pane];
    pane.set_name(QStringLiteral("Pane 0.6"));
    pane.user_defined = true;
    for (float& t : pane.transmittance) t = 0.6f;
    h.the_roof.type = 0;
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = 3.0f;
    s.raise_wall = south;
    h.update_wall_faces();
    if (!h.the_roof.build(s, false)) return false;
    h.update_bounds();
    s.set_step_flags(3);
    return project_file::write(path, &s) && project_file::read(path, &target);
}

TEST(SideLitRoom, DISABLED_DaylightAutonomyByDistanceFromTheWindow) {
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    ASSERT_LT(read.status, 2);
    vorn_test::DeliveredPluginsWithAppm plugins(QStringLiteral(SOLMERE_BIN_DIR "/vornappm.so"));
    ASSERT_TRUE(plugins.valid());
    QTemporaryDir dir;
    scene document;
    ASSERT_TRUE(build_room(dir.filePath("room.vuo"), document));
    document.render.quality = qEnvironmentVariableIsSet("SOLMERE_DA_QUALITY")
                                  ? qEnvironmentVariable("SOLMERE_DA_QUALITY").toFloat()
                                  : 5.0f;
    // One point per metre of depth on the room's middle line, at the work plane, facing up.
    QByteArray lines;
    for (int i = 0; i < 8; ++i) lines += QByteArray("3 ") + QByteArray::number(0.5 + i) + " 0.85 0 0 1\n";
    // And 1 m inside the window at its middle height, vertical: facing into the room, facing the window.
    lines += "3 1 1.65 0 1 0\n3 1 1.65 0 -1 0\n";
    const QString points = dir.filePath("points.txt");
    {
        QFile f(points);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
    document.sensor_point_file_path = points;

    auto* calculation = new ComponentAnnualIlluminanceCalculation(
        read.weather, -8.55f, 49.52f, 0.0f, true, sensor_point_evaluation::SunPositionApproximation::none,
        false);
    auto progress = std::make_shared<TaskProgressReceiver>();
    auto result = std::make_shared<TaskResultReceiver<AnnualIlluminance>>();
    QString error;
    QObject::connect(progress.get(), &TaskProgressReceiver::error, [&error](QString m) { error = m; });
    auto* task = new Task<AnnualIlluminance>(&document, calculation);
    task->evaluateSensorPoints = true;
    task->progressReceiver = progress;
    task->resultReceiver = result;
    front_end_test::run_task_until_done(task, progress);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(result->hasResult && result->points);
    const auto& values = *result->points;
    ASSERT_EQ(values.size(), 10u);

    const std::vector<size_t> hours =
        cbdm::occupancy::CustomFilter(QTime(8, 0), QTime(18, 0))
            .occupiedHours(read.weather.time_stamps, read.weather.diffuse_horizontal_illuminance);
    const auto above300 = dovuvuda_metric::hourPredicate(dovuvuda_metric::DovuvudaAutonomy(300.0));
    std::printf("distance  DA300  mean lux  of which sky  sun\n");
    for (std::size_t i = 0; i < 8; ++i) {
        std::size_t above = 0;
        double total = 0.0, sky = 0.0, sun = 0.0;
        for (size_t h : hours) {
            if (above300(static_cast<double>(values[i].total[h]))) ++above;
            total += values[i].total[h];
            sky += values[i].directSky[h] + values[i].indirectSky[h];
            sun += values[i].directSun[h] + values[i].indirectSun[h];
        }
        const double n = static_cast<double>(hours.size());
        std::printf("%4.1f m  %5.1f %%  %8.0f  %8.0f  %8.0f\n", 0.5 + static_cast<double>(i),
                    100.0 * static_cast<double>(above) / n, total / n, sky / n, sun / n);
    }
    for (std::size_t i = 8; i < 10; ++i) {
        double year = 0.0;
        std::size_t negative = 0;
        for (float v : values[i].total) {
            year += v;
            if (v < 0.0f) ++negative;
        }
        std::printf("vertical, facing %s: %.0f klx h a year, %zu hours below 0\n",
                    i == 8 ? "into the room" : "the window", year / 1000.0, negative);
    }
}

// The example house through the same calculation: the daylight autonomy (300 lx, 08:00-18:00) of
// its three sensor points and of every workplane sample, one line each, into the file named by
// SOLMERE_DA_OUTPUT (standard output without it), to compare runs of two builds.
TEST(ExampleHouse, DISABLED_DaylightAutonomyOfPointsAndWorkplane) {
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    ASSERT_LT(read.status, 2);
    vorn_test::DeliveredPluginsWithAppm plugins(QStringLiteral(SOLMERE_BIN_DIR "/vornappm.so"));
    ASSERT_TRUE(plugins.valid());
    QTemporaryDir dir;
    scene document;
    ASSERT_TRUE(project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &document));
    document.render.quality = qEnvironmentVariableIsSet("SOLMERE_DA_QUALITY")
                                  ? qEnvironmentVariable("SOLMERE_DA_QUALITY").toFloat()
                                  : 0.0f;
    const QString points = dir.filePath("points.txt");
    {
        QFile f(points);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Under the facade window, behind the inner wall, under the roof window.
        f.write("2.1 1.8 0.85 0 0 1\n4.0 4.5 0.85 0 0 1\n7.0 3.5 0.85 0 0 1\n");
    }
    document.sensor_point_file_path = points;
    auto* calculation = new ComponentAnnualIlluminanceCalculation(
        read.weather, -8.55f, 49.52f, 0.0f, true, sensor_point_evaluation::SunPositionApproximation::none,
        false);
    auto progress = std::make_shared<TaskProgressReceiver>();
    auto result = std::make_shared<TaskResultReceiver<AnnualIlluminance>>();
    QString error;
    QObject::connect(progress.get(), &TaskProgressReceiver::error, [&error](QString m) { error = m; });
    auto* task = new Task<AnnualIlluminance>(&document, calculation);
    task->evaluateSensorPoints = true;
    task->evaluateWorkplane = true;
    task->progressReceiver = progress;
    task->resultReceiver = result;
    front_end_test::run_task_until_done(task, progress);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(result->hasResult && result->points && result->workplaneZones);

    const std::vector<size_t> hours =
        cbdm::occupancy::CustomFilter(QTime(8, 0), QTime(18, 0))
            .occupiedHours(read.weather.time_stamps, read.weather.diffuse_horizontal_illuminance);
    const auto above300 = dovuvuda_metric::hourPredicate(dovuvuda_metric::DovuvudaAutonomy(300.0));
    const auto autonomy = [&](const AnnualIlluminance& a) {
        std::size_t above = 0;
        for (size_t h : hours)
            if (above300(static_cast<double>(a.total[h]))) ++above;
        return 100.0 * static_cast<double>(above) / static_cast<double>(hours.size());
    };
    QString text;
    for (const AnnualIlluminance& p : *result->points)
        text += QStringLiteral("point %1\n").arg(autonomy(p), 0, 'f', 1);
    for (const auto& zone : *result->workplaneZones)
        for (const auto& sample : zone.samples)
            if (sample.inside)
                text += QStringLiteral("sample %1 %2 %3\n")
                            .arg(sample.position.x, 0, 'f', 2)
                            .arg(sample.position.y, 0, 'f', 2)
                            .arg(autonomy(sample.value), 0, 'f', 1);
    const QString output = qEnvironmentVariable("SOLMERE_DA_OUTPUT");
    if (output.isEmpty()) {
        std::printf("%s", text.toUtf8().constData());
    } else {
        QFile f(output);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
}

}  // namespace
