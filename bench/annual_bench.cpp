// Annual illuminance of many points from their daylight coefficients, on all cores: per point the
// direct-sky and the indirect-sky coefficients against one year's sky matrix and diffuse
// illuminance. The matrix and coefficients are synthetic; only their sizes matter for the speed.

#include <benchmark/benchmark.h>

#include <QtConcurrent/QtConcurrent>
#include <array>
#include <numeric>
#include <random>
#include <vector>

#include <QDateTime>
#include <QTimeZone>

#include "annual_illuminance.h"
#include "dcm_sky_illuminance.h"
#include "direction_sets.h"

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

// The whole per-point combination of an annual calculation: the sun's hours found once for all
// points, then per point two sun accumulations and two sky passes summed into the total.
void BM_AnnualCombinationPerPoint(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    static const auto data = [points] {
        struct Data {
            weather_data weather;
            std::vector<sky_matrix::Column> matrix;
            render::DirectionCoefficientMatrix directSun, indirectSun;
            render::DcmRecordMatrix directSky, indirectSky;
        } d;
        const AnnualInput& in = input(points);
        d.weather = in.weather;
        d.matrix = in.matrix;
        std::mt19937 random(27);
        std::uniform_real_distribution<float> radiation(0.0f, 800.0f);
        std::uniform_real_distribution<float> coefficient(0.0f, 0.01f);
        const QDateTime start(QDate(2021, 1, 1), QTime(0, 0), QTimeZone::utc());
        for (int h = 0; h < hoursPerYear; ++h) {
            d.weather.time_stamps.push_back(start.addSecs(3600LL * h));
            d.weather.direct_normal_radiation.push_back(radiation(random));
            d.weather.diffuse_horizontal_radiation.push_back(0.3f * radiation(random));
            d.weather.dew_point_temperature.push_back(8.0f);
        }
        for (int p = 0; p < points; ++p) {
            std::vector<float> sun(145), patches(145);
            for (float& v : sun) v = coefficient(random);
            for (float& v : patches) v = coefficient(random);
            d.directSun.push_back(sun);
            d.indirectSun.push_back(patches);
            render::DcmRecord direct, indirect;
            std::copy(in.directSky[p].begin(), in.directSky[p].end(), direct.begin());
            std::copy(in.indirectSky[p].begin(), in.indirectSky[p].end(), indirect.begin());
            d.directSky.push_back(direct);
            d.indirectSky.push_back(indirect);
        }
        return d;
    }();
    SphericalPointSet patchSet{sky_division::patch_centres(3)};
    std::vector<int> indices(points);
    std::iota(indices.begin(), indices.end(), 0);
    for (auto _ : state) {
        sensor_point_evaluation::AnnualInputs inputs;
        inputs.weather = &data.weather;
        inputs.skyMatrix = &data.matrix;
        inputs.directSunPlan = cbdm::planDirectSun(data.weather, 49.52f, -8.55f, 0.0f, patchSet, true, true, true);
        inputs.indirectSunPlan = inputs.directSunPlan;
        inputs.directSun = &data.directSun;
        inputs.indirectSun = &data.indirectSun;
        inputs.directSky = &data.directSky;
        inputs.indirectSky = &data.indirectSky;
        const QList<sensor_point_evaluation::AnnualIlluminance> results =
            QtConcurrent::blockingMapped<QList<sensor_point_evaluation::AnnualIlluminance>>(
                indices, [&inputs](int p) { return sensor_point_evaluation::combinePoint(inputs, p); });
        benchmark::DoNotOptimize(results.front().total.data());
    }
    state.SetItemsProcessed(state.iterations() * points * hoursPerYear);
    state.counters["points"] = points;
}
BENCHMARK(BM_AnnualCombinationPerPoint)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
