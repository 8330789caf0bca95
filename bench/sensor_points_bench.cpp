// Sensor points under one sky through the program's sensor-point path: the daylight factor of
// 100 points of the daylit room of dcm_bench under the CIE overcast sky, at render quality 0 and
// 10, by the paths traced from the points (the program's way) and, for comparison, through the
// photon-mapping module. Reports the process CPU time (the steadier measure on a shared machine),
// the cores kept busy, the mean daylight factor and the longest wait between progress reports;
// and how soon a stop request ends the evaluation.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "bench_clock.h"
#include "dcm_room.h"
#include "export_model.h"
#include "job_stop.h"
#include "render_session.h"
#include "renderer_bench_main.h"
#include "scene.h"
#include "sky_illuminance.h"
#include "vorn/messages.h"

namespace {

double wall_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The room's grid of side x side points facing up, the overcast sky on 21 March at noon.
struct Study {
    Study(int points, double quality) {
        document.render.quality = static_cast<float>(quality);
        document.render.new_rendering_method = 1;
        document.render.result_type = 2;  // daylight factor
        document.location.sky_type = 16;  // CIE overcast
        document.location.latitude = 48.0f;
        document.location.longitude = -11.0f;
        document.location.month = 3;
        document.location.day = 21;
        document.location.hour = 12;
        document.location.minute = 0;
        const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(points))));
        bench_room::grid(side, positions, indices);
    }
    scene document;
    bench_room::Room room;
    std::vector<vornVector> positions;
    std::vector<std::size_t> indices;
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
};

void BM_SensorPointsOvercast(benchmark::State& state) {
    Study study(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)));
    double cpu = 0.0, wall = 0.0, mean = 0.0, longest_gap = 0.0, first_report = 0.0;
    for (auto _ : state) {
        render::ExportModel model(study.document, study.room);
        std::vector<float> values;
        float diffuse[3] = {0.0f, 0.0f, 0.0f};
        float sky = 0.0f;
        render::SensorPointRun run;
        run.photon_maps = state.range(2) != 0;
        // The session's opening until the first report, then the longest wait between two.
        double last_report = -1.0;
        const double opened = wall_now();
        const ProgressFunction report = [&](double) {
            const double now = wall_now();
            if (last_report < 0.0) {
                first_report = std::max(first_report, now - opened);
            } else {
                longest_gap = std::max(longest_gap, now - last_report);
            }
            last_report = now;
        };
        const double c0 = process_cpu_seconds();
        const double w0 = wall_now();
        const bool ok =
            render::compute_sensor_point_illuminance(model, study.positions, study.indices, study.normals,
                                                     values, diffuse, sky, nullptr, report, {}, run);
        cpu += process_cpu_seconds() - c0;
        wall += wall_now() - w0;
        if (!ok || values.size() != study.positions.size()) {
            state.SkipWithError("the sensor points could not be evaluated");
            break;
        }
        mean = 0.0;
        for (float v : values) mean += v;
        mean /= static_cast<double>(values.size());
    }
    state.counters["points"] = static_cast<double>(study.positions.size());
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["cores"] = wall > 0.0 ? cpu / wall : 0.0;
    state.counters["mean_df_percent"] = mean;
    state.counters["first_report_s"] = first_report;
    state.counters["progress_gap_s"] = longest_gap;
}
// Points, render quality (0 to 10), 1: through the photon-mapping module.
BENCHMARK(BM_SensorPointsOvercast)
    ->Args({100, 0, 0})
    ->Args({100, 10, 0})
    ->Args({100, 0, 1})
    ->Args({100, 10, 1})
    ->ArgNames({"points", "quality", "photon_maps"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// How long the evaluation takes to end after a stop request made half a second into it, at the
// highest quality, through the job's stop token as the program stops it.
void BM_SensorPointsStop(benchmark::State& state) {
    Study study(static_cast<int>(state.range(0)), 10.0);
    double latency = -1.0;
    for (auto _ : state) {
        render::ExportModel model(study.document, study.room);
        auto token = std::make_shared<render::StopToken>();
        render::CurrentStopToken current(token);
        std::vector<float> values;
        float diffuse[3] = {0.0f, 0.0f, 0.0f};
        float sky = 0.0f;
        const double start = wall_now();
        double requested = -1.0;
        const ProgressFunction report = [&](double) {
            if (requested < 0.0 && wall_now() - start >= 0.5) {
                requested = wall_now();
                token->request();
            }
        };
        const bool ok = render::compute_sensor_point_illuminance(
            model, study.positions, study.indices, study.normals, values, diffuse, sky, nullptr, report, {});
        latency = requested >= 0.0 ? wall_now() - requested : -1.0;
        if (ok) state.SkipWithError("the run was not stopped");
    }
    state.counters["stop_latency_s"] = latency;
}
BENCHMARK(BM_SensorPointsStop)
    ->Arg(100)
    ->ArgName("points")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return run_renderer_benchmarks(argc, argv);
}
