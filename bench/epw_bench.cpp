// Reading a year of weather: the Mannheim EPW file of the tests (8,760 hourly records), and the
// same year with a week of radiation missing, whose gap is filled from the nearest days.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "epw_reader.h"
#include "solmere_test_paths.h"

namespace {

const QString mannheim = QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw");

void read_file(benchmark::State& state, const QString& path) {
    size_t records = 0;
    for (auto _ : state) {
        const epw_read_result r = read_epw_file(path);
        records = r.weather.time_stamps.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
}

void BM_EpwReadYear(benchmark::State& state) {
    read_file(state, mannheim);
}
BENCHMARK(BM_EpwReadYear)->Unit(benchmark::kMillisecond);

// The radiation of the second week of June (168 hours) set to its missing code.
void BM_EpwReadYearWithAWeekMissing(benchmark::State& state) {
    QFile in(mannheim);
    if (!in.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no weather file");
        return;
    }
    QList<QByteArray> lines = in.readAll().split('\n');
    for (QByteArray& line : lines) {
        QList<QByteArray> fields = line.split(',');
        if (fields.size() < 35 || fields[1] != "6") continue;
        const int day = fields[2].toInt();
        if (day < 8 || day > 14) continue;
        fields[13] = fields[14] = fields[15] = "9999";
        line = fields.join(',');
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gap.epw"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(lines.join('\n')) < 0) {
        state.SkipWithError("cannot write the file");
        return;
    }
    out.close();
    read_file(state, path);
}
BENCHMARK(BM_EpwReadYearWithAWeekMissing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
