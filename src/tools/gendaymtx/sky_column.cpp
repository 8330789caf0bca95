#include "sky_column.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "perez_efficacy.h"
#include "perez_sky.h"
#include "sun_position.h"

namespace gendaymtx {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double deg = pi / 180.0;

// Day of the year, 1..365; WEA records carry no year, so 29 February shares 1 March's number.
int day_of_year(const WeaRecord& record) {
    static const int first[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return first[std::clamp(record.month, 1, 12) - 1] + record.day;
}

// The sun after the solar-geometry formulas of the IES Lighting Handbook (declination as a sine of
// the day, solar time from an equation of time of two sines). Annual matrices are compared hour
// by hour with those of established tools that place the sun this way, so this formula is kept
// rather than the almanac algorithm; it stays within 1.4 degrees of it.
render::SunPosition handbook_sun(const Site& site, int day, double hour) {
    const double declination = 0.4093 * std::sin(2.0 * pi / 365.0 * (day - 81));
    const double solar_time = hour + 0.170 * std::sin(4.0 * pi / 373.0 * (day - 80)) -
                              0.129 * std::sin(2.0 * pi / 355.0 * (day - 8)) +
                              12.0 * (site.time_zone - site.longitude) * deg / pi;
    const double latitude = site.latitude * deg;
    const double hour_angle = solar_time * pi / 12.0;
    const double altitude =
        std::asin(std::clamp(std::sin(latitude) * std::sin(declination) -
                                 std::cos(latitude) * std::cos(declination) * std::cos(hour_angle),
                             -1.0, 1.0));
    // From south, positive towards west.
    const double from_south =
        -std::atan2(std::cos(declination) * std::sin(hour_angle),
                    -std::cos(latitude) * std::sin(declination) -
                        std::sin(latitude) * std::cos(declination) * std::cos(hour_angle));
    double azimuth = std::fmod(from_south / deg + 180.0, 360.0);
    if (azimuth < 0.0) azimuth += 360.0;
    return {azimuth, altitude / deg};
}

// Kasten's relative optical air mass.
double air_mass(double zenith) {
    return 1.0 / (std::cos(zenith) + 0.15 * std::pow(93.885 - zenith / deg, -1.253));
}

void add_sun(const vornVector& sun, double illuminance, SkyColumn& column) {
    // The four patches nearest the sun share its energy, the nearer the more.
    const auto& patches = sky_patches();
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

SkyState compute_sky_column(const Site& site, const WeaRecord& record, const SkyOptions& options,
                            SkyColumn& column) {
    column.fill(0.0f);
    SkyState state;
    if (!record.usable) return state;
    const int day = day_of_year(record);
    const render::SunPosition sun = handbook_sun(site, day, record.hour);
    state.sun_altitude = sun.altitude;
    state.sun_azimuth = sun.azimuth - options.rotation;

    // A record with direct radiation and no diffuse is a clear sky whose diffuse part was not
    // measured or rounded away: it keeps its sun (the model's limit is a dark sky).
    const double diffuse = record.diffuse > dark_diffuse ? record.diffuse : 0.0;
    const double direct = record.direct > dark_diffuse ? record.direct : 0.0;
    if (diffuse == 0.0 && direct == 0.0) return state;
    // Radiation reported with the sun below the horizon (shifted time stamps, twilight) has no
    // direction the model can give it: the hour stays dark.
    if (sun.altitude <= 0.0) return state;
    state.dark = false;

    // The sky model keeps the sun between 3 degrees from the zenith and the horizon.
    const double zenith = std::clamp(90.0 - sun.altitude, 3.0, 90.0) * deg;
    const vornVector model_sun =
        render::direction_from_azimuth_altitude({state.sun_azimuth, 90.0 - zenith / deg});

    const double eccentricity = 1.0 + 0.033 * std::cos(2.0 * pi * day / 365.0);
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
        state.direct_illuminance =
            direct * render::perez_direct_efficacy(state.clearness_bin, water, z, brightness);
    } else {
        state.diffuse_illuminance = diffuse * white_efficacy;
        state.direct_illuminance = direct * white_efficacy;
    }

    const auto& patches = sky_patches();
    if (options.include_sky && diffuse > 0.0) {
        // The model was fitted for sky brightness 0.01 to 0.6; beyond that its shape is held at
        // the nearest fitted one (the level comes from the efficacy model). For intermediate
        // skies (clearness 1.065 to 2.8) a brightness below 0.2 makes the gradation negative
        // over much of the sky, so their shape is held at 0.2, as the established tools do.
        double shape_brightness = std::clamp(state.brightness, 0.01, 0.6);
        if (state.clearness_bin >= 1 && state.clearness_bin <= 4)
            shape_brightness = std::max(shape_brightness, 0.2);
        const PerezParameters parameters = perez_parameters(state.clearness_bin, zenith, shape_brightness);
        std::array<double, patch_count> luminance{};
        double horizontal = 0.0;
        auto distribute = [&](const PerezParameters& shape) {
            horizontal = 0.0;
            for (int p = 1; p < patch_count; ++p) {
                const vornVector& dir = patches[p].direction;
                const double gamma = std::acos(std::clamp(dir.dot(model_sun), -1.0, 1.0));
                luminance[p] = std::max(0.0, perez_relative_luminance(shape, dir.z, gamma));
                horizontal += luminance[p] * patches[p].solid_angle * dir.z;
            }
        };
        distribute(parameters);
        if (!(horizontal > 0.0)) {
            // Dim skies at a low sun can make the gradation term negative over the whole sky;
            // the circumsolar term alone then gives the shape, and failing that a uniform sky.
            distribute({0.0, 0.0, parameters.c, parameters.d, parameters.e});
            if (!(horizontal > 0.0)) distribute({0.0, 0.0, 0.0, 0.0, 0.0});
        }
        // Scaled so that the patches, each seen from its centre, give an unobstructed horizontal
        // plane the diffuse horizontal illuminance (the sum daylight coefficients form).
        if (horizontal > 0.0) {
            const double scale = state.diffuse_illuminance / horizontal / white_efficacy;
            for (int p = 1; p < patch_count; ++p) {
                for (int k = 0; k < 3; ++k) {
                    column[3 * p + k] = static_cast<float>(luminance[p] * scale * options.sky_colour[k]);
                }
            }
        }
    }

    // The ground reflects sun and sky together; it belongs to the sky part, so that the sun-only
    // and sky-only matrices add up to the whole one.
    if (options.include_sky) {
        const double global =
            state.diffuse_illuminance + state.direct_illuminance * std::sin(sun.altitude * deg);
        for (int k = 0; k < 3; ++k) {
            column[k] = static_cast<float>(global / pi / white_efficacy * options.ground_colour[k]);
        }
    }

    if (options.include_sun && state.direct_illuminance > 0.0) {
        add_sun(render::direction_from_azimuth_altitude({state.sun_azimuth, sun.altitude}),
                state.direct_illuminance, column);
    }
    return state;
}

}  // namespace gendaymtx
