// End to end on the real renderer core and the delivered daylight and photon-mapping plug-ins:
// daylight factors of a sensor point above the window room and of its zone, under the CIE
// overcast sky, through the evaluation task on the global thread pool.
#include "window_room.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cmath>
#include <map>

#include "dovuvuda_metric.h"
#include "evaluation_task.h"
#include "furniture_item.h"
#include "io/sensor_point_set.h"
#include "point_evaluations.h"
#include "product_model.h"
#include "run_task.h"
#include "scene.h"
#include "sensor_point_report.h"
#include "solmere_test_paths.h"
#include "vorn/plugin.h"

using namespace sensor_point_evaluation;

namespace {

// The delivered plug-ins from the program's folder, under an application object; false when they
// are not built.
bool engine_ready() {
    const QString bin = QStringLiteral(SOLMERE_BIN_DIR);
    if (!QFile::exists(bin + "/vornObrant_dovuvuda.so") || !QFile::exists(bin + "/vornappm.so")) return false;
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    return true;
}

}  // namespace

TEST(WindowRoom, DaylightFactorsOfASensorPointAndTheZone) {
    if (!engine_ready()) GTEST_SKIP() << "the daylight plug-ins are not built";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    scene document;
    ASSERT_TRUE(front_end_test::load_window_room(dir.filePath("window_room.vuo"), document));
    document.location.sky_type = 1;   // CIE overcast
    document.render.result_type = 2;  // daylight factor
    document.render.quality = 0.0f;
    const QString points = dir.filePath("points.txt");
    {
        QFile f(points);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("3 2 20 0 0 1\n");
    }
    document.sensor_point_file_path = points;

    auto progress = std::make_shared<TaskProgressReceiver>();
    auto result = std::make_shared<TaskResultReceiver<float>>();
    QString error;
    QObject::connect(progress.get(), &TaskProgressReceiver::error, [&error](QString m) { error = m; });
    auto* task = new Task<float>(&document, new DefaultEvaluation);
    task->evaluateSensorPoints = true;
    task->evaluateZones = true;
    task->progressReceiver = progress;
    task->resultReceiver = result;
    front_end_test::run_task_until_done(task, progress);
    vorn_set_program_folder(nullptr);

    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(result->hasResult);
    ASSERT_TRUE(result->points);
    ASSERT_EQ(result->points->size(), 1u);
    RecordProperty("sensor_point_df", std::to_string((*result->points)[0]));
    EXPECT_NEAR((*result->points)[0], 100.0f, 3.0f);

    ASSERT_TRUE(result->zones);
    ASSERT_EQ(result->zones->size(), 1u);
    const auto& zone = (*result->zones)[0];
    EXPECT_EQ(zone.name, QStringLiteral("Zone 1"));
    ASSERT_FALSE(zone.samples.empty());
    std::map<int, std::pair<double, int>> rows;  // row -> (sum, count)
    for (const auto& s : zone.samples) {
        EXPECT_GT(s.value, 0.0f);
        EXPECT_LT(s.value, 100.0f);
        rows[s.row].first += s.value;
        rows[s.row].second += 1;
    }
    // Rows run along y: the first is nearest the window wall (y = 0).
    const double nearest = rows.begin()->second.first / rows.begin()->second.second;
    const double farthest = rows.rbegin()->second.first / rows.rbegin()->second.second;
    RecordProperty("near_row_df", std::to_string(nearest));
    RecordProperty("far_row_df", std::to_string(farthest));
    EXPECT_GE(nearest, 2.0 * farthest);
}

// Illuminance at three sensor points in the room under the CIE overcast sky, written as the
// sensor-point report: one row per point holding the task's value with two decimals.
TEST(WindowRoom, SensorPointReportOfTheIlluminance) {
    if (!engine_ready()) GTEST_SKIP() << "the daylight plug-ins are not built";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    scene document;
    ASSERT_TRUE(front_end_test::load_window_room(dir.filePath("window_room.vuo"), document));
    document.location.sky_type = 1;   // CIE overcast
    document.render.result_type = 1;  // illuminance
    document.render.quality = 0.0f;
    const QString points = dir.filePath("points.txt");
    {
        QFile f(points);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1.5 1 0.85 0 0 1\n3 2 0.85 0 0 1\n4.5 3 0.85 0 0 1\n");
    }
    document.sensor_point_file_path = points;

    auto progress = std::make_shared<TaskProgressReceiver>();
    auto result = std::make_shared<TaskResultReceiver<float>>();
    QString error;
    QObject::connect(progress.get(), &TaskProgressReceiver::error, [&error](QString m) { error = m; });
    auto* task = new Task<float>(&document, new DefaultEvaluation);
    task->evaluateSensorPoints = true;
    task->progressReceiver = progress;
    task->resultReceiver = result;
    front_end_test::run_task_until_done(task, progress);
    vorn_set_program_folder(nullptr);

    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(result->hasResult && result->points);
    const std::vector<float>& values = *result->points;
    ASSERT_EQ(values.size(), 3u);
    for (float v : values) EXPECT_GT(v, 0.0f);

    const sensor_point_set set(points);
    ASSERT_TRUE(set.valid());
    const QString page = dir.filePath("report.html");
    sensor_point_report::write(set, page, QStringLiteral("window_room"), dovuvuda_metric::Illuminance{},
                               result->externalIlluminance, values.data(), values.data() + values.size());
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_EQ(text.count(QStringLiteral("<td class=\"right\">")), 3);
    const char* rows[] = {"<tr><td>1.50</td><td>1.00</td><td>0.85</td>",
                          "<tr><td>3.00</td><td>2.00</td><td>0.85</td>",
                          "<tr><td>4.50</td><td>3.00</td><td>0.85</td>"};
    for (int i = 0; i < 3; ++i) {
        const QString row =
            QString::fromLatin1(rows[i]) +
            QStringLiteral("<td>0.00</td><td>0.00</td><td>1.00</td><td class=\"right\">%1</td></tr>")
                .arg(QString::number(values[std::size_t(i)], 'f', 2));
        EXPECT_TRUE(text.contains(row)) << row.toStdString();
    }
}

namespace {

// The daylight factors of the work plane's samples at 0.85 m under the CIE overcast sky.
std::vector<Zone<float>> workplane_daylight_factors(scene& document, QString& error) {
    document.location.sky_type = 1;
    document.render.result_type = 2;
    document.render.quality = 10.0f;  // samples 0.1 m apart
    auto progress = std::make_shared<TaskProgressReceiver>();
    auto result = std::make_shared<TaskResultReceiver<float>>();
    QObject::connect(progress.get(), &TaskProgressReceiver::error, [&error](QString m) { error = m; });
    auto* task = new Task<float>(&document, new DefaultEvaluation);
    task->evaluateWorkplane = true;
    task->progressReceiver = progress;
    task->resultReceiver = result;
    front_end_test::run_task_until_done(task, progress);
    if (!result->hasResult || !result->workplaneZones) return {};
    return *result->workplaneZones;
}

}  // namespace

// A desk lower than the work plane shades nothing on it: the plane's samples beside the desk read
// what they read without it, and none lies inside or under a piece of furniture.
TEST(WindowRoom, ADeskBelowTheWorkPlaneLeavesThePlaneBesideItAsItWas) {
    if (!engine_ready()) GTEST_SKIP() << "the daylight plug-ins are not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    scene plain;
    ASSERT_TRUE(front_end_test::load_window_room(dir.filePath("plain.vuo"), plain));
    scene furnished;
    ASSERT_TRUE(front_end_test::load_window_room(dir.filePath("furnished.vuo"), furnished));
    auto desk = std::make_unique<furniture_item>();
    desk->model = front_end_test::office_desk();
    ASSERT_EQ(desk->model->groups.size(), 1u);
    ASSERT_EQ(desk->model->groups[0].parts.size(), 1u);
    ASSERT_EQ(desk->model->groups[0].parts[0].faces.size(), 60u) << "five boxes of twelve triangles";
    desk->x = 3.0f;  // its edges at x 2.2 and 3.8, y 1.6 and 2.4
    desk->y = 2.0f;
    desk->colour_name = QStringLiteral("Oak");
    desk->r = 160;
    desk->g = 120;
    desk->b = 80;
    furnished.building.furniture.push_back(std::move(desk));

    QString error;
    const std::vector<Zone<float>> without = workplane_daylight_factors(plain, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const std::vector<Zone<float>> with = workplane_daylight_factors(furnished, error);
    vorn_set_program_folder(nullptr);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(without.size(), 1u);
    ASSERT_EQ(with.size(), 1u);

    // The samples beside the desk's long south edge, 5 to 30 cm off it, by grid cell.
    auto band = [](const Zone<float>& zone) {
        std::map<std::pair<int, int>, float> cells;
        for (const auto& s : zone.samples) {
            const double off = 1.6 - s.position.y;
            if (s.inside && off >= 0.05 && off <= 0.30 && s.position.x > 2.3 && s.position.x < 3.7)
                cells[{s.column, s.row}] = s.value;
        }
        return cells;
    };
    const auto a = band(without[0]), b = band(with[0]);
    ASSERT_GE(a.size(), 20u);
    ASSERT_EQ(a.size(), b.size()) << "the same samples on both sides";
    // Noise: how far neighbouring samples of the plain room scatter about each other.
    double noise = 0.0, sum_a = 0.0, sum_b = 0.0, worst = 0.0;
    int pairs = 0;
    for (const auto& [cell, value] : a) {
        const auto next = a.find({cell.first + 1, cell.second});
        if (next != a.end()) {
            noise += (value - next->second) * (value - next->second);
            ++pairs;
        }
        sum_a += value;
        sum_b += b.at(cell);
        worst = std::max(worst, std::fabs(double(value) - double(b.at(cell))));
    }
    ASSERT_GT(pairs, 0);
    noise = std::sqrt(noise / pairs);
    const double mean_a = sum_a / double(a.size()), mean_b = sum_b / double(b.size());
    RecordProperty("band_df_without", std::to_string(mean_a));
    RecordProperty("band_df_with", std::to_string(mean_b));
    RecordProperty("sample_noise", std::to_string(noise));
    EXPECT_NEAR(mean_b, mean_a, std::max(2.0 * noise / std::sqrt(double(a.size())), 0.03 * mean_a));
    EXPECT_LE(worst, 4.0 * noise + 0.05 * mean_a);
}
