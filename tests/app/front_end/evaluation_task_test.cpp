// The evaluation task over a stand-in evaluation: progress ranges, status texts, the empty result,
// failures (returned and thrown) and the hand-over of sensor-point and zone values.
#include "evaluation_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <new>

#include "diagnostics.h"
#include "evaluation_runner.h"
#include "scene.h"
#include "wall.h"

using namespace sensor_point_evaluation;

namespace {

enum class Outcome { values, failure, thrown };

// One value per point: its index.
class StandInEvaluation : public Evaluation<float> {
public:
    // The caller owns the counter behind seen and must keep it alive until the task has run. It is
    // written only when evaluate is called, so an unchanged counter proves that the evaluation
    // never started.
    explicit StandInEvaluation(Outcome outcome, std::size_t* seen = nullptr)
        : outcome_(outcome), seen_(seen) {}
    // Since each value is the index of its position, a test can tell from a value where its point
    // stood in the list the task built. The status and the progress are sent before the outcome is
    // looked at, so the failing outcomes also leave events ahead of their error.
    EvaluationResult<float> evaluate(scene*, const std::vector<vornVector>& positions,
                                     const std::vector<std::size_t>& normalIndex,
                                     const std::vector<vornVector>&, const StatusFunction& status,
                                     const EvaluationProgress& progress) override {
        if (seen_) *seen_ = positions.size();
        EXPECT_EQ(normalIndex.size(), positions.size());
        status(QStringLiteral("Stand-in working"));
        // This is a share of the evaluation alone. The task scales it into its own range, where
        // 0.5 arrives as 0.1 + 0.5 * 0.85 = 0.525.
        progress(0.5);
        // Leaves evaluate by an exception instead of a result. The task has to catch it and report
        // the text of failureMessage, just as for the returned failure.
        if (outcome_ == Outcome::thrown) throw std::bad_alloc();
        if (outcome_ == Outcome::failure) return EvaluationResult<float>::failed(failureMessage());
        EvaluationResult<float> r;
        for (std::size_t i = 0; i < positions.size(); ++i) r.values->push_back(float(i));
        // These three values differ from the zeros of an empty result, so a field that is not
        // handed over shows up in the test.
        r.externalIlluminance = 10000.0f;
        r.diffuseHorizontal[1] = 5.0f;
        r.sessionValue = 42;
        return r;
    }
    QString failureMessage() const override { return QStringLiteral("Evaluation of sensor points failed!"); }

private:
    Outcome outcome_;
    std::size_t* seen_;
};

// Keeps the order of all four signals in one list. The values of the progress signals stand apart:
// the n-th "progress" event belongs to progress[n], so a reader of both lists has to step through
// them together.
struct Recorder {
    std::vector<std::string> events;  // "status:<text>", "progress", "done", "error:<text>"
    std::vector<double> progress;
    // The lambdas hold a plain pointer to this recorder and no context object, so it must not move
    // or die while the receiver can still emit. They run directly in the emitting thread, which is
    // a worker thread when the task runs on a pool.
    void attach(TaskProgressReceiver& r) {
        QObject::connect(&r, &TaskProgressReceiver::evaluationStatus,
                         [this](QString s) { events.push_back("status:" + s.toStdString()); });
        QObject::connect(&r, &TaskProgressReceiver::progress, [this](double p) {
            progress.push_back(p);
            events.push_back("progress");
        });
        QObject::connect(&r, &TaskProgressReceiver::done, [this] { events.push_back("done"); });
        QObject::connect(&r, &TaskProgressReceiver::error,
                         [this](QString m) { events.push_back("error:" + m.toStdString()); });
    }
};

// Builds a closed room of 6 by 4. The fifth corner repeats the first, so that c[i + 1] is valid
// for the last wall and closes the outline. A wall's normal is updated only after both its ends
// are set, and the outline is oriented only once all four walls are in.
void addRoom(house& h) {
    const double c[5][2] = {{0, 0}, {0, 4}, {6, 4}, {6, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* w = new wall(float(c[i][0]), float(c[i][1]), 2.6f);
        w->end_x = float(c[i + 1][0]);
        w->end_y = float(c[i + 1][1]);
        w->thickness = 0.3f;
        w->update_normal();
        h.append_outer_wall(w);
    }
    h.orient_outline();
    h.update_wall_faces();
}

// GoogleTest builds a new fixture for each test, so scene, receivers and recorder start fresh.
// Within one test they are shared by all runs, which is why tests that run more than one task
// reset them in between.
class EvaluationTask : public ::testing::Test {
protected:
    // Writes a file of two sensor points but does not select it: the scene's path stays empty
    // until a test sets it. The recorder is attached before any task exists, so it misses no
    // signal.
    EvaluationTask() {
        addRoom(document.building);
        QFile f(dir.filePath("points.txt"));
        if (f.open(QIODevice::WriteOnly)) f.write("1 1 1 0 0 1\n2 2 1 0 0 1\n");
        recorder.attach(*progress);
    }

    // The task comes back as a raw pointer that somebody has to delete: run does so, and a thread
    // pool does so for a task started on it. Both receivers are shared pointers, so the fixture
    // can still read them after the task is gone.
    Task<float>* makeTask(Outcome outcome, bool points, bool zones, bool workplane,
                          std::size_t* seen = nullptr) {
        auto* task = new Task<float>(&document, new StandInEvaluation(outcome, seen));
        task->evaluateSensorPoints = points;
        task->evaluateZones = zones;
        task->evaluateWorkplane = workplane;
        task->progressReceiver = progress;
        task->resultReceiver = result;
        return task;
    }
    // Runs the task on the calling thread, so all its signals have been recorded when this
    // returns. The task is deleted here because no pool has taken it over.
    void run(Task<float>* task) {
        task->run();
        delete task;
    }

    QTemporaryDir dir;
    scene document;
    std::shared_ptr<TaskProgressReceiver> progress = std::make_shared<TaskProgressReceiver>();
    std::shared_ptr<TaskResultReceiver<float>> result = std::make_shared<TaskResultReceiver<float>>();
    Recorder recorder;
};

}  // namespace

TEST_F(EvaluationTask, SensorPointsZonesAndWorkplane) {
    document.sensor_point_file_path = dir.filePath("points.txt");
    std::size_t seen = 0;
    run(makeTask(Outcome::values, true, true, true, &seen));

    ASSERT_TRUE(result->hasResult);
    ASSERT_TRUE(result->points);
    EXPECT_EQ(*result->points, (std::vector<float>{0.0f, 1.0f}));
    ASSERT_TRUE(result->zones);
    ASSERT_EQ(result->zones->size(), 1u);
    const auto& zone = (*result->zones)[0];
    EXPECT_EQ(zone.name, QStringLiteral("Zone 1"));
    ASSERT_FALSE(zone.samples.empty());
    EXPECT_EQ(zone.samples[0].value, 2.0f);  // the zone's values follow the sensor points'
    ASSERT_TRUE(result->workplaneZones);
    ASSERT_EQ(result->workplaneZones->size(), 1u);
    const auto& plane = (*result->workplaneZones)[0];
    ASSERT_FALSE(plane.samples.empty());
    EXPECT_EQ(plane.samples.back().value, float(seen - 1));
    EXPECT_EQ(result->externalIlluminance, 10000.0f);
    EXPECT_EQ(result->diffuseHorizontal[1], 5.0f);
    EXPECT_EQ(result->sessionValue, 42);

    std::vector<std::string> statuses;
    for (const auto& e : recorder.events)
        if (e.rfind("status:", 0) == 0) statuses.push_back(e.substr(7));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Preparing sensor points", "Preparing zones",
                                                  "Preparing workplane zone", "Evaluating sensor points",
                                                  "Stand-in working", "Gathering results"}));
    // Sensor points 0 and 0.05; preparation within 0.05..0.1; evaluation 0.1..0.95; gathering to 1.
    const auto& p = recorder.progress;
    // Stops the test before the indexed reads below if too few values came.
    ASSERT_GE(p.size(), 6u);
    EXPECT_DOUBLE_EQ(p[0], 0.0);
    EXPECT_DOUBLE_EQ(p[1], 0.05);
    EXPECT_TRUE(
        std::any_of(p.begin(), p.end(), [](double v) { return std::fabs(v - (0.1 + 0.5 * 0.85)) < 1e-12; }));
    for (double v : p) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    EXPECT_DOUBLE_EQ(p.back(), 1.0);
    ASSERT_GE(recorder.events.size(), 2u);
    // The last progress value comes before "done", so a listener has seen 1.0 by the time the task
    // says it has ended.
    EXPECT_EQ(recorder.events[recorder.events.size() - 2], "progress");
    EXPECT_EQ(recorder.events.back(), "done");
}

// Replays the events in order and checks each progress value against the range of the latest
// status. Values that arrive in a phase not named below, such as "Preparing sensor points", are
// passed over. The bounds are inclusive because neighbouring phases share them, such as 0.1 and
// 0.95.
TEST_F(EvaluationTask, PhasesKeepToTheirRanges) {
    document.sensor_point_file_path = dir.filePath("points.txt");
    run(makeTask(Outcome::values, true, true, false));
    std::string phase;
    std::size_t k = 0;
    for (const auto& e : recorder.events) {
        if (e.rfind("status:", 0) == 0) {
            if (e != "status:Stand-in working") phase = e.substr(7);
            continue;
        }
        if (e != "progress") continue;
        // The counter moves on for every progress event, checked or not; otherwise the later
        // events would be paired with the wrong values.
        const double p = recorder.progress[k++];
        if (phase == "Preparing zones") {
            EXPECT_GE(p, 0.05);
            EXPECT_LE(p, 0.1);
        } else if (phase == "Evaluating sensor points") {
            EXPECT_GE(p, 0.1);
            EXPECT_LE(p, 0.95);
        } else if (phase == "Gathering results") {
            EXPECT_GE(p, 0.95);
            EXPECT_LE(p, 1.0);
        }
    }
}

TEST_F(EvaluationTask, NothingToEvaluateHandsOverAnEmptyResult) {
    // The receiver is filled with old values first, to show that an empty result replaces them and
    // does not merely leave them alone.
    result->points = std::make_shared<std::vector<float>>(3, 1.0f);
    result->externalIlluminance = 5.0f;
    run(makeTask(Outcome::values, false, false, false));
    ASSERT_TRUE(result->hasResult);
    EXPECT_FALSE(result->points);
    EXPECT_FALSE(result->zones);
    EXPECT_FALSE(result->workplaneZones);
    EXPECT_EQ(result->externalIlluminance, 0.0f);
    EXPECT_EQ(result->diffuseHorizontal[0], 0.0f);
    EXPECT_EQ(result->sessionValue, 0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"progress", "done"}));
    EXPECT_EQ(recorder.progress, (std::vector<double>{1.0}));

    // Sensor points selected but no file: no point at all, so the same empty result.
    result->hasResult = false;
    run(makeTask(Outcome::values, true, false, false));
    ASSERT_TRUE(result->hasResult);
    EXPECT_FALSE(result->points);
}

TEST_F(EvaluationTask, SensorPointsWithoutAFileButZonesGiveAnEmptyPointList) {
    run(makeTask(Outcome::values, true, true, false));
    ASSERT_TRUE(result->hasResult);
    // The list is there but empty, unlike the null pointer in the test above: sensor points were
    // asked for and the zones gave the task something to evaluate. With no sensor points ahead of
    // them, the zone values begin at index 0.
    ASSERT_TRUE(result->points);
    EXPECT_TRUE(result->points->empty());
    ASSERT_TRUE(result->zones);
    EXPECT_FALSE((*result->zones)[0].samples.empty());
    EXPECT_EQ((*result->zones)[0].samples[0].value, 0.0f);
}

// A returned failure and an exception must look the same from outside: one error with the same
// text as the last event, no "done" and no result.
TEST_F(EvaluationTask, FailuresOnlyEmitTheError) {
    for (Outcome outcome : {Outcome::failure, Outcome::thrown}) {
        recorder.events.clear();
        result->hasResult = false;
        run(makeTask(outcome, false, true, false));
        EXPECT_FALSE(result->hasResult);
        EXPECT_FALSE(result->zones);
        ASSERT_FALSE(recorder.events.empty());
        EXPECT_EQ(recorder.events.back(), "error:Evaluation of sensor points failed!");
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "done"), 0);
        EXPECT_EQ(std::count_if(recorder.events.begin(), recorder.events.end(),
                                [](const std::string& e) { return e.rfind("error:", 0) == 0; }),
                  1);
    }
}

// A zone too large for its sample spacing fails the evaluation with the sampler's message, which
// names the zone (the window said only that the evaluation failed, after std::bad_alloc).
TEST_F(EvaluationTask, AZoneTooLargeToSampleFailsWithItsName) {
    QFile obj(dir.filePath("site.obj"));
    ASSERT_TRUE(obj.open(QIODevice::WriteOnly));
    // One square of 3000 by 3000 on the ground. Its material name, w_site, is the zone name
    // expected in the message.
    obj.write("v 0 0 0\nv 3000 0 0\nv 3000 3000 0\nv 0 3000 0\nusemtl w_site\nf 1 2 3 4\n");
    obj.close();
    ASSERT_TRUE(document.imported.import_obj(obj.fileName()));
    document.imported_flag = 1;
    document.render.quality = 10;
    run(makeTask(Outcome::values, false, true, false));
    EXPECT_FALSE(result->hasResult);
    ASSERT_FALSE(recorder.events.empty());
    // Only the start of the message is compared, which leaves the wording after the dimensions
    // free.
    EXPECT_EQ(recorder.events.back().rfind("error:The zone \"w_site\" is 3000.0 m by 3000.0 m", 0), 0u)
        << recorder.events.back();
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "done"), 0);
}

TEST_F(EvaluationTask, AFileWithASensorTheRendererCannotPlaceNeverStartsTheEvaluation) {
    // Each line has one defect: a coordinate that is not a number, an infinite one, a normal of
    // length zero, a normal with a component that is not a number, a finite coordinate that is too
    // large, and a word in place of a number.
    const QByteArray lines[] = {"nan 2 0.85 0 0 1", "inf 2 0.85 0 0 1", "2 2 0.85 0 0 0",
                                "2 2 0.85 0 nan 1", "2 2 2e7 0 0 1",    "2 2 0.85 0 0 one"};
    for (const QByteArray& line : lines) {
        const QString path = dir.filePath("bad.txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("1 1 1 0 0 1\n" + line + "\n");
        f.close();
        document.sensor_point_file_path = path;
        recorder.events.clear();
        result->hasResult = false;
        std::size_t seen = 12345;
        run(makeTask(Outcome::values, true, true, true, &seen));
        EXPECT_EQ(seen, 12345u) << "never evaluated: " << line.constData();
        EXPECT_FALSE(result->hasResult);
        ASSERT_FALSE(recorder.events.empty());
        const std::string expected = "error:Sensor-point file \"" + path.toStdString() + "\", line 2: ";
        EXPECT_EQ(recorder.events.back().rfind(expected, 0), 0u) << recorder.events.back();
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "done"), 0);
    }
}

TEST(PlaceablePoints, FiniteWithANormalOfLength) {
    const std::vector<vornVector> up{vornVector(0, 0, 1)};
    const double nan = std::nan("");
    EXPECT_TRUE(pointsArePlaceable({vornVector(1, 2, 3)}, {0}, up));
    // No points at all is accepted, as there is nothing that could not be placed.
    EXPECT_TRUE(pointsArePlaceable({}, {}, {}));
    EXPECT_FALSE(pointsArePlaceable({vornVector(nan, 2, 3)}, {0}, up));
    EXPECT_FALSE(pointsArePlaceable({vornVector(1, HUGE_VAL, 3)}, {0}, up));
    EXPECT_FALSE(pointsArePlaceable({vornVector(1, 2, 3)}, {0}, {vornVector(0, 0, 0)}));
    EXPECT_FALSE(pointsArePlaceable({vornVector(1, 2, 3)}, {0}, {vornVector(0, nan, 1)}));
    EXPECT_FALSE(pointsArePlaceable({vornVector(1, 2, 3)}, {1}, up));  // no such normal
    // The index list is shorter than the list of positions, so the point has no normal assigned.
    EXPECT_FALSE(pointsArePlaceable({vornVector(1, 2, 3)}, {}, up));
}

TEST_F(EvaluationTask, RunsOnTheGlobalPool) {
    auto* task = makeTask(Outcome::values, false, true, false);
    // After this call the task must not be touched, as it may already have been run and deleted.
    QThreadPool::globalInstance()->start(task);  // the pool deletes it
    // The recorder and the result are filled from the worker thread, so they may be read only
    // after this wait.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(result->hasResult);
    EXPECT_EQ(recorder.events.back(), "done");
}

// Resetting the scene must drop the path, or the next project would evaluate the sensor points of
// the one before. The file named here is never opened.
TEST(SensorPointFilePath, IsEmptyForANewProject) {
    scene document;
    EXPECT_TRUE(document.sensor_point_file_path.isEmpty());
    document.sensor_point_file_path = QStringLiteral("/tmp/points.txt");
    document.reset();
    EXPECT_TRUE(document.sensor_point_file_path.isEmpty());
}

namespace {

// A file of two sensor points in the folder, for a still image's evaluation.
QString twoPointsIn(const QTemporaryDir& dir) {
    const QString points = dir.filePath("points.txt");
    QFile file(points);
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1 1 0.8 0 0 1\n2 1 0.8 0 0 1\n");
    return points;
}

// A still image's evaluation of two points ended, and its report written as the runner writes it.
void finishTwoPointStill(EvaluationRunner& runner) {
    // Puts two sensor-point values into the runner's receiver as a finished task would; the null
    // pointers stand for no zones and no workplane zones.
    const float diffuse[3] = {1.0f, 1.0f, 1.0f};
    runner.still_result()->setResult(std::make_shared<std::vector<float>>(std::vector<float>{100.0f, 250.0f}),
                                     nullptr, nullptr, diffuse, 10000.0f, 0);
    // Finishing has to give a value even where the report cannot be written, as the tests of that
    // case go through this helper too.
    EXPECT_TRUE(runner.finish_still().has_value());
}

}  // namespace

// The sensor-point report a still image's evaluation writes beside the project: one that cannot be
// written is told, naming the file and why, where it went unsaid and no report opened.
TEST(EvaluationRunner, AReportThatCannotBeWrittenIsTold) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString points = twoPointsIn(dir);
    QStringList told;
    // The hook refers to the local list told, so it has to be removed before that list goes out of
    // scope.
    set_message_hook(
        [&](message_kind, const QString& title, const QString& text, void*) { told << title + ": " + text; });
    scene document;
    document.render.result_type = 1;
    document.sensor_point_file_path = points;
    document.project_path = dir.filePath("gone/house.vuo");  // its folder is not there
    EvaluationRunner runner(&document);
    finishTwoPointStill(runner);
    set_message_hook(nullptr);
    EXPECT_TRUE(runner.written_report().isEmpty());
    EXPECT_EQ(told.join('|').toStdString(),
              ("Sensor point report: Could not write the sensor point report " +
               QDir::toNativeSeparators(dir.filePath("gone/house.sensor_points.html")) +
               ": No such file or directory.")
                  .toStdString());
}

// An untitled project (the name a new project carries until it is saved) has its report under a
// fresh name in the user's cache folder, where it went to the current folder as
// "untitled.sensor_points.html".
TEST(EvaluationRunner, AnUntitledReportGoesToTheCacheFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString points = twoPointsIn(dir);
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    // The variable holds for the whole process. Pointing it into the temporary folder keeps the
    // test's report out of the user's real cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    scene document;
    // The test rests on a new scene carrying the untitled name, so this is checked before anything
    // else is done.
    ASSERT_EQ(document.project_path, scene::default_file_name());
    document.render.result_type = 1;
    document.sensor_point_file_path = points;
    EvaluationRunner runner(&document);
    finishTwoPointStill(runner);
    qputenv("XDG_CACHE_HOME", oldCache);
    const QString report = runner.written_report();
    // The slash at the end makes sure the report lies inside the folder, and not in a sibling
    // whose name merely begins with "cache".
    EXPECT_TRUE(report.startsWith(dir.filePath("cache/"))) << report.toStdString();
    EXPECT_TRUE(QFile::exists(report)) << report.toStdString();
    EXPECT_FALSE(QFile::exists("untitled.sensor_points.html"));
    // Clears the current folder if the check above failed, so that a leftover does not fail the
    // next run as well.
    QFile::remove("untitled.sensor_points.html");
}

// An untitled project's report is given a fresh name in the user's cache folder: a folder that
// cannot be made there is told, naming it and why, where the report was left out unsaid.
TEST(EvaluationRunner, AnUntitledReportWithNoRoomInTheCacheIsTold) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString points = twoPointsIn(dir);
    const QString cache = dir.filePath("cache");  // a file where the cache folder should be
    // With a plain file under that name, no folder can be made beneath it, and the system answers
    // "Not a directory".
    QFile::copy(points, cache);
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    QStringList told;
    set_message_hook(
        [&](message_kind, const QString& title, const QString& text, void*) { told << title + ": " + text; });
    scene document;  // untitled
    document.render.result_type = 1;
    document.sensor_point_file_path = points;
    EvaluationRunner runner(&document);
    finishTwoPointStill(runner);
    set_message_hook(nullptr);
    qputenv("XDG_CACHE_HOME", oldCache);
    EXPECT_TRUE(runner.written_report().isEmpty()) << runner.written_report().toStdString();
    ASSERT_EQ(told.size(), 1);
    const QString text = told.front();
    // Only the start and the end of the message are compared, so whatever follows the cache path
    // in the folder's name is left open.
    EXPECT_TRUE(text.startsWith("Sensor point report: Could not write the sensor point report in " +
                                QDir::toNativeSeparators(cache)))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(": Not a directory.")) << text.toStdString();
}
