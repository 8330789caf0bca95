#pragma once
// The sensor-point report: a self-contained HTML page of the values at the points of a sensor-point
// file, filled from the report pages in the resources.

#include <QString>

#include "dovuvuda_metric.h"

class sensor_point_set;

namespace sensor_point_report {

// Writes the report of the values (value i belongs to point i; with differing counts the pairs up
// to the smaller count): rows, statistics and a plan overview. Nothing is written when there are no
// points or no values; a failed write keeps any old report at path (a device or a pipe is written in
// place). True only when the page was written whole; else why, when given, says why the file
// could not be written.
bool write(const sensor_point_set& points, const QString& path, const QString& projectName,
           const dovuvuda_metric::Metric& metric, float externalIlluminance, const float* valuesFirst,
           const float* valuesLast, QString* why = nullptr);

}  // namespace sensor_point_report
