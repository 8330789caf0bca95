#pragma once
// Position of the sun for a place and a time (low-precision almanac algorithm, no refraction).
// Angles in degrees; directions with x east, y north, z up.

#include <vorn/vector.h>

#include <QDateTime>
#include <cstdint>

namespace render {

struct SunPosition {
    double azimuth = 0.0;   // from north, clockwise, 0 to 360
    double altitude = 0.0;  // above the horizon
};

// latitude north positive, longitude east positive.
SunPosition sun_position(double latitude, double longitude, const QDateTime& time);

// The given date at the decimal hour (whole minutes) in a fixed offset from UTC.
SunPosition sun_position_at(double latitude, double longitude, int year, int month, int day, double hour,
                            double utcOffsetHours);

// For callers that hold a Julian day number and a decimal UTC hour; the hour may lie outside 0..24.
SunPosition sun_position_julian(double latitude, double longitude, int64_t julianDay, double utcHours);

// (sin az cos alt, cos az cos alt, sin alt)
vornVector direction_from_azimuth_altitude(const SunPosition& position);

}  // namespace render
