#pragma once
// The window room through the Mannheim weather year (site 49.52 N, 8.55 E, north angle 0, sun
// position approximation off): one annual evaluation task on the real renderer core, daylight
// plug-in and gendaymtx, with a photon-mapping stand-in that answers black and the indirect
// coefficients left black, so a run takes seconds. Evaluated once per test program and shared.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <vector>

#include "evaluation.h"
#include "sky_matrix.h"
#include "sun_position_approximation.h"
#include "weather_data.h"
#include "zone.h"

namespace front_end_test {

struct AnnualWindowRoom {
    QString error;  // empty when the evaluation ran
    weather_data weather;
    std::vector<sky_matrix::Column> skyMatrix;  // the one the calculation combined
    // Three sensor points: 20 m above the roof facing up, and far from the room (nothing in their
    // way) facing down and facing south.
    std::vector<sensor_point_evaluation::AnnualIlluminance> sensorPoints;
    std::vector<Zone<sensor_point_evaluation::AnnualIlluminance>> zones;      // "Zone 1"
    std::vector<Zone<sensor_point_evaluation::AnnualIlluminance>> workplane;  // the workplane samples
    std::vector<std::size_t> daylightHours;  // the brighter half of the year by diffuse illuminance
};

// The whole annual calculation with the settings of `like`, its indirect coefficients left black
// as the black photon-mapping stand-in gives them, without tracing them.
sensor_point_evaluation::Evaluation<sensor_point_evaluation::AnnualIlluminance>* black_indirect_calculation(
    const weather_data& weather, float longitude, float latitude, float northAngle, bool visible,
    sensor_point_evaluation::SunPositionApproximation sunPositionApproximation, bool fixedDewPoint);

// Runs the evaluation on first use (a Qt application must exist) and keeps the result.
const AnnualWindowRoom& annual_window_room();
// The same for the room divided by an inner wall with a door hole (two zones).
const AnnualWindowRoom& annual_divided_window_room();

// The sensor points (lines of the sensor-point file) of a stored project through the same
// calculation, without zones; zones and workplane stay empty. Runs every time it is called.
AnnualWindowRoom annual_project_sensor_points(const QString& projectFile, const QByteArray& pointLines);

// The share (0 to 1) of the given hours whose value is above target (lux).
float daylight_autonomy(const std::vector<float>& series, const std::vector<std::size_t>& hours,
                        double target);

// Daylight autonomy at 300 lux over the daylight hours of the evaluated year.
float daylight_autonomy_300(const sensor_point_evaluation::AnnualIlluminance& sample);

}  // namespace front_end_test
