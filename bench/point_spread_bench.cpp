// The spread of a single run at the sensor points of the example house: the 20 points of
// daylight_simulation_bench (a 5 x 4 grid over examples/house.vuo at 0.85 m, facing up) under
// the CIE overcast sky, daylight factor, evaluated with 10 seeds through the program's
// sensor-point path. Prints per point the mean daylight factor over the seeds, the relative
// standard deviation of one run, the lowest and highest run against the mean, and the run's own
// error estimate (the mean over the seeds of each run's relative standard error); counters: the
// largest spread and the largest estimate over the points of at least 1 % (and the largest
// absolute spread below it, in daylight-factor points), and the CPU seconds of one run.
// The quality is the stored one (0 to 10: the window's 0 to 100 over ten).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "bench_clock.h"
#include "export_model.h"
#include "model/project_file.h"
#include "model/scene.h"
#include "render_task.h"
#include "renderer_bench_main.h"
#include "sky_illuminance.h"
#include "solmere_test_paths.h"

namespace {

constexpr int kSeeds = 10;

void BM_HousePointSpread(benchmark::State& state) {
    scene document;
    if (!project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &document)) {
        state.SkipWithError("examples/house.vuo could not be read");
        return;
    }
    // The grid of daylight_simulation_bench's sensor point file.
    float centre[3] = {0, 0, 0}, size[3] = {0, 0, 0};
    document.building.update_bounds();
    document.building.bounds(centre, size);
    std::vector<vornVector> positions;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            positions.emplace_back(centre[0] + size[0] * (0.8 * (i + 0.5) / 5 - 0.4),
                                   centre[1] + size[1] * (0.8 * (j + 0.5) / 4 - 0.4), 0.85);
    const std::vector<std::size_t> indices(positions.size(), 0);
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
    document.render.result_type = 2;  // daylight factor
    document.render.quality = static_cast<float>(state.range(0));
    document.render.new_rendering_method = 1;
    document.location.sky_type = 16;  // CIE overcast

    const std::size_t n = positions.size();
    std::vector<std::vector<float>> runs, errors;
    double cpu = 0.0;
    for (auto _ : state) {
        runs.clear();
        errors.clear();
        cpu = 0.0;
        for (int seed = 0; seed < kSeeds; ++seed) {
            std::unique_ptr<render::ModelGeometrySource> geometry = render::make_geometry_source(document);
            if (!geometry) {
                state.SkipWithError("no geometry");
                return;
            }
            render::ExportModel model(document, *geometry);
            render::SensorPointRun run;
            run.seed = static_cast<uint32_t>(seed);
            std::vector<float> values, standard_errors;
            float diffuse[3] = {0.0f, 0.0f, 0.0f};
            float sky = 0.0f;
            const double c0 = process_cpu_seconds();
            const bool ok =
                render::compute_sensor_point_illuminance(model, positions, indices, normals, values, diffuse,
                                                         sky, nullptr, {}, {}, run, &standard_errors);
            cpu += process_cpu_seconds() - c0;
            if (!ok || values.size() != n) {
                state.SkipWithError("the sensor points could not be evaluated");
                return;
            }
            standard_errors.resize(n, 0.0f);
            runs.push_back(values);
            errors.push_back(standard_errors);
        }
    }
    std::printf("quality %d (window %d), %d seeds, %.2f CPU-s a run\n", static_cast<int>(state.range(0)),
                static_cast<int>(10 * state.range(0)), kSeeds, cpu / kSeeds);
    std::printf("%5s %7s %7s %9s %9s %9s %9s %9s\n", "point", "x", "y", "mean DF", "spread", "lowest",
                "highest", "estimate");
    double largest = 0.0, largest_estimate = 0.0, largest_low = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0, squares = 0.0, lo = 1e30, hi = -1e30, estimate = 0.0;
        for (int k = 0; k < kSeeds; ++k) {
            const double v = runs[k][i];
            sum += v;
            squares += v * v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            estimate += errors[k][i];
        }
        const double mean = sum / kSeeds;
        const double sd = std::sqrt(std::max(0.0, (squares - kSeeds * mean * mean) / (kSeeds - 1)));
        estimate /= kSeeds;
        // Points in closed furniture read nothing.
        if (mean < 1e-3) {
            std::printf("%5zu %7.2f %7.2f %9.4f %9s\n", i, positions[i].x, positions[i].y, mean,
                        "(no light)");
            continue;
        }
        std::printf("%5zu %7.2f %7.2f %8.4f%% %8.2f%% %+8.2f%% %+8.2f%% %8.2f%%\n", i, positions[i].x,
                    positions[i].y, mean, 100.0 * sd / mean, 100.0 * (lo / mean - 1.0),
                    100.0 * (hi / mean - 1.0), 100.0 * estimate / mean);
        if (mean >= 1.0) {
            largest = std::max(largest, 100.0 * sd / mean);
            largest_estimate = std::max(largest_estimate, 100.0 * estimate / mean);
        } else {
            largest_low = std::max(largest_low, sd);
        }
    }
    std::fflush(stdout);
    state.counters["spread_percent"] = largest;
    state.counters["estimate_percent"] = largest_estimate;
    state.counters["spread_below_1_points"] = largest_low;
    state.counters["cpu_s"] = cpu / kSeeds;
}
// Stored quality 0 (the default) and 10.
BENCHMARK(BM_HousePointSpread)
    ->Arg(0)
    ->Arg(10)
    ->ArgName("quality")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return run_renderer_benchmarks(argc, argv);
}
