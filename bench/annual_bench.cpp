// Annual illuminance of many points from their daylight coefficients, on all cores: per point the
// direct-sky and the indirect-sky coefficients against one year's sky matrix and diffuse
// illuminance. The matrix and coefficients are synthetic; only their sizes matter for the speed.

#include <benchmark/benchmark.h>

#include <QtConcurrent/QtConcurrent>
#include <array>
#include <numeric>
#include <random>
#include <vector>

#include "dcm_sky_illuminance.h"

namespace {

constexpr int hoursPerYear = 8760;

struct AnnualInput {
    std::vector<sky_matrix::Column> matrix;
    weather_data weather;
    std::vector<std::array<float, 146>> directSky;
    std::vector<std::array<float, 146>> indirectSky;
};

const AnnualInput& input(int points) {
    static AnnualInput data = [points] {
        AnnualInput in;
        std::mt19937 random(26);
        std::uniform_real_distribution<float> luminance(0.0f, 8000.0f);
        std::uniform_real_distribution<float> coefficient(0.0f, 0.01f);
        in.matrix.resize(hoursPerYear);
        for (auto& column : in.matrix)
            for (float& value : column) value = luminance(random);
        in.weather.diffuse_horizontal_illuminance.resize(hoursPerYear);
        for (float& value : in.weather.diffuse_horizontal_illuminance) value = 3.0f * luminance(random);
        in.directSky.resize(points);
        in.indirectSky.resize(points);
        for (int p = 0; p < points; ++p)
            for (int j = 0; j < 146; ++j) {
                in.directSky[p][j] = coefficient(random);
                in.indirectSky[p][j] = coefficient(random);
            }
        return in;
    }();
    return data;
}

// The two sky passes of every point: one series per point, direct sky then indirect sky added.
void BM_SkyPassesPerPoint(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const AnnualInput& in = input(points);
    std::vector<int> indices(points);
    std::iota(indices.begin(), indices.end(), 0);
    for (auto _ : state) {
        const QList<std::vector<float>> series =
            QtConcurrent::blockingMapped<QList<std::vector<float>>>(indices, [&in](int p) {
                auto total = sensor_point_evaluation::skyIlluminanceSeries(in.matrix, in.weather,
                                                                           in.directSky[p].data());
                sensor_point_evaluation::accumulateSkyIlluminance(total, in.matrix, in.weather,
                                                                  in.indirectSky[p].data());
                return total;
            });
        benchmark::DoNotOptimize(series.front().data());
    }
    state.SetItemsProcessed(state.iterations() * points * hoursPerYear * 2);
    state.counters["points"] = points;
}
BENCHMARK(BM_SkyPassesPerPoint)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
