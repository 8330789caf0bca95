/*
 * Computes the radiance of the ground and each sky patch for one weather record. The record's date
 * and hour give the sun's position, which with the two irradiances gives clearness and brightness;
 * these select the shape of the sky and the conversion to illuminance. The sky is written first,
 * then the ground, and the sun's beam is added on top by add_sun. Radiances are stored divided by
 * white_efficacy, and the intermediate quantities are returned as the state.
 */
#include "sky_column.h"

#include "perez_efficacy.h"
#include "perez_sky.h"
#include "sun_position.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gendaymtx {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double deg = pi / 180.0;

// WEA records carry no year: a fixed common year, and a leap year for 29 February.
QDate record_date(const WeaRecord& record) {
    // A 29 February in a common year would be an invalid date with no usable day number. Both 29
    // February in 2020 and 1 March in 2021 are day 60.
    const int year = (record.month == 2 && record.day == 29) ? 2020 : 2021;
    return QDate(year, record.month, record.day);
}

// Kasten's relative optical air mass.
double air_mass(double zenith) {
    // The angle arrives in radians and is converted to degrees inside the power. The base must
    // stay positive, so zenith must be below 93.885 degrees; at 90 the result is about 36.5.
    return 1.0 / (std::cos(zenith) + 0.15 * std::pow(93.885 - zenith / deg, -1.253));
}

void add_sun(const vornVector& sun, double illuminance, SkyColumn& column) {
    // The four patches nearest the sun share its energy, the nearer the more.
    const auto& patches = sky_patches();
    // Kept sorted, best first. The start value -2 lies below any cosine, so the first four patches
    // fill the slots. A new cosine of 0.8 against 0.9 and 0.7 takes the second slot, and the
    // swapped-out 0.7 moves on to the next.
    std::array<int, 4> nearest = {-1, -1, -1, -1};
    std::array<double, 4> cosines = {-2.0, -2.0, -2.0, -2.0};
    for (int p = 1; p < patch_count; ++p) {
        double c = patches[p].direction.dot(sun);
        int candidate = p;
        for (int i = 0; i < 4; ++i) {
            if (c > cosines[i]) {
                std::swap(c, cosines[i]);
                std::swap(candidate, nearest[i]);
            }
        }
    }
    std::array<double, 4> weights{};
    double total = 0.0;
    for (int i = 0; i < 4; ++i) {
        // The 1.002 keeps the divisor above zero when the sun is exactly at a patch centre: cosine
        // 1 weighs 500, cosine 0.98 about 45.
        weights[i] = 1.0 / (1.002 - cosines[i]);
        total += weights[i];
    }
    for (int i = 0; i < 4; ++i) {
        const SkyPatch& patch = patches[nearest[i]];
        const double radiance = illuminance * weights[i] / total / patch.solid_angle / white_efficacy;
        for (int k = 0; k < 3; ++k) column[3 * nearest[i] + k] += static_cast<float>(radiance);
    }
}

}  // namespace

SkyState compute_sky_column(const Site& site, const WeaRecord& record, const SkyOptions& options, SkyColumn& column) {
    column.fill(0.0f);
    SkyState state;
    const double diffuse = record.diffuse;
    // Written as a negation so that NaN also counts as dark. The column then stays zero, ground
    // included.
    if (!(diffuse > dark_diffuse)) return state;
    state.dark = false;
    const double direct = std::max(record.direct, 0.0);

    const QDate date = record_date(record);
    // The time zone is in degrees west, 15 to the hour: 75 adds 5, so noon becomes 17. The result
    // can exceed 24 and is passed on without wrapping.
    const double utc_hours = record.hour + site.time_zone / 15.0;
    const render::SunPosition sun =
        render::sun_position_julian(site.latitude, -site.longitude, date.toJulianDay(), utc_hours);
    state.sun_altitude = sun.altitude;
    // The patches stay fixed and the sun moves instead: rotation 90 takes a sun in the south, 180,
    // to the east, 90. The sky's shape follows because it is built around this azimuth.
    state.sun_azimuth = sun.azimuth - options.rotation;

    // The sky model keeps the sun between 3 degrees from the zenith and the horizon.
    const double zenith = std::clamp(90.0 - sun.altitude, 3.0, 90.0) * deg;
    // Uses the clamped angle, so it can differ from the sun given to add_sun: at altitude 89 the
    // model sees 87.
    const vornVector model_sun =
        render::direction_from_azimuth_altitude({state.sun_azimuth, 90.0 - zenith / deg});

    const double eccentricity = 1.0 + 0.033 * std::cos(2.0 * pi * date.dayOfYear() / 365.0);
    state.clearness = render::perez_clearness(static_cast<float>(zenith), static_cast<float>(diffuse),
                                              static_cast<float>(direct));
    state.clearness_bin = render::perez_clearness_bin(static_cast<float>(state.clearness));
    state.brightness = diffuse * air_mass(zenith) / (1367.0 * eccentricity);

    if (options.visible) {
        const float water = render::perez_precipitable_water(static_cast<float>(assumed_dew_point));
        const auto z = static_cast<float>(zenith);
        const auto brightness = static_cast<float>(state.brightness);
        state.diffuse_illuminance =
            diffuse * render::perez_diffuse_efficacy(state.clearness_bin, water, z, brightness);
        state.direct_illuminance = direct * render::perez_direct_efficacy(state.clearness_bin, water, z, brightness);
    } else {
        // Multiplying by white_efficacy cancels the later division, so the results stay in
        // radiometric units.
        state.diffuse_illuminance = diffuse * white_efficacy;
        state.direct_illuminance = direct * white_efficacy;
    }
    // A record may hold direct irradiance for an hour whose computed sun is down; it must not
    // light the ground or patches.
    if (sun.altitude <= 0.0) state.direct_illuminance = 0.0;

    const auto& patches = sky_patches();
    if (options.include_sky) {
        // The model was fitted for sky brightness 0.01 to 0.6; beyond that its shape is held at
        // the nearest fitted one (the level comes from the efficacy model).
        const PerezParameters parameters =
            perez_parameters(state.clearness_bin, zenith, std::clamp(state.brightness, 0.01, 0.6));
        std::array<double, patch_count> luminance{};
        double horizontal = 0.0;
        for (int p = 1; p < patch_count; ++p) {
            const vornVector& dir = patches[p].direction;
            // Rounding can push the product of two unit vectors just past 1, where acos would give
            // NaN.
            const double gamma = std::acos(std::clamp(dir.dot(model_sun), -1.0, 1.0));
            luminance[p] = std::max(0.0, perez_relative_luminance(parameters, dir.z, gamma));
            horizontal += luminance[p] * patches[p].projected_solid_angle;
        }
        // Scaled so that the sky's illuminance on an unobstructed horizontal plane is the diffuse
        // horizontal illuminance.
        if (horizontal > 0.0) {
            const double scale = state.diffuse_illuminance / horizontal / white_efficacy;
            for (int p = 1; p < patch_count; ++p) {
                for (int k = 0; k < 3; ++k) {
                    column[3 * p + k] = static_cast<float>(luminance[p] * scale * options.sky_colour[k]);
                }
            }
        }
    }

    // Uses the true altitude and both components whatever the sky and sun options say, so the
    // ground stays lit when one of them is left out.
    const double global = state.diffuse_illuminance + state.direct_illuminance * std::max(0.0, std::sin(sun.altitude * deg));
    for (int k = 0; k < 3; ++k) {
        column[k] = static_cast<float>(global / pi / white_efficacy * options.ground_colour[k]);
    }

    // Must come after the sky loop, which assigns its values while add_sun adds to them.
    if (options.include_sun && state.direct_illuminance > 0.0) {
        add_sun(render::direction_from_azimuth_altitude({state.sun_azimuth, sun.altitude}), state.direct_illuminance,
                column);
    }
    return state;
}

}  // namespace gendaymtx
