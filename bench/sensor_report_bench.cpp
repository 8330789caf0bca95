// The sensor-point report window's two outputs for 100 points over a weather year of 8760 hours:
// the daylight-autonomy percentages of the occupied hours (mapped on the global thread pool, as
// the window computes them) and the CSV export of the four hourly components (one file per point).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>
#include <random>

#include "occupancy_filter.h"
#include "sensor_point_report_window.h"

using namespace render_output;
using sensor_point_evaluation::AnnualIlluminance;

namespace {

// Both benchmarks read one shared set of results, made on first use from a fixed seed. The
// percentage benchmark prepares its predicate and hour list before the timed loop and then maps
// one functor over the points. The export benchmark formats and writes each point inside its loop,
// so disk work counts in its time.
constexpr std::size_t hours = 8760;
constexpr std::size_t points = 100;

// Holds 100 x 4 x 8760 = 3,504,000 floats. The seed is fixed and the series are filled in a set
// order, so each run on the same standard library gets the same values.
std::shared_ptr<const AnnualIlluminanceResults> makeResults() {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> lux(0.0f, 800.0f);
    auto results = std::make_shared<AnnualIlluminanceResults>(points);
    for (AnnualIlluminance& p : *results)
        for (std::vector<float>* series : {&p.directSun, &p.indirectSun, &p.directSky, &p.indirectSky}) {
            series->resize(hours);
            for (float& v : *series) v = lux(random);
        }
    return results;
}

const std::shared_ptr<const AnnualIlluminanceResults>& results() {
    static const auto r = makeResults();
    return r;
}

// The brighter half of the hours, ranked by a daily bell.
std::shared_ptr<const std::vector<std::size_t>> daylightHours() {
    std::vector<QDateTime> times;
    std::vector<float> values;
    const QDateTime start(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
    for (std::size_t h = 0; h < hours; ++h) {
        // Counting in UTC keeps each step exactly one hour, with no daylight-saving jump; 2021 has
        // 365 days, so the last entry is 31 December, 23:00.
        times.push_back(start.addSecs(qint64(h) * 3600));
        // Hour 0 gives 0, hour 6 gives 6 and noon gives 12. The added term breaks ties between
        // equal hours, and at most 0.0876 it never lifts an hour past the next whole step.
        values.push_back(float(12 - std::abs(int(h % 24) - 12)) + float(h) * 1e-5f);
    }
    return std::make_shared<const std::vector<std::size_t>>(
        cbdm::occupancy::DovuvudaHoursFilter().occupiedHours(times, values));
}

void BM_DaylightAutonomyPercentages(benchmark::State& state) {
    occupied_hour_percentage mapping;
    mapping.test = dovuvuda_metric::hourPredicate(dovuvuda_metric::DovuvudaAutonomy(300.0));
    mapping.hours = daylightHours();
    mapping.results = results();
    for (auto _ : state) {
        QFuture<float> future = QtConcurrent::mapped(results()->begin(), results()->end(), mapping);
        // mapped() returns at once, so without this wait the loop would time only the start of the
        // work.
        future.waitForFinished();
        benchmark::DoNotOptimize(future.resultAt(0));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(points));
    state.counters["hours"] = double(mapping.hours->size());
}
BENCHMARK(BM_DaylightAutonomyPercentages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HourlyCsvExport(benchmark::State& state) {
    QTemporaryDir dir;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < points; ++i) {
            const QByteArray text = hourlyComponentsCsv((*results())[i]);
            QSaveFile file(dir.filePath(QStringLiteral("spnt%1.csv").arg(i)));
            // The order matters: a short write counts as failure, and only commit() puts the file
            // under its final name.
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush() ||
                !file.commit()) {
                state.SkipWithError("could not write");
                return;
            }
            bytes += text.size();
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * std::int64_t(points));
}
BENCHMARK(BM_HourlyCsvExport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
