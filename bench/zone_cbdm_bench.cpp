// Annual illuminance of one zone of 1,000 samples over the 8760 hours of the delivered weather
// file (its sky matrix made once by gendaymtx beforehand), in samples per second: the per-sample
// sun and sky passes on all cores, as the zone metric modes run them. Arguments: the sun
// directions (0: the 145 patch centres, as "-spc" stores them; 1: the 2,056 ring directions,
// genzonedcm's own) and the sun's blend (0: the nearest direction; 1: four blended, as -isp).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <QTextStream>
#include <memory>

#include "direction_sets.h"
#include "solmere_test_paths.h"
#include "zone_annual_illuminance.h"

namespace {

ZoneCbdmInput& weatherYear() {
    static ZoneCbdmInput input = [] {
        QString log;
        QTextStream out(&log);
        return loadZoneCbdmInput(QStringLiteral(SOLMERE_SOURCE_DIR "/tests/data/weather/mannheim.epw"), 0,
                                 true, out);
    }();
    return input;
}

// 1,000 samples of a 40 x 25 grid with varied coefficients; the sun directions (the patch centres
// or the rings) serve the direct and the indirect sun.
Zone<DCMData> thousandSamples(bool rings) {
    Zone<DCMData> zone;
    zone.name = QStringLiteral("Zone 1");
    zone.gridColumns = 40;
    zone.gridRows = 25;
    auto centres = std::make_shared<SphericalPointSet>();
    centres->points = rings ? hemisphere_ring_directions(28) : sky_division::patch_centres(3);
    const std::size_t suns = centres->points.size();
    for (int i = 0; i < 1000; ++i) {
        ZoneMeasurementSample<DCMData> s;
        s.column = i / 25;
        s.row = i % 25;
        s.inside = true;
        for (int p = 0; p < 146; ++p) {
            s.value.directSky[p] = 1e-3f * float((i * 31 + p * 17) % 101);
            s.value.indirectSky[p] = 1e-4f * float((i * 13 + p * 7) % 89);
        }
        s.value.directSun.directions = centres;
        s.value.directSun.coefficients.assign(suns, 1e-2f * float(i % 11));
        s.value.indirectSun.directions = centres;
        s.value.indirectSun.coefficients.assign(suns, 1e-3f * float(i % 7));
        zone.samples.push_back(std::move(s));
    }
    return zone;
}

void BM_ZoneAnnualIlluminance(benchmark::State& state) {
    ZoneCbdmInput& input = weatherYear();
    if (!input.ok) {
        state.SkipWithError("the weather file or its sky matrix could not be read");
        return;
    }
    const std::vector<Zone<DCMData>> zones{thousandSamples(state.range(0) != 0)};
    AnnualIlluminanceParameters p;
    p.negatedLongitude = -input.weather.longitude;
    p.latitude = input.weather.latitude;
    p.usePerez = true;
    p.interpolateSunPosition = p.fixedDewPoint = state.range(1) != 0;
    QString log;
    QTextStream out(&log);
    for (auto _ : state) {
        const auto result = computeZoneAnnualIlluminance(zones, input.weather, input.skyMatrix, p, out);
        benchmark::DoNotOptimize(result.front().samples.back().value.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.counters["samples_per_s"] =
        benchmark::Counter(double(state.iterations()) * 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZoneAnnualIlluminance)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"rings", "blend"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
