#pragma once
// Text reports of zone metrics: per zone a PNG plan picture and a column of statistics, per
// metric one reference file naming the zones and the meaning of each line of the columns. File
// names carry the model, zone, metric, orientation, occupancy and weather, so that the files of
// many runs can be collected side by side. The zone pictures (of the HTML report too) are written
// here with their colour legend.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTime>

#include "dovuvuda_metric.h"
#include "result_image.h"

namespace zone_modes {

class ZoneReportSource;

// "<report>-%6-<metric tag>-<orientation>-<occupancy>-<weather>"; %6 stands for the zone name.
QString zoneReportNameTemplate(const QString& reportName, const dovuvuda_metric::CbdmMetric& metric,
                               int orientation, const QTime& occupancyStart, const QTime& occupancyEnd,
                               const QString& weatherName);

// "SDA-300", "UDI-100-300", "UDI-_-100", "UDI-2000-_", "TAI"; "_" for the other metrics.
QString cbdmMetricTag(const dovuvuda_metric::CbdmMetric& metric);

// 0 -> "000", 7 -> "007", -5 -> "00-5", 45 -> "045", 180 -> "180".
QString orientationText(int orientation);

// "08h05-17h30", "12h00-12h00"; "00h00-24h00" without a schedule (null times: the daylight hours).
QString occupancyText(const QTime& start, const QTime& end);

// "08h05".
QString formatClockTime(const QTime& time);

// Fixed notation with the decimals, right-aligned to 13 characters.
QString formatReportNumber(float value, int decimals);

// Zone names as file and folder names: separators, "..", control and reserved characters
// replaced, the length cut, and made unique among themselves. The texts inside the reports keep
// the original names.
QStringList cleanZoneFileNames(const QStringList& names);

// Writes the pictures and columns of every zone into <outputFolder>/<zone>/png and /dat and the
// reference file of the metric into outputFolder. False (after printing the reason) when a
// picture, a column file or the reference cannot be written.
bool writeZoneTextReports(const QString& reportName, const dovuvuda_metric::CbdmMetric& metric,
                          int orientation, const QTime& occupancyStart, const QTime& occupancyEnd,
                          const QString& weatherName, const ZoneReportSource& source,
                          const QString& outputFolder, QTextStream& out);

}  // namespace zone_modes

namespace render_output {

// Writes the picture with its legend strip; kind 0 JPEG, 1 PNG, 2 OpenEXR. False when the
// file cannot be written.
bool writeZoneImage(const QString& path, int kind, const QImage& image, const LegendDescription& legend,
                    QString* error = nullptr);

}  // namespace render_output
