// Sensor points under one sky through the program's sensor-point path: the daylight factor of
// 100 points of the daylit room of dcm_bench under the CIE overcast sky, at render quality 0 and
// 10, by the paths traced from the points (the program's way) and, for comparison, through the
// photon-mapping module. Reports the process CPU time (the steadier measure on a shared machine),
// the cores kept busy and the mean daylight factor.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "dcm_room.h"
#include "export_model.h"
#include "model/scene.h"
#include "render_session.h"
#include "sky_illuminance.h"
#include "vorn/messages.h"
#include "renderer_bench_main.h"

namespace {

double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_SensorPointsOvercast(benchmark::State& state) {
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
    scene document;
    bench_room::Room room;
    document.render.quality = static_cast<float>(state.range(1));
    document.render.new_rendering_method = 1;
    document.render.result_type = 2;  // daylight factor
    document.location.sky_type = 16;  // CIE overcast
    document.location.latitude = 48.0f;
    document.location.longitude = -11.0f;
    document.location.month = 3;
    document.location.day = 21;
    document.location.hour = 12;
    document.location.minute = 0;
    std::vector<vornVector> positions;
    std::vector<std::size_t> indices;
    bench_room::grid(side, positions, indices);
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};

    double cpu = 0.0, wall = 0.0, mean = 0.0;
    for (auto _ : state) {
        render::ExportModel model(document, room);
        std::vector<float> values;
        float diffuse[3] = {0.0f, 0.0f, 0.0f};
        float sky = 0.0f;
        const double c0 = cpu_now();
        const auto w0 = std::chrono::steady_clock::now();
        render::SensorPointRun run;
        run.photon_maps = state.range(2) != 0;
        const bool ok = render::compute_sensor_point_illuminance(model, positions, indices, normals, values,
                                                                 diffuse, sky, nullptr, {}, {}, run);
        cpu += cpu_now() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        if (!ok || values.size() != positions.size()) {
            state.SkipWithError("the sensor points could not be evaluated");
            break;
        }
        mean = 0.0;
        for (float v : values) mean += v;
        mean /= static_cast<double>(values.size());
    }
    state.counters["points"] = static_cast<double>(positions.size());
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["cores"] = wall > 0.0 ? cpu / wall : 0.0;
    state.counters["mean_df_percent"] = mean;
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

}  // namespace

int main(int argc, char** argv) { return run_renderer_benchmarks(argc, argv); }
