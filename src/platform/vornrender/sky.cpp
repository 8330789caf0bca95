#include "vorn/sky.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTurbidity = 2.45;
}  // namespace

float vorn_get_ies_zenith_luminance_cdm2(float alpha, float cloudiness) {
    const double a = std::clamp(static_cast<double>(alpha), 0.0, kPi / 2.0);
    const double c = std::clamp(static_cast<double>(cloudiness), 0.0, 1.0);
    const double overcast = 123.0 + 8600.0 * std::sin(a);
    const double clear =
        1000.0 * ((1.376 * kTurbidity - 1.81) * std::tan(std::min(a, 85.0 * kPi / 180.0)) + 0.38);
    return static_cast<float>(c * overcast + (1.0 - c) * clear);
}

float vorn_get_cie_sky_zenith_luminance_ies(float alpha, float cloudiness) {
    return static_cast<float>(kPi * vorn_get_ies_zenith_luminance_cdm2(alpha, cloudiness));
}

namespace {

bool leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

bool valid_date(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

int day_of_year(int year, int month, int day) {
    int n = day;
    for (int m = 1; m < month; ++m) n += days_in_month(year, m);
    return n;
}

// Julian day number of a Gregorian date (Fliegel and Van Flandern).
long julian_day_number(int year, int month, int day) {
    const long a = (14 - month) / 12;
    const long y = year + 4800 - a;
    const long m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

double wrap(double value, double period) {
    const double r = std::fmod(value, period);
    return r < 0.0 ? r + period : r;
}

// Altitude of the sun in degrees (Astronomical Almanac low-precision algorithm, no refraction);
// longitude west positive, time_zone hours west of Greenwich.
double sun_altitude(double latitude, double longitude, int year, int month, int day, double hour,
                    double time_zone) {
    constexpr double deg = kPi / 180.0;
    const double utc = hour + time_zone;  // the zone lies time_zone hours west
    const double n =
        (utc - 12.0) / 24.0 + static_cast<double>(julian_day_number(year, month, day)) - 2451545.0;
    const double L = wrap(280.46 + 0.9856474 * n, 360.0);
    const double g = wrap(357.528 + 0.9856003 * n, 360.0);
    const double lambda = wrap(L + 1.915 * std::sin(g * deg) + 0.02 * std::sin(2.0 * g * deg), 360.0);
    const double epsilon = 23.439 - 4e-7 * n;
    const double ra = wrap(
        std::atan2(std::cos(epsilon * deg) * std::sin(lambda * deg), std::cos(lambda * deg)) / deg, 360.0);
    const double sin_dec = std::sin(epsilon * deg) * std::sin(lambda * deg);
    const double cos_dec = std::sqrt(1.0 - sin_dec * sin_dec);
    const double gmst = wrap(6.697375 + 0.0657098242 * n + utc, 24.0);
    const double lmst = wrap(gmst - longitude / 15.0, 24.0);  // longitude west positive
    const double hour_angle = (wrap(lmst - ra / 15.0 + 12.0, 24.0) - 12.0) * 15.0;
    const double sin_el =
        sin_dec * std::sin(latitude * deg) + cos_dec * std::cos(latitude * deg) * std::cos(hour_angle * deg);
    return std::asin(std::clamp(sin_el, -1.0, 1.0)) / deg;
}

}  // namespace

float vorn_get_sun_illuminance_ies(float cloud_cover, float, float latitude, float longitude, int year,
                                   int month, int day, float hour, float time_zone) {
    if (!valid_date(year, month, day)) return 0.0f;
    const double altitude = sun_altitude(latitude, longitude, year, month, day, hour, time_zone);
    if (altitude <= 0.0) return 0.0f;
    const double cc = std::clamp(static_cast<double>(cloud_cover), 0.0, 1.0);
    if (cc >= 1.0) return 0.0f;
    const int J = day_of_year(year, month, day);
    const double exo = 127500.0 * (1.0 + 0.034 * std::cos(2.0 * kPi * (J - 2) / 365.0));
    const double m = 1.0 / std::sin(altitude * kPi / 180.0);
    constexpr double clear = 0.21, partly_cloudy = 0.80;
    if (cc <= 0.5)
        return static_cast<float>(exo * std::exp(-(clear + (partly_cloudy - clear) * cc / 0.5) * m));
    return static_cast<float>(exo * std::exp(-partly_cloudy * m) * (1.0 - cc) / 0.5);
}
