// The Simulate path of examples/house.vuo for a daylight factor, stage by stage, at render
// quality 0, 5 and 10 (the last takes long): the sensor points (the program's sensor-point
// evaluation of a file of points in the house), the zones (the rooms' work-plane samples) and
// the plan-view rendering of 1280 x 800 pixels (or without it). Reports the process CPU seconds
// and the wall seconds of each stage, and the points and samples evaluated.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "bench_clock.h"
#include "evaluation_task.h"
#include "point_evaluations.h"
#include "project_file.h"
#include "render_output.h"
#include "render_session.h"
#include "render_task.h"
#include "renderer_bench_main.h"
#include "scene.h"
#include "serialize.h"
#include "solmere_test_paths.h"
#include "task_receivers.h"
#include "vorn/messages.h"

namespace {

struct Lap {
    double cpu = 0.0, wall = 0.0;
};

// Runs the still image's evaluation task as the render tool box starts it; the values evaluated.
bool evaluate(scene& document, bool sensorPoints, bool zones, std::size_t& count) {
    using namespace sensor_point_evaluation;
    auto progress = std::make_shared<TaskProgressReceiver>();
    auto result = std::make_shared<TaskResultReceiver<float>>();
    auto* task = new Task<float>(&document, new DefaultEvaluation);
    task->evaluateSensorPoints = sensorPoints;
    task->evaluateZones = zones;
    task->progressReceiver = progress;
    task->resultReceiver = result;
    QEventLoop loop;
    std::atomic<bool> failed{false};
    QObject::connect(progress.get(), &TaskProgressReceiver::done, &loop, &QEventLoop::quit);
    QObject::connect(
        progress.get(), &TaskProgressReceiver::error, progress.get(),
        [&failed, &loop](const QString&) {
            failed = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    QThreadPool::globalInstance()->start(task);
    loop.exec();
    count = 0;
    if (result->points) count += result->points->size();
    if (result->zones)
        for (const auto& z : *result->zones) count += z.samples.size();
    return !failed;
}

// The plan-view rendering of the document's settings; true when the frame was completed.
bool render_plan(scene& document) {
    auto emitter = std::make_shared<RenderJobOutputEmitter>();
    bool completed = false;
    QObject::connect(emitter.get(), &RenderJobOutputProvider::completedFrame,
                     [&completed](int) { completed = true; });
    RenderTaskImage task("render_task", &document, emitter);
    task.run();
    return completed;
}

void BM_HouseDaylightFactor(benchmark::State& state) {
    QTemporaryDir dir;
    scene document;
    if (!dir.isValid() ||
        !project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &document)) {
        state.SkipWithError("examples/house.vuo could not be read");
        return;
    }
    // Sensor points on a grid over the house's plan at work-plane height, facing up.
    float centre[3] = {0, 0, 0}, size[3] = {0, 0, 0};
    document.building.update_bounds();
    document.building.bounds(centre, size);
    const QString points = dir.filePath("points.txt");
    {
        QFile file(points);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            state.SkipWithError("the sensor point file could not be written");
            return;
        }
        QTextStream out(&file);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j)
                out << centre[0] + size[0] * (0.8 * (i + 0.5) / 5 - 0.4) << ' '
                    << centre[1] + size[1] * (0.8 * (j + 0.5) / 4 - 0.4) << " 0.85 0 0 1\n";
    }
    document.sensor_point_file_path = points;
    document.render.result_type = 2;  // daylight factor
    document.render.quality = static_cast<float>(state.range(0));
    document.render.new_rendering_method = 1;
    document.render.width = 1280;
    document.render.height = 800;
    document.current_camera.type = 0;  // plan view
    document.location.sky_type = 16;   // CIE overcast

    Lap laps[3];
    std::size_t counts[2] = {0, 0};
    for (auto _ : state) {
        auto lap = [&](int stage, const std::function<bool()>& run) {
            const double c0 = process_cpu_seconds();
            const auto w0 = std::chrono::steady_clock::now();
            const bool ok = run();
            laps[stage].cpu = process_cpu_seconds() - c0;
            laps[stage].wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
            return ok;
        };
        if (!lap(0, [&] { return evaluate(document, true, false, counts[0]); }) ||
            !lap(1, [&] { return evaluate(document, false, true, counts[1]); }) ||
            (state.range(1) != 0 && !lap(2, [&] { return render_plan(document); }))) {
            state.SkipWithError("a stage failed");
            break;
        }
    }
    const char* names[3] = {"sensor_points", "zones", "plan_image"};
    double cpu = 0.0;
    for (int i = 0; i < 3; ++i) {
        state.counters[std::string(names[i]) + "_cpu_s"] = laps[i].cpu;
        state.counters[std::string(names[i]) + "_s"] = laps[i].wall;
        cpu += laps[i].cpu;
    }
    state.counters["cpu_s"] = cpu;
    state.counters["points"] = static_cast<double>(counts[0]);
    state.counters["zone_samples"] = static_cast<double>(counts[1]);
}
// Quality; 0: the sensor points and zones alone, without the plan image.
BENCHMARK(BM_HouseDaylightFactor)
    ->Args({0, 1})
    ->Args({5, 1})
    ->Args({10, 1})
    ->Args({0, 0})
    ->Args({5, 0})
    ->Args({10, 0})
    ->ArgNames({"quality", "plan"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return run_renderer_benchmarks(argc, argv, [] { serialize::registerSerializers(); });
}
