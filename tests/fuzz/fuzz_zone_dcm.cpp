// The zone daylight-coefficient file reader (what it accepts holds finite geometry and sun
// directions), and what zonecbdm does with what it reads: every sample's coefficients combined
// with three days of weather, the sun taken at the nearest stored direction and blended from four
// (the file's own direction sets, whatever they hold).

#include <QDateTime>
#include <QString>
#include <QTextStream>
#include <QTimeZone>
#include <cmath>
#include <cstdlib>

#include "fuzz_support.h"
#include "serialize.h"
#include "weather_data.h"
#include "zone_annual_illuminance.h"
#include "zone_dcm_file.h"

namespace {

// 72 hours of June at Mannheim with sun and sky, and a sky matrix of as many columns.
struct ThreeDays {
    weather_data weather;
    std::vector<sky_matrix::Column> sky;
    ThreeDays() {
        const QDateTime start(QDate(2021, 6, 20), QTime(0, 0), QTimeZone::utc());
        for (int h = 0; h < 72; ++h) {
            weather.time_stamps.push_back(start.addSecs(3600LL * h));
            weather.direct_normal_radiation.push_back(h % 24 >= 5 && h % 24 <= 19 ? 600.0f : 0.0f);
            weather.diffuse_horizontal_radiation.push_back(100.0f);
            weather.diffuse_horizontal_illuminance.push_back(12000.0f);
            weather.dew_point_temperature.push_back(12.0f);
            sky_matrix::Column column{};
            column.fill(0.01f * static_cast<float>(h % 24));
            sky.push_back(column);
        }
        weather.latitude = 49.52f;
        weather.longitude = 8.55f;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        serialize::registerSerializers();
        return true;
    }();
    (void)registered;
    static const ThreeDays days;
    const QString path = fuzz::put(data, size, "input.zdc");
    DcmZoneList zones;
    if (!readZoneDcmFile(path, zones)) return 0;
    // What a zone file accepted hands the pictures is made of numbers.
    const auto finite = [](const vornVector& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    for (const auto& zone : zones) {
        for (const ZoneTriangle& t : zone.triangles)
            if (!finite(t[0]) || !finite(t[1]) || !finite(t[2])) std::abort();
        if (!finite(zone.gridOrigin) || !std::isfinite(zone.gridWidth) || !std::isfinite(zone.gridDepth))
            std::abort();
        for (const auto& sample : zone.samples) {
            if (!finite(sample.position)) std::abort();
            for (const auto* sun : {&sample.value.directSun, &sample.value.indirectSun})
                if (sun->directions)
                    for (const vornVector& d : sun->directions->points)
                        if (!finite(d)) std::abort();
        }
    }
    AnnualIlluminanceParameters p;
    p.latitude = days.weather.latitude;
    p.negatedLongitude = -days.weather.longitude;
    QString log;
    QTextStream out(&log);
    for (const bool blend : {false, true}) {
        p.interpolateSunPosition = p.fixedDewPoint = blend;
        computeZoneAnnualIlluminance(zones, days.weather, days.sky, p, out);
    }
    return 0;
}
