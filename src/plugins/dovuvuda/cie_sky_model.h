#pragma once
// The CIE standard general sky (CIE S 011/E:2003, ISO 15469): the sixteen sky types, the sun
// position the sky shader computes for itself, and the luminance distribution over the sky.
// Directions are in the sky frame: z up, azimuth from +x towards +y.

#include "vorn/vector.h"

namespace vorn::dovuvuda {

// Gradation (a, b) and indicatrix (c, d, e) coefficients of a sky type, and the cloudiness the
// zenith-luminance model is asked for (1 overcast, 0.5 intermediate, 0 clear).
struct CieSkyType {
    int type = 1;
    float a = 4.0f, b = -0.7f, c = 0.0f, d = -1.0f, e = 0.0f;
    float cloudiness = 1.0f;
    bool overcast_law = false;  // type 16: the traditional overcast sky (1 + 2 cos Z) / 3
};

// The coefficients of types 1 to 16. Any other type gives type 1 and false.
bool cie_sky_type(int type, CieSkyType& out);

// Julian date of a calendar date at `hour` (decimal hours).
double cie_julian_date(int year, int month, int day, double hour);

struct CieSunPosition {
    double altitude = 0.0;  // radians
    vornVector direction;   // unit
};
// The sun for a latitude (degrees), date and hour. The altitude takes the hour as solar time; the
// direction adds the equation of time.
CieSunPosition cie_sun_position(float latitude_deg, int year, int month, int day, float hour);

// Luminance distribution of a sky type with zenith luminance lz and the sun at `sun_altitude`
// (radians) in direction `sun`.
class CieSkyDistribution {
public:
    CieSkyDistribution() = default;
    CieSkyDistribution(const CieSkyType& type, float lz, float sun_altitude, const vornVector& sun);

    // Radiance of a direction above the horizon, relative luminance x lz / pi; 0 at and below it.
    float sky_radiance(const vornVector& d) const;
    // Horizontal illuminance of the sky alone: the radiance over the upper hemisphere weighted by
    // cos, from 64 x 128 stratified cosine-distributed directions.
    double horizontal_illuminance() const;

    const CieSkyType& type() const { return type_; }
    float zenith_luminance() const { return lz_; }

private:
    CieSkyType type_;
    float lz_ = 0.0f;
    float sun_zenith_ = 0.0f;
    float sun_azimuth_ = 0.0f;
    float denominator_ = 1.0f;  // gradation x indicatrix at the zenith
};

}  // namespace vorn::dovuvuda
