// The spread of a single run at the sensor points of the example house: the 20 points of
// daylight_simulation_bench (a 5 x 4 grid over examples/house.vuo at 0.85 m, facing up) under
// the CIE overcast sky, daylight factor, evaluated with 10 seeds through the program's
// sensor-point path. Prints per point the mean daylight factor over the seeds, the relative
// standard deviation of one run, the lowest and highest run against the mean, and the run's own
// error estimate (the mean over the seeds of each run's relative standard error); counters: the
// largest spread and the largest estimate over the points of at least 1 % (and the largest
// absolute spread below it, in daylight-factor points), and the CPU seconds and paths of one run;
// the first line gives a hash of every run's values, which a change that keeps the results to the
// bit leaves alone. The quality is the stored one (0 to 10: the window's 0 to 100 over ten).

//
// With SOLMERE_POINT_ACCURACY set, BM_HousePointAccuracy runs as well (alone with
// --benchmark_filter=Accuracy): the same points at the stored quality 0 against a converged
// reference, the program at quality 10 with an error target of 0.15 %
// (SOLMERE_POINT_REFERENCE_TARGET) on SOLMERE_POINT_REFERENCE_SEEDS seeds (default 4) averaged,
// kept in the file SOLMERE_POINT_REFERENCE when that is set (read back when it exists). It runs
// SOLMERE_POINT_RUNS seeds (default 20) and prints per point the reference, the runs' mean error
// against it, their spread (one standard deviation), the mean of the runs' own estimates, the
// spread over the estimate, the largest error and the runs off by more than 1 %; the same split
// into the direct and reflected parts with the reflected part's chunks; then how many runs have
// every point within 1 % of the reference (of the runs' own mean; within 1 % or, below a
// daylight factor of 1 %, 0.01 points), the root mean square of spread over estimate, and the
// CPU seconds and paths of one run. SOLMERE_POINT_TARGET, SOLMERE_POINT_MIN_CHUNKS,
// SOLMERE_POINT_STRATA, SOLMERE_POINT_DIRECT_CELLS, SOLMERE_POINT_GROUP_SIZE,
// SOLMERE_POINT_GROUP_CELL and SOLMERE_POINT_SKY_PAIRS override the runs' error target, least
// chunks, strata per side of a chunk, cells of the direct part's maps, group size and cell, and
// most pairs of sky draws at a vertex, to weigh other settings without a build.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "export_model.h"
#include "geometry_source_factory.h"
#include "project_file.h"
#include "renderer_bench_main.h"
#include "scene.h"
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
    double cpu = 0.0, paths = 0.0;
    for (auto _ : state) {
        runs.clear();
        errors.clear();
        cpu = 0.0;
        paths = 0.0;
        for (int seed = 0; seed < kSeeds; ++seed) {
            std::unique_ptr<render::ModelGeometrySource> geometry = render::make_geometry_source(document);
            if (!geometry) {
                state.SkipWithError("no geometry");
                return;
            }
            render::ExportModel model(document, *geometry);
            render::SensorPointRun run;
            run.seed = static_cast<uint32_t>(seed);
            render::OneSkyStatistics statistics;
            run.one_sky_statistics = &statistics;
            std::vector<float> values, standard_errors;
            float diffuse[3] = {0.0f, 0.0f, 0.0f};
            float sky = 0.0f;
            const double c0 = process_cpu_seconds();
            const bool ok =
                render::compute_sensor_point_illuminance(model, positions, indices, normals, values, diffuse,
                                                         sky, nullptr, {}, {}, run, &standard_errors);
            cpu += process_cpu_seconds() - c0;
            paths += static_cast<double>(statistics.paths);
            if (!ok || values.size() != n) {
                state.SkipWithError("the sensor points could not be evaluated");
                return;
            }
            standard_errors.resize(n, 0.0f);
            runs.push_back(values);
            errors.push_back(standard_errors);
        }
    }
    // The values' bits hashed over the seeds and points, to tell a change that keeps the results
    // to the bit.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::vector<float>& r : runs)
        for (float v : r) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ULL;
        }
    std::printf("quality %d (window %d), %d seeds, %.2f CPU-s and %.0f paths a run, values' hash %016llx\n",
                static_cast<int>(state.range(0)), static_cast<int>(10 * state.range(0)), kSeeds, cpu / kSeeds,
                paths / kSeeds, static_cast<unsigned long long>(hash));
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
    state.counters["paths"] = paths / kSeeds;
}
// Stored quality 0 (the default) and 10.
BENCHMARK(BM_HousePointSpread)
    ->Arg(0)
    ->Arg(10)
    ->ArgName("quality")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The example house with the grid of daylight_simulation_bench's sensor point file.
struct House {
    scene document;
    std::vector<vornVector> positions;
    std::vector<std::size_t> indices;
    std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
    bool read() {
        if (!project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &document))
            return false;
        float centre[3] = {0, 0, 0}, size[3] = {0, 0, 0};
        document.building.update_bounds();
        document.building.bounds(centre, size);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j)
                positions.emplace_back(centre[0] + size[0] * (0.8 * (i + 0.5) / 5 - 0.4),
                                       centre[1] + size[1] * (0.8 * (j + 0.5) / 4 - 0.4), 0.85);
        indices.assign(positions.size(), 0);
        document.render.result_type = 2;  // daylight factor
        document.render.new_rendering_method = 1;
        document.location.sky_type = 16;  // CIE overcast
        return true;
    }
    struct Run {
        std::vector<float> values, errors;
        double cpu = 0.0;
        std::size_t paths = 0;
        // Per point, relative to its whole value (luminance): the direct part and its standard
        // error, the reflected part's error, and the reflected part's chunks.
        std::vector<double> direct, direct_error, reflected, reflected_error;
        std::vector<int> chunks;
    };
    // One run at the quality (0 to 10) and seed; adjust changes the settings first.
    bool run(double quality, uint32_t seed, const std::function<void(render::OneSkySettings&)>& adjust,
             Run& out) {
        document.render.quality = static_cast<float>(quality);
        std::unique_ptr<render::ModelGeometrySource> geometry = render::make_geometry_source(document);
        if (!geometry) return false;
        render::ExportModel model(document, *geometry);
        render::SensorPointRun r;
        r.seed = seed;
        r.adjust_one_sky = adjust;
        render::OneSkyStatistics statistics;
        r.one_sky_statistics = &statistics;
        float diffuse[3] = {0.0f, 0.0f, 0.0f};
        float sky = 0.0f;
        const double c0 = process_cpu_seconds();
        const bool ok = render::compute_sensor_point_illuminance(
            model, positions, indices, normals, out.values, diffuse, sky, nullptr, {}, {}, r, &out.errors);
        out.cpu = process_cpu_seconds() - c0;
        out.paths = statistics.paths;
        out.errors.resize(out.values.size(), 0.0f);
        const auto lum = [](const vornColor& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; };
        const std::size_t n = positions.size();
        out.direct.assign(n, 0.0);
        out.direct_error.assign(n, 0.0);
        out.reflected.assign(n, 0.0);
        out.reflected_error.assign(n, 0.0);
        out.chunks = statistics.chunks;
        out.chunks.resize(n, 0);
        for (std::size_t i = 0; i < n && i < statistics.direct.size() && i < statistics.reflected.size();
             ++i) {
            const double whole = lum(statistics.direct[i]) + lum(statistics.reflected[i]);
            if (!(whole > 0.0)) continue;
            out.direct[i] = lum(statistics.direct[i]) / whole;
            out.reflected[i] = lum(statistics.reflected[i]) / whole;
            if (i < statistics.direct_errors.size())
                out.direct_error[i] = lum(statistics.direct_errors[i]) / whole;
            if (i < statistics.reflected_errors.size())
                out.reflected_error[i] = lum(statistics.reflected_errors[i]) / whole;
        }
        return ok && out.values.size() == positions.size();
    }
};

double environment_number(const char* name, double otherwise) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : otherwise;
}

void BM_HousePointAccuracy(benchmark::State& state) {
    House house;
    if (!house.read()) {
        state.SkipWithError("examples/house.vuo could not be read");
        return;
    }
    const std::size_t n = house.positions.size();
    const int runs = std::max(2, static_cast<int>(environment_number("SOLMERE_POINT_RUNS", 20)));
    const int reference_seeds =
        std::max(1, static_cast<int>(environment_number("SOLMERE_POINT_REFERENCE_SEEDS", 4)));
    const double target = environment_number("SOLMERE_POINT_TARGET", 0.0);
    const double reference_target = environment_number("SOLMERE_POINT_REFERENCE_TARGET", 0.0015);
    const int least = static_cast<int>(environment_number("SOLMERE_POINT_MIN_CHUNKS", 0));
    const int strata = static_cast<int>(environment_number("SOLMERE_POINT_STRATA", 0));
    const int direct_cells = static_cast<int>(environment_number("SOLMERE_POINT_DIRECT_CELLS", 0));
    const int group_size = static_cast<int>(environment_number("SOLMERE_POINT_GROUP_SIZE", 0));
    const int sky_pairs = static_cast<int>(environment_number("SOLMERE_POINT_SKY_PAIRS", 0));
    const double group_cell = environment_number("SOLMERE_POINT_GROUP_CELL", 0.0);
    const double bound = environment_number("SOLMERE_POINT_VARIANCE_BOUND", -1.0);
    const double direct_share = environment_number("SOLMERE_POINT_DIRECT_SHARE", 0.0);
    const int most_chunks = static_cast<int>(environment_number("SOLMERE_POINT_MAX_CHUNKS", 0));
    const char* file = std::getenv("SOLMERE_POINT_REFERENCE");

    std::vector<double> reference;
    if (file && *file) {
        std::ifstream in(file);
        double v = 0.0;
        while (in >> v) reference.push_back(v);
        if (reference.size() != n) reference.clear();
    }
    for (auto _ : state) {
        if (reference.empty()) {
            reference.assign(n, 0.0);
            double cpu = 0.0;
            for (int k = 0; k < reference_seeds; ++k) {
                House::Run r;
                const auto converged = [reference_target](render::OneSkySettings& s) {
                    s.reflected.error_target = reference_target;
                    s.reflected.max_chunks = 1 << 16;
                    s.direct_most_pairs = 1024;
                };
                if (!house.run(10.0, static_cast<uint32_t>(1000 + k), converged, r)) {
                    state.SkipWithError("the reference could not be evaluated");
                    return;
                }
                cpu += r.cpu;
                for (std::size_t i = 0; i < n; ++i) reference[i] += r.values[i] / reference_seeds;
            }
            std::printf("reference: %d seeds at quality 10, target %.2f %%, %.1f CPU-s\n", reference_seeds,
                        100.0 * reference_target, cpu);
            if (file && *file) {
                std::ofstream out(file);
                out.precision(10);
                for (double v : reference) out << v << "\n";
            }
        }
        std::vector<House::Run> all(static_cast<std::size_t>(runs));
        const auto adjust = [=](render::OneSkySettings& s) {
            if (target > 0.0) s.reflected.error_target = target;
            if (least > 0) s.reflected.total_min_chunks = least;
            if (strata > 0) s.reflected.strata = strata;
            if (direct_cells > 0) s.direct_cells = direct_cells;
            if (group_size > 0) s.reflected.group_size = group_size;
            if (sky_pairs > 0) s.sky_pairs = sky_pairs;
            if (group_cell > 0.0) s.reflected.group_cell = group_cell;
            if (bound >= 0.0) s.reflected.total_variance_bound = bound;
            if (direct_share > 0.0) s.direct_share = direct_share;
            if (most_chunks > 0) s.reflected.max_chunks = most_chunks;
        };
        for (int k = 0; k < runs; ++k)
            if (!house.run(0.0, static_cast<uint32_t>(k), adjust, all[static_cast<std::size_t>(k)])) {
                state.SkipWithError("the sensor points could not be evaluated");
                return;
            }

        double cpu = 0.0, paths = 0.0;
        for (const House::Run& r : all) {
            cpu += r.cpu / runs;
            paths += static_cast<double>(r.paths) / runs;
        }
        std::printf("quality 0, %d runs against the reference; %.2f CPU-s and %.0f paths a run\n", runs, cpu,
                    paths);
        std::printf("%5s %9s %9s %9s %9s %9s %9s %9s\n", "point", "ref DF", "mean err", "spread", "estimate",
                    "ratio", "worst", "off 1%");
        std::vector<char> run_off(static_cast<std::size_t>(runs), 0),
            run_off_mean(static_cast<std::size_t>(runs), 0), run_off_floor(static_cast<std::size_t>(runs), 0);
        double ratio_squares = 0.0;
        int lit = 0, off_total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double ref = reference[i];
            // Points in closed furniture read nothing.
            if (!(ref > 1e-3)) continue;
            ++lit;
            double sum = 0.0, squares = 0.0, estimate = 0.0, worst = 0.0;
            for (const House::Run& r : all) {
                sum += r.values[i];
                squares += static_cast<double>(r.values[i]) * r.values[i];
                estimate += r.errors[i] / runs;
            }
            const double mean = sum / runs;
            const double spread = std::sqrt(std::max(0.0, (squares - runs * mean * mean) / (runs - 1)));
            int off = 0;
            for (int k = 0; k < runs; ++k) {
                const double e = all[static_cast<std::size_t>(k)].values[i] / ref - 1.0;
                if (std::fabs(e) > std::fabs(worst)) worst = e;
                if (std::fabs(e) > 0.01) {
                    ++off;
                    run_off[static_cast<std::size_t>(k)] = 1;
                }
                if (std::fabs(all[static_cast<std::size_t>(k)].values[i] / mean - 1.0) > 0.01)
                    run_off_mean[static_cast<std::size_t>(k)] = 1;
                // Below a daylight factor of 1 % the program aims at an error of the floor's.
                if (std::fabs(all[static_cast<std::size_t>(k)].values[i] - ref) > 0.01 * std::max(ref, 1.0))
                    run_off_floor[static_cast<std::size_t>(k)] = 1;
            }
            off_total += off;
            const double ratio = estimate > 0.0 ? spread / estimate : 0.0;
            ratio_squares += ratio * ratio;
            std::printf("%5zu %8.4f%% %+8.2f%% %8.2f%% %8.2f%% %9.2f %+8.2f%% %9d\n", i, ref,
                        100.0 * (mean / ref - 1.0), 100.0 * spread / ref, 100.0 * estimate / ref, ratio,
                        100.0 * worst, off);
        }
        // The parts: the direct part's share, the spread of each part over the runs against its
        // mean estimate (both relative to the point's reference), and the reflected part's chunks.
        std::printf("%5s %9s %9s %9s %9s %9s %9s %9s\n", "point", "direct", "d spread", "d est", "r spread",
                    "r est", "chunks", "fewest");
        for (std::size_t i = 0; i < n; ++i) {
            const double ref = reference[i];
            if (!(ref > 1e-3)) continue;
            double d = 0.0, d2 = 0.0, de = 0.0, r = 0.0, r2 = 0.0, re = 0.0, chunks = 0.0;
            int fewest = 1 << 30;
            for (const House::Run& x : all) {
                // The parts in the run's daylight factor over the reference.
                const double scale = x.values[i] / ref;
                const double dv = x.direct[i] * scale, rv = x.reflected[i] * scale;
                d += dv / runs;
                d2 += dv * dv;
                r += rv / runs;
                r2 += rv * rv;
                de += x.direct_error[i] * scale / runs;
                re += x.reflected_error[i] * scale / runs;
                chunks += static_cast<double>(x.chunks[i]) / runs;
                fewest = std::min(fewest, x.chunks[i]);
            }
            const double ds = std::sqrt(std::max(0.0, (d2 - runs * d * d) / (runs - 1)));
            const double rs = std::sqrt(std::max(0.0, (r2 - runs * r * r) / (runs - 1)));
            std::printf("%5zu %8.1f%% %8.2f%% %8.2f%% %8.2f%% %8.2f%% %9.0f %9d\n", i, 100.0 * d, 100.0 * ds,
                        100.0 * de, 100.0 * rs, 100.0 * re, chunks, fewest);
        }
        int passed = 0, passed_mean = 0, passed_floor = 0;
        for (int k = 0; k < runs; ++k) {
            passed += run_off[static_cast<std::size_t>(k)] ? 0 : 1;
            passed_floor += run_off_floor[static_cast<std::size_t>(k)] ? 0 : 1;
            passed_mean += run_off_mean[static_cast<std::size_t>(k)] ? 0 : 1;
        }
        const double rms_ratio = lit ? std::sqrt(ratio_squares / lit) : 0.0;
        std::printf(
            "%d of %d runs have all %d points within 1 %% of the reference (%d of the runs' mean; %d "
            "within 1 %% or 0.01 DF points below a DF of 1 %%); %d point-runs off; spread over "
            "estimate %.2f (root mean square)\n",
            passed, runs, lit, passed_mean, passed_floor, off_total, rms_ratio);
        std::fflush(stdout);
        state.counters["runs_within_1_percent"] = passed;
        state.counters["runs_within_1_percent_or_floor"] = passed_floor;
        state.counters["spread_over_estimate"] = rms_ratio;
        state.counters["cpu_s"] = cpu;
        state.counters["paths"] = paths;
    }
}
}  // namespace

int main(int argc, char** argv) {
    return run_renderer_benchmarks(argc, argv, [] {
        if (std::getenv("SOLMERE_POINT_ACCURACY"))
            benchmark::RegisterBenchmark("BM_HousePointAccuracy", BM_HousePointAccuracy)
                ->Unit(benchmark::kSecond)
                ->UseRealTime()
                ->Iterations(1);
    });
}
