/*
 * Turns date, place and cloud cover into the direct sun's illuminance, and keeps the model in use
 * in an atomic pointer. A null pointer stands for the IES model, so both accessors return a
 * callable function.
 */
#include "sun_illuminance.h"

#include <QDate>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "sun_position.h"

namespace render {

namespace {
std::atomic<SunIlluminanceModel> g_model{nullptr};
}

double sun_illuminance_ies(double cloud_cover, double, double latitude, double longitude, int year, int month,
                           int day, double hour, double time_zone) {
    const QDate date(year, month, day);
    if (!date.isValid()) return 0.0;
    // The position function takes longitude and zone with the opposite sign, so a time_zone of -1
    // goes in as +1.
    const SunPosition sun = sun_position_at(latitude, -longitude, year, month, day, hour, -time_zone);
    if (sun.altitude <= 0.0) return 0.0;

    const double c = std::clamp(cloud_cover, 0.0, 1.0);
    if (c >= 1.0) return 0.0;
    const double day_of_year = date.dayOfYear();
    const double e0 =
        127500.0 * (1.0 + 0.034 * std::cos(2.0 * std::numbers::pi * (day_of_year - 2.0) / 365.0));
    const double air_mass = 1.0 / std::sin(sun.altitude * std::numbers::pi / 180.0);
    constexpr double clear = 0.21, partly_cloudy = 0.80;
    // Cloud cover 0.25 gives the coefficient 0.21 + 0.59 * 0.5 = 0.505. At 0.5 both formulas give
    // e0 * exp(-0.80 * air_mass), so they join without a jump.
    if (c <= 0.5) return e0 * std::exp(-(clear + (partly_cloudy - clear) * c / 0.5) * air_mass);
    return e0 * std::exp(-partly_cloudy * air_mass) * (1.0 - c) / 0.5;
}

SunIlluminanceModel set_sun_illuminance_model(SunIlluminanceModel model) {
    SunIlluminanceModel previous = g_model.exchange(model);
    return previous ? previous : &sun_illuminance_ies;
}

SunIlluminanceModel sun_illuminance_model() {
    SunIlluminanceModel m = g_model.load();
    return m ? m : &sun_illuminance_ies;
}

}  // namespace render
