#include "sun_position.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace render {

namespace {

constexpr double deg = std::numbers::pi / 180.0;

double wrap(double value, double period) {
    const double r = std::fmod(value, period);
    return r < 0.0 ? r + period : r;
}

double asin_deg(double s) {
    return std::asin(std::clamp(s, -1.0, 1.0)) / deg;
}

}  // namespace

SunPosition sun_position_julian(double latitude, double longitude, int64_t julianDay, double utcHours) {
    const double h = utcHours;
    const double n = (h - 12.0) / 24.0 + static_cast<double>(julianDay) - 2451545.0;

    const double mean_longitude = wrap(280.46 + 0.9856474 * n, 360.0);
    const double mean_anomaly = wrap(357.528 + 0.9856003 * n, 360.0);
    const double ecliptic_longitude = wrap(
        mean_longitude + 1.915 * std::sin(mean_anomaly * deg) + 0.02 * std::sin(2.0 * mean_anomaly * deg),
        360.0);
    const double obliquity = 23.439 - 4e-7 * n;

    const double right_ascension =
        wrap(std::atan2(std::cos(obliquity * deg) * std::sin(ecliptic_longitude * deg),
                        std::cos(ecliptic_longitude * deg)) /
                 deg,
             360.0);
    const double sin_dec = std::sin(obliquity * deg) * std::sin(ecliptic_longitude * deg);
    const double cos_dec = std::sqrt(1.0 - sin_dec * sin_dec);

    const double gmst = wrap(6.697375 + 0.0657098242 * n + h, 24.0);
    const double lmst = wrap(gmst + longitude / 15.0, 24.0);
    const double hour_angle = (wrap(lmst - right_ascension / 15.0 + 12.0, 24.0) - 12.0) * 15.0;

    const double sin_lat = std::sin(latitude * deg);
    const double cos_lat = std::cos(latitude * deg);
    const double sin_el = sin_dec * sin_lat + cos_dec * cos_lat * std::cos(hour_angle * deg);
    const double el = asin_deg(sin_el);

    // The azimuth from both its sine and cosine: right in every quadrant, in both hemispheres and
    // at the equator, where a quadrant choice from the arcsine alone puts the sun on the wrong side.
    const double cos_ha = std::cos(hour_angle * deg);
    const double east = -std::sin(hour_angle * deg) * cos_dec;
    const double north = sin_dec * cos_lat - cos_dec * sin_lat * cos_ha;
    const double az = wrap(std::atan2(east, north) / deg, 360.0);
    return {az, el};
}

SunPosition sun_position(double latitude, double longitude, const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    const QTime t = utc.time();
    const double h = t.hour() + (t.minute() + t.second() / 60.0) / 60.0;
    return sun_position_julian(latitude, longitude, utc.date().toJulianDay(), h);
}

SunPosition sun_position_at(double latitude, double longitude, int year, int month, int day, double hour,
                            double utcOffsetHours) {
    const int whole_hours = static_cast<int>(hour);
    const int minutes = static_cast<int>((hour - whole_hours) * 60.0);
    const int offset_seconds = static_cast<int>(utcOffsetHours * 3600.0);
    // Computed on the Julian day rather than through a clock time, so that hours past 24 stay valid.
    const double utc_hours = whole_hours + minutes / 60.0 - offset_seconds / 3600.0;
    return sun_position_julian(latitude, longitude, QDate(year, month, day).toJulianDay(), utc_hours);
}

vornVector direction_from_azimuth_altitude(const SunPosition& position) {
    const double az = position.azimuth * deg;
    const double alt = position.altitude * deg;
    return {std::sin(az) * std::cos(alt), std::cos(az) * std::cos(alt), std::sin(alt)};
}

}  // namespace render
