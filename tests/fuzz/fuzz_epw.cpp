// The EPW weather reader, and what the annual evaluations make of every file it accepts: the WEA
// file written from it, the sky matrix gendaymtx makes of that (one column a record, numbers all),
// and a point's hourly illuminance under that sky and the file's sun. Each record stands for a
// time of its own: no two accepted records share a time stamp, each has a valid one, and they lie
// within a year.

#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dcm_data.h"
#include "epw_reader.h"
#include "fuzz_support.h"
#include "gendaymtx_app.h"
#include "sky_matrix.h"
#include "zone_annual_illuminance.h"

namespace {

// A point that sees every sky patch and a ring of sun directions with equal coefficients.
sensor_point_evaluation::DCMData open_point() {
    sensor_point_evaluation::DCMData d;
    d.directSky.fill(0.01f);
    d.indirectSky.fill(0.005f);
    auto directions = std::make_shared<SphericalPointSet>();
    for (int a = 0; a < 8; ++a)
        for (const double altitude : {0.2, 0.7, 1.3}) {
            const double azimuth = a * 0.785398;
            directions->points.emplace_back(std::cos(altitude) * std::sin(azimuth),
                                            std::cos(altitude) * std::cos(azimuth), std::sin(altitude));
        }
    d.directSun = {directions, std::vector<float>(directions->points.size(), 0.5f)};
    d.indirectSun = {directions, std::vector<float>(directions->points.size(), 0.1f)};
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::put(data, size, "input.epw");
    const epw_read_result r = read_epw_file(path);
    if (r.status == 2) return 0;
    const weather_data& w = r.weather;
    const std::size_t n = w.time_stamps.size();

    std::vector<qint64> times(n);
    for (std::size_t i = 0; i < n; ++i) times[i] = w.time_stamps[i].toMSecsSinceEpoch();
    std::sort(times.begin(), times.end());
    if (std::adjacent_find(times.begin(), times.end()) != times.end()) std::abort();
    // Each time of the year counts once: no more than a leap year's records are taken.
    if (n > std::size_t{8784} * weather_records_per_hour(w)) std::abort();
    for (const QDateTime& stamp : w.time_stamps)
        if (!stamp.isValid()) std::abort();

    const QString wea = path + QStringLiteral(".wea");
    if (!sky_matrix::writeWeaFile(wea, w)) return 0;
    const QString matrix_path = path + QStringLiteral(".mtx");
    for (const bool visible : {true, false}) {
        {
            std::ofstream out(matrix_path.toStdString(), std::ios::binary | std::ios::trunc);
            std::istringstream no_input;
            std::ostringstream err;
            QStringList arguments = sky_matrix::gendaymtxArguments(wea, 15.0f, sky_matrix::SkyOnly, visible);
            std::vector<std::string> args;
            for (const QString& a : arguments) args.push_back(a.toStdString());
            if (gendaymtx::run(args, no_input, out, err) != 0) std::abort();
        }
        const sky_matrix::Result sky = sky_matrix::readMatrix(matrix_path, visible, {});
        if (sky.status != sky_matrix::Status::Ok || !sky_matrix::matchesWeather(sky, w)) std::abort();
        if (!visible) continue;

        static const sensor_point_evaluation::DCMData point = open_point();
        AnnualIlluminanceParameters p;
        p.latitude = w.latitude;
        p.negatedLongitude = -w.longitude;
        p.orientation = 15;
        for (const bool blend : {false, true}) {
            p.interpolateSunPosition = p.fixedDewPoint = blend;
            const std::vector<float> hours = sampleAnnualIlluminance(point, w, sky.columns, p);
            if (hours.size() != n) std::abort();
            for (float v : hours)
                if (!std::isfinite(v) || v < 0.0f) std::abort();
        }
    }
    return 0;
}
