// Daylight coefficients of sensor points in a room, on all cores, with the delivered plug-ins:
// direct sun and direct sky traced, the ground and the 145 sky patches by one run of backward
// paths shared by all sources. Wall and CPU time are both reported (CPU / wall = cores used),
// since the machine may be shared.
// The room is 6 x 4 x 3 m with a glazed opening in its south wall; the points lie on a grid
// at work-plane height.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "bench_clock.h"
#include "dcm_room.h"
#include "export_model.h"
#include "indirect_dcm.h"
#include "job_stop.h"
#include "render_session.h"
#include "renderer_bench_main.h"
#include "scene.h"
#include "sensor_point_dcm.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/types.h"
#include "weather/sky_division.h"

namespace {

using bench_room::Room;

std::vector<vornVector> patch_centres() {
    std::vector<vornVector> centres;
    const int dc = sky_division::patches_145_dc;
    for (int p = 1; p <= sky_division::patch_count(dc); ++p) {
        const sky_division::angles a = sky_division::patch_centre(p, dc);
        centres.push_back(sky_division::direction(a.theta, a.phi));
    }
    return centres;
}

// About n directions spread evenly over the upper hemisphere (a spiral of equal areas).
std::vector<vornVector> hemisphere_directions(int n) {
    std::vector<vornVector> d;
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - (i + 0.5) / n;
        const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
        d.emplace_back(r * std::cos(golden * i), r * std::sin(golden * i), z);
    }
    return d;
}

// Wall and process CPU time since construction, in seconds.
class Clock {
public:
    Clock() { restart(); }
    void restart() {
        wall_ = std::chrono::steady_clock::now();
        cpu_ = process_cpu_seconds();
    }
    double wall() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
    }
    double cpu() const { return process_cpu_seconds() - cpu_; }

private:
    std::chrono::steady_clock::time_point wall_;
    double cpu_ = 0.0;
};

// The room's project at a render quality, with a grid of about the given number of points.
struct Study {
    scene document;
    Room room;
    render::ExportModel model{document, room};
    std::vector<vornVector> positions;
    std::vector<std::size_t> indices;
    const std::vector<vornVector> normals{{0.0, 0.0, 1.0}};
    const std::vector<vornVector> centres = patch_centres();

    Study(int64_t points, int64_t quality) {
        document.render.quality = static_cast<float>(quality);
        document.render.new_rendering_method = 1;
        bench_room::grid(static_cast<int>(std::lround(std::sqrt(static_cast<double>(points)))), positions,
                         indices);
    }
    render::EvaluationPointLists points() const { return {positions, indices, normals}; }
};

// The traced parts: direct sun towards the 145 patch centres and direct sky (aimed at what each
// point sees), in an open session. Counters: CPU seconds and cores busy of the timed runs, the
// direct sky's rays per point, and how far its coefficients lie from those of a run that traces
// every one of the patches' samples (about 134,000 a point): the largest difference of a point's
// sky sum (sum of c_p times the patch's solid angle, relative) and of one coefficient.
void BM_VisibilityDcm(benchmark::State& state) {
    Study study(state.range(0), 0);
    const render::EvaluationPointLists points = study.points();
    render::DcmRecordMatrix direct_sky;
    std::size_t rays = 0;
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        render::DcmSession session(study.model, sky_division::patches_145_dc, points);
        if (!session.usable()) {
            state.SkipWithError("no daylight-coefficient session");
            break;
        }
        QObject context;
        render::DirectionCoefficientMatrix direct_sun;
        direct_sky.clear();
        const render::PatchEmissionTable table = render::sky_patch_emission_table(session.session());
        state.ResumeTiming();
        Clock clock;
        const bool ok = render::compute_direct_sun_dcm(session.session(), points, study.centres, direct_sun,
                                                       &context, {}) &&
                        render::compute_direct_sky_dcm(session.session(), table, points, direct_sky, &context,
                                                       {}, false, &rays);
        cpu += clock.cpu();
        wall += clock.wall();
        state.PauseTiming();
        if (!ok) state.SkipWithError("the direct coefficients could not be computed");
        benchmark::DoNotOptimize(direct_sky.data());
        state.ResumeTiming();
    }
    // The same with every sample traced.
    render::DcmSession session(study.model, sky_division::patches_145_dc, points);
    QObject context;
    render::DcmRecordMatrix every;
    std::size_t every_rays = 0;
    const render::PatchEmissionTable table = render::sky_patch_emission_table(session.session());
    if (session.usable() &&
        render::compute_direct_sky_dcm(session.session(), table, points, every, &context, {}, true,
                                       &every_rays) &&
        every.size() == direct_sky.size()) {
        double sum_difference = 0.0, coefficient_difference = 0.0;
        for (std::size_t i = 0; i < every.size(); ++i) {
            double a = 0.0, b = 0.0;
            for (int p = 0; p < render::dcm_patch_slots; ++p) {
                const double omega = sky_division::patch_solid_angle(p, sky_division::patches_145_dc);
                a += direct_sky[i][p] * omega;
                b += every[i][p] * omega;
                coefficient_difference =
                    std::max(coefficient_difference, std::fabs(double(direct_sky[i][p]) - every[i][p]));
            }
            if (b > 0.0) sum_difference = std::max(sum_difference, std::fabs(a - b) / b);
        }
        state.counters["sky_sum_difference"] = sum_difference;
        state.counters["coefficient_difference"] = coefficient_difference;
        state.counters["every_ray_rays_per_point"] =
            static_cast<double>(every_rays) / static_cast<double>(std::max<std::size_t>(1, every.size()));
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cpu_s"] = cpu / runs;
    state.counters["cores"] = wall > 0.0 ? cpu / wall : 0.0;
    state.counters["sky_rays_per_point"] =
        static_cast<double>(rays) / static_cast<double>(std::max<std::size_t>(1, direct_sky.size()));
}
BENCHMARK(BM_VisibilityDcm)
    ->Arg(100)
    ->ArgName("points")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The indirect sun alone for a list of directions spread evenly over the hemisphere (a session of
// its own included): as many as the sky's patches, or a dense set.
void BM_IndirectSunDcm(benchmark::State& state) {
    Study study(state.range(0), state.range(2));
    const std::vector<vornVector> directions = hemisphere_directions(static_cast<int>(state.range(1)));

    double cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        render::DirectionCoefficientMatrix indirect_sun;
        QObject context;
        Clock clock;
        const bool ok = render::compute_sensor_point_indirect_sun_dcm(
            study.model, study.positions, study.indices, study.normals, directions, indirect_sun, &context,
            {}, {});
        cpu += clock.cpu();
        wall += clock.wall();
        if (!ok) {
            state.SkipWithError("the daylight coefficients could not be computed");
            break;
        }
        benchmark::DoNotOptimize(indirect_sun.data());
    }
    state.counters["cpu_s"] = cpu;
    state.counters["cores"] = wall > 0.0 ? cpu / wall : 0.0;
}
BENCHMARK(BM_IndirectSunDcm)
    ->Args({100, 145, 0})
    ->Args({100, 2056, 0})
    ->ArgNames({"points", "directions", "quality"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The whole computation in one call: the traced parts, then the ground patch and the 145 sky
// patch centres from one run of paths.
void BM_SensorPointDcm(benchmark::State& state) {
    Study study(state.range(0), state.range(1));

    double cpu = 0.0, wall = 0.0, longest_gap = 0.0;
    for (auto _ : state) {
        render::DirectionCoefficientMatrix direct_sun, indirect_sun;
        render::DcmRecordMatrix direct_sky, indirect;
        QObject context;
        Clock clock, since_report;
        // The longest wait for progress from the start to the end, over every stage.
        const ProgressFunction report = [&](double) {
            longest_gap = std::max(longest_gap, since_report.wall());
            since_report.restart();
        };
        const bool ok = render::compute_sensor_point_dcm(
            study.model, study.positions, study.indices, study.normals, study.centres, study.centres,
            direct_sun, indirect_sun, direct_sky, indirect, &context, report, {});
        longest_gap = std::max(longest_gap, since_report.wall());
        cpu += clock.cpu();
        wall += clock.wall();
        if (!ok) {
            state.SkipWithError("the daylight coefficients could not be computed");
            break;
        }
        benchmark::DoNotOptimize(indirect.data());
    }
    state.counters["points"] = static_cast<double>(study.positions.size());
    state.counters["cpu_s"] = cpu;
    state.counters["cores"] = wall > 0.0 ? cpu / wall : 0.0;
    state.counters["progress_gap_s"] = longest_gap;
}
// Points, render quality (0 to 10).
BENCHMARK(BM_SensorPointDcm)
    ->Args({100, 0})
    ->ArgNames({"points", "quality"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The same computation step by step, as the call above makes it, with each stage's wall time
// (seconds), the cores it kept busy (CPU time over wall time) and the paths of the indirect run.
// The direct stage is the direct sun's and the direct sky's items in one job.
void BM_SensorPointDcmStages(benchmark::State& state) {
    Study study(state.range(0), state.range(1));
    const render::EvaluationPointLists points = study.points();
    double t[3] = {0, 0, 0}, c[3] = {0, 0, 0};
    render::IndirectDcmStatistics statistics;
    double longest_gap = 0.0;

    for (auto _ : state) {
        QObject context;
        render::DirectionCoefficientMatrix direct_sun, indirect_sun;
        render::DcmRecordMatrix direct_sky, indirect;
        Clock clock;
        auto lap = [&](int stage) {
            t[stage] += clock.wall();
            c[stage] += clock.cpu();
            clock.restart();
        };
        render::DcmSession session(study.model, sky_division::patches_145_dc, points);
        if (!session.usable()) {
            state.SkipWithError("no daylight-coefficient session");
            break;
        }
        lap(0);
        const render::PatchEmissionTable table = render::sky_patch_emission_table(session.session());
        bool ok = render::compute_direct_dcm(session.session(), table, points, study.centres, direct_sun,
                                             direct_sky, &context, {});
        lap(1);
        // The longest wait between two progress reports of the indirect part.
        Clock since_report;
        const ProgressFunction report = [&](double) {
            longest_gap = std::max(longest_gap, since_report.wall());
            since_report.restart();
        };
        ok = ok &&
             render::compute_indirect_all_dcm(session.session(), points, study.centres, session.quality(),
                                              indirect, indirect_sun, &context, report, &statistics);
        lap(2);
        if (!ok) {
            state.SkipWithError("the daylight coefficients could not be computed");
            break;
        }
        benchmark::DoNotOptimize(indirect.data());
    }
    const char* names[3] = {"session", "direct", "indirect"};
    double wall = 0.0, cpu = 0.0;
    for (int i = 0; i < 3; ++i) {
        state.counters[std::string(names[i]) + "_s"] = t[i];
        state.counters[std::string(names[i]) + "_cores"] = t[i] > 0.0 ? c[i] / t[i] : 0.0;
        wall += t[i];
        cpu += c[i];
    }
    state.counters["cpu_s"] = cpu;
    state.counters["cores"] = wall > 0.0 ? cpu / wall : 0.0;
    state.counters["paths"] = static_cast<double>(statistics.paths);
    state.counters["rounds"] = statistics.rounds;
    state.counters["progress_gap_s"] = longest_gap;
}
// Quality 3 is genzonedcm's default.
BENCHMARK(BM_SensorPointDcmStages)
    ->Args({100, 0})
    ->Args({100, 3})
    ->ArgNames({"points", "quality"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// How long the indirect part takes to end after a stop request made 0.2 s into it (at the highest
// quality, so that it would run on for a while otherwise).
void BM_IndirectDcmStop(benchmark::State& state) {
    Study study(state.range(0), 10);
    const render::EvaluationPointLists points = study.points();
    double latency = 0.0;
    for (auto _ : state) {
        render::DcmSession session(study.model, sky_division::patches_145_dc, points);
        if (!session.usable()) {
            state.SkipWithError("no daylight-coefficient session");
            break;
        }
        QObject context;
        render::DirectionCoefficientMatrix indirect_sun;
        render::DcmRecordMatrix indirect;
        vornScene* scene = session.session().scene;
        Clock running, stopped;
        bool requested = false;
        const ProgressFunction report = [&](double) {
            if (!requested && running.wall() >= 0.2) {
                requested = true;
                vorn_stop_request(scene);
                stopped.restart();
            }
        };
        const bool ok = render::compute_indirect_all_dcm(session.session(), points, study.centres, 1.0,
                                                         indirect, indirect_sun, &context, report);
        latency = requested ? stopped.wall() : -1.0;
        vorn_stop_clear(scene);
        if (ok) state.SkipWithError("the run was not stopped");
    }
    state.counters["stop_latency_s"] = latency;
}
BENCHMARK(BM_IndirectDcmStop)
    ->Arg(100)
    ->ArgName("points")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// How long the whole computation (at the highest quality) takes to end after a stop requested by
// another thread the given number of milliseconds after its start: in the session's opening, the
// direct parts or the indirect part.
void BM_SensorPointDcmStop(benchmark::State& state) {
    Study study(100, 10);
    const double at = static_cast<double>(state.range(0)) / 1000.0;
    double latency = -1.0, stopped_at = 0.0;
    for (auto _ : state) {
        render::DirectionCoefficientMatrix direct_sun, indirect_sun;
        render::DcmRecordMatrix direct_sky, indirect;
        QObject context;
        auto token = std::make_shared<render::StopToken>();
        const render::CurrentStopToken scope(token);
        Clock running, stopped;
        std::atomic<bool> requested{false};
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(at));
            stopped.restart();
            requested = true;
            token->request();
        });
        const bool ok = render::compute_sensor_point_dcm(
            study.model, study.positions, study.indices, study.normals, study.centres, study.centres,
            direct_sun, indirect_sun, direct_sky, indirect, &context, {}, {});
        const double end = running.wall();
        stopper.join();
        if (ok) {
            state.SkipWithError("the run ended before the stop");
            break;
        }
        latency = requested ? stopped.wall() - (running.wall() - end) : -1.0;
        stopped_at = at;
    }
    state.counters["stop_at_s"] = stopped_at;
    state.counters["stop_latency_s"] = latency;
}
BENCHMARK(BM_SensorPointDcmStop)
    ->Arg(5)
    ->Arg(30)
    ->Arg(60)
    ->Arg(300)
    ->ArgName("stop_ms")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return run_renderer_benchmarks(argc, argv);
}
