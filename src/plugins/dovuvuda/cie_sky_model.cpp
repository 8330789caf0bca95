/*
 * Computes where the sun stands and how bright the sky is in a direction. cie_sky_type supplies
 * the coefficients, and the CieSkyDistribution constructor combines them with the sun into a
 * denominator that sky_radiance divides by. horizontal_illuminance sums sky_radiance over the
 * upper hemisphere, so the two stay consistent whichever law a type uses. cie_sun_position stands
 * apart: its results reach the distribution only as constructor arguments.
 */
#include "cie_sky_model.h"

#include <algorithm>
#include <cmath>

namespace vorn::dovuvuda {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;

struct Row {
    float a, b, c, d, e, cloudiness;
};

// Types 1 .. 15; type 16 has its own law. The program's table (src/app/model/sky_types) keeps the
// rest of a type, its names, sun and the sun's cloud cover (a plug-in cannot include it); the
// cloudiness here is the zenith luminance's, a quantity of its own.
constexpr Row kTypes[15] = {
    {4.0f, -0.70f, 0.0f, -1.0f, 0.0f, 1.0f},    {4.0f, -0.70f, 2.0f, -1.5f, 0.15f, 1.0f},
    {1.1f, -0.8f, 0.0f, -1.0f, 0.0f, 1.0f},     {1.1f, -0.8f, 2.0f, -1.5f, 0.15f, 1.0f},
    {0.0f, -1.0f, 0.0f, -1.0f, 0.0f, 1.0f},     {0.0f, -1.0f, 2.0f, -1.5f, 0.15f, 0.5f},
    {0.0f, -1.0f, 5.0f, -2.5f, 0.30f, 0.5f},    {0.0f, -1.0f, 10.0f, -3.0f, 0.45f, 0.5f},
    {-1.0f, -0.55f, 2.0f, -1.5f, 0.15f, 0.5f},  {-1.0f, -0.55f, 5.0f, -2.5f, 0.30f, 0.5f},
    {-1.0f, -0.55f, 10.0f, -3.0f, 0.45f, 0.5f}, {-1.0f, -0.32f, 10.0f, -3.0f, 0.45f, 0.0f},
    {-1.0f, -0.32f, 16.0f, -3.0f, 0.30f, 0.0f}, {-1.0f, -0.15f, 16.0f, -3.0f, 0.30f, 0.0f},
    {-1.0f, -0.15f, 24.0f, -2.8f, 0.15f, 0.0f},
};

// Scattering indicatrix for the angle chi between a direction and the sun.
double indicatrix(const CieSkyType& t, double chi) {
    // The second exponential makes the bracket vanish at a right angle to the sun, where the
    // result is exactly 1. With c and e both 0, as in type 1, it is 1 for every angle.
    const double cos_chi = std::cos(chi);
    return 1.0 + t.c * (std::exp(t.d * chi) - std::exp(t.d * kPi / 2)) + t.e * cos_chi * cos_chi;
}

}  // namespace

bool cie_sky_type(int type, CieSkyType& out) {
    out = CieSkyType{};
    if (type == 16) {
        out.type = 16;
        out.overcast_law = true;
        // The overcast law's zenith luminance is the overcast one: a clear-sky zenith with an
        // overcast distribution would put the sky's level three to four times too low.
        out.cloudiness = 1.0f;
        return true;
    }
    const bool known = type >= 1 && type <= 15;
    // An unknown number such as 0 or 17 takes row 0 and is reported as type 1, so out is usable
    // even when the result is false.
    const Row& r = kTypes[known ? type - 1 : 0];
    out.type = known ? type : 1;
    out.a = r.a, out.b = r.b, out.c = r.c, out.d = r.d, out.e = r.e;
    out.cloudiness = r.cloudiness;
    return known;
}

double cie_julian_date(int year, int month, int day, double hour) {
    // k is 1 for January and February and 0 otherwise, so the year starts in March and a leap day
    // falls at its end. Noon on 1 January 2000 gives k = 1, y = 6799, m = 10 and the day 2451545.
    // The integer divisions must truncate.
    const int k = (14 - month) / 12;
    const int y = year + 4800 - k;
    const int m = month + 12 * k - 3;
    const long whole =
        static_cast<long>(day) + (153 * m + 2) / 5 + 365L * y + y / 4 - y / 100 + y / 400 - 32045;
    return static_cast<double>(whole) + (hour - 12.0) / 24.0;
}

CieSunPosition cie_sun_position(float latitude_deg, int year, int month, int day, float hour) {
    const double h = hour;
    const double phi = latitude_deg * kDeg;
    const double jd = cie_julian_date(year, month, day, h);

    // Equation of time in hours.
    const double eot =
        (7.637 * std::sin(2 * kPi * (jd - 2.5) / 365.25) - 9.863 * std::sin(2 * kPi * (jd - 81.6) / 365.25)) /
        60.0;

    // Declination from the sun's ecliptic longitude.
    const double n = jd - 2451545.0;
    // n counts days from noon on 1 January 2000, the epoch these linear terms start from.
    const double g = (357.528 + 0.9856003 * n) * kDeg;
    const double l = 280.46 + 0.9856474 * n;
    const double lambda = (l + 1.915 * std::sin(g) + 0.02 * std::sin(2 * g)) * kDeg;
    const double epsilon = (23.439 - 4e-7 * n) * kDeg;
    const double delta = std::asin(std::sin(epsilon) * std::sin(lambda));

    CieSunPosition sun;
    // The cosine is -1 at hour 12, which gives the day's highest sun, 90 degrees less the gap
    // between latitude and declination. The clamp keeps a rounding excess from making asin return
    // NaN.
    sun.altitude = std::asin(std::clamp(
        std::sin(phi) * std::sin(delta) - std::cos(phi) * std::cos(delta) * std::cos(h * kPi / 12.0), -1.0,
        1.0));

    const double hour_angle = (h - 13.0 + eot) * 15.0 * kDeg;
    double azimuth = std::atan2(
        -std::cos(delta) * std::sin(hour_angle),
        -(std::cos(hour_angle) * std::sin(phi) * std::cos(delta) + std::sin(delta) * std::cos(phi)));
    if (azimuth < 0.0) azimuth += 2 * kPi;
    if (!std::isfinite(azimuth)) azimuth = 0.0;
    // cos((h - 12) * 15 degrees) equals -cos(h * pi / 12), so this is the altitude above in
    // another form; the equation of time shifts the azimuth alone.
    const double elevation =
        std::asin(std::clamp(std::cos((h - 12.0) * 15.0 * kDeg) * std::cos(delta) * std::cos(phi) +
                                 std::sin(delta) * std::sin(phi),
                             -1.0, 1.0));
    // This azimuth counts from +y towards +x. The distribution takes its own angle from the vector
    // with atan2(y, x), so the two conventions do not meet.
    sun.direction = {std::sin(azimuth) * std::cos(elevation), std::cos(azimuth) * std::cos(elevation),
                     std::sin(elevation)};
    sun.direction.normalize();
    return sun;
}

CieSkyDistribution::CieSkyDistribution(const CieSkyType& type, float lz, float sun_altitude,
                                       const vornVector& sun)
    : type_(type), lz_(lz) {
    sun_zenith_ = static_cast<float>(kPi / 2 - sun_altitude);
    sun_azimuth_ = static_cast<float>(std::atan2(sun.y, sun.x));
    if (!type_.overcast_law) {
        const double zs = sun_zenith_;
        // This is the numerator of sky_radiance at the zenith, where cos_z is 1 and the angle to
        // the sun is the sun's zenith angle. Dividing by it makes the zenith come out at lz / pi.
        // For type 1 it is 1 + 4 exp(-0.7) = 2.99, so the horizon tends to 1 / 2.99, a third of
        // the zenith.
        denominator_ = static_cast<float>(indicatrix(type_, zs) * (1.0 + type_.a * std::exp(type_.b)));
    }
}

float CieSkyDistribution::sky_radiance(const vornVector& d) const {
    // Written as a negation so that NaN is turned away too; past it, b / cos_z cannot divide by
    // zero.
    if (!(d.z > 0.0)) return 0.0f;
    const double cos_z = d.z;
    const double lz_pi = lz_ / kPi;
    if (type_.overcast_law) return static_cast<float>((1.0 + 2.0 * cos_z) / 3.0 * lz_pi);

    const double sin_z = std::sqrt(std::fabs(1.0 - cos_z * cos_z));
    const double zs = sun_zenith_;
    const double phi = std::atan2(d.y, d.x);
    // Spherical law of cosines for the angle to the sun. Cosine is even and periodic, so the
    // azimuth difference needs no wrapping.
    const double cos_chi =
        std::cos(std::fabs(phi - sun_azimuth_)) * sin_z * std::sin(zs) + std::cos(zs) * cos_z;
    const double chi = std::acos(std::clamp(cos_chi, -1.0, 1.0));
    const double gradation = 1.0 + type_.a * std::exp(type_.b / cos_z);
    // A vanishing or NaN denominator gives black instead of an infinite radiance.
    if (!(std::fabs(denominator_) > 1e-30f)) return 0.0f;
    const double relative = indicatrix(type_, chi) * gradation / denominator_;
    return static_cast<float>(std::max(0.0, relative) * lz_pi);
}

double CieSkyDistribution::horizontal_illuminance() const {
    double sum = 0.0;
    for (int i = 0; i < 64; ++i) {
        const double t = (i + 0.5) / 64.0;
        // A uniform t with radius sqrt(t) and height sqrt(1 - t) spreads directions in proportion
        // to their cosine, so the sum needs no cosine of its own. The lowest z is sqrt(0.5 / 64) =
        // 0.088, above the horizon.
        const double r = std::sqrt(t), z = std::sqrt(1.0 - t);
        for (int j = 0; j < 128; ++j) {
            const double phi = (j + 0.5) * 2.0 * kPi / 128.0;
            sum += sky_radiance({std::cos(phi) * r, std::sin(phi) * r, z});
        }
    }
    // pi over the 64 * 128 samples: a sky of constant radiance L gives pi L.
    return kPi / 8192.0 * sum;
}

}  // namespace vorn::dovuvuda
