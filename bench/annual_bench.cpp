// Annual illuminance of many points from their daylight coefficients, on all cores: per point the
// direct-sky and the indirect-sky coefficients against one year's sky matrix and diffuse
// illuminance, and the whole per-point combination with the sun. The matrix and coefficients are
// synthetic there; only their sizes matter for the speed. Last, one whole annual evaluation of
// points in the window room on the delivered plug-ins and gendaymtx, with the Mannheim year.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrent>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "annual_illuminance.h"
#include "dcm_sky_illuminance.h"
#include "direction_sets.h"
#include "epw_reader.h"
#include "export_model.h"
#include "geometry_providers.h"
#include "geometry_source_factory.h"
#include "indirect_dcm.h"
#include "job_stop.h"
#include "render_session.h"
#include "renderer_bench_main.h"
#include "scene.h"
#include "sensor_point_dcm.h"
#include "serialize.h"
#include "sky_matrix.h"
#include "solmere_test_paths.h"
#include "vorn/messages.h"
#include "vorn/render.h"
#include "vorn/scene_api.h"
#include "weather/sky_division.h"
#include "window_room.h"
#include "zone_dcm_file.h"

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

// The process's CPU time, in seconds.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The two sky passes of every point, each on its own from the sky matrix (the luminance of
// every patch found again per point and pass): one series per point, direct sky then indirect
// sky added.
void BM_SkyPassesPerPoint(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const AnnualInput& in = input(points);
    std::vector<int> indices(points);
    std::iota(indices.begin(), indices.end(), 0);
    const double cpuStart = cpuSeconds();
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
    state.counters["cpu_s"] = (cpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SkyPassesPerPoint)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same from the luminance matrix made once per run (included), in blocks of 16 points on
// the thread pool: each block reads the matrix once for its 32 coefficient lists.
void BM_SkyPassesBlocked(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    constexpr int block = 16;
    const AnnualInput& in = input(points);
    std::vector<int> blocks((points + block - 1) / block);
    std::iota(blocks.begin(), blocks.end(), 0);
    std::vector<std::vector<float>> series(static_cast<std::size_t>(points));
    const double cpuStart = cpuSeconds();
    for (auto _ : state) {
        const sensor_point_evaluation::SkyLuminanceMatrix matrix(in.matrix, in.weather);
        QtConcurrent::blockingMap(blocks, [&](int b) {
            const float* coefficients[2 * block];
            float* outputs[2 * block];
            int count = 0;
            for (int p = b * block; p < std::min(points, (b + 1) * block); ++p) {
                series[p].assign(hoursPerYear, 0.0f);
                coefficients[count] = in.directSky[p].data();
                outputs[count++] = series[p].data();
                coefficients[count] = in.indirectSky[p].data();
                outputs[count++] = series[p].data();
            }
            sensor_point_evaluation::accumulateSkyIlluminance(matrix, coefficients, outputs, count,
                                                              hoursPerYear);
        });
        benchmark::DoNotOptimize(series.front().data());
    }
    state.SetItemsProcessed(state.iterations() * points * hoursPerYear * 2);
    state.counters["points"] = points;
    state.counters["cpu_s"] = (cpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SkyPassesBlocked)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Synthetic coefficients of `points` points for the whole combination, made once.
struct CombinationData {
    weather_data weather;
    std::vector<sky_matrix::Column> matrix;
    render::DirectionCoefficientMatrix directSun, indirectSun;
    render::DcmRecordMatrix directSky, indirectSky;
};

const CombinationData& combinationData(int points) {
    static const CombinationData data = [points] {
        CombinationData d;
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
    return data;
}

// The combination stage of an annual calculation: with the sun's hours and the sky's luminance
// matrix ready (the evaluation makes them while the coefficients are computed), per point two sun
// accumulations and both sky passes summed into the total, each point's series written in place.
// Blocked (arg 1): the points in blocks as the evaluation takes them (one pass over the matrix for
// all points of a block); otherwise each point alone.
void BM_AnnualCombination(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const bool blocked = state.range(1) != 0;
    const CombinationData& data = combinationData(points);
    SphericalPointSet patchSet{sky_division::patch_centres(3)};
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    const std::size_t block = blocked ? sensor_point_evaluation::combinationBlock(points, threads) : 1;
    std::vector<int> firsts;
    for (int p = 0; p < points; p += static_cast<int>(block)) firsts.push_back(p);
    sensor_point_evaluation::AnnualInputs inputs;
    inputs.weather = &data.weather;
    inputs.skyMatrix = &data.matrix;
    const sensor_point_evaluation::SkyLuminanceMatrix skyLuminance(data.matrix, data.weather);
    inputs.skyLuminance = &skyLuminance;
    inputs.directSunPlan =
        cbdm::planDirectSun(data.weather, 49.52f, -8.55f, 0.0f, patchSet, true, true, true);
    inputs.indirectSunPlan = inputs.directSunPlan;
    inputs.directSun = &data.directSun;
    inputs.indirectSun = &data.indirectSun;
    inputs.directSky = &data.directSky;
    inputs.indirectSky = &data.indirectSky;
    const double cpuStart = cpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<sensor_point_evaluation::AnnualIlluminance> results(static_cast<std::size_t>(points));
        QtConcurrent::blockingMap(firsts, [&inputs, &results, block, points](int first) {
            const std::size_t count = std::min<std::size_t>(block, static_cast<std::size_t>(points - first));
            sensor_point_evaluation::combinePointsInto(inputs, static_cast<std::size_t>(first), count,
                                                       results.data() + first);
        });
        benchmark::DoNotOptimize(results.front().total.data());
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = cpuSeconds() - cpuStart;
    state.SetItemsProcessed(state.iterations() * points * hoursPerYear);
    state.counters["points"] = points;
    state.counters["block"] = static_cast<double>(block);
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["cores"] = wall > 0.0 ? cpu / wall : 0.0;
}
BENCHMARK(BM_AnnualCombination)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->ArgNames({"points", "blocked"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the sun costs per calculation: its place every hour of the Mannheim year and its nearest
// direction among the 2,056 hemisphere rings (approximation off) or the four nearest of the 145
// patch centres (on). Made once per calculation; per point it would be paid 1,000 times above.
void BM_DirectSunPlan(benchmark::State& state) {
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    if (read.status >= 2) {
        state.SkipWithError("the weather file could not be read");
        return;
    }
    const bool approximation = state.range(0) != 0;
    SphericalPointSet set;
    set.points = approximation ? sky_division::patch_centres(3) : hemisphere_ring_directions(28);
    std::size_t hours = 0;
    for (auto _ : state) {
        const cbdm::DirectSunPlan plan =
            cbdm::planDirectSun(read.weather, 49.52f, -8.55f, 0.0f, set, true, approximation, false);
        hours = plan.hours.size();
        benchmark::DoNotOptimize(plan.hours.data());
    }
    state.counters["directions"] = static_cast<double>(set.points.size());
    state.counters["sun_hours"] = static_cast<double>(hours);
}
BENCHMARK(BM_DirectSunPlan)->Arg(0)->Arg(1)->ArgName("approximation")->Unit(benchmark::kMillisecond);

double processSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// One whole annual evaluation of a grid of points at work-plane height in the window room:
// sky matrix (gendaymtx), the daylight coefficients (direct sun at the hemisphere rings, direct
// sky, and the indirect part), then the per-point combination. Wall and CPU time (CPU / wall =
// cores used; the machine may be shared) and the wall time of each stage. The matrix is made
// alongside the coefficients: sky_matrix_s is the wait before they start.
void BM_WindowRoomAnnualEvaluation(benchmark::State& state) {
    const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    if (read.status >= 2) {
        state.SkipWithError("the weather file could not be read");
        return;
    }
    QTemporaryDir dir;
    scene document;
    if (!dir.isValid() || !front_end_test::load_window_room(dir.filePath("window_room.vuo"), document)) {
        state.SkipWithError("the window room could not be loaded");
        return;
    }
    document.render.quality = 0.0f;
    // A grid over the floor (0.3 m from the walls), facing up.
    std::vector<vornVector> positions;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            positions.emplace_back(0.3 + 5.4 * (i + 0.5) / columns, 0.3 + 3.4 * (j + 0.5) / rows, 0.85);
    const std::vector<std::size_t> normalIndex(positions.size(), 0);
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};

    double wall = 0.0, cpu = 0.0, skyMatrix = 0.0, coefficients = 0.0, combination = 0.0, longestGap = 0.0;
    for (auto _ : state) {
        // Longitude west-positive, as the project stores it; sun-position approximation off.
        sensor_point_evaluation::ComponentAnnualIlluminanceCalculation calculation(
            read.weather, -8.55f, 49.52f, 0.0f, true, sensor_point_evaluation::SunPositionApproximation::none,
            false);
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const double cpuStart = processSeconds();
        std::mutex mutex;
        Clock::time_point computing = start, coefficientsDone = start, lastReport = start;
        bool reached = false;
        const sensor_point_evaluation::StatusFunction status = [&](const QString& text) {
            std::lock_guard<std::mutex> lock(mutex);
            if (text == QStringLiteral("Computing annual illuminance.")) computing = Clock::now();
        };
        const sensor_point_evaluation::EvaluationProgress progress = [&](double p) {
            std::lock_guard<std::mutex> lock(mutex);
            const Clock::time_point now = Clock::now();
            longestGap = std::max(longestGap, std::chrono::duration<double>(now - lastReport).count());
            lastReport = now;
            if (!reached && p >= 0.95) {
                reached = true;
                coefficientsDone = Clock::now();
            }
        };
        // The engine reaches the calculation's thread (this one) while it runs: keep its events going.
        QFutureWatcher<sensor_point_evaluation::EvaluationResult<sensor_point_evaluation::AnnualIlluminance>>
            watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(QtConcurrent::run([&] {
            return calculation.evaluate(&document, positions, normalIndex, normals, status, progress);
        }));
        if (!watcher.isFinished()) loop.exec();
        const auto result = watcher.result();
        const Clock::time_point end = Clock::now();
        if (!result.errorMessage.isEmpty() || !result.values || result.values->size() != positions.size()) {
            state.SkipWithError(("the evaluation failed: " + result.errorMessage.toStdString()).c_str());
            break;
        }
        benchmark::DoNotOptimize(result.values->front().total.data());
        const auto seconds = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double>(b - a).count();
        };
        wall = seconds(start, end);
        longestGap = std::max(longestGap, seconds(lastReport, end));
        cpu = processSeconds() - cpuStart;
        skyMatrix = seconds(start, computing);
        coefficients = seconds(computing, coefficientsDone);
        combination = seconds(coefficientsDone, end);
    }
    state.counters["points"] = static_cast<double>(positions.size());
    state.counters["cpu_s"] = cpu;
    state.counters["cores"] = wall > 0.0 ? cpu / wall : 0.0;
    state.counters["sky_matrix_s"] = skyMatrix;
    state.counters["coefficients_s"] = coefficients;
    state.counters["combination_s"] = combination;
    // The longest wait for progress, from the start to the end.
    state.counters["progress_gap_s"] = longestGap;
}
// The annual evaluation of the window room's points at a render quality: each point's hourly
// total illuminance, and the process CPU seconds it took. False when it failed.
bool windowRoomTotals(int side, float quality, std::vector<std::vector<float>>& totals, double& cpu) {
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    if (read.status >= 2) return false;
    QTemporaryDir dir;
    scene document;
    if (!dir.isValid() || !front_end_test::load_window_room(dir.filePath("window_room.vuo"), document))
        return false;
    document.render.quality = quality;
    std::vector<vornVector> positions;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            positions.emplace_back(0.3 + 5.4 * (i + 0.5) / side, 0.3 + 3.4 * (j + 0.5) / side, 0.85);
    const std::vector<std::size_t> normalIndex(positions.size(), 0);
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
    sensor_point_evaluation::ComponentAnnualIlluminanceCalculation calculation(
        read.weather, -8.55f, 49.52f, 0.0f, true, sensor_point_evaluation::SunPositionApproximation::none,
        false);
    const double start = cpuSeconds();
    QFutureWatcher<sensor_point_evaluation::EvaluationResult<sensor_point_evaluation::AnnualIlluminance>>
        watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(
        [&] { return calculation.evaluate(&document, positions, normalIndex, normals, {}, {}); }));
    if (!watcher.isFinished()) loop.exec();
    const auto result = watcher.result();
    cpu = cpuSeconds() - start;
    if (!result.errorMessage.isEmpty() || !result.values || result.values->size() != positions.size())
        return false;
    totals.clear();
    for (const auto& v : *result.values) totals.push_back(v.total);
    return true;
}

// Daylight autonomy in percent: the share of the occupied hours (8:00 to 18:00 every day, by the
// hour's place in the year) with at least 300 lux.
double daylightAutonomy(const std::vector<float>& total) {
    int occupied = 0, lit = 0;
    for (std::size_t h = 0; h < total.size(); ++h) {
        const std::size_t hour = h % 24;
        if (hour < 8 || hour >= 18) continue;
        ++occupied;
        if (total[h] >= 300.0f) ++lit;
    }
    return occupied ? 100.0 * lit / occupied : 0.0;
}

// The annual evaluation of the window room's 15 x 11 points at quality 0, with the indirect paths'
// seed and settings: each point's hourly total illuminance, the CPU and wall seconds. False when
// it failed.
bool windowRoomRun(std::uint64_t seed, const std::optional<render::IndirectDcmSettings>& settings,
                   std::vector<std::vector<float>>& totals, double& cpu, double& wall) {
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    if (read.status >= 2) return false;
    QTemporaryDir dir;
    scene document;
    if (!dir.isValid() || !front_end_test::load_window_room(dir.filePath("window_room.vuo"), document))
        return false;
    document.render.quality = 0.0f;
    std::vector<vornVector> positions;
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 11; ++j)
            positions.emplace_back(0.3 + 5.4 * (i + 0.5) / 15, 0.3 + 3.4 * (j + 0.5) / 11, 0.85);
    const std::vector<std::size_t> normalIndex(positions.size(), 0);
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
    sensor_point_evaluation::ComponentAnnualIlluminanceCalculation calculation(
        read.weather, -8.55f, 49.52f, 0.0f, true, sensor_point_evaluation::SunPositionApproximation::none,
        false);
    calculation.setIndirectPaths(seed, settings);
    const double start = cpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    QFutureWatcher<sensor_point_evaluation::EvaluationResult<sensor_point_evaluation::AnnualIlluminance>>
        watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(
        [&] { return calculation.evaluate(&document, positions, normalIndex, normals, {}, {}); }));
    if (!watcher.isFinished()) loop.exec();
    const auto result = watcher.result();
    cpu = cpuSeconds() - start;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (!result.errorMessage.isEmpty() || !result.values || result.values->size() != positions.size())
        return false;
    totals.clear();
    for (const auto& v : *result.values) totals.push_back(v.total);
    return true;
}

// The quality scale: each render quality's annual daylight autonomy at 300 lux of the window
// room's 100 points against a run at the highest quality (RMS and largest difference in points of
// autonomy), and the CPU seconds of its whole annual evaluation. The highest quality's run is
// made once, for all levels.
void BM_QualityScale(benchmark::State& state) {
    constexpr int side = 10;
    static std::vector<double> reference;
    if (reference.empty()) {
        std::vector<std::vector<float>> totals;
        double cpu = 0.0;
        if (!windowRoomTotals(side, 10.0f, totals, cpu)) {
            state.SkipWithError("the reference run failed");
            return;
        }
        for (const auto& t : totals) reference.push_back(daylightAutonomy(t));
    }
    double rms = 0.0, largest = 0.0, cpu = 0.0, mean = 0.0;
    for (auto _ : state) {
        std::vector<std::vector<float>> totals;
        if (!windowRoomTotals(side, static_cast<float>(state.range(0)), totals, cpu)) {
            state.SkipWithError("the evaluation failed");
            break;
        }
        double sum = 0.0;
        mean = 0.0;
        for (std::size_t i = 0; i < totals.size(); ++i) {
            const double da = daylightAutonomy(totals[i]);
            const double d = da - reference[i];
            sum += d * d;
            largest = std::max(largest, std::fabs(d));
            mean += da;
        }
        rms = std::sqrt(sum / static_cast<double>(totals.size()));
        mean /= static_cast<double>(totals.size());
    }
    state.counters["rms_points"] = rms;
    state.counters["largest_points"] = largest;
    state.counters["cpu_s"] = cpu;
    state.counters["mean_da_percent"] = mean;
}
BENCHMARK(BM_QualityScale)
    ->DenseRange(0, 10, 1)
    ->ArgName("quality")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// Spatial daylight autonomy in percent: the share of the points whose autonomy at 300 lux is at
// least 50 %.
double spatialDaylightAutonomy(const std::vector<double>& autonomy) {
    int lit = 0;
    for (double a : autonomy)
        if (a >= 50.0) ++lit;
    return autonomy.empty() ? 0.0 : 100.0 * lit / static_cast<double>(autonomy.size());
}

// The window room's 165 points at quality 0 in five runs of seeds from the argument on (1 to 5 or
// 6 to 10): each point's daylight autonomy at 300 lux spreads from run to run as the indirect
// paths' noise does. The spread is the root mean square over the points of each point's standard
// deviation over the runs (points of autonomy); the mean autonomy and the spatial autonomy are
// the runs' means, and the CPU and wall seconds each run's (the smallest and largest).
void BM_WindowRoomAnnualSpread(benchmark::State& state) {
    constexpr int runs = 5;
    const std::uint64_t first = static_cast<std::uint64_t>(state.range(0));
    double spread = 0.0, mean = 0.0, spatial = 0.0, cpuLow = 1e9, cpuHigh = 0.0, wallLow = 1e9,
           wallHigh = 0.0;
    for (auto _ : state) {
        std::vector<std::vector<double>> autonomy;
        for (int r = 0; r < runs; ++r) {
            std::vector<std::vector<float>> totals;
            double cpu = 0.0, wall = 0.0;
            if (!windowRoomRun(first + static_cast<std::uint64_t>(r), std::nullopt, totals, cpu, wall)) {
                state.SkipWithError("the evaluation failed");
                return;
            }
            cpuLow = std::min(cpuLow, cpu);
            cpuHigh = std::max(cpuHigh, cpu);
            wallLow = std::min(wallLow, wall);
            wallHigh = std::max(wallHigh, wall);
            std::vector<double> da;
            for (const auto& t : totals) da.push_back(daylightAutonomy(t));
            mean += std::accumulate(da.begin(), da.end(), 0.0) / static_cast<double>(da.size()) / runs;
            spatial += spatialDaylightAutonomy(da) / runs;
            autonomy.push_back(std::move(da));
        }
        const std::size_t points = autonomy.front().size();
        double sum = 0.0;
        for (std::size_t i = 0; i < points; ++i) {
            double m = 0.0, squares = 0.0;
            for (const auto& run : autonomy) m += run[i] / runs;
            for (const auto& run : autonomy) squares += (run[i] - m) * (run[i] - m);
            sum += squares / (runs - 1);
        }
        spread = std::sqrt(sum / static_cast<double>(points));
    }
    state.counters["spread_rms_points"] = spread;
    state.counters["mean_da_percent"] = mean;
    state.counters["sda_percent"] = spatial;
    state.counters["cpu_s_low"] = cpuLow;
    state.counters["cpu_s_high"] = cpuHigh;
    state.counters["wall_s_low"] = wallLow;
    state.counters["wall_s_high"] = wallHigh;
}
BENCHMARK(BM_WindowRoomAnnualSpread)
    ->Arg(1)
    ->Arg(6)
    ->ArgName("first_seed")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The same room's 165 points with the indirect paths converged (each patch's coefficient to 0.5 %
// relative standard error, at most 2,048 chunks): the mean autonomy and the spatial autonomy the
// runs above are compared with, and how much autonomy moves with the illuminance at 300 lux (the
// share of a point's occupied hours within 5 % of 300 lux over the 10 % span, in autonomy per unit
// relative illuminance; mean and largest over the points).
void BM_WindowRoomAnnualConverged(benchmark::State& state) {
    render::IndirectDcmSettings settings = render::indirect_dcm_settings(1.0);
    settings.error_target = 0.005;
    settings.max_chunks = 2048;
    double mean = 0.0, spatial = 0.0, cpu = 0.0, wall = 0.0, slopeMean = 0.0, slopeLargest = 0.0;
    for (auto _ : state) {
        std::vector<std::vector<float>> totals;
        if (!windowRoomRun(1, settings, totals, cpu, wall)) {
            state.SkipWithError("the evaluation failed");
            return;
        }
        std::vector<double> da;
        for (const auto& t : totals) {
            da.push_back(daylightAutonomy(t));
            int occupied = 0, near = 0;
            for (std::size_t h = 0; h < t.size(); ++h) {
                if (h % 24 < 8 || h % 24 >= 18) continue;
                ++occupied;
                if (t[h] >= 285.0f && t[h] < 315.0f) ++near;
            }
            const double slope = occupied ? static_cast<double>(near) / occupied / 0.1 : 0.0;
            slopeMean += slope / static_cast<double>(totals.size());
            slopeLargest = std::max(slopeLargest, slope);
        }
        mean = std::accumulate(da.begin(), da.end(), 0.0) / static_cast<double>(da.size());
        spatial = spatialDaylightAutonomy(da);
    }
    state.counters["mean_da_percent"] = mean;
    state.counters["sda_percent"] = spatial;
    state.counters["cpu_s"] = cpu;
    state.counters["wall_s"] = wall;
    state.counters["slope_mean"] = slopeMean;
    state.counters["slope_largest"] = slopeLargest;
}
BENCHMARK(BM_WindowRoomAnnualConverged)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// How long the annual evaluation of the 165 points takes to end after a stop requested by another
// thread the given number of milliseconds after its start, while the sky matrix and the
// coefficients are both under way.
void BM_WindowRoomAnnualStop(benchmark::State& state) {
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    QTemporaryDir dir;
    scene document;
    if (read.status >= 2 || !dir.isValid() ||
        !front_end_test::load_window_room(dir.filePath("window_room.vuo"), document)) {
        state.SkipWithError("the weather file or the window room could not be read");
        return;
    }
    document.render.quality = 0.0f;
    std::vector<vornVector> positions;
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 11; ++j)
            positions.emplace_back(0.3 + 5.4 * (i + 0.5) / 15, 0.3 + 3.4 * (j + 0.5) / 11, 0.85);
    const std::vector<std::size_t> normalIndex(positions.size(), 0);
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
    const auto at = std::chrono::milliseconds(state.range(0));
    double latency = -1.0;
    for (auto _ : state) {
        sensor_point_evaluation::ComponentAnnualIlluminanceCalculation calculation(
            read.weather, -8.55f, 49.52f, 0.0f, true, sensor_point_evaluation::SunPositionApproximation::none,
            false);
        using Clock = std::chrono::steady_clock;
        const auto token = std::make_shared<render::StopToken>();
        Clock::time_point requested;
        std::thread stopper([&] {
            std::this_thread::sleep_for(at);
            requested = Clock::now();
            token->request();
        });
        QFutureWatcher<sensor_point_evaluation::EvaluationResult<sensor_point_evaluation::AnnualIlluminance>>
            watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(QtConcurrent::run([&] {
            const render::CurrentStopToken scope(token);
            return calculation.evaluate(&document, positions, normalIndex, normals, {}, {});
        }));
        if (!watcher.isFinished()) loop.exec();
        const Clock::time_point end = Clock::now();
        stopper.join();
        if (watcher.result().errorMessage.isEmpty()) {
            state.SkipWithError("the run ended before the stop");
            break;
        }
        latency = std::chrono::duration<double>(end - requested).count();
    }
    state.counters["stop_latency_s"] = latency;
}
BENCHMARK(BM_WindowRoomAnnualStop)
    ->Arg(20)
    ->Arg(150)
    ->ArgName("stop_ms")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The stages of the annual path and of genzonedcm that run on one thread, at as many points as
// the argument (wall seconds of each, the fastest of five): the Mannheim year written as the
// weather file for gendaymtx (its lines formatted in parts side by side), the points' squares
// added to a scene as objects one after the other, a zone file of as many samples with the
// annual path's sun directions written and read back, and (once) the opening of the
// coefficients' session on the window room with the points in its scene.
void BM_SerialStages(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const epw_read_result read = read_epw_file(QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw"));
    QTemporaryDir dir;
    if (read.status >= 2 || !dir.isValid()) {
        state.SkipWithError("the weather file could not be read");
        return;
    }
    serialize::registerSerializers();
    std::vector<vornVector> positions;
    const std::size_t side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (std::size_t i = 0; i < n; ++i)
        positions.emplace_back(0.3 + 5.4 * static_cast<double>(i % side) / static_cast<double>(side),
                               0.3 + 3.4 * static_cast<double>(i / side) / static_cast<double>(side), 0.85);
    const std::vector<std::size_t> normalIndex(n, 0);
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
    const auto squares = render::make_sensor_point_geometry(positions, normalIndex, normals, true, 0.04f);

    auto sunSet = std::make_shared<SphericalPointSet>();
    sunSet->points = hemisphere_ring_directions(28);
    auto patchSet = std::make_shared<SphericalPointSet>();
    patchSet->points = sky_division::patch_centres(3);
    DcmZoneList zones(1);
    zones[0].name = QStringLiteral("Zone 1");
    for (std::size_t i = 0; i < n; ++i) {
        ZoneMeasurementSample<sensor_point_evaluation::DCMData> sample;
        sample.position = positions[i];
        sample.column = static_cast<std::int32_t>(i % side);
        sample.row = static_cast<std::int32_t>(i / side);
        sample.inside = true;
        for (std::size_t p = 0; p < sample.value.directSky.size(); ++p)
            sample.value.directSky[p] = sample.value.indirectSky[p] = 0.001f * static_cast<float>(p + i);
        sample.value.directSun = {sunSet, std::vector<float>(sunSet->points.size(), 0.5f)};
        sample.value.indirectSun = {patchSet, std::vector<float>(patchSet->points.size(), 0.25f)};
        zones[0].samples.push_back(std::move(sample));
    }

    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    double weather = 1e9, objects = 1e9, write = 1e9, readBack = 1e9, fileBytes = 0.0;
    for (auto _ : state) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            Clock::time_point start = Clock::now();
            if (!sky_matrix::writeWeaFile(dir.filePath(QStringLiteral("weather.wea")), read.weather)) {
                state.SkipWithError("the weather file could not be written");
                return;
            }
            weather = std::min(weather, since(start));

            vornCore* core = vorn_init();
            vornRender* renderer = vorn_get_render(core);
            if (!renderer) {
                vorn_exit(core);
                state.SkipWithError("no renderer");
                return;
            }
            renderer->init(VORN_INIT_FLAGS, nullptr);
            vornScene_api& api = *renderer->scene_api();
            start = Clock::now();
            api.group_begin("points", true);
            for (std::size_t i = 0; i < squares.size(); ++i) {
                const std::string name = "spnt" + std::to_string(i);
                render::write_sensor_square(squares[i], api, name.c_str());
            }
            api.group_end();
            objects = std::min(objects, since(start));
            renderer->exit(VORN_EXIT_ALL);
            vorn_free_render(renderer);
            vorn_exit(core);

            const QString file = dir.filePath(QStringLiteral("zone.zdcm"));
            start = Clock::now();
            if (!writeZoneDcmFile(file, zones)) {
                state.SkipWithError("the zone file could not be written");
                return;
            }
            write = std::min(write, since(start));
            start = Clock::now();
            DcmZoneList back;
            if (!readZoneDcmFile(file, back) || back.size() != 1 || back[0].samples.size() != n) {
                state.SkipWithError("the zone file does not read back");
                return;
            }
            readBack = std::min(readBack, since(start));
            fileBytes = static_cast<double>(QFileInfo(file).size());
        }
    }
    // The coefficients' session on the window room with the points' squares in its scene: the
    // scene made, its structure built and its plug-ins set up (one thread, a helper beside it).
    // The fastest of ten openings, the first of which also loads what a process loads once.
    double session = 1e9, first = 0.0;
    render::SessionOpenTimes parts;
    {
        scene document;
        if (!front_end_test::load_window_room(dir.filePath(QStringLiteral("window_room.vuo")), document)) {
            state.SkipWithError("the window room could not be loaded");
            return;
        }
        const auto geometry = render::make_geometry_source(document);
        render::ExportModel model(document, *geometry);
        const render::EvaluationPointLists points{positions, normalIndex, normals};
        for (int repeat = 0; repeat < 10; ++repeat) {
            const Clock::time_point start = Clock::now();
            render::DcmSession opened(model, sky_division::patches_145_dc, points);
            const double took = since(start);
            if (!opened.usable()) {
                state.SkipWithError("no daylight-coefficient session");
                return;
            }
            if (repeat == 0) first = took;
            if (took < session) {
                session = took;
                parts = render::last_session_open_times();
            }
        }
    }
    state.counters["points"] = static_cast<double>(n);
    state.counters["session_open_s"] = session;
    state.counters["session_open_first_s"] = first;
    state.counters["session_renderer_s"] = parts.renderer;
    state.counters["session_scene_s"] = parts.scene;
    state.counters["session_setup_s"] = parts.setup;
    state.counters["session_illumination_s"] = parts.illumination;
    state.counters["weather_text_s"] = weather;
    state.counters["scene_objects_s"] = objects;
    state.counters["zone_file_write_s"] = write;
    state.counters["zone_file_read_s"] = readBack;
    state.counters["zone_file_bytes"] = fileBytes;
}
BENCHMARK(BM_SerialStages)
    ->Arg(3621)
    ->ArgName("points")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A 10 x 10 grid, 15 x 11 (165 points) and 71 x 51 (3,621 points).
BENCHMARK(BM_WindowRoomAnnualEvaluation)
    ->Args({10, 10})
    ->Args({15, 11})
    ->Args({71, 51})
    ->ArgNames({"columns", "rows"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return run_renderer_benchmarks(argc, argv);
}
