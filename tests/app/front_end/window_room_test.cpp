// End to end on the real renderer core and the delivered daylight and photon-mapping plug-ins:
// daylight factors of a sensor point above the window room and of its zone, under the CIE
// overcast sky, through the evaluation task on the global thread pool.
#include "window_room.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <map>

#include "dovuvuda_metric.h"
#include "evaluation_task.h"
#include "model/io/sensor_point_set.h"
#include "model/scene.h"
#include "point_evaluations.h"
#include "run_task.h"
#include "solmere_test_paths.h"
#include "vorn/plugin.h"

using namespace sensor_point_evaluation;

TEST(WindowRoom, DaylightFactorsOfASensorPointAndTheZone) {
    const QString bin = QStringLiteral(SOLMERE_BIN_DIR);
    if (!QFile::exists(bin + "/vornObrant_dovuvuda.so") || !QFile::exists(bin + "/vornappm.so"))
        GTEST_SKIP() << "the daylight plug-ins are not built";
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "obrant_front_end_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    vorn_set_program_folder(SOLMERE_BIN_DIR);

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
    const QString bin = QStringLiteral(SOLMERE_BIN_DIR);
    if (!QFile::exists(bin + "/vornObrant_dovuvuda.so") || !QFile::exists(bin + "/vornappm.so"))
        GTEST_SKIP() << "the daylight plug-ins are not built";
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "obrant_front_end_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    vorn_set_program_folder(SOLMERE_BIN_DIR);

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
    set.writeReport(page, QStringLiteral("window_room"), dovuvuda_metric::Illuminance{},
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
