#pragma once
// Annual illuminance of zones: every zone sample's daylight coefficients combined with a weather
// year (its sun and its annual sky matrix) into one illuminance value per hour, in lux.

#include <QString>
#include <QTextStream>
#include <functional>
#include <vector>

#include "dcm_data.h"
#include "dcm_sky_illuminance.h"
#include "sky_matrix.h"
#include "weather_data.h"
#include "zone.h"

using sensor_point_evaluation::DCMData;

// The weather record and its sky matrix (sky only, turned by the orientation); both are
// present only when ok is true.
struct ZoneCbdmInput {
    weather_data weather;
    std::vector<sky_matrix::Column> skyMatrix;
    bool ok = false;
};

struct AnnualIlluminanceParameters {
    float negatedLongitude = 0.0f;  // the weather file's longitude times -1 (west positive)
    float latitude = 0.0f;          // degrees north
    int orientation = 0;            // degrees clockwise, 0 = north
    bool usePerez = true;
    bool interpolateSunPosition = false;
    bool fixedDewPoint = false;
};

// Reads the weather file and makes its sky matrix: luminance with the Perez efficacy, else
// 120 times the solar radiance. Prints the reason and gives ok false on failure: a file that does
// not read, or holds records of fewer than a year of hours. Each line it could not read (with the
// reason) and each header problem is printed as a warning line.
ZoneCbdmInput loadZoneCbdmInput(const QString& weatherPath, int orientation, bool usePerez, QTextStream& out);

// One output zone per input zone, in order; the samples of a zone are computed in parallel and a
// line is printed after each zone.
std::vector<Zone<std::vector<float>>> computeZoneAnnualIlluminance(
    const std::vector<Zone<DCMData>>& zones, const weather_data& weather,
    const std::vector<sky_matrix::Column>& skyMatrix, const AnnualIlluminanceParameters& parameters,
    QTextStream& out);

// The zone with every sample's value mapped by perSample; the same result either way, in parallel
// on the global thread pool or one sample after the other.
Zone<std::vector<float>> convertZone(const Zone<DCMData>& zone,
                                     const std::function<std::vector<float>(const DCMData&)>& perSample,
                                     bool parallel);

// One sample's hourly illuminance: direct sun, indirect sun, direct sky, indirect sky, one value
// per time stamp of the weather record.
std::vector<float> sampleAnnualIlluminance(const DCMData& coefficients, const weather_data& weather,
                                           const std::vector<sky_matrix::Column>& skyMatrix,
                                           const AnnualIlluminanceParameters& parameters);
// The same with the sky matrix as luminance times solid angle, made once for all samples.
std::vector<float> sampleAnnualIlluminance(const DCMData& coefficients, const weather_data& weather,
                                           const sensor_point_evaluation::SkyLuminanceMatrix& skyLuminance,
                                           const AnnualIlluminanceParameters& parameters);
