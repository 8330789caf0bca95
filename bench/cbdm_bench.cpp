// The climate-based zone evaluation of the results window: the per-sample values of 10,000
// samples of 8760 hours under daylight autonomy, useful daylight illuminance and total annual
// illuminance (daylight hours occupied), and one whole completion of 20 zones of 500 samples:
// statistics and, as on the first completion, the four half-daylight passes.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cmath>

#include "cbdm_zone_evaluation.h"
#include "occupancy_filter.h"

namespace {

using namespace render_output;
namespace dm = dovuvuda_metric;

constexpr std::size_t hours = 8760;

// A day curve of diffuse illuminance over the year, 0 at night.
float daylight(std::size_t h) {
    const double hourOfDay = double(h % 24);
    const double season = 0.6 + 0.4 * std::sin(2.0 * M_PI * double(h / 24) / 365.0);
    const double sun = std::sin(M_PI * (hourOfDay - 6.0) / 12.0);
    return sun > 0.0 ? float(20000.0 * season * sun) : 0.0f;
}

struct Weather {
    std::vector<QDateTime> times;
    std::vector<float> diffuse;
    Weather() {
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 30));
        for (std::size_t h = 0; h < hours; ++h) {
            times.push_back(start.addSecs(qint64(h) * 3600));
            diffuse.push_back(daylight(h));
        }
    }
};

const Weather& weather() {
    static const Weather w;
    return w;
}

// Samples from 0.2 % to 5 % of the outside light, varied along the room.
std::vector<AnnualSample> samples(std::size_t count) {
    std::vector<AnnualSample> result(count);
    for (std::size_t k = 0; k < count; ++k) {
        const float factor = 0.002f + 0.048f * float(k % 97) / 96.0f;
        AnnualSample& s = result[k];
        s.column = int(k / 25);
        s.row = int(k % 25);
        s.inside = true;
        s.value.resize(hours);
        for (std::size_t h = 0; h < hours; ++h) s.value[h] = factor * weather().diffuse[h];
    }
    return result;
}

const std::vector<std::size_t>& daylightHours() {
    static const std::vector<std::size_t> h =
        cbdm::occupancy::DovuvudaHoursFilter().occupiedHours(weather().times, weather().diffuse);
    return h;
}

void evaluate(benchmark::State& state, const dm::CbdmMetric& metric) {
    static const std::vector<AnnualSample> tenThousand = samples(10000);
    for (auto _ : state) benchmark::DoNotOptimize(evaluateSamples(metric, daylightHours(), tenThousand));
    state.SetItemsProcessed(state.iterations() * std::int64_t(tenThousand.size()));
}

void BM_EvaluateSamples_DovuvudaAutonomy(benchmark::State& state) {
    evaluate(state, dm::DovuvudaAutonomy(300.0));
}
void BM_EvaluateSamples_Udi(benchmark::State& state) {
    evaluate(state, dm::makeUdiMetric(dm::UsefulDovuvudaIlluminance::autonomous, 100, 300, 3000));
}
void BM_EvaluateSamples_TotalAnnualIlluminance(benchmark::State& state) {
    evaluate(state, dm::TotalAnnualIlluminance{});
}

void BM_Completion_20Zones500Samples(benchmark::State& state) {
    std::vector<AnnualZone> zones(20);
    for (std::size_t z = 0; z < zones.size(); ++z) {
        zones[z].name = QStringLiteral("Zone %1").arg(z + 1);
        zones[z].samples = samples(500);
    }
    for (auto _ : state) {
        std::vector<half_dovuvuda_fraction_record> fractions;  // empty: the first completion
        benchmark::DoNotOptimize(evaluateZoneInfos(dm::DovuvudaAutonomy(300.0), daylightHours(), zones,
                                                   weather().times, weather().diffuse, fractions));
    }
    state.SetItemsProcessed(state.iterations() * 20 * 500);
}

}  // namespace

BENCHMARK(BM_EvaluateSamples_DovuvudaAutonomy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EvaluateSamples_Udi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EvaluateSamples_TotalAnnualIlluminance)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Completion_20Zones500Samples)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
