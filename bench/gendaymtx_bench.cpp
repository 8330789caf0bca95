// The annual sky matrix of a year of hourly weather (8760 records) and of ten years: time, and the
// peak memory the run adds beyond what the process held before, next to the size of the matrix.
// The peak should stay the matrix plus a constant.

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "gendaymtx_app.h"
#include "sky_column.h"

namespace {

// A year of hours at Mannheim with a plausible daily course of direct and diffuse radiation.
std::string weather_text(int years) {
    std::ostringstream text;
    text << "place Mannheim_DEU\nlatitude 49.52\nlongitude -8.55\ntime_zone -15\nsite_elevation 96\n"
            "weather_data_file_units 1\n";
    static const int days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int y = 0; y < years; ++y) {
        int day_of_year = 0;
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= days_in_month[month - 1]; ++day, ++day_of_year) {
                const double season =
                    0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * (day_of_year - 80) / 365.0);
                const double cloud = 0.5 + 0.5 * std::sin(day_of_year * 1.7);
                for (int hour = 0; hour < 24; ++hour) {
                    const double sun = std::max(0.0, std::sin(std::numbers::pi * (hour + 0.5 - 6.0) / 12.0));
                    text << month << ' ' << day << ' ' << hour + 0.5 << ' '
                         << std::round(800.0 * sun * season * cloud) << ' '
                         << std::round(250.0 * sun * season * (1.2 - cloud)) << '\n';
                }
            }
        }
    }
    return text.str();
}

// Discards what is written to it.
class NullBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

long status_kb(const char* key) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

// Lets VmHWM restart from the current resident size (Linux).
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_AnnualSkyMatrix(benchmark::State& state) {
    const int years = static_cast<int>(state.range(0));
    const std::string text = weather_text(years);
    const size_t hours = static_cast<size_t>(years) * 8760;
    NullBuffer null;
    std::ostream out(&null);
    std::ostringstream err;
    long added_kb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::istringstream in(text);
        reset_peak();
        const long before = status_kb("VmRSS");
        state.ResumeTiming();
        const int code =
            gendaymtx::run({"-m", "1", "-c", "1", "1", "1", "-s", "-r", "0", "-O0"}, in, out, err);
        state.PauseTiming();
        added_kb = std::max(added_kb, status_kb("VmHWM") - before);
        if (code != 0) state.SkipWithError("gendaymtx failed");
        state.ResumeTiming();
    }
    state.counters["hours"] = static_cast<double>(hours);
    state.counters["matrix_MB"] =
        static_cast<double>(hours * sizeof(gendaymtx::SkyColumn)) / (1024.0 * 1024.0);
    state.counters["peak_added_MB"] = static_cast<double>(added_kb) / 1024.0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * hours));
}

}  // namespace

BENCHMARK(BM_AnnualSkyMatrix)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
