// The genzonedcm path on a room-sized zone: a 4 m x 4 m x 2.5 m one-room house with one
// 1.5 m x 1.2 m window under a flat roof, written by the program's own project writer, at the
// default quality 30; and on a 10 m x 8 m open-plan floor with three windows. Reports the wall
// time, the number of zone samples, the time of each phase (sample preparation, the traced direct
// parts, the indirect part, gathering, writing), the process CPU time of the run and of its phases
// (CPU seconds, the steadier measure on a shared machine), and checks what the file reads back:
// one zone "Zone 1", every coefficient finite, and a row by the window with a larger direct-sky
// sum than the row at the back wall.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include "bench_clock.h"
#include "one_room_house.h"
#include "project_file.h"
#include "scene.h"
#include "serialize.h"
#include "weather/sky_division.h"
#include "zone_dcm_file.h"
#include "zone_modes.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The process's CPU time, in seconds.

// The start of each phase, taken on the task's thread from its status texts and progress: the
// evaluation's share of the task is 0.1 to 0.95, and its traced direct parts end at 4 % of it.
struct PhaseMarks {
    std::mutex mutex;
    Clock::time_point last = Clock::now();
    double longest_gap = 0.0;  // between progress reports, from the start
    Clock::time_point evaluating{}, indirect{}, gathering{};
    double evaluating_cpu = 0.0, indirect_cpu = 0.0, gathering_cpu = 0.0;
    bool hasEvaluating = false, hasIndirect = false, hasGathering = false;

    void observe(const QString& status, double progress) {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        if (progress >= 0.0) {
            longest_gap = std::max(longest_gap, seconds(last, now));
            last = now;
        }
        if (status == QStringLiteral("Evaluating sensor points") && !hasEvaluating) {
            evaluating = now;
            evaluating_cpu = process_cpu_seconds();
            hasEvaluating = true;
        }
        if (progress >= 0.1 + 0.85 * 0.04 && !hasIndirect) {
            indirect = now;
            indirect_cpu = process_cpu_seconds();
            hasIndirect = true;
        }
        if (progress >= 0.95 && !hasGathering) {
            gathering = now;
            gathering_cpu = process_cpu_seconds();
            hasGathering = true;
        }
    }
};

// The mean direct-sky sum (sum of c[p] * solid angle of p) of the rows nearest to and farthest
// from the window wall (y = 0).
void rowSums(const Zone<sensor_point_evaluation::DCMData>& zone, double& nearRow, double& backRow) {
    std::map<int, std::pair<double, int>> rows;  // row -> (sum, count)
    std::map<int, double> rowY;
    for (const auto& s : zone.samples) {
        double sum = 0.0;
        for (int p = 0; p < 146; ++p) sum += s.value.directSky[p] * sky_division::patch_solid_angle(p, 3);
        rows[s.row].first += sum;
        rows[s.row].second += 1;
        rowY[s.row] = s.position.y;
    }
    int nearest = rows.begin()->first, farthest = nearest;
    for (const auto& [row, y] : rowY) {
        if (y < rowY[nearest]) nearest = row;
        if (y > rowY[farthest]) farthest = row;
    }
    nearRow = rows[nearest].first / rows[nearest].second;
    backRow = rows[farthest].first / rows[farthest].second;
}

// The house the writer makes, at the quality of genzonedcm's option -q (0 to 100).
void genZoneDcm(benchmark::State& state, bool (*write)(const QString&)) {
    QTemporaryDir dir;
    const QString project = dir.filePath("house.vuo");
    const QString output = dir.filePath("house.zdcm");
    if (!write(project)) {
        state.SkipWithError("the house could not be written");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        const double start_cpu = process_cpu_seconds();
        scene document;
        if (!project_file::read(project, &document)) {
            state.SkipWithError("the house could not be read");
            break;
        }
        document.render.quality = static_cast<float>(state.range(0)) / 10.0f;
        PhaseMarks marks;
        marks.last = start;
        QString log;
        QTextStream out(&log);
        DcmZoneList zones;
        const bool ok =
            zone_modes::computeZoneDcm(document, sensor_point_evaluation::SunPositionApproximation::none, out,
                                       zones, [&marks](const QString& s, double p) { marks.observe(s, p); });
        const auto computed = Clock::now();
        const bool written = ok && writeZoneDcmFile(output, zones);
        const auto end = Clock::now();
        const double end_cpu = process_cpu_seconds();
        if (!ok || !written) {
            out.flush();
            const std::string reason = ("genzonedcm failed: " + log).toStdString();
            state.SkipWithError(reason.c_str());
            break;
        }
        state.SetIterationTime(seconds(start, end));

        std::size_t samples = 0;
        for (const auto& z : zones) samples += z.samples.size();
        state.counters["samples"] = double(samples);
        state.counters["wall_s"] = seconds(start, end);
        state.counters["cpu_s"] = end_cpu - start_cpu;
        state.counters["cpu_s_per_sample"] = samples ? (end_cpu - start_cpu) / double(samples) : 0.0;
        if (marks.hasEvaluating && marks.hasIndirect && marks.hasGathering) {
            state.counters["preparation_s"] = seconds(start, marks.evaluating);
            state.counters["direct_s"] = seconds(marks.evaluating, marks.indirect);
            state.counters["indirect_s"] = seconds(marks.indirect, marks.gathering);
            state.counters["gathering_s"] = seconds(marks.gathering, computed);
            state.counters["direct_cpu_s"] = marks.indirect_cpu - marks.evaluating_cpu;
            state.counters["indirect_cpu_s"] = marks.gathering_cpu - marks.indirect_cpu;
            state.counters["other_cpu_s"] =
                (end_cpu - start_cpu) - (marks.gathering_cpu - marks.evaluating_cpu);
        }
        state.counters["writing_s"] = seconds(computed, end);
        state.counters["progress_gap_s"] = std::max(marks.longest_gap, seconds(marks.last, computed));

        // What the file reads back.
        DcmZoneList back;
        if (!readZoneDcmFile(output, back) || back.size() != 1 || back[0].name != QStringLiteral("Zone 1") ||
            back[0].samples.empty()) {
            state.SkipWithError("the file does not read back as one zone \"Zone 1\" with samples");
            break;
        }
        bool finite = true;
        for (const auto& s : back[0].samples) {
            for (int p = 0; p < 146; ++p)
                finite =
                    finite && std::isfinite(s.value.directSky[p]) && std::isfinite(s.value.indirectSky[p]);
            for (const auto* sun : {&s.value.directSun, &s.value.indirectSun})
                for (float c : sun->coefficients) finite = finite && std::isfinite(c);
        }
        double nearRow = 0.0, backRow = 0.0;
        rowSums(back[0], nearRow, backRow);
        state.counters["all_finite"] = finite ? 1.0 : 0.0;
        state.counters["near_window_row_sky"] = nearRow;
        state.counters["back_row_sky"] = backRow;
        if (!finite || !(nearRow > backRow))
            state.SkipWithError("the coefficients read back are implausible");
    }
}

// At -q 30, the default.
void BM_GenZoneDcmOneRoomHouse(benchmark::State& state) {
    genZoneDcm(state, zone_modes_test::write_one_room_house);
}
BENCHMARK(BM_GenZoneDcmOneRoomHouse)
    ->Arg(30)
    ->ArgName("q")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// A 10 m x 8 m open-plan floor with three windows, at the default quality and at -q 60, which
// lays out about 2,000 samples.
void BM_GenZoneDcmOpenPlanFloor(benchmark::State& state) {
    genZoneDcm(state, zone_modes_test::write_open_plan_floor);
}
BENCHMARK(BM_GenZoneDcmOpenPlanFloor)
    ->Arg(30)
    ->Arg(60)
    ->ArgName("q")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    serialize::registerSerializers();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
