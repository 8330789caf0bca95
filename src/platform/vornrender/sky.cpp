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
int day_of_year(int year, int month, int day) {
    static const int start[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    month = std::clamp(month, 1, 12);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return start[month - 1] + std::clamp(day, 1, 31) + (leap && month > 2 ? 1 : 0);
}
}  // namespace

float vorn_get_sun_illuminance_ies(float cloud_cover, float turbidity, float latitude, float longitude,
                                   int year, int month, int day, float hour, float time_zone) {
    const int n = day_of_year(year, month, day);
    // Solar position (declination and equation of time after Spencer).
    const double g = 2.0 * kPi * (n - 1) / 365.0;
    const double decl = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) -
                        0.006758 * std::cos(2 * g) + 0.000907 * std::sin(2 * g) - 0.002697 * std::cos(3 * g) +
                        0.00148 * std::sin(3 * g);
    const double eot = 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) -
                                 0.014615 * std::cos(2 * g) - 0.040849 * std::sin(2 * g));  // minutes
    const double meridian = time_zone < 0.0f ? std::round(longitude / 15.0) * 15.0 : time_zone * 15.0;
    const double solar_time = hour + (eot + 4.0 * (longitude - meridian)) / 60.0;
    const double hour_angle = (solar_time - 12.0) * 15.0 * kPi / 180.0;
    const double lat = latitude * kPi / 180.0;
    const double sin_alt =
        std::sin(lat) * std::sin(decl) + std::cos(lat) * std::cos(decl) * std::cos(hour_angle);
    if (sin_alt <= 0.0) return 0.0f;
    const double m = 1.0 / std::max(sin_alt, 0.01);
    const double exo = 127500.0 * (1.0 + 0.034 * std::cos(2.0 * kPi * (n - 2) / 365.0));
    const double cc = std::clamp(static_cast<double>(cloud_cover), 0.0, 1.0);
    const double c = (cc <= 0.5 ? 0.21 + (0.80 - 0.21) * (cc / 0.5) : 0.80) *
                     (turbidity > 0.0f ? turbidity / kTurbidity : 1.0);
    const double cloud_factor = cc <= 0.5 ? 1.0 : (1.0 - cc) / 0.5;
    return static_cast<float>(exo * std::exp(-c * m) * cloud_factor);
}
